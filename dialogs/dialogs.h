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

// Dialog end codes.
constexpr INT_PTR DialogClosedFromCaption = 16;
