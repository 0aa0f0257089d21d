// The constant resolution and format tables and the one lookup from a resolution code to a size.
#include "settings/tables.h"

#include "camera/controls.h"

// Order matters: sized rows by growing code, then "Custom" (size 0), then the all-zero end row.
const ResolutionEntry ResolutionTable[ResolutionRows] = {
    {160, 120, 1, L"160x120"},
    {240, 180, 3, L"240x180"},
    {320, 240, 4, L"320x240"},
    {640, 480, 6, L"640x480"},
    {1024, 768, 8, L"1024x768"},
    {1280, 960, 9, L"1280x960"},
    {1600, 1200, 11, L"1600x1200"},
    {2048, 1536, 12, L"2048x1536"},
    {2560, 1920, 14, L"2560x1920"},
    {0, 0, 255, L"Custom"},
    {0, 0, 0, L""},
};

// "MJPG" stays the last real row: the format lists map a list position straight to a row.
const FormatEntry FormatTable[FormatRows] = {
    {FormatRgb24, L"RGB24"},
    {FormatRgb565, L"RBG565"},
    {FormatRgb8, L"RGB8"},
    {FormatMjpg, L"MJPG"},
    {0, L""},
};

int32_t FindResolution(uint32_t code, uint32_t* width, uint32_t* height)
{
    for (const ResolutionEntry& row : ResolutionTable) {
        if (row.width == 0)
            return 1;
        if (static_cast<uint32_t>(row.code) == code) {
            *width = static_cast<uint32_t>(row.width);
            *height = static_cast<uint32_t>(row.height);
            return 0;
        }
    }
    return 1;
}
