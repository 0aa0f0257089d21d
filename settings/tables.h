// Resolution and pixel-format codes with their sizes and labels.
#pragma once

#include <cstdint>

struct ResolutionEntry {
    int32_t width;   // 0 for "Custom" and the end row
    int32_t height;
    int32_t code;    // 0 only in the end row
    wchar_t label[16];
};

struct FormatEntry {
    int32_t code;    // 0 only in the end row
    wchar_t label[16];
};

constexpr int ResolutionRows = 11;  // sized rows, "Custom", end row
constexpr int FormatRows = 5;       // four formats, end row

extern const ResolutionEntry ResolutionTable[ResolutionRows];
extern const FormatEntry FormatTable[FormatRows];

// Size of a sized row's code: writes width and height and returns 0; any other code returns 1 and
// writes nothing. The search stops at the first row of width 0, so "Custom" is never found.
int32_t FindResolution(uint32_t code, uint32_t* width, uint32_t* height);
