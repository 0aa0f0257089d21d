// The acquisition cycle, one tick at a time, against the recording camera: what each situation does,
// which state it leads to and which interval it chooses; and the space bar and camera menu commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "display/frame_buffers.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/test_support.h"

namespace {

// Iris: 640 x 480 RGB24 preview (921600 bytes), 1280 x 960 RGB8 still (1228800 bytes, an iris-image still).
// Face: 640 x 480 RGB24 preview, 320 x 240 RGB24 still (230400 bytes).
void UseTestSettings()
{
    // Both cameras get the same preview size and format, so a single PreviewGrab line serves
    // either source.
    for (CameraSettings* s : {&IrisSettings, &FaceSettings}) {
        *s = CameraSettings{};
        s->PreviewRes = 6;
        s->PreviewResDestWidth = s->PreviewResSrcWidth = 640;
        s->PreviewResDestHeight = s->PreviewResSrcHeight = 480;
        s->PreviewFormat = FormatRgb24;
        s->PreviewZoom = s->StillZoom = 1;
        s->Agc = 1;
        s->ShutterFrequency = 60;
        s->IrIllumination = 26;  // non-zero, so that only the capture epilogue writes 0
        // Non-zero for the same reason as the illumination above: a recorded write of 0 then
        // points to the end of a capture.
        s->RgbLed = 8;
    }
    IrisSettings.StillRes = 9;
    IrisSettings.StillResDestWidth = IrisSettings.StillResSrcWidth = 1280;
    IrisSettings.StillResDestHeight = IrisSettings.StillResSrcHeight = 960;
    IrisSettings.StillFormat = FormatRgb8;
    FaceSettings.StillRes = 4;
    FaceSettings.StillResDestWidth = FaceSettings.StillResSrcWidth = 320;
    FaceSettings.StillResDestHeight = FaceSettings.StillResSrcHeight = 240;
    FaceSettings.StillFormat = FormatRgb24;
}

// The three capacities differ, so the recorded line alone tells a preview grab from a still and an
// iris still from a face still.
const std::string PreviewGrab = "image cap=921600";
const std::string IrisStillFetch = "image cap=1228800";
const std::string FaceStillFetch = "image cap=230400";
// Spelled out instead of built with GetWithCount, so a change to the recorded format shows up
// here. It is a two-byte read with a count pointer.
const std::string ButtonRead = "get 143 w2 count";

bool Recorded(const std::string& line)
{
    // Matches whole lines and says nothing about order or number of calls; tests that depend on
    // those search the list themselves.
    return std::find(Camera.calls.begin(), Camera.calls.end(), line) != Camera.calls.end();
}

size_t CountOf(const std::string& line)
{
    return static_cast<size_t>(std::count(Camera.calls.begin(), Camera.calls.end(), line));
}

class AcquisitionCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test left behind before the window, settings and buffer of this
        // one are made.
        ResetProgramState();
        CreateTestMainWindow();
        UseTestSettings();
        CreateIrisBuffer();
    }
    void TearDown() override
    {
        DestroyTestMainWindow();
        ResetProgramState();
    }

    // A session opened and configured by earlier ticks, showing live preview.
    void OpenConfiguredSession()
    {
        // Sets the flags directly instead of opening through the library, so no "open" line is
        // recorded. PreviewRunning is left alone and keeps its value from the reset, which is 1;
        // tests that need a still on display set it to 0.
        CameraOpen = 1;
        SessionConfigured = 1;
        CreatePreviewBuffer();
        CreateStillBuffer();
        DisplayedImage = 2;
    }

    void Tick()
    {
        // Only the record is cleared. Scripted results, queues and program flags carry over, so
        // several ticks in a row act as one continuing session while the calls list holds just the
        // latest tick.
        Camera.calls.clear();
        RunAcquisitionCycle(MainWindow);
    }
};

// One row: the situation at the start of a tick and what the tick must leave behind.
struct TickCase {
    const char* name;
    // situation
    int32_t source;
    // True starts from OpenConfiguredSession. False makes the tick open the camera itself, which
    // is where openResult matters.
    bool sessionOpen;
    int32_t openResult;
    int32_t reconfigure, stillDirty, previewDirty, previewRunning, captureRequested;
    int32_t button;       // value the camera's button reads
    int32_t stillResult;  // status of the still fetch of a capture
    int32_t grabResult;   // status of the preview grab
    // outcome
    UINT interval;
    // These go together with the interval: 3000 in the rows that end without a session, 5 while
    // the preview runs, 250 when a still stays on display. previewDirtyAfter is 1 in the rows
    // where a capture stopped the preview, including a requested capture whose fetch failed.
    int32_t cameraOpen, previewRunningAfter, captureRequestedAfter, previewDirtyAfter;
    // buttonRead is false in the rows that open a session, reconfigure or rebuild the still
    // buffer. Those ticks leave both the button and a pending request for later.
    bool buttonRead, stillFetched, grabbed, closed, illuminationOff;
    // In these rows 0 means nothing was shown yet, 2 the live preview, 3 an iris still, and 1 a
    // face still or a requested iris capture that failed.
    int32_t displayed;
};

class AcquisitionSituations : public AcquisitionCycle, public ::testing::WithParamInterface<TickCase> {};

TEST_P(AcquisitionSituations, OneTick)
{
    const TickCase& c = GetParam();
    VideoSource = c.source;
    if (c.sessionOpen)
        OpenConfiguredSession();
    Camera.openResult = c.openResult;
    ReconfigureAll = c.reconfigure;
    StillDirty = c.stillDirty;
    PreviewDirty = c.previewDirty;
    PreviewRunning = c.previewRunning;
    CaptureRequested = c.captureRequested;
    // A single queued value repeats, so every button read within the tick sees the same state.
    Camera.controlValues[CtlButtonState] = {c.button};
    // The first image call of a capture tick is the still, every other one a preview grab.
    const bool captureExpected = c.stillFetched;
    // The queue follows call order. In ButtonFailsThenRequest the button's still takes the 1 and
    // the still for the pending request takes the following 0, so there grabResult answers a
    // second still and no preview is grabbed.
    Camera.imageResults = captureExpected ? std::deque<int32_t>{c.stillResult, c.grabResult}
                                          : std::deque<int32_t>{c.grabResult};

    Tick();
    // Joined once so that each failed expectation prints the complete sequence of the tick.
    const std::string calls = JoinLines(Camera.calls);
    const std::string& stillFetch = c.source == 0 ? IrisStillFetch : FaceStillFetch;

    EXPECT_EQ(LastTickInterval, c.interval) << calls;
    EXPECT_EQ(CameraOpen, c.cameraOpen) << calls;
    EXPECT_EQ(PreviewRunning, c.previewRunningAfter) << calls;
    EXPECT_EQ(CaptureRequested, c.captureRequestedAfter) << calls;
    EXPECT_EQ(PreviewDirty, c.previewDirtyAfter) << calls;
    // No row may leave these two flags raised, whether the work was done in this tick or there was
    // none to do.
    EXPECT_EQ(ReconfigureAll, 0) << calls;
    EXPECT_EQ(StillDirty, 0) << calls;
    EXPECT_EQ(Recorded(ButtonRead), c.buttonRead) << calls;
    EXPECT_EQ(Recorded(stillFetch), c.stillFetched) << calls;
    EXPECT_EQ(Recorded(PreviewGrab), c.grabbed) << calls;
    EXPECT_EQ(Recorded("close"), c.closed) << calls;
    // True only when both lights were written to 0. The face capture expects false, since it
    // leaves the lights as they are.
    EXPECT_EQ(Recorded(Set(CtlIrIllumination, 0)) && Recorded(Set(CtlRgbLed, 0)), c.illuminationOff) << calls;
    EXPECT_EQ(DisplayedImage, c.displayed) << calls;
}

// clang-format off
const TickCase TickCases[] = {
    // name                        src open  openR  rcf sd pd run req btn stillR grabR  interval  open run req pd  button still  grab   close  irOff  shown
    {"NoSessionOpenFails",          0, false, 1,     0, 0, 0, 1,  0,  0,  0,     0,     3000,     0,   1,  0,  0,  false, false, false, false, false, 0},
    {"NoSessionOpenSucceeds",       0, false, 0,     0, 0, 0, 1,  0,  0,  0,     0,     5,        1,   1,  0,  0,  false, false, true,  false, false, 2},
    {"OpenSucceedsGrabFails",       0, false, 0,     0, 0, 0, 1,  0,  0,  0,     1,     3000,     0,   1,  0,  0,  false, false, true,  true,  false, 2},
    {"OpensWhileStillWasShown",     0, false, 0,     0, 0, 0, 0,  0,  0,  0,     0,     5,        1,   1,  0,  0,  false, false, true,  false, false, 2},
    {"ReconfigureSkipsCaptures",    0, true,  0,     1, 0, 0, 0,  1,  1,  0,     0,     5,        1,   1,  1,  0,  false, false, true,  false, false, 2},
    {"StillDirtySkipsCaptures",     0, true,  0,     0, 1, 0, 1,  1,  1,  0,     0,     5,        1,   1,  1,  0,  false, false, true,  false, false, 2},
    {"StillDirtyWhileStillShown",   0, true,  0,     0, 1, 0, 0,  0,  1,  0,     0,     250,      1,   0,  0,  0,  false, false, false, false, false, 2},
    {"ButtonCaptureMade",           0, true,  0,     0, 0, 0, 1,  0,  1,  0,     0,     250,      1,   0,  0,  1,  true,  true,  false, false, true,  3},
    {"ButtonCaptureClearsRequest",  0, true,  0,     0, 0, 0, 1,  1,  1,  0,     0,     250,      1,   0,  0,  1,  true,  true,  false, false, true,  3},
    {"ButtonCaptureFails",          0, true,  0,     0, 0, 0, 1,  0,  1,  1,     0,     5,        1,   1,  0,  0,  true,  true,  true,  false, false, 2},
    {"ButtonFailsThenRequest",      0, true,  0,     0, 0, 0, 0,  1,  1,  1,     0,     250,      1,   0,  0,  1,  true,  true,  false, false, true,  3},
    {"ButtonFailsWhileStillShown",  0, true,  0,     0, 0, 0, 0,  0,  1,  1,     0,     250,      1,   0,  0,  0,  true,  true,  false, false, false, 2},
    {"ButtonWhileStillShown",       0, true,  0,     0, 0, 0, 0,  0,  1,  0,     0,     250,      1,   0,  0,  1,  true,  true,  false, false, true,  3},
    {"RequestedCapture",            0, true,  0,     0, 0, 0, 0,  1,  0,  0,     0,     250,      1,   0,  0,  1,  true,  true,  false, false, true,  3},
    {"RequestedCaptureFails",       0, true,  0,     0, 0, 0, 0,  1,  0,  1,     0,     250,      1,   0,  0,  1,  true,  true,  false, false, true,  1},
    {"FaceCaptureKeepsLights",      1, true,  0,     0, 0, 0, 0,  1,  0,  0,     0,     250,      1,   0,  0,  1,  true,  true,  false, false, false, 1},
    {"LivePreviewNothingPending",   0, true,  0,     0, 0, 0, 1,  0,  0,  0,     0,     5,        1,   1,  0,  0,  true,  false, true,  false, false, 2},
    {"LivePreviewGrabFails",        0, true,  0,     0, 0, 0, 1,  0,  0,  0,     1,     3000,     0,   1,  0,  0,  true,  false, true,  true,  false, 2},
    {"StillShownNothingPending",    0, true,  0,     0, 0, 0, 0,  0,  0,  0,     0,     250,      1,   0,  0,  0,  true,  false, false, false, false, 2},
    {"ButtonValueTwoIsNoPress",     0, true,  0,     0, 0, 0, 1,  0,  2,  0,     0,     5,        1,   1,  0,  0,  true,  false, true,  false, false, 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Situations, AcquisitionSituations, ::testing::ValuesIn(TickCases),
                         [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST_F(AcquisitionCycle, OpeningTickAppliesEverythingAndGrabsInOrder)
{
    VideoSource = 0;
    Tick();
    const auto& calls = Camera.calls;
    // Gives the position of the first match, or the length of the list when the line is missing. A
    // missing line on the left of a comparison below therefore fails it, and the preview grab,
    // which stands only on the right, is checked separately.
    auto at = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
    ASSERT_EQ(calls.front(), "open");
    // image controls, then the preview mode, then the first grab
    EXPECT_LT(at(Set(CtlSensor, 0)), at(Set(CtlAgc, 1)));
    EXPECT_LT(at(Set(CtlAgc, 1)), at(Set(CtlStreamMode, 1)));
    EXPECT_LT(at(Set(CtlStreamMode, 1)), at(PreviewGrab));
    // The last image call has to be the grab, whatever image calls the set-up makes before it.
    EXPECT_EQ(CallsStartingWith("image").back(), PreviewGrab);
    EXPECT_EQ(calls.back(), Get(CtlDistance));  // status bar after the frame
    EXPECT_TRUE(HasPixels(StillBuffer));
    EXPECT_TRUE(HasPixels(PreviewBuffer));
    EXPECT_EQ(SessionConfigured, 1);
}

TEST_F(AcquisitionCycle, WithoutCameraOnlyOpeningIsTried)
{
    // Set as the plain result and not queued, so it answers every attempt in the loop.
    Camera.openResult = 1;
    for (int i = 0; i < 3; ++i) {
        Tick();
        // Compares the complete record: one attempt per tick, and no control is read or written
        // without a session.
        EXPECT_EQ(JoinLines(Camera.calls), "open\n");
        EXPECT_EQ(LastTickInterval, WaitingTickMs);
    }
}

TEST_F(AcquisitionCycle, SessionOpenedBeforeTheFirstTickIsConfiguredBeforeAnyGrab)
{
    // First-run defaults opened the session during start-up: nothing was sent, no preview buffer exists.
    VideoSource = 0;
    // SessionConfigured stays 0, which separates this case from OpenConfiguredSession.
    CameraOpen = 1;
    Tick();
    EXPECT_FALSE(Recorded(PreviewGrab)) << JoinLines(Camera.calls);
    // The first tick only notices that the session is not configured and raises the flag; the
    // second one sends the controls and then grabs.
    EXPECT_EQ(ReconfigureAll, 1);
    Tick();
    EXPECT_TRUE(Recorded(Set(CtlSensor, 0)));
    EXPECT_TRUE(Recorded(Set(CtlStreamMode, 1)));
    EXPECT_EQ(CallsStartingWith("image").back(), PreviewGrab);
    EXPECT_EQ(LastTickInterval, LiveTickMs);
}

TEST_F(AcquisitionCycle, PreviewBufferThatCannotBeBuiltIsNeverGrabbedInto)
{
    VideoSource = 0;
    OpenConfiguredSession();
    // The rebuild asked for by PreviewDirty fails on this code, which leaves the preview buffer
    // without pixels.
    IrisSettings.PreviewRes = 2;  // not a table code
    PreviewDirty = 1;
    Tick();
    EXPECT_FALSE(HasPixels(PreviewBuffer));
    EXPECT_FALSE(Recorded("image cap=921600")) << JoinLines(Camera.calls);
    // Rules out a grab with an empty buffer as well as one with the old size.
    EXPECT_EQ(CountOf("image cap=0"), 0u);
    // A buffer that cannot be built is not treated as a camera failure: the session stays open and
    // the tick does not fall back to the waiting interval.
    EXPECT_EQ(LastTickInterval, StillShownTickMs);
    EXPECT_EQ(CameraOpen, 1);
}

TEST_F(AcquisitionCycle, PendingRequestWaitsForTheTickAfterAStillRebuild)
{
    VideoSource = 0;
    OpenConfiguredSession();
    // With both flags raised, the rebuild takes the first tick and the request must survive it, so
    // that the still is fetched into a buffer of the right size.
    StillDirty = 1;
    CaptureRequested = 1;
    Tick();
    EXPECT_FALSE(Recorded(IrisStillFetch));
    EXPECT_EQ(CaptureRequested, 1);
    Tick();
    EXPECT_TRUE(Recorded(IrisStillFetch));
    EXPECT_EQ(CaptureRequested, 0);
    EXPECT_EQ(PreviewRunning, 0);
}

TEST_F(AcquisitionCycle, CaptureEndsWithIrisLightsOffBeforeTheStillIsShown)
{
    VideoSource = 0;
    OpenConfiguredSession();
    CaptureRequested = 1;
    Tick();
    const auto writes = CallsStartingWith("set ");
    // Guards the indices below, which would wrap around on a shorter list.
    ASSERT_GE(writes.size(), 3u);
    // Counted from the end because the capture may send other controls first. The stream mode goes
    // to 0 before the two lights are switched off.
    EXPECT_EQ(writes[writes.size() - 3], Set(CtlStreamMode, 0));
    EXPECT_EQ(writes[writes.size() - 2], Set(CtlIrIllumination, 0));
    EXPECT_EQ(writes[writes.size() - 1], Set(CtlRgbLed, 0));
}

// The space bar and the camera menu commands only change flags; the next ticks do the work.
class MainWindowInput : public AcquisitionCycle {
protected:
    // SendMessageW returns after the window procedure has run, so the flags can be checked at once
    // without a message loop.
    void Space() { SendMessageW(MainWindow, WM_CHAR, L' ', 0); }
    void Command(UINT id) { SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

TEST_F(MainWindowInput, SpaceDuringPreviewRequestsOneCaptureAndAgainResumes)
{
    PreviewRunning = 1;
    Space();
    EXPECT_EQ(CaptureRequested, 1);
    EXPECT_EQ(PreviewRunning, 0);
    // Stands in for the tick that would have served the request, so the check after the second
    // press shows that resuming does not ask for another capture.
    CaptureRequested = 0;
    Space();
    EXPECT_EQ(PreviewRunning, 1);
    EXPECT_EQ(CaptureRequested, 0);
}

TEST_F(MainWindowInput, OtherCharactersAreIgnored)
{
    // Neither flag may move from its value after the reset: preview running, nothing requested.
    for (wchar_t c : {L'a', L'\r', L'\t', L'0'}) {
        SendMessageW(MainWindow, WM_CHAR, c, 0);
        EXPECT_EQ(PreviewRunning, 1);
        EXPECT_EQ(CaptureRequested, 0);
    }
}

TEST_F(MainWindowInput, SpaceTwiceBeforeTheTickStillCaptures)
{
    VideoSource = 0;
    OpenConfiguredSession();
    Space();
    Space();
    // The first press requests a capture and stops the preview; the second restarts the preview
    // but does not withdraw the request. The tick then serves the request first and stops the
    // preview again.
    EXPECT_EQ(CaptureRequested, 1);
    EXPECT_EQ(PreviewRunning, 1);
    Tick();
    EXPECT_TRUE(Recorded(IrisStillFetch));
    EXPECT_EQ(PreviewRunning, 0);
    EXPECT_EQ(DisplayedImage, 3);
}

TEST_F(MainWindowInput, SpaceWithoutSessionWaitsUntilTheSessionIsConfigured)
{
    VideoSource = 0;
    Camera.openResult = 1;
    // The press sets the request although no session exists. It has to outlast a failed opening
    // and then the tick that opens and configures, which also restarts the preview; the third tick
    // takes the still.
    Space();
    Tick();
    EXPECT_EQ(JoinLines(Camera.calls), "open\n");
    EXPECT_EQ(CaptureRequested, 1);
    Camera.openResult = 0;
    Tick();  // opens, re-applies everything, preview starts
    EXPECT_FALSE(Recorded(IrisStillFetch));
    EXPECT_EQ(PreviewRunning, 1);
    EXPECT_EQ(CaptureRequested, 1);
    Tick();  // now the capture
    EXPECT_TRUE(Recorded(IrisStillFetch));
    EXPECT_EQ(CaptureRequested, 0);
    EXPECT_EQ(PreviewRunning, 0);
}

TEST_F(MainWindowInput, SelectingTheSelectedCameraReappliesAndResumesPreview)
{
    VideoSource = 0;
    OpenConfiguredSession();
    PreviewRunning = 0;  // a still is on display
    Command(IDM_IRIS_CAMERA);
    EXPECT_EQ(VideoSource, 0);
    // Choosing the camera that is already selected still asks for a full reconfiguration, and that
    // is what brings the preview back from a displayed still.
    EXPECT_EQ(ReconfigureAll, 1);
    EXPECT_TRUE(Camera.calls.empty());  // the menu command itself does not touch the camera
    Tick();
    EXPECT_TRUE(Recorded(Set(CtlSensor, 0)));
    EXPECT_TRUE(Recorded(PreviewGrab));
    EXPECT_EQ(PreviewRunning, 1);
}

TEST_F(MainWindowInput, CameraCommandsMoveTheRadioMark)
{
    // Submenu positions count from zero, so this is the second popup of the menu bar.
    HMENU popup = GetSubMenu(MainMenu, 1);
    ASSERT_NE(popup, nullptr);
    Command(IDM_FACE_CAMERA);
    EXPECT_EQ(VideoSource, 1);
    EXPECT_TRUE(GetMenuState(popup, IDM_FACE_CAMERA, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(popup, IDM_IRIS_CAMERA, MF_BYCOMMAND) & MF_CHECKED);
    // Switching back checks both directions, since one command alone could pass if its mark had
    // been there from the start. Each step also verifies that the other mark is gone.
    Command(IDM_IRIS_CAMERA);
    EXPECT_EQ(VideoSource, 0);
    EXPECT_TRUE(GetMenuState(popup, IDM_IRIS_CAMERA, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(popup, IDM_FACE_CAMERA, MF_BYCOMMAND) & MF_CHECKED);
}

}  // namespace
