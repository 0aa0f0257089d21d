// The iris finder of DuoGetIrisImage: pupil and limbus of one eye in an 8-bit still, from its pixels
// alone. Kept free of the rest of the library so that it can be measured on its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct IrisFinding {
    double pupilX, pupilY, pupilRadius;  // in still pixels, x right, y down
    double irisX, irisY, irisRadius;
};

// Sizes of eye the finder accepts, in still pixels: an iris smaller than this is a subject too far
// away; one whose diameter exceeds the 480 rows of the iris image is too near.
constexpr double SmallestIrisRadius = 56.0;
constexpr double LargestIrisRadius = 250.0;
constexpr double SmallestPupilRadius = 9.0;

// Looks for one eye in a bottom-up 8-bit still of tightly packed rows (width * height bytes);
// true when found. Reads nothing outside those bytes whatever the sizes (at least 64 x 64).
bool FindIris(const uint8_t* bits, int32_t width, int32_t height, IrisFinding* finding);

// A top-down picture (as the eye painter and the eye model make them) in the bottom-up rows that
// FindIris and the program's stills use.
inline std::vector<uint8_t> BottomUpRows(const std::vector<uint8_t>& topDown, int32_t width, int32_t height)
{
    std::vector<uint8_t> rows(topDown.size());
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&rows[static_cast<size_t>(height - 1 - y) * width], &topDown[static_cast<size_t>(y) * width],
                    static_cast<size_t>(width));
    return rows;
}
