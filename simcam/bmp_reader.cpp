// The reader of recorded stills: an uncompressed 8-bit BMP (40-, 108- or 124-byte info header, rows
// bottom-up or top-down, up to 256 palette entries) as top-down grey. It reads through a byte source so
// that files and the fuzzer's bytes take the same path.
#include <algorithm>
#include <cstring>

#include "simcam/simcam.h"

namespace {

// Bitmap headers the reader knows: the 40-byte info header and its 108- and 124-byte successors.
constexpr uint32_t FileHeaderBytes = 14;
constexpr uint32_t LargestInfoHeader = 124;
constexpr uint32_t UncompressedRgb = 0;

uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

ByteSource MemoryBytes(const uint8_t* data, size_t size)
{
    return ByteSource{size, [data, size](uint64_t offset, uint8_t* bytes, size_t count) {
                          if (offset > size || count > size - offset)
                              return false;
                          memcpy(bytes, data + offset, count);
                          return true;
                      }};
}

// Everything the file claims is checked against its real size before anything is read or allocated.
bool ReadGreyBmp(const ByteSource& file, RecordedPicture* picture)
{
    if (file.size < FileHeaderBytes + 40)
        return false;
    const uint64_t fileSize = file.size;
    uint8_t header[FileHeaderBytes + LargestInfoHeader] = {};
    const size_t headerBytes = static_cast<size_t>(std::min<uint64_t>(sizeof(header), fileSize));
    if (!file.readAt(0, header, headerBytes) || header[0] != 'B' || header[1] != 'M')
        return false;
    const uint32_t pixelsAt = Read32(header + 10);
    const uint32_t infoSize = Read32(header + 14);
    if (infoSize != 40 && infoSize != 108 && infoSize != 124)
        return false;
    if (FileHeaderBytes + infoSize > headerBytes)
        return false;
    const int32_t width = static_cast<int32_t>(Read32(header + 18));
    const int32_t rawHeight = static_cast<int32_t>(Read32(header + 22));
    const uint16_t planes = Read16(header + 26);
    const uint16_t bits = Read16(header + 28);
    const uint32_t compression = Read32(header + 30);
    uint32_t colours = Read32(header + 46);
    if (planes != 1 || bits != 8 || compression != UncompressedRgb || colours > 256)
        return false;
    if (colours == 0)
        colours = 256;
    // The smallest picture resampling can work with, the largest the camera delivers.
    if (rawHeight == INT32_MIN || width < 2 || width > MaxFrameSide)
        return false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (height < 2 || height > MaxFrameSide || static_cast<int64_t>(width) * height > MaxFramePixels)
        return false;
    const uint64_t paletteAt = FileHeaderBytes + infoSize;
    const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~3ull;
    const uint64_t pixelBytes = stride * static_cast<uint64_t>(height);
    if (paletteAt + 4ull * colours > fileSize || pixelsAt < paletteAt || pixelsAt > fileSize ||
        pixelBytes > fileSize - pixelsAt)
        return false;
    uint8_t palette[256 * 4] = {};
    if (!file.readAt(paletteAt, palette, 4u * colours))
        return false;
    uint8_t grey[256] = {};  // indices beyond the palette are black
    for (uint32_t i = 0; i < colours; ++i)
        grey[i] = Luma(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
    std::vector<uint8_t> rows(static_cast<size_t>(pixelBytes));
    if (!file.readAt(pixelsAt, rows.data(), rows.size()))
        return false;
    picture->width = width;
    picture->height = height;
    picture->grey.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = rows.data() + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
        uint8_t* to = picture->grey.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x)
            to[x] = grey[from[x]];
    }
    return true;
}
