// The control file and the trace of the simulated camera: every key of the control file, the injected
// faults, and the exact trace lines of the calls.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/simcam/simcam_support.h"

namespace {

// Each test begins with OpenFreshSession and ends with StopTrace. TearDown also runs when an
// ASSERT has left a test early, so a trace begun in one test does not run on into the next.
class ControlFile : public ::testing::Test {
protected:
    void SetUp() override { OpenFreshSession(); }
    void TearDown() override { StopTrace(); }
};

// Takes one press from those pending, so two calls in a row may answer differently. The start
// value of -1 is neither of the expected answers 0 and 1, so a call that writes nothing cannot
// pass for "not pressed".
int16_t ReadButton()
{
    int16_t state = -1;
    EXPECT_EQ(DuoGetControlValue(CtlButtonState, &state, 2, nullptr), 0);
    return state;
}

TEST_F(ControlFile, UnpluggedCameraCannotBeOpened)
{
    // The fixture has already opened a session, so it is closed first and DuoOpen has to start
    // anew with the camera absent.
    DuoClose();
    WriteControlFile("present=0");
    EXPECT_NE(DuoOpen(), 0);
    int32_t value = 0;
    EXPECT_NE(DuoGetControlValue(CtlProductId, &value, 4, nullptr), 0);
    WriteControlFile("present=1");
    EXPECT_EQ(DuoOpen(), 0);
}

TEST_F(ControlFile, UnpluggingEndsTheSessionUntilItIsOpenedAgain)
{
    StreamTable(0, Res640, 1, 0, 0, Grey8, 1);
    ASSERT_EQ(FetchFrame(640, 480, Grey8).status, 0);
    WriteControlFile("present=0");
    // This fetch is made while the file says 0, so the session has met the absence before the file
    // says 1 again.
    EXPECT_NE(FetchFrame(640, 480, Grey8).status, 0);
    // Plugged in again, the old session stays dead: only a new one works.
    WriteControlFile("present=1");
    EXPECT_NE(FetchFrame(640, 480, Grey8).status, 0);
    EXPECT_NE(DuoSetControlValue(CtlStreamMode, 1, 4), 0);
    DuoClose();
    ASSERT_EQ(DuoOpen(), 0);
    // A new session begins at the power-on state with streaming off, so the stream has to be set
    // up again before a frame can be expected.
    StreamTable(0, Res640, 1, 0, 0, Grey8, 1);
    EXPECT_EQ(FetchFrame(640, 480, Grey8).status, 0);
}

TEST_F(ControlFile, EachButtonPressIsReadOnceAsOne)
{
    // The key holds a running total, not a number of presses to deliver. Reading at 0 first fixes
    // the starting point for the increases that follow.
    WriteControlFile("button_presses=0");
    EXPECT_EQ(ReadButton(), 0);
    WriteControlFile("button_presses=2");
    // From 0 to 2 makes two pending presses, and each read uses up one: 1, 1, then 0.
    EXPECT_EQ(ReadButton(), 1);
    EXPECT_EQ(ReadButton(), 1);
    EXPECT_EQ(ReadButton(), 0);
    // The file rewritten with the same count is no new press.
    WriteControlFile("button_presses=2\nfps=10");
    EXPECT_EQ(ReadButton(), 0);
    // Only the increase counts: from 2 to 3 is one press, not three.
    WriteControlFile("button_presses=3");
    EXPECT_EQ(ReadButton(), 1);
    EXPECT_EQ(ReadButton(), 0);
    // A counter started again from a lower value counts its increases.
    WriteControlFile("button_presses=0");
    EXPECT_EQ(ReadButton(), 0);
    WriteControlFile("button_presses=1");
    EXPECT_EQ(ReadButton(), 1);
    EXPECT_EQ(ReadButton(), 0);
}

TEST_F(ControlFile, FixedDistanceIsReportedAndOtherwiseItDrifts)
{
    SET(CtlSensor, 0);
    WriteControlFile("distance=280");
    EXPECT_EQ(GET(CtlDistance), 280);
    // With the key gone the reading moves again, which the loop below relies on.
    ClearControlFile();
    // The sway slows to a halt at its turning points, where a second and a half can round to two values
    // only: it is read for up to four seconds, until three have been seen.
    std::set<int32_t> seen;
    for (int i = 0; i < 40 && seen.size() < 3; ++i) {
        const int32_t d = GET(CtlDistance);
        EXPECT_GE(d, 240);
        EXPECT_LE(d, 360);
        // The set drops repeated readings, so its size is the number of different distances seen;
        // a distance that stood still would leave it at 1.
        seen.insert(d);
        Sleep(100);
    }
    EXPECT_GE(seen.size(), 3u);
    // Only the iris sensor measures the distance.
    SET(CtlSensor, 1);
    int32_t value = 0;
    EXPECT_NE(DuoGetControlValue(CtlDistance, &value, 4, nullptr), 0);
}

// One setting and the answers of successive reads after it is written. The length of the list also
// decides how many reads are made.
struct FlashCase {
    const char* setting;
    std::vector<int32_t> answers;
};

TEST_F(ControlFile, FlashReadinessFollowsTheSetting)
{
    // The number in "after:N" is the first read that answers 1: after:3 gives 0, 0, 1, and after:1
    // is ready at once. The long row for "never" shows that repeated reading does not make it
    // ready.
    const FlashCase cases[] = {
        {"", {1, 1}},
        {"flash_ready=ready", {1, 1}},
        {"flash_ready=never", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"flash_ready=after:3", {0, 0, 1, 1}},
        {"flash_ready=after:1", {1, 1}},
    };
    for (const FlashCase& c : cases) {
        WriteControlFile(c.setting);
        for (size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(GET(CtlFlashReady), c.answers[i]) << c.setting << ", read " << i + 1;
    }
    // The count of reads starts again when the setting changes.
    WriteControlFile("flash_ready=after:2");
    // The last case left two reads behind it. Had they been carried over, this would be the third
    // read and after:2 would already answer 1.
    EXPECT_EQ(GET(CtlFlashReady), 0);
    EXPECT_EQ(GET(CtlFlashReady), 1);
}

TEST_F(ControlFile, SensorLimitsCanBeReplaced)
{
    WriteControlFile("iris_max_res=0\niris_max_width=640\niris_max_height=480\nface_max_res=14\n"
                     "face_max_width=2560\nface_max_height=1920\npattern=1\nfps=1000");
    // The limits are answered for the selected sensor, so each group of three reads needs its own
    // selection first.
    SET(CtlSensor, 0);
    EXPECT_EQ(GET(CtlMaxRes), 0);
    EXPECT_EQ(GET(CtlMaxWidth), 640);
    EXPECT_EQ(GET(CtlMaxHeight), 480);
    SET(CtlSensor, 1);
    EXPECT_EQ(GET(CtlMaxRes), 14);
    EXPECT_EQ(GET(CtlMaxWidth), 2560);
    EXPECT_EQ(GET(CtlMaxHeight), 1920);
    // The smaller iris sensor delivers its whole field 1:1 at 640 x 480.
    StreamTable(0, Res640, 1, 0, 0, Grey8, 1);
    const Frame f = FetchFrame(640, 480, Grey8);
    ASSERT_EQ(f.status, 0);
    // Frame and sensor coordinates are the same here. Two opposite corners and a point with
    // unequal coordinates would show a shift, a flip or swapped axes.
    EXPECT_EQ(*f.At(0, 0), IrisPattern(0, 0));
    EXPECT_EQ(*f.At(639, 479), IrisPattern(639, 479));
    EXPECT_EQ(*f.At(300, 7), IrisPattern(300, 7));
    // Without the keys the sensors are themselves again.
    ClearControlFile();
    SET(CtlSensor, 0);
    EXPECT_EQ(GET(CtlMaxRes), 9);
    EXPECT_EQ(GET(CtlMaxWidth), IrisSensorWidth);
}

TEST_F(ControlFile, InjectedFetchFailuresCountFromTheirAppearance)
{
    WriteControlFile("fps=1000");
    // Resolution code 4 belongs to the 320 x 240 frames fetched below.
    StreamTable(0, 4, 1, 0, 0, Grey8, 1);
    // A good frame before the key appears shows that the later failures come from the key and not
    // from the stream setup.
    ASSERT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    WriteControlFile("fps=1000\nfail_fetches=2");
    EXPECT_NE(FetchFrame(320, 240, Grey8).status, 0);
    EXPECT_NE(FetchFrame(320, 240, Grey8).status, 0);
    EXPECT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    // Rewriting the file with the same number injects nothing new; a new number does.
    WriteControlFile("fail_fetches=2\nfps=1000");
    EXPECT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    WriteControlFile("fail_fetches=1\nfps=1000");
    EXPECT_NE(FetchFrame(320, 240, Grey8).status, 0);
    EXPECT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    // Failures still pending end with the key.
    WriteControlFile("fail_fetches=5\nfps=1000");
    // One of the five failures is used up here; the four left over are dropped once the key is
    // gone.
    EXPECT_NE(FetchFrame(320, 240, Grey8).status, 0);
    WriteControlFile("fps=1000");
    EXPECT_EQ(FetchFrame(320, 240, Grey8).status, 0);
    // The session itself survives injected failures.
    EXPECT_EQ(GET(CtlStreamMode), 1);
}

TEST_F(ControlFile, InjectedIrisFailure)
{
    // The output is filled with 7 so that a write to its first byte can be noticed at the end.
    std::vector<uint8_t> still(640 * 480, 128), iris(640 * 480, 7);
    IrisImageRequest request = IrisRequestFor(still.data(), 640, 480, iris.data());
    // A plain grey still holds no eye: the call works, the result says so.
    EXPECT_EQ(DuoGetIrisImage(&request), 0);
    EXPECT_NE(request.Result, 0);
    WriteControlFile("fail_iris=1");
    // The first call left a nonzero Result. Setting it to 0 makes sure that the value checked
    // below was written by the failing call.
    request.Result = 0;
    EXPECT_NE(DuoGetIrisImage(&request), 0);
    EXPECT_NE(request.Result, 0);
    // The buffer is not refilled in between, so this holds for both calls: neither the still
    // without an eye nor the injected failure wrote here.
    EXPECT_EQ(iris[0], 7);
}

TEST_F(ControlFile, InjectedControlReadFailures)
{
    // The value is a list of control ids, and a space after the comma is allowed. Reads of
    // controls outside the list go on working, as brightness shows.
    WriteControlFile("fail_control=141, 48");
    int32_t value = 4321;
    EXPECT_NE(DuoGetControlValue(CtlDistance, &value, 4, nullptr), 0);
    EXPECT_NE(DuoGetControlValue(CtlTransferSize, &value, 4, nullptr), 0);
    // A failed read leaves the caller's variable as it was.
    EXPECT_EQ(value, 4321);
    EXPECT_EQ(GET(CtlBrightness), 125);
    // Writes are not affected.
    EXPECT_EQ(DuoSetControlValue(CtlBrightness, 100, 4), 0);
}

TEST_F(ControlFile, CommentsSpacesAndUnknownKeysAreTolerated)
{
    // The first setting has spaces around key and value, a trailing comment and a carriage return,
    // and still gives 310. A line without "=", an unknown key, a value that is no number and a
    // missing key must not disturb it, and the negative count must not produce a press.
    WriteControlFile("# a comment line\n  distance = 310   # trailing comment\r\nno_such_key=1\ngarbage\n"
                     "fps=abc\nbutton_presses=-3\n=5");
    SET(CtlSensor, 0);
    EXPECT_EQ(GET(CtlDistance), 310);
    EXPECT_EQ(ReadButton(), 0);
}

TEST_F(ControlFile, TraceHasOneLinePerCallWithArgumentsAndStatus)
{
    // Tracing starts before the close, so the end of the fixture's session is the first line. From
    // here the library is called directly, because a helper that makes calls of its own would add
    // lines to the exact list.
    StartTrace();
    DuoClose();
    ASSERT_EQ(DuoOpen(), 0);
    DuoSetControlValue(CtlSensor, 1, 4);
    int32_t number = 0;
    DuoGetControlValue(CtlMaxRes, &number, 4, nullptr);
    wchar_t text[256];
    DuoGetControlValue(CtlProductName, text, CtlTextBytes, nullptr);
    DuoSetControlValue(CtlBrightness, 999, 4);
    // There is no control 5. The line of a failed read ends with the status and has no value.
    DuoGetControlValue(5, &number, 4, nullptr);
    int16_t button = 0;
    DuoGetControlValue(CtlButtonState, &button, 2, nullptr);
    DuoSetControlValue(CtlStreamMode, 1, 4);
    // After reopening, the format is 24-bit colour at 640 x 480, so a frame takes 640 * 480 * 3 =
    // 921600 bytes, the count expected in the trace.
    std::vector<uint8_t> frame(640 * 480 * 3);
    uint32_t count = 0;
    DuoGetImage(frame.data(), static_cast<uint32_t>(frame.size()), &count);
    // 100 bytes cannot hold the frame. The call fails, and its line leaves out the count.
    DuoGetImage(frame.data(), 100, &count);
    std::vector<uint8_t> still(640 * 480, 100), iris(640 * 480);
    IrisImageRequest request = IrisRequestFor(still.data(), 640, 480, iris.data());
    DuoGetIrisImage(&request);
    // Without a request there is no width or height to print, so the line holds only the name and
    // status.
    DuoGetIrisImage(nullptr);
    DuoDecompressMjpg(frame.data(), 0, nullptr, 0, 2);
    const uint8_t notJpeg[] = {1, 2, 3, 4};
    DuoSaveJpgW(L"trace.jpg", notJpeg, 4);
    const std::vector<uint8_t> info = BitmapInfoFor(640, 480, Grey8);
    // 1064 is the 40-byte bitmap header plus a palette of 256 entries of 4 bytes, as an 8-bit
    // bitmap needs.
    DuoSaveBmpW(L"trace.bmp", still.data(), 640 * 480, reinterpret_cast<const BITMAPINFO*>(info.data()), 1064);
    DuoClose();

    const std::vector<std::string> expected = {
        "DuoClose -> 0",
        "DuoOpen -> 0",
        "DuoSetControlValue id=49 value=1 width=4 -> 0",
        "DuoGetControlValue id=35 width=4 -> 0 value=12",
        "DuoGetControlValue id=28 width=512 -> 0 value=\"Ocuvant Simulated Camera\"",
        "DuoSetControlValue id=7 value=999 width=4 -> 1",
        "DuoGetControlValue id=5 width=4 -> 1",
        "DuoGetControlValue id=143 width=2 -> 0 value=0",
        "DuoSetControlValue id=8 value=1 width=4 -> 0",
        "DuoGetImage capacity=921600 -> 0 count=921600",
        "DuoGetImage capacity=100 -> 1",
        "DuoGetIrisImage width=640 height=480 -> 0 result=1",
        "DuoGetIrisImage -> 1",
        "DuoDecompressMjpg capacity=0 length=0 format=2 -> 1",
        "DuoSaveJpgW path=trace.jpg length=4 -> 1",
        "DuoSaveBmpW path=trace.bmp size=307200 info=1064 -> 0",
        "DuoClose -> 0",
    };
    EXPECT_EQ(TraceLines(), expected);
    // If the file stayed, a later run would save under another name and its trace line would gain
    // a "saved=" part.
    DeleteFileW(L"trace.bmp");
}

TEST_F(ControlFile, TraceNamesTheFileASaveReallyWrote)
{
    const std::vector<uint8_t> info = BitmapInfoFor(640, 480, Grey8);
    std::vector<uint8_t> first(640 * 480, 10), second(640 * 480, 20);
    // Both names must be free at the start. A leftover named.bmp would already turn the first save
    // to another name.
    DeleteFileW(L"named.bmp");
    DeleteFileW(L"named_2.bmp");
    StartTrace();
    DuoSaveBmpW(L"named.bmp", first.data(), 640 * 480, reinterpret_cast<const BITMAPINFO*>(info.data()), 1064);
    // The name is taken now, so this save goes to named_2.bmp. The trace still gives the requested
    // path and adds the name used, which the first line lacks because the two were equal.
    DuoSaveBmpW(L"named.bmp", second.data(), 640 * 480, reinterpret_cast<const BITMAPINFO*>(info.data()), 1064);
    const std::vector<std::string> expected = {
        "DuoSaveBmpW path=named.bmp size=307200 info=1064 -> 0",
        "DuoSaveBmpW path=named.bmp size=307200 info=1064 -> 0 saved=named_2.bmp",
    };
    EXPECT_EQ(TraceLines(), expected);
    DeleteFileW(L"named.bmp");
    DeleteFileW(L"named_2.bmp");
}

}  // namespace
