// The acquisition cycle: one tick of timer 1 opens the camera, serves requests, captures and fetches a frame.
#include "camera/acquisition.h"

#include "app/main_window.h"
#include "camera/capture.h"
#include "camera/controls.h"
#include "camera/duocapi.h"
#include "camera/session.h"
#include "camera/status_bar.h"
#include "display/frame_buffers.h"
#include "settings/camera_settings.h"

int32_t CameraOpen = 0;
int32_t PreviewRunning = 1;
int32_t CaptureRequested = 0;
int32_t ReconfigureAll = 0;
int32_t PreviewDirty = 0;
int32_t StillDirty = 0;
int32_t IrisImageReady = 0;
int32_t DisplayedImage = ShowingNothing;
int32_t SessionConfigured = 0;
UINT LastTickInterval = FirstTickMs;

namespace {

// Capture checks of one tick; true when a capture was made and shown.
bool ServeCaptures()
{
    int16_t button = 0;
    uint32_t scratch = 0;
    DuoGetControlValue(CtlButtonState, &button, 2, &scratch);
    bool captured = false;
    if (button == 1) {
        if (CaptureOnButton() == 0)
            captured = true;
        else
            ConfigurePreviewMode();
    }
    if (!captured && CaptureRequested == 1) {
        CaptureStill();
        captured = true;
    }
    if (!captured)
        return false;

    if (VideoSource == 0) {
        DuoSetControlValue(CtlIrIllumination, 0, 4);
        DuoSetControlValue(CtlRgbLed, 0, 4);
    }
    ShowStill();
    PreviewDirty = 1;
    PreviewRunning = 0;
    CaptureRequested = 0;
    return true;
}

void ServeRebuilds()
{
    if (ReconfigureAll == 1) {
        ReconfigureAll = 0;
        ApplyImageControls();
        PreviewDirty = 1;
        PreviewRunning = 1;
        StillDirty = 0;
        CreateStillBuffer();
    } else if (StillDirty == 1) {
        StillDirty = 0;
        CreateStillBuffer();
    }
}

void CloseLostSession(HWND window)
{
    DuoClose();
    CameraOpen = 0;
    SessionConfigured = 0;
    InvalidateRect(window, nullptr, TRUE);
}

}  // namespace

int32_t RunAcquisitionCycle(HWND window)
{
    KillTimer(window, AcquisitionTimer);
    UINT interval = WaitingTickMs;

    if (CameraOpen == 0) {
        if (OpenCamera() == 0)
            ReconfigureAll = 1;
    }
    if (CameraOpen == 1) {
        if (ReconfigureAll == 0 && StillDirty == 0)
            ServeCaptures();
        ServeRebuilds();

        if (PreviewRunning != 1) {
            interval = StillShownTickMs;
        } else {
            if (PreviewDirty == 1) {
                PreviewDirty = 0;
                CreatePreviewBuffer();
                ConfigurePreviewMode();
                StartPreviewDisplay();
                SessionConfigured = 1;
            }
            if (!HasPixels(PreviewBuffer)) {
                // Never hand the library a buffer without pixel memory. An unconfigured session gets its
                // full configuration on the next tick; a buffer the settings cannot describe waits for
                // new settings at the still-display pace.
                if (SessionConfigured == 0) {
                    ReconfigureAll = 1;
                    interval = LiveTickMs;
                } else {
                    interval = StillShownTickMs;
                }
            } else {
                uint32_t scratch = 0;
                if (DuoGetImage(PreviewBuffer.Bits, PreviewBuffer.ImageSize, &scratch) == 0) {
                    OnPreviewFrame();
                    interval = LiveTickMs;
                } else {
                    CloseLostSession(window);
                }
            }
        }
    }
    LastTickInterval = interval;
    SetTimer(window, AcquisitionTimer, interval, nullptr);
    return 0;
}
