// The reader of recorded stills on BMP bytes in memory: the headers, row orders and palettes it takes,
// and every way a file may claim more than it holds or be something else.
#include <gtest/gtest.h>

#include "tests/simcam_core/core_support.h"

namespace {

// Builds small 8-bit BMP files byte by byte from a layout and checks what ReadGreyBmp makes of
// them. MakeBmp turns a layout into bytes, Read passes them to the reader, and the tests compare
// the picture or expect a refusal. The defaults describe a valid 5 x 3 file, so a case names just
// the fields in which it departs from that. Header faults that a layout cannot express are patched
// into the finished bytes.
struct BmpLayout {
    int32_t width = 5;
    int32_t height = 3;            // negative: top-down rows
    uint32_t infoSize = 40;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t colours = 0;          // palette entries written (0: 256)
    uint32_t declaredColours = 0;  // biClrUsed
    int64_t pixelsAtShift = 0;     // added to the true pixel offset
    int64_t cut = 0;               // bytes cut off the end
};

// Stores v low byte first, the byte order of BMP headers. The four bytes from at on must already
// exist, since nothing here grows the vector.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Pixel (x, y from the top) is index x + 10 y; palette entry i is grey 2 i in all three channels.
std::vector<uint8_t> MakeBmp(const BmpLayout& s)
{
    const int32_t rows = s.height < 0 ? -s.height : s.height;
    const int32_t columns = s.width < 0 ? -s.width : s.width;
    const uint32_t entries = s.colours ? s.colours : 256;
    // File rows are padded to a multiple of four bytes: 5 columns take 8 bytes, and so do 7.
    const uint32_t stride = (static_cast<uint32_t>(columns) + 3) & ~3u;
    const uint32_t paletteAt = 14 + s.infoSize;
    // With the defaults the palette starts at 14 + 40 = 54 and the pixels at 54 + 1024 = 1078,
    // which makes a file of 1078 + 3 x 8 = 1102 bytes.
    const uint32_t pixelsAt = paletteAt + 4 * entries;
    std::vector<uint8_t> b(pixelsAt + stride * static_cast<uint32_t>(rows), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    // The shift alters the declared offset alone; the pixels are still written at pixelsAt.
    Put32(b, 10, static_cast<uint32_t>(pixelsAt + s.pixelsAtShift));
    Put32(b, 14, s.infoSize);
    Put32(b, 18, static_cast<uint32_t>(s.width));
    Put32(b, 22, static_cast<uint32_t>(s.height));
    b[26] = 1;
    // Only the header changes with the bit depth: the pixels below are laid out as one byte each
    // whatever it says.
    b[28] = static_cast<uint8_t>(s.bits);
    Put32(b, 30, s.compression);
    Put32(b, 46, s.declaredColours);
    for (uint32_t i = 0; i < entries; ++i)
        b[paletteAt + 4 * i] = b[paletteAt + 4 * i + 1] = b[paletteAt + 4 * i + 2] = static_cast<uint8_t>(2 * i);
    for (int32_t y = 0; y < rows; ++y) {
        // A positive height means bottom-up rows: with 3 rows the top one, y = 0, goes to file row
        // 2.
        const int32_t fileRow = s.height < 0 ? y : rows - 1 - y;
        for (int32_t x = 0; x < columns; ++x)
            b[pixelsAt + static_cast<size_t>(fileRow) * stride + x] = static_cast<uint8_t>(x + 10 * y);
    }
    // Cut last, so the size field still gives the full length. The cut must not exceed the file
    // size.
    b.resize(static_cast<size_t>(static_cast<int64_t>(b.size()) - s.cut));
    return b;
}

bool Read(const std::vector<uint8_t>& bytes, RecordedPicture* picture)
{
    return ReadGreyBmp(MemoryBytes(bytes.data(), bytes.size()), picture);
}

struct GoodCase {
    const char* name;
    BmpLayout layout;
    int blackFrom;   // palette index from which pixels read black (beyond a short palette), else 256
};

TEST(BmpReader, ReadsEightBitFilesAsTopDownGrey)
{
    // With 12 palette entries, pixel (1, 1) has index 11 and reads 22, while pixel (2, 1) has
    // index 12 and reads 0.
    const GoodCase cases[] = {
        {"info 40", {}, 256},
        {"info 108", {5, 3, 108}, 256},
        {"info 124", {5, 3, 124}, 256},
        {"top-down rows", {5, -3}, 256},
        {"rows padded to four bytes", {7, 2}, 256},
        {"short palette", {5, 3, 40, 8, 0, 12, 12}, 12},
        {"gap before the pixels", {5, 3, 40, 8, 0, 0, 0, 0}, 256},
    };
    for (const GoodCase& c : cases) {
        RecordedPicture picture;
        ASSERT_TRUE(Read(MakeBmp(c.layout), &picture)) << c.name;
        const int32_t rows = c.layout.height < 0 ? -c.layout.height : c.layout.height;
        ASSERT_EQ(picture.width, c.layout.width) << c.name;
        ASSERT_EQ(picture.height, rows) << c.name;
        // Checked before the loops, which index grey by width and row without padding.
        ASSERT_EQ(picture.grey.size(), static_cast<size_t>(c.layout.width * rows)) << c.name;
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < c.layout.width; ++x) {
                const int index = x + 10 * y;
                EXPECT_EQ(picture.grey[static_cast<size_t>(y) * c.layout.width + x], index < c.blackFrom ? 2 * index : 0)
                    << c.name << " at " << x << ", " << y;
            }
    }
}

TEST(BmpReader, PassesOverWhatItDoesNotRead)
{
    struct BadCase {
        const char* name;
        BmpLayout layout;
    };
    // From 1078, a shift of 4 declares pixels up to byte 1106 of 1102, and a shift of -1028
    // declares them at byte 50, before the palette ends.
    const BadCase cases[] = {
        {"info 12", {5, 3, 12}},
        {"info 56", {5, 3, 56}},
        {"24-bit", {5, 3, 40, 24}},
        {"4-bit", {5, 3, 40, 4}},
        {"run-length coded", {5, 3, 40, 8, 1}},
        {"palette claimed beyond 256", {5, 3, 40, 8, 0, 0, 257}},
        {"one column", {1, 3}},
        {"one row", {5, 1}},
        {"wider than the camera", {16385, 2}},
        {"negative width", {-5, 3}},
        {"rows cut short", {5, 3, 40, 8, 0, 0, 0, 0, 1}},
        {"pixels beyond the end", {5, 3, 40, 8, 0, 0, 0, 4}},
        {"pixels inside the palette", {5, 3, 40, 8, 0, 0, 0, -1028}},
    };
    for (const BadCase& c : cases) {
        RecordedPicture picture;
        EXPECT_FALSE(Read(MakeBmp(c.layout), &picture)) << c.name;
    }
    // Headers that are not what the file holds.
    std::vector<uint8_t> notBmp = MakeBmp({});
    notBmp[1] = 'A';
    RecordedPicture picture;
    EXPECT_FALSE(Read(notBmp, &picture)) << "no BM signature";
    std::vector<uint8_t> headerOnly = MakeBmp({});
    // One byte less than the 14-byte file header and the 40-byte info header together.
    headerOnly.resize(14 + 39);
    EXPECT_FALSE(Read(headerOnly, &picture)) << "info header cut short";
    std::vector<uint8_t> lowestHeight = MakeBmp({});
    // Patched in afterwards because MakeBmp negates a negative height, and the negative of
    // INT32_MIN does not fit an int32_t.
    Put32(lowestHeight, 22, 0x80000000u);
    EXPECT_FALSE(Read(lowestHeight, &picture)) << "height of INT32_MIN";
}

}  // namespace
