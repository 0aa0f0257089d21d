// The frame buffers: sizes, pixel formats, colour tables and byte counts of the DIB sections built from the
// current record, what a failed build leaves behind, and that the pixel memory always holds ImageSize bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "app/main_window.h"
#include "display/frame_buffers.h"
#include "settings/camera_settings.h"
#include "tests/unit/test_support.h"

namespace {

// Fixture for tests that set fields in the global settings records and VideoSource, call a build
// function, then inspect the global buffers it filled. Because that state outlives a single test,
// it is reset on both sides of each one, and the test window exists only between SetUp and
// TearDown. The helpers below compare a buffer's own header and table with what GDI reports for
// its bitmap. One parameterised test runs the table of formats and sizes, and the tests after it
// cover sequences of builds and releases.
class FrameBuffers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CreateTestMainWindow();
    }
    void TearDown() override
    {
        DestroyTestMainWindow();
        ResetProgramState();
    }
};

// What the DIB section itself says about its memory, asked from the system rather than from the buffer.
DIBSECTION SectionOf(HBITMAP bitmap)
{
    DIBSECTION section{};
    // GetObjectW returns the full DIBSECTION size only for a DIB section; an ordinary bitmap
    // yields just the smaller BITMAP part. The check is an EXPECT because ASSERT macros need a
    // void function. After a failure the zeroed struct goes back to the caller.
    EXPECT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    return section;
}

// Checks the header fields every buffer shares and that the section's memory covers ImageSize.
void ExpectSoundBitmap(const FrameBuffer& buffer, WORD bitCount, DWORD compression)
{
    const BITMAPINFOHEADER& h = buffer.Info.Header;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, static_cast<LONG>(buffer.Width));
    EXPECT_EQ(h.biHeight, static_cast<LONG>(buffer.Height));
    EXPECT_GT(h.biHeight, 0);  // bottom-up rows
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, bitCount);
    EXPECT_EQ(h.biCompression, compression);
    // The header leaves its own size field at zero, so the byte count has to be read from
    // ImageSize.
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    // Zero means the full table for the bit depth, which is 256 entries at 8 bits per pixel.
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);

    // The section can only be queried once a bitmap exists. A failure here leaves this helper, not
    // the test that called it.
    ASSERT_TRUE(HasPixels(buffer));
    const DIBSECTION section = SectionOf(buffer.Bitmap);
    EXPECT_EQ(section.dsBm.bmBits, buffer.Bits);
    EXPECT_EQ(section.dsBm.bmWidth, static_cast<LONG>(buffer.Width));
    EXPECT_EQ(section.dsBm.bmHeight, static_cast<LONG>(buffer.Height));
    EXPECT_EQ(section.dsBm.bmBitsPixel, bitCount);
    // DIB rows are padded to a multiple of 4 bytes, so the section may be larger than ImageSize
    // but must not be smaller. At 322x241 in 24 bits a row takes 966 bytes and is stored as 968,
    // giving 233288 bytes against an ImageSize of 232806. The casts widen the product to 64 bits
    // before multiplying.
    EXPECT_GE(static_cast<uint64_t>(section.dsBm.bmWidthBytes) * static_cast<uint64_t>(section.dsBm.bmHeight),
              buffer.ImageSize);
}

// Checks the 256 greys twice: in the table kept in the buffer and in the one GDI holds for the
// bitmap. The bitmap must be a DIB section that is not selected into another device context.
void ExpectGreyPalette(const FrameBuffer& buffer)
{
    for (int i = 0; i < 256; ++i) {
        DWORD entry = 0;
        // Copying the entry as one DWORD also covers its reserved byte, which has to be zero.
        // Entry 128, for example, must read 0x00808080.
        std::memcpy(&entry, &buffer.Info.Colors[i], sizeof entry);
        ASSERT_EQ(entry, static_cast<DWORD>(i + i * 256 + i * 65536)) << "entry " << i;
    }
    // The section was built from that table: ask the bitmap for its own.
    HDC memory = CreateCompatibleDC(nullptr);
    // GetDIBColorTable reads from the bitmap selected into a device context, hence the temporary
    // memory DC. The old object goes back in before the DC is deleted, so the buffer's bitmap is
    // left unselected and can be deleted later. The check in between is an EXPECT, so a mismatch
    // does not skip that cleanup.
    HGDIOBJ previous = SelectObject(memory, buffer.Bitmap);
    RGBQUAD table[256] = {};
    EXPECT_EQ(GetDIBColorTable(memory, 0, 256, table), 256u);
    SelectObject(memory, previous);
    DeleteDC(memory);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(table[i].rgbRed, i) << "entry " << i;
        ASSERT_EQ(table[i].rgbGreen, i) << "entry " << i;
        ASSERT_EQ(table[i].rgbBlue, i) << "entry " << i;
    }
}

// With BI_BITFIELDS the first three DWORDs of the colour table are channel masks rather than
// palette entries: red in the top 5 bits, green in the middle 6, blue in the low 5. They are
// compared in the buffer and then in the section, which shows that GDI accepted them.
void ExpectRgb565Masks(const FrameBuffer& buffer)
{
    DWORD masks[3] = {};
    std::memcpy(masks, buffer.Info.Colors, sizeof masks);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x07E0u);
    EXPECT_EQ(masks[2], 0x001Fu);
    const DIBSECTION section = SectionOf(buffer.Bitmap);
    EXPECT_EQ(section.dsBitfields[0], 0xF800u);
    EXPECT_EQ(section.dsBitfields[1], 0x07E0u);
    EXPECT_EQ(section.dsBitfields[2], 0x001Fu);
}

enum class Target { Preview, Still };
enum class Table { None, Masks, Grey };

// Matches no size in the table, so it tells a rejected build from one that got as far as writing a
// size. Rows with result 1 still hold it afterwards, while rows with result 0 have replaced it,
// even if only with 0.
constexpr uint32_t Untouched = 4242;  // ImageSize before the build

// One row of the table below. Rows are initialised by position, so a field added or moved here
// means changing every row.
struct BufferCase {
    // Becomes part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Target target;
    int32_t source;
    uint32_t res;             // PreviewRes or StillRes
    // Takes effect in the rows with codes 255 and 300. A fixed code such as 6 gives 640x480 with
    // zeros here, and an unknown code such as 2 fails even with a usable size here.
    uint32_t destWidth;       // the mode's destination size
    uint32_t destHeight;
    uint32_t format;          // PreviewFormat or StillFormat
    uint32_t previewFormat;   // still only: the format an MJPG still is decoded into
    // 0 does not promise a bitmap: a zero size, a byte count beyond 32 bits and an unusable height
    // also return 0. The rows expecting 1 have an unknown resolution or format, or a source out of
    // range.
    int32_t result;
    bool bitmap;
    uint32_t width;           // checked when a bitmap exists
    uint32_t height;
    WORD bitCount;
    DWORD compression;
    Table table;
    // Width times height times bytes per pixel, without row padding: 322 x 241 x 3 = 232806. A
    // product that does not fit 32 bits is reported as 0, as for 100000 x 100000 x 3.
    uint32_t imageSize;
    // Three bytes per pixel whatever the decoded format: 1280 x 960 x 3 = 3686400, although the
    // RGB565 bitmap itself needs 2457600. The block is sized before the decoded format is checked,
    // so the row with an unknown one expects 3686400 as well.
    uint32_t jpegSize;        // JpegBufferSize afterwards (0: never resized)
};
// GoogleTest finds this through the parameter's namespace and prints the case name instead of a
// dump of the struct's bytes.
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface rather than TestWithParam because FrameBuffers already derives from
// Test. Each row thus runs with its own SetUp and TearDown.
class BufferCases : public FrameBuffers, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferCases, Build)
{
    const BufferCase& c = GetParam();
    // Both records alike, so that an out-of-range source finds buildable settings in either.
    for (CameraSettings* s : {&IrisSettings, &FaceSettings}) {
        if (c.target == Target::Preview) {
            s->PreviewRes = c.res;
            s->PreviewResDestWidth = c.destWidth;
            s->PreviewResDestHeight = c.destHeight;
            s->PreviewFormat = c.format;
        } else {
            s->StillRes = c.res;
            s->StillResDestWidth = c.destWidth;
            s->StillResDestHeight = c.destHeight;
            s->StillFormat = c.format;
            // An MJPG still takes its bitmap format from the preview setting, so a still case has
            // to set both.
            s->PreviewFormat = c.previewFormat;
        }
    }
    VideoSource = c.source;
    FrameBuffer& buffer = c.target == Target::Preview ? PreviewBuffer : StillBuffer;
    buffer.ImageSize = Untouched;

    const int32_t result = c.target == Target::Preview ? CreatePreviewBuffer() : CreateStillBuffer();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(buffer.ImageSize, c.imageSize);
    EXPECT_EQ(JpegBufferSize, c.jpegSize);
    // The pointer and the size must agree: a block exists exactly when its size is not zero.
    EXPECT_EQ(JpegBuffer != nullptr, c.jpegSize != 0);
    // Without a bitmap both handle and pixel pointer must be null. Width and height are not
    // compared, since the table gives no expected values for them.
    if (!c.bitmap) {
        EXPECT_EQ(buffer.Bitmap, nullptr);
        EXPECT_EQ(buffer.Bits, nullptr);
        return;
    }
    EXPECT_EQ(buffer.Width, c.width);
    EXPECT_EQ(buffer.Height, c.height);
    ExpectSoundBitmap(buffer, c.bitCount, c.compression);
    if (c.table == Table::Grey)
        ExpectGreyPalette(buffer);
    if (c.table == Table::Masks)
        ExpectRgb565Masks(buffer);
}

constexpr Target P = Target::Preview;
constexpr Target S = Target::Still;
constexpr DWORD Rgb = BI_RGB;
constexpr DWORD Fields = BI_BITFIELDS;

// clang-format off
const BufferCase BufferCasesTable[] = {
    // name                           target src res  destW   destH        fmt pvFmt result bitmap  width height bits comp    table         imageSize  jpeg
    {"DefaultPreview",                P,     0,  6,   0,      0,           2,  0,    0,     true,   640,  480,   24,  Rgb,    Table::None,  921600,    0},
    {"Rgb565Preview320x240",          P,     0,  4,   0,      0,           4,  0,    0,     true,   320,  240,   16,  Fields, Table::Masks, 153600,    0},
    {"Rgb8Preview160x120",            P,     1,  1,   0,      0,           6,  0,    0,     true,   160,  120,   8,   Rgb,    Table::Grey,  19200,     0},
    {"CustomPreview800x600",          P,     0,  255, 800,    600,         2,  0,    0,     true,   800,  600,   24,  Rgb,    Table::None,  1440000,   0},
    {"CodeAboveCustomUsesDestSize",   P,     1,  300, 352,    288,         2,  0,    0,     true,   352,  288,   24,  Rgb,    Table::None,  304128,    0},
    {"CustomRowNotWholeWords",        P,     0,  255, 322,    241,         2,  0,    0,     true,   322,  241,   24,  Rgb,    Table::None,  232806,    0},
    {"PreviewResTwoIsNoCode",         P,     0,  2,   640,    480,         2,  0,    1,     false,  0,    0,     0,   0,      Table::None,  Untouched, 0},
    {"CustomSizeZero",                P,     0,  255, 0,      0,           2,  0,    0,     false,  0,    0,     0,   0,      Table::None,  0,         0},
    {"UnknownPreviewFormat",          P,     0,  6,   0,      0,           3,  0,    1,     false,  0,    0,     0,   0,      Table::None,  Untouched, 0},
    {"MjpgIsNoPreviewFormat",         P,     0,  6,   0,      0,           11, 0,    1,     false,  0,    0,     0,   0,      Table::None,  Untouched, 0},
    {"PreviewSourceOutOfRange",       P,     2,  6,   0,      0,           2,  0,    1,     false,  0,    0,     0,   0,      Table::None,  Untouched, 0},
    {"CustomBeyond32BitBytes",        P,     0,  255, 100000, 100000,      2,  0,    0,     false,  0,    0,     0,   0,      Table::None,  0,         0},
    // A height that is no positive header height; the byte count still fits 32 bits.
    {"CustomHeightNotPositive",       P,     0,  255, 1,      0xFFFFFFF0u, 6,  0,    0,     false,  0,    0,     0,   0,      Table::None,  0xFFFFFFF0u, 0},
    {"IrisStill1280x960",             S,     0,  9,   0,      0,           6,  2,    0,     true,   1280, 960,   8,   Rgb,    Table::Grey,  1228800,   0},
    {"FaceStill320x240Rgb24",         S,     1,  4,   0,      0,           2,  6,    0,     true,   320,  240,   24,  Rgb,    Table::None,  230400,    0},
    {"CustomStill1280x720",           S,     0,  255, 1280,   720,         6,  2,    0,     true,   1280, 720,   8,   Rgb,    Table::Grey,  921600,    0},
    {"MjpgStillDecodedAsRgb565",      S,     0,  9,   0,      0,           11, 4,    0,     true,   1280, 960,   16,  Fields, Table::Masks, 2457600,   3686400},
    {"MjpgStillDecodedAsRgb8",        S,     1,  6,   0,      0,           11, 6,    0,     true,   640,  480,   8,   Rgb,    Table::Grey,  307200,    921600},
    {"MjpgStillUnknownPreviewFormat", S,     0,  9,   0,      0,           11, 11,   1,     false,  0,    0,     0,   0,      Table::None,  Untouched, 3686400},
    {"StillUnknownResolution",        S,     0,  5,   1280,   960,         6,  2,    1,     false,  0,    0,     0,   0,      Table::None,  Untouched, 0},
    {"StillSourceOutOfRange",         S,     -1, 9,   0,      0,           6,  2,    1,     false,  0,    0,     0,   0,      Table::None,  Untouched, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Formats, BufferCases, ::testing::ValuesIn(BufferCasesTable),
                         [](const ::testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// No settings are made first: the size is fixed at 640 x 480 with one byte per pixel, 307200
// bytes.
TEST_F(FrameBuffers, IrisBufferIsVgaGrey)
{
    EXPECT_EQ(CreateIrisBuffer(), 0);
    EXPECT_EQ(IrisBuffer.Width, 640u);
    EXPECT_EQ(IrisBuffer.Height, 480u);
    EXPECT_EQ(IrisBuffer.ImageSize, 307200u);
    ExpectSoundBitmap(IrisBuffer, 8, BI_RGB);
    ExpectGreyPalette(IrisBuffer);
}

TEST_F(FrameBuffers, IrisBufferDoesNotDependOnTheRecord)
{
    VideoSource = 7;  // no current record at all
    EXPECT_EQ(CreateIrisBuffer(), 0);
    EXPECT_EQ(IrisBuffer.ImageSize, 307200u);
    EXPECT_TRUE(HasPixels(IrisBuffer));
}

// The old handles are kept in locals so that GDI can be asked about them after each rebuild;
// GetObjectType returns 0 for a handle that no longer exists.
TEST_F(FrameBuffers, RebuildDeletesTheOldBitmapEvenWhenItFails)
{
    VideoSource = 0;
    IrisSettings.PreviewRes = 6;
    IrisSettings.PreviewFormat = FormatRgb24;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    const HBITMAP first = PreviewBuffer.Bitmap;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    EXPECT_EQ(GetObjectType(first), 0u);  // deleted, not leaked
    const HBITMAP second = PreviewBuffer.Bitmap;
    // Code 2 is no known resolution, so this build fails, yet the previous bitmap must be gone and
    // the buffer empty.
    IrisSettings.PreviewRes = 2;
    EXPECT_EQ(CreatePreviewBuffer(), 1);
    EXPECT_EQ(GetObjectType(second), 0u);
    EXPECT_FALSE(HasPixels(PreviewBuffer));
}

// Palette and masks share the same storage, so each switch has to rewrite it. Going back to 8 bits
// is the telling step: if the masks stayed, entry 1 would read 0x07E0 instead of 0x010101.
TEST_F(FrameBuffers, SwitchingFormatsRebuildsTheColourTable)
{
    VideoSource = 0;
    IrisSettings.PreviewRes = 4;
    IrisSettings.PreviewFormat = FormatRgb8;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    IrisSettings.PreviewFormat = FormatRgb565;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    ExpectSoundBitmap(PreviewBuffer, 16, BI_BITFIELDS);
    ExpectRgb565Masks(PreviewBuffer);
    IrisSettings.PreviewFormat = FormatRgb8;
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    ExpectSoundBitmap(PreviewBuffer, 8, BI_RGB);
    ExpectGreyPalette(PreviewBuffer);
}

TEST_F(FrameBuffers, JpegBufferFollowsOnlyMjpgStills)
{
    VideoSource = 0;
    IrisSettings.StillRes = 9;
    IrisSettings.StillFormat = FormatMjpg;
    IrisSettings.PreviewFormat = FormatRgb24;
    ASSERT_EQ(CreateStillBuffer(), 0);
    EXPECT_EQ(JpegBufferSize, 3686400u);
    ASSERT_NE(JpegBuffer, nullptr);
    JpegBuffer[JpegBufferSize - 1] = 1;  // the whole block is ours to write

    IrisSettings.StillFormat = FormatRgb8;  // not compressed: the block keeps its size
    ASSERT_EQ(CreateStillBuffer(), 0);
    EXPECT_EQ(JpegBufferSize, 3686400u);

    IrisSettings.StillRes = 4;  // a smaller MJPG still shrinks it
    IrisSettings.StillFormat = FormatMjpg;
    ASSERT_EQ(CreateStillBuffer(), 0);
    EXPECT_EQ(JpegBufferSize, 230400u);
    ASSERT_NE(JpegBuffer, nullptr);
    // The last byte is now at index 230399, from 320 x 240 x 3.
    JpegBuffer[JpegBufferSize - 1] = 1;
}

TEST_F(FrameBuffers, ReleaseDeletesAllThreeAndASecondReleaseDoesNothing)
{
    VideoSource = 0;
    IrisSettings.PreviewRes = 6;
    IrisSettings.PreviewFormat = FormatRgb24;
    IrisSettings.StillRes = 9;
    IrisSettings.StillFormat = FormatMjpg;
    ASSERT_EQ(CreateIrisBuffer(), 0);
    ASSERT_EQ(CreatePreviewBuffer(), 0);
    ASSERT_EQ(CreateStillBuffer(), 0);
    // Copied before the release, which sets the handles in the buffers to null.
    const HBITMAP bitmaps[] = {PreviewBuffer.Bitmap, StillBuffer.Bitmap, IrisBuffer.Bitmap};
    uint8_t* const jpeg = JpegBuffer;

    ReleaseBuffers();
    for (HBITMAP bitmap : bitmaps)
        EXPECT_EQ(GetObjectType(bitmap), 0u);
    for (const FrameBuffer* buffer : {&PreviewBuffer, &StillBuffer, &IrisBuffer}) {
        EXPECT_EQ(buffer->Bitmap, nullptr);
        EXPECT_EQ(buffer->Bits, nullptr);
    }
    EXPECT_EQ(JpegBuffer, jpeg);  // freed separately at exit
    EXPECT_EQ(JpegBufferSize, 3686400u);

    // A bitmap made after the first release must survive the second one: it deletes nothing.
    HBITMAP bystander = CreateBitmap(4, 4, 1, 32, nullptr);
    // The buffers hold null handles by now, so this call has nothing to delete.
    ReleaseBuffers();
    EXPECT_NE(GetObjectType(bystander), 0u);
    DeleteObject(bystander);
    for (const FrameBuffer* buffer : {&PreviewBuffer, &StillBuffer, &IrisBuffer})
        EXPECT_EQ(buffer->Bitmap, nullptr);
}

}  // namespace
