// Helpers of the in-process tests of the camera library's core (built for Windows and natively): a
// fresh session on the set library clock, and frames fetched from the core without the DLL's exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simcam/simcam.h"

// Closes any session, takes `control` as the control file, sets the library clock to `seconds` and
// opens a fresh session in the power-on state.
void OpenCoreSession(const std::string& control = std::string(), double seconds = 100.0);

// A control write that must succeed, reported at the caller's line.
void SetOkAt(int32_t id, int32_t value, const char* file, int line);
#define SET_OK(id, value) SetOkAt((id), (value), __FILE__, __LINE__)

// One frame of the current mode, fetched with exactly `capacity` bytes; status and the bytes written.
struct CoreFrame {
    int32_t status = -1;
    uint32_t count = 0;
    std::vector<uint8_t> bits;
};
CoreFrame FetchCoreFrame(uint32_t capacity);
