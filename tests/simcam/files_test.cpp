// Still files of the simulated camera: BMP and JPG writing, atomic replacement, and the rule that an
// earlier, different capture under the same name is never destroyed. The pictures written here are
// read back afterwards by an independent decoder (check_files.py, Python imaging library) from the
// manifest in files/manifest.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/simcam/simcam_support.h"

namespace {

// Saves camera pictures through DuoSaveBmpW and DuoSaveJpgW and reads the files back to check
// bytes, names and what is left on disk. The tests share one folder, files, which is emptied once
// before the first suite and then only grows, so they stay apart by using different file names.
// The two parameterised suites fetch a frame, save it, and also write raw pixels and a manifest
// line for the outside decoder. The plain tests feed made-up pixels or stills to the savers to pin
// down the naming rule and the refusals.
std::vector<uint8_t> ReadAll(const wchar_t* path)
{
    std::ifstream in(Narrow(path), std::ios::binary);
    // A file that can't be opened gives an empty vector, not an error, so a missing file shows up
    // only in the caller's size or content check.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const wchar_t* path)
{
    // True for a directory as well as for a file.
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void WriteRaw(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(Narrow(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Files left in the directory whose names contain the text.
int CountFiles(const wchar_t* pattern)
{
    // The pattern is a Windows wildcard matched without regard to case, and matching directories
    // would count too.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    // FindFirstFileW has already delivered the first match, so it is counted before the next one
    // is asked for.
    do
        ++n;
    while (FindNextFileW(find, &data));
    FindClose(find);
    return n;
}

class Files : public ::testing::Test {
protected:
    // The derived suites inherit this function and share its static flag. Without the flag, each
    // later suite would delete the pictures and manifest lines of the suites before it.
    static void SetUpTestSuite()
    {
        // Once per run, for all suites of this program.
        static bool cleaned = false;
        if (cleaned)
            return;
        cleaned = true;
        // The result is ignored because the call fails when the folder is already there, which is
        // fine here.
        CreateDirectoryW(L"files", nullptr);
        // Start from an empty directory: earlier runs must not decide about suffixes.
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(L"files\\*", &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // Skips the entries "." and ".." and any subfolder. The search returns bare names,
                // so the folder has to be put in front again before deleting.
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((std::wstring(L"files\\") + data.cFileName).c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
    }

    void SetUp() override { OpenFreshSession(); }

    // Appends, so lines from all suites collect in one manifest; the cleaning at the start of the
    // run removes the old one. The file is closed on return, so a line is on disk even if a later
    // test crashes. File names in a line are relative to the files folder.
    static void Manifest(const std::string& line)
    {
        std::ofstream out("files/manifest.txt", std::ios::app);
        out << line << "\n";
    }
};

// The name serves as file stem and as test name, so it must be unique, made of letters, digits and
// underscores, and must not begin with a prefix that another test counts, such as "bad" or
// "Face_x", in either case.
struct BmpCase {
    const char* name;
    int32_t sensor;
    int32_t width, height;   // custom geometry, so that odd widths can be asked for
    int32_t format;
};

class BmpFiles : public Files, public ::testing::WithParamInterface<BmpCase> {};

// Source and destination sizes are set equal, so the frame is fetched without zoom. The saved file
// is then compared with the frame and info block held in memory, while the tightly packed raw copy
// goes to the outside decoder.
TEST_P(BmpFiles, FileIsHeaderInfoAndPaddedRows)
{
    const BmpCase c = GetParam();
    WriteControlFile("pattern=1\nfps=1000");
    SET(CtlSensor, c.sensor);
    SET(CtlDestWidth, c.width);
    SET(CtlDestHeight, c.height);
    SET(CtlSrcWidth, c.width);
    SET(CtlSrcHeight, c.height);
    SET(CtlFormat, c.format);
    SET(CtlStreamMode, 2);
    const Frame f = FetchFrame(c.width, c.height, c.format);
    ASSERT_EQ(f.status, 0);
    const std::vector<uint8_t> info = BitmapInfoFor(c.width, c.height, c.format);
    // Widens the name character by character, which is right for plain ASCII names only.
    const std::wstring name = std::wstring(L"files\\") + std::wstring(c.name, c.name + strlen(c.name));
    ASSERT_EQ(DuoSaveBmpW((name + L".bmp").c_str(), f.bits.data(), static_cast<uint32_t>(f.bits.size()),
                          reinterpret_cast<const BITMAPINFO*>(info.data()), BitmapInfoBytes),
              0);
    WriteRaw(name + L".raw", f.bits);
    Manifest(std::string("bmp ") + c.name + ".bmp " + c.name + ".raw " + std::to_string(c.width) + " " +
             std::to_string(c.height) + " " + std::to_string(c.format));

    const std::vector<uint8_t> file = ReadAll((name + L".bmp").c_str());
    const size_t tight = static_cast<size_t>(c.width) * BytesPerPixelOf(c.format);
    // BMP rows are rounded up to a multiple of four bytes. At width 161, Bgr24 has 483 bytes and
    // pads to 484, Rgb565 goes from 322 to 324 and Grey8 from 161 to 164, so the odd cases cover
    // one, two and three padding bytes. At width 640 no format needs padding.
    const size_t padded = (tight + 3) & ~size_t{3};
    // Fatal on mismatch, because the checks below index into the file by these sizes. The 14 bytes
    // are the BMP file header.
    ASSERT_EQ(file.size(), 14 + BitmapInfoBytes + padded * c.height);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    uint32_t size = 0, offset = 0;
    // The total size sits at byte 2 and the start of the pixels at byte 10, neither aligned for a
    // 32-bit read, hence the copies.
    memcpy(&size, &file[2], 4);
    memcpy(&offset, &file[10], 4);
    EXPECT_EQ(size, file.size());
    EXPECT_EQ(offset, 14 + BitmapInfoBytes);
    EXPECT_EQ(memcmp(&file[14], info.data(), BitmapInfoBytes), 0);
    // Row 0 of the file is the bottom row, as in the frame; the padding is zero.
    for (int32_t row : {0, c.height / 2, c.height - 1}) {
        // The file advances by padded rows, the frame by tight ones. A wrong row length adds up
        // with each row, so the middle and last rows reveal what row 0 cannot.
        EXPECT_EQ(memcmp(&file[offset + row * padded], &f.bits[row * tight], tight), 0) << row;
        for (size_t pad = tight; pad < padded; ++pad)
            EXPECT_EQ(file[offset + row * padded + pad], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpFiles,
                         ::testing::Values(BmpCase{"iris_grey", 0, 640, 480, Grey8},
                                           BmpCase{"iris_bgr", 0, 640, 480, Bgr24},
                                           BmpCase{"face_bgr", 1, 640, 480, Bgr24},
                                           BmpCase{"face_565", 1, 640, 480, Rgb565},
                                           BmpCase{"face_grey", 1, 640, 480, Grey8},
                                           BmpCase{"odd_bgr", 1, 161, 121, Bgr24},
                                           BmpCase{"odd_565", 1, 161, 121, Rgb565},
                                           BmpCase{"odd_grey", 0, 161, 121, Grey8}),
                         [](const ::testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.name); });

// The header is fixed at 640 x 480 Grey8 while the byte count comes from the vector, so callers
// pass 307200 pixels when they want a valid picture. Returns the status of the save, 0 for
// success.
int32_t SaveGrey(const wchar_t* path, const std::vector<uint8_t>& pixels)
{
    const std::vector<uint8_t> info = BitmapInfoFor(640, 480, Grey8);
    return DuoSaveBmpW(path, pixels.data(), static_cast<uint32_t>(pixels.size()),
                       reinterpret_cast<const BITMAPINFO*>(info.data()), BitmapInfoBytes);
}

TEST_F(Files, EarlierDifferentCaptureIsNeverReplaced)
{
    // Each picture has a single grey value, and rows of 640 bytes have no padding, so the last
    // byte of a file tells which picture it holds.
    const std::vector<uint8_t> first(640 * 480, 10), second(640 * 480, 20), third(640 * 480, 30);
    ASSERT_EQ(SaveGrey(L"files\\Iris_20261215_101500.bmp", first), 0);
    const std::vector<uint8_t> firstFile = ReadAll(L"files\\Iris_20261215_101500.bmp");
    // The same picture again under its name: simply written again.
    ASSERT_EQ(SaveGrey(L"files\\Iris_20261215_101500.bmp", first), 0);
    EXPECT_FALSE(Exists(L"files\\Iris_20261215_101500_2.bmp"));
    // Another picture within the same second: the next free name, the first file untouched.
    ASSERT_EQ(SaveGrey(L"files\\Iris_20261215_101500.bmp", second), 0);
    EXPECT_EQ(ReadAll(L"files\\Iris_20261215_101500.bmp"), firstFile);
    const std::vector<uint8_t> secondFile = ReadAll(L"files\\Iris_20261215_101500_2.bmp");
    ASSERT_EQ(secondFile.size(), firstFile.size());
    EXPECT_EQ(secondFile.back(), 20);
    // The second picture saved once more goes back to its own file.
    ASSERT_EQ(SaveGrey(L"files\\Iris_20261215_101500.bmp", second), 0);
    // The name asked for holds the first picture, but _2 already holds this one, so no third file
    // may appear. Checking only the first name for equality would create _3 here.
    EXPECT_FALSE(Exists(L"files\\Iris_20261215_101500_3.bmp"));
    ASSERT_EQ(SaveGrey(L"files\\Iris_20261215_101500.bmp", third), 0);
    EXPECT_EQ(ReadAll(L"files\\Iris_20261215_101500_3.bmp").back(), 30);
    EXPECT_EQ(ReadAll(L"files\\Iris_20261215_101500_2.bmp"), secondFile);
    // Expects the plain name, _2 and _3. The wildcard would also catch a leftover temporary file
    // whose name starts the same way.
    EXPECT_EQ(CountFiles(L"files\\Iris_20261215_101500*"), 3);
}

TEST_F(Files, SuffixGoesBeforeTheExtensionAndJpgFollowsTheSameRule)
{
    StreamTable(1, Res640, 1, 0, 0, Mjpg, 2);
    const Frame one = FetchJpeg(640 * 480 * 3);
    const Frame two = FetchJpeg(640 * 480 * 3);
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(two.status, 0);
    ASSERT_NE(one.bits, two.bits);  // sensor noise makes every still different
    ASSERT_EQ(DuoSaveJpgW(L"files\\Face_x.jpg", one.bits.data(), one.count), 0);
    ASSERT_EQ(DuoSaveJpgW(L"files\\Face_x.jpg", two.bits.data(), two.count), 0);
    // The first still again, after _2 exists: it must match its own file and not open a _3.
    ASSERT_EQ(DuoSaveJpgW(L"files\\Face_x.jpg", one.bits.data(), one.count), 0);
    // A JPG is stored byte for byte as fetched, with no header added.
    EXPECT_EQ(ReadAll(L"files\\Face_x.jpg"), one.bits);
    EXPECT_EQ(ReadAll(L"files\\Face_x_2.jpg"), two.bits);
    EXPECT_EQ(CountFiles(L"files\\Face_x*"), 2);
}

TEST_F(Files, FailedWritesLeaveNothingBehind)
{
    const std::vector<uint8_t> pixels(640 * 480, 50);
    std::vector<uint8_t> info = BitmapInfoFor(640, 480, Grey8);
    const BITMAPINFO* header = reinterpret_cast<const BITMAPINFO*>(info.data());
    EXPECT_NE(SaveGrey(L"files\\no_such_folder\\a.bmp", pixels), 0);
    EXPECT_NE(SaveGrey(nullptr, pixels), 0);
    EXPECT_NE(SaveGrey(L"", pixels), 0);
    // Pixels shorter than the header says, no pixels, a cut info block.
    EXPECT_NE(DuoSaveBmpW(L"files\\bad1.bmp", pixels.data(), 640 * 479, header, BitmapInfoBytes), 0);
    EXPECT_NE(DuoSaveBmpW(L"files\\bad2.bmp", nullptr, 640 * 480, header, BitmapInfoBytes), 0);
    // 20 bytes is less than the 40 of a BITMAPINFOHEADER, so the header itself is incomplete.
    EXPECT_NE(DuoSaveBmpW(L"files\\bad3.bmp", pixels.data(), 640 * 480, header, 20), 0);
    EXPECT_NE(DuoSaveBmpW(L"files\\bad4.bmp", pixels.data(), 640 * 480, nullptr, BitmapInfoBytes), 0);
    // Headers that describe no picture: odd bit count, zero size, colour table beyond the block.
    const auto broken = [&](void (*change)(BITMAPINFOHEADER&)) {
        // Works on a copy, so each case has exactly one broken field in an otherwise valid header.
        std::vector<uint8_t> copy = info;
        change(*reinterpret_cast<BITMAPINFOHEADER*>(copy.data()));
        return DuoSaveBmpW(L"files\\bad5.bmp", pixels.data(), 640 * 480, reinterpret_cast<const BITMAPINFO*>(copy.data()),
                           BitmapInfoBytes);
    };
    EXPECT_NE(broken([](BITMAPINFOHEADER& h) { h.biBitCount = 12; }), 0);
    EXPECT_NE(broken([](BITMAPINFOHEADER& h) { h.biWidth = 0; }), 0);
    // 8-bit pixels can address 256 colours at most.
    EXPECT_NE(broken([](BITMAPINFOHEADER& h) { h.biClrUsed = 300; }), 0);
    // Bit fields are defined for 16 and 32 bits per pixel, not for the 8 bits of this header.
    EXPECT_NE(broken([](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }), 0);
    // Data that is not JPEG is not written as JPG.
    const uint8_t notJpeg[] = {0xFF, 0xD8, 0, 0, 0, 0};
    // The bytes open with the JPEG start marker FF D8 but no further marker follows, so looking at
    // the first two bytes alone would accept them.
    EXPECT_NE(DuoSaveJpgW(L"files\\bad6.jpg", notJpeg, sizeof(notJpeg)), 0);
    EXPECT_NE(DuoSaveJpgW(L"files\\bad7.jpg", nullptr, 100), 0);
    EXPECT_EQ(CountFiles(L"files\\bad*"), 0);
    // Covers the whole folder, so a temporary file left by a test that ran earlier fails here too.
    EXPECT_EQ(CountFiles(L"files\\*.tmp"), 0);
}

struct JpegCase {
    const char* name;
    int32_t sensor;
    int32_t quality;
    bool pattern;
};

class JpegFiles : public Files, public ::testing::WithParamInterface<JpegCase> {};

// Checks that the still decodes and that the saved file equals it. The decoded pixels are not
// compared here; they are written beside the uncompressed reference for the comparison driven by
// the manifest.
TEST_P(JpegFiles, FileIsTheStillAndOurDecodeMatchesTheReference)
{
    const JpegCase c = GetParam();
    WriteControlFile(std::string("distance=300\nfps=1000\npattern=") + (c.pattern ? "1" : "0"));
    StreamTable(c.sensor, Res640, 1, 0, 0, Bgr24, 0);
    SET(CtlCompressionQuality, c.quality);
    SET(CtlAgc, 0);
    SET(CtlWhiteBalance, 0);
    SET(CtlStreamMode, 2);
    // The uncompressed still first, for the reference of what the JPEG should look like.
    const Frame reference = FetchFrame(640, 480, Bgr24);
    ASSERT_EQ(reference.status, 0);
    // Only the format changes between the two stills, so that differences come from compression
    // and from whatever varies between frames. The stream mode is sent again after the change.
    SET(CtlFormat, Mjpg);
    SET(CtlStreamMode, 2);
    const Frame jpeg = FetchJpeg(640 * 480 * 3);
    ASSERT_EQ(jpeg.status, 0);
    // Three bytes per pixel even for sensor 0, because the decode below asks for Bgr24 whichever
    // sensor the still came from.
    std::vector<uint8_t> decoded(640 * 480 * 3);
    ASSERT_EQ(DuoDecompressMjpg(decoded.data(), static_cast<uint32_t>(decoded.size()), jpeg.bits.data(), jpeg.count,
                                Bgr24),
              0);
    const std::wstring name = std::wstring(L"files\\") + std::wstring(c.name, c.name + strlen(c.name));
    ASSERT_EQ(DuoSaveJpgW((name + L".jpg").c_str(), jpeg.bits.data(), jpeg.count), 0);
    EXPECT_EQ(ReadAll((name + L".jpg").c_str()), jpeg.bits);
    WriteRaw(name + L".decoded.raw", decoded);
    WriteRaw(name + L".reference.raw", reference.bits);
    // Unlike a bmp line, this one names three files and carries no format, since both raw files
    // are Bgr24.
    Manifest(std::string("jpg ") + c.name + ".jpg " + c.name + ".decoded.raw " + c.name + ".reference.raw 640 480");
}

INSTANTIATE_TEST_SUITE_P(Stills, JpegFiles,
                         ::testing::Values(JpegCase{"face_q75", 1, 75, false}, JpegCase{"face_q95", 1, 95, false},
                                           JpegCase{"iris_q75", 0, 75, false},
                                           JpegCase{"face_pattern_q90", 1, 90, true}),
                         [](const ::testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

}  // namespace
