// Shared fixture pieces for the in-process tests.
#include "tests/unit/test_support.h"

#include <commctrl.h>

#include <cstring>
#include <iterator>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/capture.h"
#include "camera/session.h"
#include "camera/status_bar.h"
#include "display/frame_buffers.h"
#include "display/image_view.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"

// Window handles are not touched here; DestroyTestMainWindow clears those. The status bar fixture
// runs this before creating its window and again after destroying it, so nothing set by one test
// reaches the next.
void ResetProgramState()
{
    // Releasing comes before the descriptors are overwritten below, because the assignments would
    // discard whatever they still refer to.
    ReleaseBuffers();
    FreeJpegBuffer();
    PreviewBuffer = FrameBuffer{};
    StillBuffer = FrameBuffer{};
    IrisBuffer = FrameBuffer{};
    IrisSettings = CameraSettings{};
    FaceSettings = CameraSettings{};
    // The start-up source is 1, not 0, so a test that needs source 0 has to set it after this
    // call.
    VideoSource = 1;
    CameraOpen = 0;
    PreviewRunning = 1;
    CaptureRequested = 0;
    ReconfigureAll = 0;
    PreviewDirty = 0;
    StillDirty = 0;
    IrisImageReady = 0;
    DisplayedImage = ShowingNothing;
    SessionConfigured = 0;
    LastTickInterval = FirstTickMs;
    DeviceInfo = DeviceIdentity{};
    FrameHead = 0;
    FrameTail = 0;
    for (uint32_t& tick : FrameTicks)
        tick = 0;
    ScrollX = ScrollY = PageWidth = PageHeight = HScrollMax = VScrollMax = 0;
    // Puts the real clocks back after a test that injected its own; a fixture therefore installs
    // its fake tick source after the reset, not before.
    TickCountSource = GetTickCount;
    LocalTimeSource = GetLocalTime;
    ResetRecordingCamera();
}

HWND CreateTestMainWindow()
{
    // A window class stays registered for the life of the process and registering the same name
    // twice fails, so this part runs once while the window itself is created anew for each test.
    static bool registered = false;
    if (!registered) {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&controls);
        LoadStringW(AppInstance, 103, WindowTitle, 100);
        LoadStringW(AppInstance, 109, WindowClassName, 100);
        // The name stays empty when the module has no string 109, and a class cannot be registered
        // without a name.
        if (WindowClassName[0] == 0)
            lstrcpyW(WindowClassName, L"OCUVANT");
        RegisterMainWindowClass(AppInstance);
        registered = true;
    }
    // Created hidden and without running the start-up's settings load or timer.
    MainWindow = CreateWindowExW(0, WindowClassName, WindowTitle, WS_OVERLAPPEDWINDOW, 40, 40, 280, 200, nullptr,
                                 nullptr, AppInstance, nullptr);
    // Takes no parent argument, so MainWindow is assigned first.
    CreateChildWindows();
    MainMenu = GetMenu(MainWindow);
    return MainWindow;
}

void DestroyTestMainWindow()
{
    if (MainWindow) {
        // The window's WM_DESTROY runs the program's shut-down; the tests only want the windows gone.
        SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
        // Destroying the parent also destroys its child windows and its attached menu, which
        // leaves all four handles stale until they are cleared below.
        DestroyWindow(MainWindow);
    }
    MainWindow = nullptr;
    StatusBar = nullptr;
    ImageView = nullptr;
    MainMenu = nullptr;
}

// Every line gets its own newline, so {"a", "b"} gives "a\nb\n" and an empty list gives "".
// Comparing two joined lists thus checks order and count as well as content.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

namespace {

// The record's fields in record order, for failure messages.
constexpr const char* RecordFieldNames[] = {
    "MaxRes", "MaxWidth", "MaxHeight", "PreviewRes", "PreviewResDestWidth", "PreviewResDestHeight",
    "PreviewResSrcWidth", "PreviewResSrcHeight", "PreviewAoiX", "PreviewAoiY", "PreviewFormat",
    "PreviewShutterClock", "PreviewShutter", "PreviewZoom", "StillRes", "StillResDestWidth", "StillResDestHeight",
    "StillResSrcWidth", "StillResSrcHeight", "StillAoiX", "StillAoiY", "StillFormat", "StillShutterClock",
    "StillShutter", "StillZoom", "Agc", "Backlight", "BlueBalance", "Brightness", "CompressedTx",
    "CompressionQuality", "Contrast", "FlickerFrequency", "Gamma", "Invert", "Mirror", "RedBalance", "Saturation",
    "Sharpness", "ShutterFrequency", "WhiteBalance", "AudioOutMode", "AudioOutVolume", "AutoAcquire",
    "AutoAcquireHoldTime", "FlashIllumination", "FlashMode", "IrIllumination", "Overlay", "RgbLed",
    "WhiteIllumination",
};
constexpr size_t FieldCount = sizeof(CameraSettings) / sizeof(uint32_t);
// Stops the build when a field is added or removed without its name, but a changed order passes
// and would mislabel failures.
static_assert(std::size(RecordFieldNames) == FieldCount, "a name for every field of the record");

}  // namespace

::testing::AssertionResult SameRecord(const CameraSettings& actual, const CameraSettings& expected)
{
    // Copying both records into arrays lets one index select a value and its name, which relies on
    // the record being made of 32-bit fields only.
    uint32_t a[FieldCount], e[FieldCount];
    std::memcpy(a, &actual, sizeof a);
    std::memcpy(e, &expected, sizeof e);
    std::string differences;
    for (size_t i = 0; i < FieldCount; ++i)
        if (a[i] != e[i])
            differences += std::string(" ") + RecordFieldNames[i] + "=" + std::to_string(a[i]) + " (expected " +
                           std::to_string(e[i]) + ")";
    if (differences.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "records differ:" << differences;
}
