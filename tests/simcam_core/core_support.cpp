// Helpers of the in-process tests of the camera library's core.
#include "tests/simcam_core/core_support.h"

#include <gtest/gtest.h>

// Rebuilds the core's session in the order clock, close, control text, open, and wraps control
// writes and fetches for the tests.
void OpenCoreSession(const std::string& control, double seconds)
{
    SetClockSeconds(seconds);
    CloseDevice();
    ApplyControlText(control);
    // A failure here leaves only this function; the calling test runs on.
    ASSERT_EQ(OpenDevice(), 0);
}

void SetOkAt(int32_t id, int32_t value, const char* file, int line)
{
    const int32_t status = SetControl(id, value, 4);
    if (status != 0)
        ADD_FAILURE_AT(file, line) << "setting control " << id << " to " << value << " gave status " << status;
}

CoreFrame FetchCoreFrame(uint32_t capacity)
{
    CoreFrame frame;
    frame.bits.assign(capacity, 0);
    frame.status = DeliverFrame(frame.bits.data(), capacity, &frame.count);
    return frame;
}
