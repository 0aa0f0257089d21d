// Fuzz target of the control file: any text as SIMCAM_CONTROL, then what the camera does with it — the
// control calls that read its values (limits, distance, flash, button, failing controls) on both
// sensors and a preview frame (sensor and format drawn from the text) through the geometry that
// hostile sensor limits make. The library clock is set, so no frame waits.
#include <cstdlib>
#include <memory>
#include <string>

#include "simcam/simcam.h"

namespace {

constexpr int32_t ReadIds[] = {CtlMaxRes, CtlMaxWidth, CtlMaxHeight, CtlDistance, CtlFlashReady, CtlButtonState,
                               CtlShutter, CtlIrIllumination, CtlRedBalance, CtlTransferSize};
constexpr int32_t FrameFormats[] = {FormatRgb8, FormatRgb24, FormatRgb565, FormatMjpg};

}  // namespace

// The scene textures are painted once per process; not inside the first input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EyeTexture();
    FaceTexture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetClockSeconds(1000.0);
    CloseDevice();
    ApplyControlText(std::string(reinterpret_cast<const char*>(data), size));
    // The folder reader has a fuzz target of its own; here no folder of this machine is listed.
    Outside.playback.clear();
    if (OpenDevice() != 0)
        return 0;
    for (int sensor = 0; sensor < SensorCount; ++sensor) {
        SetControl(CtlSensor, sensor, 4);
        for (int32_t id : ReadIds) {
            int32_t value = 0;
            uint32_t count = 0;
            int64_t number = 0;
            std::wstring text;
            GetControl(id, &value, 4, &count, &number, &text);
        }
    }
    uint32_t drawn = static_cast<uint32_t>(size);
    for (size_t i = 0; i < size; ++i)
        drawn = drawn * 31 + data[i];
    SetControl(CtlSensor, static_cast<int32_t>(drawn % SensorCount), 4);
    SetControl(CtlFormat, FrameFormats[(drawn / SensorCount) % 4], 4);
    // The smallest table size keeps every frame cheap; limits from the file still shape its geometry.
    SetControl(CtlResolution, 1, 4);
    SetControl(CtlStreamMode, 1, 4);
    constexpr uint32_t Capacity = 160 * 120 * 3;
    std::unique_ptr<uint8_t[]> frame(new uint8_t[Capacity]);
    uint32_t count = 0;
    if (DeliverFrame(frame.get(), Capacity, &count) == 0 && count > Capacity)
        abort();
    return 0;
}
