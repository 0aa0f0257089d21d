// The two capture routines against the recording camera: every point where they differ, what each
// writes and returns, the bounded flash wait, the file names with their time stamp, and the
// diagnostic drawing on the still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/capture.h"
#include "camera/controls.h"
#include "display/frame_buffers.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/test_support.h"

namespace {

// The local clock: each reading takes the next queued time, or repeats the last one.
SYSTEMTIME ClockNow;
std::deque<SYSTEMTIME> ClockQueue;

void WINAPI FakeLocalTime(SYSTEMTIME* now)
{
    if (!ClockQueue.empty()) {
        ClockNow = ClockQueue.front();
        ClockQueue.pop_front();
    }
    *now = ClockNow;
}

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

const std::string Stamp = "20150304_091502";

// Byte sizes of the buffers the cases use.
constexpr uint32_t Grey1280x960 = 1280 * 960;
constexpr uint32_t Rgb320x240 = 320 * 240 * 3;
constexpr uint32_t Rgb565_320x240 = 320 * 240 * 2;  // an MJPG still decoded into the RGB565 preview format
constexpr uint32_t Vga = 640 * 480;
constexpr uint32_t JpegCount = 5000;

std::string Fetch(uint32_t capacity)
{
    return "image cap=" + std::to_string(capacity);
}
std::string Bmp(const std::string& prefix, uint32_t size)
{
    return "savebmp " + prefix + Stamp + ".bmp size=" + std::to_string(size) + " info=1064";
}
std::string Jpg(const std::string& prefix, uint32_t length)
{
    return "savejpg " + prefix + Stamp + ".jpg len=" + std::to_string(length);
}
std::string Decode(uint32_t capacity, uint32_t length, uint32_t format)
{
    return "decompress cap=" + std::to_string(capacity) + " len=" + std::to_string(length) +
           " fmt=" + std::to_string(format);
}
const std::string IrisCall = "iris";
const std::string Audio = Set(CtlPlayAudio, 0);
const std::string FlashRead = GetWithCount(CtlFlashReady, 4);

// The calls that make up a capture's result, in order: fetches, the iris request, decoding, files, audio.
std::vector<std::string> CaptureCalls()
{
    std::vector<std::string> out;
    for (const std::string& line : Camera.calls)
        if (line.rfind("image", 0) == 0 || line == IrisCall || line.rfind("decompress", 0) == 0 ||
            line.rfind("save", 0) == 0 || line == Audio)
            out.push_back(line);
    return out;
}

// All recorded calls for failure output, runs of one line shown once with their length.
std::string CollapsedCalls()
{
    std::string out;
    for (size_t i = 0; i < Camera.calls.size();) {
        size_t run = 1;
        while (i + run < Camera.calls.size() && Camera.calls[i + run] == Camera.calls[i])
            ++run;
        out += Camera.calls[i] + (run > 1 ? " (x" + std::to_string(run) + ")" : std::string()) + "\n";
        i += run;
    }
    return out;
}

ptrdiff_t IndexOf(const std::string& line, bool last = false)
{
    const auto& calls = Camera.calls;
    if (last) {
        auto it = std::find(calls.rbegin(), calls.rend(), line);
        return it == calls.rend() ? -1 : static_cast<ptrdiff_t>(calls.rend() - it - 1);
    }
    auto it = std::find(calls.begin(), calls.end(), line);
    return it == calls.end() ? -1 : it - calls.begin();
}

ptrdiff_t FirstFetch()
{
    for (size_t i = 0; i < Camera.calls.size(); ++i)
        if (Camera.calls[i].rfind("image", 0) == 0)
            return static_cast<ptrdiff_t>(i);
    return -1;
}

// Still geometry of the record in use.
struct StillSetup {
    uint32_t res;  // resolution code; 255 takes the size fields
    uint32_t width, height;
    uint32_t format;
    uint32_t previewFormat;
};

constexpr StillSetup GreyIris{9, 1280, 960, FormatRgb8, FormatRgb24};     // an iris-image still
constexpr StillSetup Plain{4, 320, 240, FormatRgb24, FormatRgb24};
constexpr StillSetup Mjpg{4, 320, 240, FormatMjpg, FormatRgb565};
constexpr StillSetup Grey719{255, 1280, 719, FormatRgb8, FormatRgb24};    // one row short of an iris still
constexpr StillSetup Grey720{255, 1280, 720, FormatRgb8, FormatRgb24};
constexpr StillSetup Grey1281{255, 1281, 960, FormatRgb8, FormatRgb24};   // one column too wide

void ApplyStill(CameraSettings& s, const StillSetup& still)
{
    s = CameraSettings{};
    s.PreviewRes = 6;
    s.PreviewResDestWidth = s.PreviewResSrcWidth = 640;
    s.PreviewResDestHeight = s.PreviewResSrcHeight = 480;
    s.PreviewFormat = still.previewFormat;
    s.PreviewZoom = s.StillZoom = 1;
    s.StillRes = still.res;
    s.StillResDestWidth = s.StillResSrcWidth = still.width;
    s.StillResDestHeight = s.StillResSrcHeight = still.height;
    s.StillFormat = still.format;
}

enum class Routine { Button, Requested };

// How the camera answers CtlFlashReady, with the FlashMode that goes with it.
enum class Flash {
    Manual,       // FlashMode 0; the camera would never be ready
    ReadyOnThird, // FlashMode 1; reads 0, 2, then 1
    NeverReady,   // FlashMode 2; reads 0 for ever
    ReadFails,    // FlashMode 1; every read fails
};

// Conditions outside the normal run, for the choices made where the library or the buffers misbehave.
enum class Quirk { None, NoStillPixels, NoJpegBuffer, NoIrisPixels, CountBeyondBuffer, DecodeFails };

enum class Wait { NotRead, ThreeReads, GaveUp };

struct CaptureCase {
    const char* name;
    Routine routine;
    int32_t source;
    StillSetup still;
    Flash flash;
    int32_t audioOutMode;
    int32_t imageResult, irisStatus, irisResult;
    bool irisFills;  // the library writes its fields into the request
    int32_t saveResult;
    Quirk quirk;
    // outcome
    int32_t status;
    int32_t irisImageReady;
    Wait wait;
    std::vector<std::string> calls;  // CaptureCalls() in order
};

// Failure output names the case instead of dumping its bytes.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

constexpr auto B = Routine::Button;
constexpr auto R = Routine::Requested;

// clang-format off
const CaptureCase CaptureCases[] = {
    // An iris-image still: the button writes the plain BMP first and plays audio only for a produced image;
    // the requested capture writes only the iris set's "Iris_" file as plain BMP.
    {"B_IrisStill_Produced",        B, 0, GreyIris, Flash::NeverReady, 1, 0, 0, 0, true,  0, Quirk::None, 0, 1, Wait::NotRead,
     {Fetch(Grey1280x960), Bmp("Iris_", Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", Grey1280x960), Audio}},
    {"R_IrisStill_Produced",        R, 0, GreyIris, Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::None, 0, 1, Wait::NotRead,
     {Fetch(Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", Grey1280x960), Audio}},
    {"R_FlashReadyOnThirdRead",     R, 0, GreyIris, Flash::ReadyOnThird, 0, 0, 0, 0, true, 0, Quirk::None, 0, 1, Wait::ThreeReads,
     {Fetch(Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", Grey1280x960)}},
    {"R_FlashNeverReady",           R, 0, GreyIris, Flash::NeverReady, 0, 0, 0, 0, true,  0, Quirk::None, 0, 1, Wait::GaveUp,
     {Fetch(Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", Grey1280x960)}},
    {"R_FlashReadFails",            R, 1, Plain,    Flash::ReadFails,  0, 0, 0, 0, true,  0, Quirk::None, 0, 0, Wait::GaveUp,
     {Fetch(Rgb320x240), Bmp("Face_", Rgb320x240)}},
    {"B_FlashNeverRead",            B, 1, Plain,    Flash::ReadyOnThird, 0, 0, 0, 0, true, 0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Bmp("Face_", Rgb320x240)}},
    // The library found no iris.
    {"B_IrisStill_NoIris",          B, 0, GreyIris, Flash::Manual,     1, 0, 0, 3, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Grey1280x960), Bmp("Iris_", Grey1280x960), IrisCall}},
    {"R_IrisStill_NoIris",          R, 0, GreyIris, Flash::Manual,     1, 0, 0, 3, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Audio}},
    // DuoGetIrisImage fails (having written Result 0): the button returns its status; the requested capture
    // returns 0 and treats the failure as no iris image.
    {"B_IrisCallFails",             B, 0, GreyIris, Flash::Manual,     1, 0, 5, 0, true,  0, Quirk::None, 5, 0, Wait::NotRead,
     {Fetch(Grey1280x960), Bmp("Iris_", Grey1280x960), IrisCall}},
    {"R_IrisCallFails",             R, 0, GreyIris, Flash::Manual,     1, 0, 5, 0, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Audio}},
    // The library answers 0 but leaves the request as it was: its fields start as "no iris image".
    {"B_RequestLeftUnfilled",       B, 0, GreyIris, Flash::Manual,     0, 0, 0, 0, false, 0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Grey1280x960), Bmp("Iris_", Grey1280x960), IrisCall}},
    {"R_RequestLeftUnfilled",       R, 0, GreyIris, Flash::Manual,     0, 0, 0, 0, false, 0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960)}},
    // Files that cannot be written do not change the status of an iris-image still.
    {"B_IrisStill_SavesFail",       B, 0, GreyIris, Flash::Manual,     0, 0, 0, 0, true,  1, Quirk::None, 0, 1, Wait::NotRead,
     {Fetch(Grey1280x960), Bmp("Iris_", Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", Grey1280x960)}},
    {"R_IrisStill_SavesFail",       R, 0, GreyIris, Flash::Manual,     0, 0, 0, 0, true,  1, Quirk::None, 0, 1, Wait::NotRead,
     {Fetch(Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", Grey1280x960)}},
    // The face camera with a 1280 x 960 grey still runs the iris path too.
    {"B_FaceIrisStill",             B, 1, GreyIris, Flash::Manual,     0, 0, 0, 0, true,  0, Quirk::None, 0, 1, Wait::NotRead,
     {Fetch(Grey1280x960), Bmp("Face_", Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", Grey1280x960)}},
    {"R_FaceIrisStill",             R, 1, GreyIris, Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::None, 0, 1, Wait::NotRead,
     {Fetch(Grey1280x960), IrisCall, Bmp("Iris_", Grey1280x960), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", Grey1280x960), Audio}},
    // Plain stills: SaveStillBmp's status, no audio.
    {"B_FacePlain",                 B, 1, Plain,    Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Bmp("Face_", Rgb320x240)}},
    {"R_FacePlain",                 R, 1, Plain,    Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Bmp("Face_", Rgb320x240)}},
    {"B_FacePlain_SaveFails",       B, 1, Plain,    Flash::Manual,     0, 0, 0, 0, true,  6, Quirk::None, 6, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Bmp("Face_", Rgb320x240)}},
    {"R_FacePlain_SaveFails",       R, 1, Plain,    Flash::Manual,     0, 0, 0, 0, true,  6, Quirk::None, 6, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Bmp("Face_", Rgb320x240)}},
    // The iris-still test at its edges; the plain BMP of the iris camera is "Iris_".
    {"R_Height719IsPlain",          R, 0, Grey719,  Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(1280 * 719), Bmp("Iris_", 1280 * 719)}},
    {"R_Height720IsIrisStill",      R, 0, Grey720,  Flash::Manual,     0, 0, 0, 0, true,  0, Quirk::None, 0, 1, Wait::NotRead,
     {Fetch(1280 * 720), IrisCall, Bmp("Iris_", 1280 * 720), Bmp("Iris_vga_", Vga), Bmp("Iris_Diag_", 1280 * 720)}},
    {"B_Width1281IsPlain",          B, 0, Grey1281, Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(1281 * 960), Bmp("Iris_", 1281 * 960)}},
    // MJPG: the button treats it as any still; the requested capture fetches the JPEG, saves it, then decodes
    // it into the still buffer in the preview format.
    {"B_Mjpg",                      B, 1, Mjpg,     Flash::Manual,     0, 0, 0, 0, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Rgb565_320x240), Bmp("Face_", Rgb565_320x240)}},
    {"R_Mjpg",                      R, 1, Mjpg,     Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::None, 0, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Jpg("Face_", JpegCount), Decode(Rgb565_320x240, JpegCount, FormatRgb565)}},
    {"R_MjpgIrisCamera",            R, 0, Mjpg,     Flash::ReadyOnThird, 0, 0, 0, 0, true, 0, Quirk::None, 0, 0, Wait::ThreeReads,
     {Fetch(Rgb320x240), Jpg("Iris_", JpegCount), Decode(Rgb565_320x240, JpegCount, FormatRgb565)}},
    {"R_Mjpg_SaveFails",            R, 1, Mjpg,     Flash::Manual,     0, 0, 0, 0, true,  7, Quirk::None, 7, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Jpg("Face_", JpegCount), Decode(Rgb565_320x240, JpegCount, FormatRgb565)}},
    {"R_Mjpg_DecodeFails",          R, 1, Mjpg,     Flash::Manual,     0, 0, 0, 0, true,  0, Quirk::DecodeFails, 0, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Jpg("Face_", JpegCount), Decode(Rgb565_320x240, JpegCount, FormatRgb565)}},
    // The fetch fails: no file, its status.
    {"B_FetchFails",                B, 0, GreyIris, Flash::Manual,     1, 4, 0, 0, true,  0, Quirk::None, 4, 0, Wait::NotRead,
     {Fetch(Grey1280x960)}},
    {"R_FetchFails",                R, 0, GreyIris, Flash::Manual,     1, 4, 0, 0, true,  0, Quirk::None, 4, 0, Wait::NotRead,
     {Fetch(Grey1280x960)}},
    {"R_MjpgFetchFails",            R, 1, Mjpg,     Flash::Manual,     0, 4, 0, 0, true,  0, Quirk::None, 4, 0, Wait::NotRead,
     {Fetch(Rgb320x240)}},
    // No VideoSource: nothing at all.
    {"B_NoSource",                  B, 2, GreyIris, Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::None, 1, 1, Wait::NotRead, {}},
    {"R_NoSource",                  R, 2, GreyIris, Flash::NeverReady, 1, 0, 0, 0, true,  0, Quirk::None, 1, 1, Wait::NotRead, {}},
    // Buffers without memory are never handed to the library.
    {"B_NoStillPixels",             B, 0, GreyIris, Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::NoStillPixels, 1, 0, Wait::NotRead, {}},
    {"R_NoStillPixels",             R, 0, GreyIris, Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::NoStillPixels, 1, 0, Wait::NotRead, {}},
    {"R_MjpgNoJpegBuffer",          R, 1, Mjpg,     Flash::Manual,     0, 0, 0, 0, true,  0, Quirk::NoJpegBuffer, 1, 0, Wait::NotRead, {}},
    {"R_MjpgNoStillPixels",         R, 1, Mjpg,     Flash::Manual,     0, 0, 0, 0, true,  0, Quirk::NoStillPixels, 0, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Jpg("Face_", JpegCount)}},
    {"B_NoIrisPixels",              B, 0, GreyIris, Flash::Manual,     1, 0, 0, 0, true,  0, Quirk::NoIrisPixels, 1, 0, Wait::NotRead,
     {Fetch(Grey1280x960), Bmp("Iris_", Grey1280x960)}},
    {"R_NoIrisPixels",              R, 0, GreyIris, Flash::Manual,     0, 0, 0, 0, true,  0, Quirk::NoIrisPixels, 0, 0, Wait::NotRead,
     {Fetch(Grey1280x960), Bmp("Iris_", Grey1280x960)}},
    // A JPEG length beyond the buffer is cut to the buffer.
    {"R_MjpgCountBeyondBuffer",     R, 1, Mjpg,     Flash::Manual,     0, 0, 0, 0, true,  0, Quirk::CountBeyondBuffer, 0, 0, Wait::NotRead,
     {Fetch(Rgb320x240), Jpg("Face_", Rgb320x240), Decode(Rgb565_320x240, Rgb320x240, FormatRgb565)}},
};
// clang-format on

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CreateTestMainWindow();
        ClockQueue.clear();
        ClockNow = At(2015, 3, 4, 9, 15, 2);
        LocalTimeSource = FakeLocalTime;
    }
    void TearDown() override
    {
        DestroyTestMainWindow();
        ResetProgramState();
    }
};

class RoutineDifferences : public CaptureTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(RoutineDifferences, OneCapture)
{
    const CaptureCase& c = GetParam();
    ApplyStill(c.source == 1 ? FaceSettings : IrisSettings, c.still);
    VideoSource = c.source == 2 ? 0 : c.source;
    CreateStillBuffer();  // also sizes the JPEG buffer for an MJPG still
    if (c.quirk == Quirk::NoStillPixels) {
        // As after a still buffer that could not be created: no bitmap, no pixel memory.
        DeleteObject(StillBuffer.Bitmap);
        StillBuffer.Bitmap = nullptr;
        StillBuffer.Bits = nullptr;
    }
    if (c.quirk != Quirk::NoIrisPixels)
        CreateIrisBuffer();
    if (c.quirk == Quirk::NoJpegBuffer)
        FreeJpegBuffer();
    VideoSource = c.source;

    if (CameraSettings* s = CurrentSettings()) {
        s->AudioOutMode = static_cast<uint32_t>(c.audioOutMode);
        s->FlashMode = c.flash == Flash::Manual ? 0 : c.flash == Flash::NeverReady ? 2 : 1;
    }
    Camera.controlValues[CtlFlashReady] = c.flash == Flash::ReadyOnThird ? std::deque<int32_t>{0, 2, 1}
                                                                        : std::deque<int32_t>{0};
    if (c.flash == Flash::ReadFails)
        Camera.getStatus[CtlFlashReady] = 1;
    Camera.imageResult = c.imageResult;
    Camera.imageCount = c.quirk == Quirk::CountBeyondBuffer ? JpegBufferSize + 1000 : JpegCount;
    Camera.irisStatus = c.irisStatus;
    Camera.irisFills = c.irisFills;
    Camera.irisAnswer.Result = c.irisResult;
    Camera.irisAnswer.CropX = 320;
    Camera.irisAnswer.CropY = 240;
    Camera.irisAnswer.Circle1X = Camera.irisAnswer.Circle1Y = 200;
    Camera.irisAnswer.Circle1Radius = 40;
    Camera.irisAnswer.Circle2X = Camera.irisAnswer.Circle2Y = 210;
    Camera.irisAnswer.Circle2Radius = 100;
    Camera.saveResult = c.saveResult;
    Camera.decompressResult = c.quirk == Quirk::DecodeFails ? 9 : 0;
    IrisImageReady = 1;  // left by an earlier capture

    const DWORD started = GetTickCount();
    const int32_t status = c.routine == Routine::Button ? CaptureOnButton() : CaptureStill();
    const DWORD took = GetTickCount() - started;
    const std::string calls = CollapsedCalls();

    EXPECT_EQ(status, c.status) << calls;
    EXPECT_EQ(IrisImageReady, c.irisImageReady) << calls;
    EXPECT_EQ(JoinLines(CaptureCalls()), JoinLines(c.calls)) << calls;

    if (c.source == 2) {
        EXPECT_TRUE(Camera.calls.empty()) << calls;
        return;
    }
    // Still mode first, streaming stopped last, whatever happened in between.
    ASSERT_FALSE(Camera.calls.empty());
    EXPECT_EQ(Camera.calls.back(), Set(CtlStreamMode, 0)) << calls;
    const ptrdiff_t stillMode = IndexOf(Set(CtlStreamMode, 2));
    ASSERT_GE(stillMode, 0) << calls;
    EXPECT_EQ(std::count(Camera.calls.begin() + stillMode, Camera.calls.end(), Set(CtlStreamMode, 0)), 1) << calls;

    const auto reads = std::count(Camera.calls.begin(), Camera.calls.end(), FlashRead);
    switch (c.wait) {
    case Wait::NotRead:
        EXPECT_EQ(reads, 0) << calls;
        break;
    case Wait::ThreeReads:
        EXPECT_EQ(reads, 3) << calls;
        break;
    case Wait::GaveUp:
        // A camera that never reports ready costs a bounded wait, and the still is taken all the same.
        EXPECT_GT(reads, 3);
        EXPECT_LT(took, 10000u);
        break;
    }
    if (reads > 0) {
        EXPECT_GT(IndexOf(FlashRead), stillMode);
        if (FirstFetch() >= 0) {
            EXPECT_LT(IndexOf(FlashRead, true), FirstFetch());
        }
    }
    if (FirstFetch() >= 0) {
        EXPECT_GT(FirstFetch(), stillMode);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutineDifferences, ::testing::ValuesIn(CaptureCases),
                         [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

// The stamp: four-digit year, two digits for the rest, 15 characters.
struct StampCase {
    SYSTEMTIME time;
    const wchar_t* stamp;
};

class TimeStamps : public CaptureTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(TimeStamps, FifteenCharacters)
{
    ClockNow = GetParam().time;
    wchar_t stamp[64];
    std::fill(std::begin(stamp), std::end(stamp), L'#');
    FormatTimeStamp(stamp, 64);
    EXPECT_EQ(std::wstring(stamp), GetParam().stamp);
    EXPECT_EQ(std::wstring(stamp).size(), 15u);
}

INSTANTIATE_TEST_SUITE_P(Clock, TimeStamps,
                         ::testing::Values(StampCase{At(2015, 3, 4, 9, 15, 2), L"20150304_091502"},
                                           StampCase{At(1999, 12, 31, 23, 59, 59), L"19991231_235959"},
                                           StampCase{At(2026, 1, 1, 0, 0, 0), L"20260101_000000"},
                                           StampCase{At(2100, 10, 9, 8, 7, 6), L"21001009_080706"}));

TEST_F(CaptureTest, WritersNameTheirFilesByCameraAndStamp)
{
    ClockNow = At(2024, 11, 5, 7, 8, 9);
    IrisSettings.StillRes = FaceSettings.StillRes = 4;
    IrisSettings.StillFormat = FaceSettings.StillFormat = FormatRgb24;
    for (int32_t source : {0, 1}) {
        VideoSource = source;
        CreateStillBuffer();
        SaveStillBmp();
        SaveStillJpeg(123);
    }
    IrisImageRequest noImage{};
    noImage.Result = 1;
    SaveIrisImages(noImage);  // under the face camera: the iris file is "Iris_" all the same
    EXPECT_EQ(JoinLines(Camera.calls), JoinLines({
                                           "savebmp Iris_20241105_070809.bmp size=230400 info=1064",
                                           "savejpg Iris_20241105_070809.jpg len=123",
                                           "savebmp Face_20241105_070809.bmp size=230400 info=1064",
                                           "savejpg Face_20241105_070809.jpg len=123",
                                           "savebmp Iris_20241105_070809.bmp size=230400 info=1064",
                                       }));
}

TEST_F(CaptureTest, EachWriterReadsTheClockOnce)
{
    // The button's plain BMP and the iris set may fall in different seconds; the iris set shares one stamp.
    ApplyStill(IrisSettings, GreyIris);
    VideoSource = 0;
    CreateStillBuffer();
    CreateIrisBuffer();
    ClockQueue = {At(2015, 3, 4, 9, 15, 2), At(2015, 3, 4, 9, 15, 3), At(2015, 3, 4, 9, 15, 4)};
    ASSERT_EQ(CaptureOnButton(), 0);
    std::vector<std::string> files;
    for (const SavedBitmap& saved : Camera.savedBitmaps)
        files.push_back(saved.name);
    EXPECT_EQ(JoinLines(files), JoinLines({"Iris_20150304_091502.bmp", "Iris_20150304_091503.bmp",
                                           "Iris_vga_20150304_091503.bmp", "Iris_Diag_20150304_091503.bmp"}));
}

// The diagnostic drawing, checked in the pixels handed to each DuoSaveBmpW call.
class DiagnosticImage : public CaptureTest, public ::testing::WithParamInterface<Routine> {};

constexpr int StillW = 1280, StillH = 960;
constexpr uint8_t Grey = 128, IrisGrey = 77;
constexpr int CropX = 300, CropY = 200;                 // rectangle 300..939 x 200..679
constexpr int C1X = 320, C1Y = 240, C1R = 50;           // pupil at (620, 440)
constexpr int C2X = 330, C2Y = 236, C2R = 140;          // iris at (630, 436)

// Pixel at (x, y) from the top-left of the picture as displayed; the still's rows are stored bottom-up.
uint8_t PixelAt(const std::vector<uint8_t>& bits, int x, int y)
{
    return bits[static_cast<size_t>(StillH - 1 - y) * StillW + static_cast<size_t>(x)];
}

bool OnCircle(int x, int y, int cx, int cy, int r)
{
    // The ellipse's bounding box ends one pixel short of right and bottom: its centre is half a pixel up-left.
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return std::fabs(std::sqrt(dx * dx + dy * dy) - r) <= 2.0;
}

bool OnOutline(int x, int y)
{
    const bool inX = x >= CropX && x <= CropX + 639, inY = y >= CropY && y <= CropY + 479;
    return ((y == CropY || y == CropY + 479) && inX) || ((x == CropX || x == CropX + 639) && inY);
}

TEST_P(DiagnosticImage, CirclesAndRectangleOnTheStill)
{
    ApplyStill(IrisSettings, GreyIris);
    VideoSource = 0;
    CreateStillBuffer();
    CreateIrisBuffer();
    Camera.imageFill = Grey;
    Camera.irisFill = IrisGrey;
    Camera.irisAnswer.Result = 0;
    Camera.irisAnswer.CropX = CropX;
    Camera.irisAnswer.CropY = CropY;
    Camera.irisAnswer.Circle1X = C1X;
    Camera.irisAnswer.Circle1Y = C1Y;
    Camera.irisAnswer.Circle1Radius = C1R;
    Camera.irisAnswer.Circle2X = C2X;
    Camera.irisAnswer.Circle2Y = C2Y;
    Camera.irisAnswer.Circle2Radius = C2R;

    ASSERT_EQ(GetParam() == Routine::Button ? CaptureOnButton() : CaptureStill(), 0);
    ASSERT_EQ(IrisImageReady, 1);

    const SavedBitmap* diag = nullptr;
    const SavedBitmap* vga = nullptr;
    int plain = 0;
    for (const SavedBitmap& saved : Camera.savedBitmaps) {
        if (saved.name == "Iris_" + Stamp + ".bmp") {
            // Written before the drawing: the still exactly as fetched.
            ++plain;
            ASSERT_EQ(saved.bits.size(), Grey1280x960);
            EXPECT_TRUE(std::all_of(saved.bits.begin(), saved.bits.end(), [](uint8_t v) { return v == Grey; }))
                << "the plain still already carries the drawing";
            EXPECT_EQ(saved.header.biWidth, StillW);
            EXPECT_EQ(saved.header.biHeight, StillH);
            EXPECT_EQ(saved.header.biBitCount, 8);
        } else if (saved.name == "Iris_Diag_" + Stamp + ".bmp") {
            diag = &saved;
        } else if (saved.name == "Iris_vga_" + Stamp + ".bmp") {
            vga = &saved;
        }
    }
    EXPECT_EQ(plain, GetParam() == Routine::Button ? 2 : 1);

    ASSERT_NE(vga, nullptr);
    ASSERT_EQ(vga->bits.size(), Vga);
    EXPECT_TRUE(std::all_of(vga->bits.begin(), vga->bits.end(), [](uint8_t v) { return v == IrisGrey; }));
    EXPECT_EQ(vga->header.biWidth, 640);
    EXPECT_EQ(vga->header.biHeight, 480);

    ASSERT_NE(diag, nullptr);
    ASSERT_EQ(diag->bits.size(), Grey1280x960);
    EXPECT_EQ(diag->header.biWidth, StillW);
    EXPECT_EQ(diag->header.biHeight, StillH);

    // Every changed pixel is white on one of the circles or black on the outline; nothing else is drawn.
    int whiteOn1 = 0, whiteOn2 = 0, blackTop = 0, blackBottom = 0, blackLeft = 0, blackRight = 0;
    int quadrants1 = 0, quadrants2 = 0;  // bit per quadrant of the circle that has white pixels
    int strays = 0;
    for (int y = 0; y < StillH; ++y) {
        for (int x = 0; x < StillW; ++x) {
            const uint8_t v = PixelAt(diag->bits, x, y);
            if (v == Grey)
                continue;
            if (v == 255 && OnCircle(x, y, CropX + C1X, CropY + C1Y, C1R)) {
                ++whiteOn1;
                quadrants1 |= 1 << ((x >= CropX + C1X) * 2 + (y >= CropY + C1Y));
            } else if (v == 255 && OnCircle(x, y, CropX + C2X, CropY + C2Y, C2R)) {
                ++whiteOn2;
                quadrants2 |= 1 << ((x >= CropX + C2X) * 2 + (y >= CropY + C2Y));
            } else if (v == 0 && OnOutline(x, y)) {
                blackTop += y == CropY;
                blackBottom += y == CropY + 479;
                blackLeft += x == CropX;
                blackRight += x == CropX + 639;
            } else {
                ++strays;
            }
        }
    }
    EXPECT_EQ(strays, 0) << "pixels changed off the circles and the outline";
    EXPECT_EQ(quadrants1, 15);
    EXPECT_EQ(quadrants2, 15);
    // Dotted: about half of a solid circle's pixels (a solid one-pixel circle has about 5.7 r).
    EXPECT_GT(whiteOn1, 2 * C1R);
    EXPECT_LT(whiteOn1, 4 * C1R);
    EXPECT_GT(whiteOn2, 2 * C2R);
    EXPECT_LT(whiteOn2, 4 * C2R);
    // Dashed along every side, both end columns and rows included; the gaps keep the picture.
    for (int count : {blackTop, blackBottom})
        EXPECT_TRUE(count > 640 / 3 && count < 640) << count;
    for (int count : {blackLeft, blackRight})
        EXPECT_TRUE(count > 480 / 3 && count < 480) << count;
    EXPECT_EQ(PixelAt(diag->bits, CropX, CropY), 0);
    EXPECT_EQ(PixelAt(diag->bits, CropX + 639, CropY), 0);
    EXPECT_EQ(PixelAt(diag->bits, CropX + 639, CropY + 479), 0);

    // The still buffer keeps the drawing.
    const std::vector<uint8_t> kept(StillBuffer.Bits, StillBuffer.Bits + StillBuffer.ImageSize);
    EXPECT_TRUE(kept == diag->bits);
}

INSTANTIATE_TEST_SUITE_P(Routines, DiagnosticImage, ::testing::Values(Routine::Button, Routine::Requested),
                         [](const ::testing::TestParamInfo<Routine>& info) {
                             return std::string(info.param == Routine::Button ? "Button" : "Requested");
                         });

// Findings far outside any picture (the library's answer is outside input): the capture completes and
// nothing wraps round onto the still.
struct WildCase {
    const char* name;
    int32_t cropX, cropY;
    int32_t circle1X, circle1Y, circle1Radius;
    int32_t circle2X, circle2Y, circle2Radius;
    bool outline;  // the rectangle lies on the picture
    bool circle;   // white pixels of a circle lie on the picture
};

void PrintTo(const WildCase& c, std::ostream* os) { *os << c.name; }

class WildFindings : public CaptureTest, public ::testing::WithParamInterface<WildCase> {};

TEST_P(WildFindings, CaptureCompletesWithoutStrayDrawing)
{
    const WildCase& c = GetParam();
    ApplyStill(IrisSettings, GreyIris);
    VideoSource = 0;
    CreateStillBuffer();
    CreateIrisBuffer();
    Camera.imageFill = Grey;
    Camera.irisAnswer.Result = 0;
    Camera.irisAnswer.CropX = c.cropX;
    Camera.irisAnswer.CropY = c.cropY;
    Camera.irisAnswer.Circle1X = c.circle1X;
    Camera.irisAnswer.Circle1Y = c.circle1Y;
    Camera.irisAnswer.Circle1Radius = c.circle1Radius;
    Camera.irisAnswer.Circle2X = c.circle2X;
    Camera.irisAnswer.Circle2Y = c.circle2Y;
    Camera.irisAnswer.Circle2Radius = c.circle2Radius;

    EXPECT_EQ(CaptureStill(), 0);
    EXPECT_EQ(IrisImageReady, 1);
    ASSERT_FALSE(Camera.savedBitmaps.empty());
    EXPECT_EQ(Camera.savedBitmaps.back().name, "Iris_Diag_" + Stamp + ".bmp");
    int black = 0, white = 0, strays = 0;
    for (int y = 0; y < StillH; ++y) {
        for (int x = 0; x < StillW; ++x) {
            const uint8_t v = PixelAt(Camera.savedBitmaps.back().bits, x, y);
            if (v == 0 && c.outline && x >= c.cropX && x <= c.cropX + 639 && y >= c.cropY && y <= c.cropY + 479)
                ++black;
            else if (v == 255)
                ++white;
            else if (v != Grey)
                ++strays;
        }
    }
    EXPECT_EQ(strays, 0);
    EXPECT_EQ(black > 0, c.outline);
    EXPECT_EQ(white > 0, c.circle);
}

// clang-format off
const WildCase WildCases[] = {
    // CropX + 639 would wrap to far left: the top edge must not be drawn across the picture.
    {"CropAtTheEndOfTheRange",   0x7FFFFFF0, 100, 0,    0,   0,          0, 0, 0,       false, false},
    {"CircleOfTheWholeRange",    300,        200, 320,  240, 0x7FFFFFFF, 320, 240, 1000000, true, false},
    {"CircleWrappingOntoThePicture", 300,    200, 0x7FFFFF00, 240, 0x100, 0, 0, 0,       true, false},
    // A circle that only partly lies on the picture is drawn as far as it does.
    {"CirclePartlyOffThePicture", 300,       200, -250, 240, 100,        0, 0, 0,       true, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Answers, WildFindings, ::testing::ValuesIn(WildCases),
                         [](const ::testing::TestParamInfo<WildCase>& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, NoDiagnosticDrawingWithoutAnIrisImage)
{
    ApplyStill(IrisSettings, GreyIris);
    VideoSource = 0;
    CreateStillBuffer();
    CreateIrisBuffer();
    Camera.imageFill = Grey;
    Camera.irisAnswer.Result = 2;
    Camera.irisAnswer.Circle1Radius = 100;  // would draw if the findings were used
    CaptureStill();
    ASSERT_EQ(Camera.savedBitmaps.size(), 1u);
    EXPECT_TRUE(std::all_of(StillBuffer.Bits, StillBuffer.Bits + StillBuffer.ImageSize,
                            [](uint8_t v) { return v == Grey; }));
}

}  // namespace
