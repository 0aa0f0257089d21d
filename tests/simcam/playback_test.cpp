// Playback of recorded stills (playback=<folder> in the control file): the frames are the folder's
// 8-bit BMP files in name order, round and round, through the sensor's geometry and picture controls;
// an iris still made from one yields the eye it holds; odd files are passed over, and a folder without
// a usable file leaves the painted scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "simcam/eye_painter.h"
#include "tests/simcam/simcam_support.h"

namespace {

std::wstring RecordedFolder()
{
    wchar_t directory[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
    std::wstring path(directory, length);
    // The directory ends in a backslash only when it is the root of a drive. The path returned has
    // none at its end, so callers add their own before a file name.
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path + L"recorded";
}

// Empties the folder (files and folders directly in it) and makes sure it exists.
void EmptyRecordedFolder()
{
    const std::wstring folder = RecordedFolder();
    // The result is ignored because the call also fails when the folder already exists, which is
    // the usual case.
    CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        // RemoveDirectoryW removes empty folders only, which is enough for the one that
        // OddFilesArePassedOver creates.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveDirectoryW(path.c_str());
        else
            DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void WriteBytes(const std::wstring& name, const std::vector<uint8_t>& bytes)
{
    // Narrow turns characters outside ASCII into question marks, so both the working directory and
    // the name must be plain ASCII.
    std::ofstream out(Narrow(RecordedFolder() + L"\\" + name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(out.good());
}

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // BMP fields are little-endian, so the low byte goes first. Bits above the sixteenth are
    // dropped.
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

enum class Palette { Grey, Inverted };

// An 8-bit BMP written independently of the library: file header, 40-byte info header, 256 palette
// entries, rows padded to four bytes, bottom-up unless `topDown`.
std::vector<uint8_t> GreyBmp(const std::vector<uint8_t>& pixels, int32_t width, int32_t height, Palette palette,
                             bool topDown = false)
{
    // Rounds up to a multiple of four: a width of 1280 stays 1280, while 6 would become 8.
    const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
    // The pixels start at byte 1078, after the two headers and 256 palette entries of four bytes
    // each.
    const uint32_t offset = 14 + 40 + 1024;
    std::vector<uint8_t> b(offset + static_cast<size_t>(stride) * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(width));
    // A negative height marks a top-down file. The cast stores it in two's complement, so -960
    // becomes 0xFFFFFC40.
    Put32(b, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    Put32(b, 34, stride * static_cast<uint32_t>(height));
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(palette == Palette::Grey ? i : 255 - i);
        // The palette begins at byte 54, right after the headers. Blue, green and red get the same
        // value, and the fourth, reserved byte keeps its zero.
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = v;
    }
    for (int32_t y = 0; y < height; ++y) {
        // In a bottom-up file of 960 rows, picture row 0 goes to file row 959. Bytes that pad a
        // row keep the zeros the vector was filled with.
        const int32_t fileRow = topDown ? y : height - 1 - y;
        memcpy(&b[offset + static_cast<size_t>(fileRow) * stride], &pixels[static_cast<size_t>(y) * width],
               static_cast<size_t>(width));
    }
    return b;
}

class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening the session also clears the control file, so playback no longer names the folder
        // by the time its files are deleted. TearDown keeps the same order.
        OpenFreshSession();
        EmptyRecordedFolder();
        MakeEyeSample(ConditionClean, 1, &first);
        MakeEyeSample(ConditionOffCentre, 0, &second);
    }
    void TearDown() override
    {
        ClearControlFile();
        EmptyRecordedFolder();
    }

    void PlayFolder(const std::wstring& folder) { WriteControlFile("fps=1000\nplayback=" + Narrow(folder)); }

    // Two eyes in two different places: the first in the middle, the second at the left border.
    EyeSample first;
    EyeSample second;
};

// Pixels of a frame (any format) that differ from the recorded picture passed through `expected`.
template <typename Expected>
int CountDifferent(const Frame& f, Expected expected)
{
    int wrong = 0;
    const int bpp = BytesPerPixelOf(f.format);
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x) {
            // One expected grey is compared with each byte of the pixel, so a colour pixel matches
            // only if blue, green and red all equal it. This suits Grey8 and Bgr24, not the packed
            // Rgb565.
            const uint8_t want = expected(x, y);
            const uint8_t* p = f.At(x, y);
            for (int c = 0; c < bpp; ++c)
                if (p[c] != want) {
                    ++wrong;
                    // Leaving the loop at the first bad byte counts a pixel once, however many of
                    // its channels are off.
                    break;
                }
        }
    return wrong;
}

int CountDifferentFrom(const Frame& f, const EyeSample& s)
{
    // The frame may not be larger than the sample, since the index is not checked against the
    // sample's size.
    return CountDifferent(f, [&](int32_t x, int32_t y) { return s.pixels[static_cast<size_t>(y) * s.width + x]; });
}

TEST_F(Playback, IrisStillsAreTheRecordedFilesInNameOrderRoundAndRound)
{
    // Written in the reverse order of their names: the order of the names counts.
    WriteBytes(L"2_second.bmp", GreyBmp(second.pixels, second.width, second.height, Palette::Grey));
    // The extension is in capitals here and in small letters above, so both spellings have to be
    // recognised.
    WriteBytes(L"1_first.BMP", GreyBmp(first.pixels, first.width, first.height, Palette::Grey));
    PlayFolder(RecordedFolder());
    StreamTable(0, Res1280, 1, 0, 0, Grey8, 2);
    // Each fetch is expected to move on by exactly one file, and the third to start again at the
    // first.
    const EyeSample* expected[] = {&first, &second, &first, &second};
    for (int i = 0; i < 4; ++i) {
        Frame still = FetchFrame(1280, 960, Grey8);
        ASSERT_EQ(still.status, 0);
        EXPECT_EQ(CountDifferentFrom(still, *expected[i]), 0) << "frame " << i;
    }
}

TEST_F(Playback, IrisImageOfARecordedStillFindsItsEye)
{
    WriteBytes(L"a.bmp", GreyBmp(first.pixels, first.width, first.height, Palette::Grey));
    WriteBytes(L"b.bmp", GreyBmp(second.pixels, second.width, second.height, Palette::Grey));
    PlayFolder(RecordedFolder());
    StreamTable(0, Res1280, 1, 0, 0, Grey8, 2);
    // The samples are visited in the name order of their files, a before b, because each pass
    // takes the next frame of the playback.
    for (const EyeSample* s : {&first, &second}) {
        Frame still = FetchFrame(1280, 960, Grey8);
        ASSERT_EQ(still.status, 0);
        std::vector<uint8_t> iris(640 * 480);
        IrisImageRequest r = IrisRequestFor(still.bits.data(), 1280, 960, iris.data());
        ASSERT_EQ(DuoGetIrisImage(&r), 0);
        ASSERT_EQ(r.Result, 0);
        // Adding the crop's origin gives positions in the whole still, which is how the sample
        // states its truth; the sum holds even when the crop had to be moved in from a border.
        EXPECT_NEAR(r.CropX + r.Circle1X, s->truth.pupilX, 1.5);
        EXPECT_NEAR(r.CropY + r.Circle1Y, s->truth.pupilY, 1.5);
        EXPECT_NEAR(r.Circle1Radius, s->truth.pupilRadius, 1.5);
        EXPECT_NEAR(r.CropX + r.Circle2X, s->truth.irisX, 1.5);
        EXPECT_NEAR(r.CropY + r.Circle2Y, s->truth.irisY, 1.5);
        EXPECT_NEAR(r.Circle2Radius, s->truth.irisRadius, 1.5);
    }
}

TEST_F(Playback, FaceSensorShowsTheRecordedGreyInColour)
{
    WriteBytes(L"eye.bmp", GreyBmp(first.pixels, first.width, first.height, Palette::Grey));
    PlayFolder(RecordedFolder());
    StreamTable(1, Res1280, 1, 0, 0, Bgr24, 1);
    Frame frame = FetchFrame(1280, 960, Bgr24);
    ASSERT_EQ(frame.status, 0);
    // With a Bgr24 frame this also proves that the three channels are equal in each pixel.
    EXPECT_EQ(CountDifferentFrom(frame, first), 0);
}

struct Geometry {
    const char* name;
    int32_t resolution, zoom, aoiX, aoiY;
    bool mirror, invert;
    int32_t width, height;
    // Expected grey of delivered pixel (x, y) from the recorded 1280 x 960 picture p.
    uint8_t (*expected)(const std::vector<uint8_t>& p, int32_t x, int32_t y);
};

uint8_t RecordedAt(const std::vector<uint8_t>& p, int32_t x, int32_t y)
{
    // The row length is fixed at 1280 and nothing is checked, so x and y must lie within the
    // recorded picture.
    return p[static_cast<size_t>(y) * 1280 + x];
}

constexpr Geometry Geometries[] = {
    // Half size: each pixel between four recorded ones, their mean rounded down after adding two.
    {"half_size", Res640, 1, 0, 0, false, false, 640, 480,
     [](const std::vector<uint8_t>& p, int32_t x, int32_t y) {
         // Delivered pixel (10, 5) comes from columns 20 and 21 of rows 10 and 11. A sum of 401
         // gives 403 / 4 = 100, a sum of 402 gives 101.
         const int sum = RecordedAt(p, 2 * x, 2 * y) + RecordedAt(p, 2 * x + 1, 2 * y) +
                         RecordedAt(p, 2 * x, 2 * y + 1) + RecordedAt(p, 2 * x + 1, 2 * y + 1);
         return static_cast<uint8_t>((sum + 2) / 4);
     }},
    // Zoom 2 of 640 x 480 at AOI (320, 240): the middle of the picture, pixel for pixel.
    {"zoom_middle", Res640, 2, 320, 240, false, false, 640, 480,
     [](const std::vector<uint8_t>& p, int32_t x, int32_t y) { return RecordedAt(p, 320 + x, 240 + y); }},
    {"mirror", Res1280, 1, 0, 0, true, false, 1280, 960,
     [](const std::vector<uint8_t>& p, int32_t x, int32_t y) { return RecordedAt(p, 1279 - x, y); }},
    {"invert", Res1280, 1, 0, 0, false, true, 1280, 960,
     [](const std::vector<uint8_t>& p, int32_t x, int32_t y) { return static_cast<uint8_t>(255 - RecordedAt(p, x, y)); }},
};

// googletest finds this overload by argument lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Geometry& g, std::ostream* out) { *out << g.name; }

class PlaybackGeometry : public Playback, public ::testing::WithParamInterface<Geometry> {};

TEST_P(PlaybackGeometry, AppliesToTheRecordedPicture)
{
    const Geometry& g = GetParam();
    WriteBytes(L"eye.bmp", GreyBmp(first.pixels, first.width, first.height, Palette::Grey));
    PlayFolder(RecordedFolder());
    SET(CtlSensor, 0);
    // StreamTable leaves mirror and invert alone, so both are set here for every case, including
    // the cases that need them off.
    SET(CtlMirror, g.mirror ? 1 : 0);
    SET(CtlInvert, g.invert ? 1 : 0);
    StreamTable(0, g.resolution, g.zoom, g.aoiX, g.aoiY, Grey8, 2);
    Frame frame = FetchFrame(g.width, g.height, Grey8);
    ASSERT_EQ(frame.status, 0);
    EXPECT_EQ(CountDifferent(frame, [&](int32_t x, int32_t y) { return g.expected(first.pixels, x, y); }), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlaybackGeometry, ::testing::ValuesIn(Geometries),
                         [](const ::testing::TestParamInfo<Geometry>& info) { return std::string(info.param.name); });

TEST_F(Playback, OddFilesArePassedOver)
{
    // The one good file holds the first eye while most of the odd ones hold the second, so an odd
    // file that slipped through would show up as a wrong picture.
    const std::vector<uint8_t> good = GreyBmp(first.pixels, first.width, first.height, Palette::Inverted, true);
    std::vector<uint8_t> truncated = GreyBmp(second.pixels, second.width, second.height, Palette::Grey);
    // Half the bytes are gone while the header still promises all 960 rows.
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> colour = GreyBmp(second.pixels, second.width, second.height, Palette::Grey);
    // Offset 28 is the bit count: the header now claims 24 bits per pixel over 8-bit data.
    Put16(colour, 28, 24);
    std::vector<uint8_t> huge = GreyBmp(std::vector<uint8_t>(16, 9), 4, 4, Palette::Grey);
    // The header claims 100000 x 100000 pixels for a 4 x 4 file. That is 10,000,000,000 bytes,
    // which would wrap to 1,410,065,408 in 32-bit arithmetic and could pass for a possible size.
    Put32(huge, 18, 100000);
    Put32(huge, 22, 100000);
    std::vector<uint8_t> runLength = GreyBmp(second.pixels, second.width, second.height, Palette::Grey);
    // Offset 30 is the compression field, where 1 means run-length coded 8-bit pixels.
    Put32(runLength, 30, 1);
    std::vector<uint8_t> negativeWidth = GreyBmp(second.pixels, second.width, second.height, Palette::Grey);
    Put32(negativeWidth, 18, static_cast<uint32_t>(-1280));
    std::vector<uint8_t> pixelsBeyondEnd = GreyBmp(second.pixels, second.width, second.height, Palette::Grey);
    // Offset 10 says where the pixels start. This value lies far past the end of the file, and
    // adding the 1,228,800 pixel bytes to it exceeds the range of a signed 32-bit integer.
    Put32(pixelsBeyondEnd, 10, 0x7ffffff0u);
    std::vector<uint8_t> tooManyColours = GreyBmp(second.pixels, second.width, second.height, Palette::Grey);
    // Offset 46 is the number of palette entries in use; an 8-bit picture can have at most 256.
    Put32(tooManyColours, 46, 100000);
    std::vector<uint8_t> onePixelHigh = GreyBmp(std::vector<uint8_t>(1280, 9), 1280, 1, Palette::Grey);
    const std::string text = "this is not a picture";
    // The leading digits sort these files before b_good.bmp, so the playback meets them first; the
    // two names starting with c and d come after it.
    WriteBytes(L"0_text.bmp", std::vector<uint8_t>(text.begin(), text.end()));
    WriteBytes(L"1_empty.bmp", {});
    WriteBytes(L"2_truncated.bmp", truncated);
    WriteBytes(L"3_colour.bmp", colour);
    WriteBytes(L"4_huge.bmp", huge);
    WriteBytes(L"5_run_length.bmp", runLength);
    WriteBytes(L"6_negative_width.bmp", negativeWidth);
    WriteBytes(L"7_pixels_beyond_end.bmp", pixelsBeyondEnd);
    WriteBytes(L"8_too_many_colours.bmp", tooManyColours);
    WriteBytes(L"9_one_pixel_high.bmp", onePixelHigh);
    WriteBytes(L"b_good.bmp", good);
    // The content is a valid picture, so only the extension can exclude it.
    WriteBytes(L"c_not_a_bmp.txt", GreyBmp(second.pixels, second.width, second.height, Palette::Grey));
    // A folder whose name looks like a picture must not be opened as one.
    ASSERT_TRUE(CreateDirectoryW((RecordedFolder() + L"\\d_folder.bmp").c_str(), nullptr));
    PlayFolder(RecordedFolder());
    StreamTable(0, Res1280, 1, 0, 0, Grey8, 2);
    // The good file is top-down with an inverted palette: the picture is 255 - index.
    for (int i = 0; i < 3; ++i) {
        // With one usable file each frame has to be that file again, so going round passes over
        // the odd ones more than once.
        Frame still = FetchFrame(1280, 960, Grey8);
        ASSERT_EQ(still.status, 0);
        EXPECT_EQ(CountDifferent(still, [&](int32_t x, int32_t y) {
                      return static_cast<uint8_t>(255 - first.pixels[static_cast<size_t>(y) * 1280 + x]);
                  }),
                  0)
            << "frame " << i;
    }
}

// The painted scene's eye at a fixed distance of 300 mm: iris centre 2 right of and 16 below the middle
// of the field.
void ExpectSceneEye(const Frame& still)
{
    std::vector<uint8_t> iris(640 * 480);
    // The still is const, so a copy supplies the writable bytes that the request points to.
    std::vector<uint8_t> bits = still.bits;
    IrisImageRequest r = IrisRequestFor(bits.data(), 1280, 960, iris.data());
    ASSERT_EQ(DuoGetIrisImage(&r), 0);
    ASSERT_EQ(r.Result, 0);
    EXPECT_NEAR(r.CropX + r.Circle2X, 642, 5);
    EXPECT_NEAR(r.CropY + r.Circle2Y, 496, 5);
}

TEST_F(Playback, FolderWithoutUsableFilesLeavesThePaintedScene)
{
    const std::string missing = Narrow(RecordedFolder()) + "\\missing";
    // The first folder exists but is empty, the second does not exist at all; both must end in the
    // painted scene.
    for (const std::string& folder : {Narrow(RecordedFolder()), missing}) {
        WriteControlFile("fps=1000\ndistance=300\nplayback=" + folder);
        StreamTable(0, Res1280, 1, 0, 0, Grey8, 2);
        Frame still = FetchFrame(1280, 960, Grey8);
        ASSERT_EQ(still.status, 0);
        ExpectSceneEye(still);
    }
}

TEST_F(Playback, FilesDroppedIntoTheFolderArePlayedWithinASecond)
{
    WriteControlFile("fps=1000\ndistance=300\nplayback=" + Narrow(RecordedFolder()));
    StreamTable(0, Res1280, 1, 0, 0, Grey8, 2);
    // This frame is taken while the folder is still empty, so the library has already seen it
    // without files.
    Frame before = FetchFrame(1280, 960, Grey8);
    ASSERT_EQ(before.status, 0);
    ExpectSceneEye(before);
    // Neither the control file nor the stream is touched after this, so the new file can only be
    // noticed by looking into the folder again.
    WriteBytes(L"late.bmp", GreyBmp(second.pixels, second.width, second.height, Palette::Grey));
    // Leaves 200 ms of margin over the promised second.
    Sleep(1200);
    Frame after = FetchFrame(1280, 960, Grey8);
    ASSERT_EQ(after.status, 0);
    EXPECT_EQ(CountDifferentFrom(after, second), 0);
    // Taking the key away brings the scene back.
    WriteControlFile("fps=1000\ndistance=300");
    // There is no pause before this fetch: a changed control file has to take effect with the very
    // next frame.
    Frame scene = FetchFrame(1280, 960, Grey8);
    ASSERT_EQ(scene.status, 0);
    ExpectSceneEye(scene);
}

}  // namespace
