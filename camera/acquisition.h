// The timer-driven acquisition cycle and the state flags through which the rest of the program talks to it.
#pragma once

#include <windows.h>
#include <cstdint>

extern int32_t CameraOpen;        // a camera session is open
extern int32_t PreviewRunning;    // live preview runs; 0 = a still is on display
extern int32_t CaptureRequested;  // the user asked for one still capture
extern int32_t ReconfigureAll;    // re-apply all controls, both buffers and the preview mode
extern int32_t PreviewDirty;      // rebuild the preview buffer and re-send the preview mode
extern int32_t StillDirty;        // rebuild the still buffer
extern int32_t IrisImageReady;    // the last capture produced the 640 x 480 iris image
extern int32_t DisplayedImage;    // what the view shows: one of the Showing... values below
// 1 once the preview mode has been sent in the open session. A session opened outside the cycle (the
// first-run defaults at start-up) has had nothing sent; the cycle configures it before its first grab.
extern int32_t SessionConfigured;
extern UINT LastTickInterval;     // the interval the last tick chose for timer 1, in ms

// Values of DisplayedImage.
constexpr int32_t ShowingNothing = 0;
constexpr int32_t ShowingStill = 1;
constexpr int32_t ShowingPreview = 2;
constexpr int32_t ShowingIris = 3;

constexpr UINT FirstTickMs = 100;
constexpr UINT WaitingTickMs = 3000;
constexpr UINT StillShownTickMs = 250;
constexpr UINT LiveTickMs = 5;

// One tick of timer 1; returns 0.
int32_t RunAcquisitionCycle(HWND window);
