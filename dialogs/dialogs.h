// The three modal dialogs opened from the main window's menu.
#pragma once

#include <windows.h>

#include <cstdint>

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CameraControlsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FormatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// printf-style formatting of a dialog text into 100 characters (the Microsoft C runtime's conventions:
// %s is a wide text); a longer text is cut. Returns 0 when the text fitted, 1 when it was cut.
int32_t FormatDialogText(wchar_t (&buffer)[100], const wchar_t* format, ...);

// The capture button (1068) of both settings dialogs; `shown` is the dialog's own copy of the
// PreviewRunning value its caption shows.
void ShowCaptureCaption(HWND dialog, int32_t& shown);
void PressCaptureButton(HWND dialog, int32_t& shown);    // the space bar's toggle, then the caption
void FollowPreviewRunning(HWND dialog, int32_t& shown);  // the caption again when PreviewRunning changed

// Dialog end codes.
constexpr INT_PTR DialogClosedFromCaption = 16;
