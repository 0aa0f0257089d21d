// The scrolling child window that shows the displayed buffer, or the waiting text while no camera is open.
#pragma once

#include <windows.h>
#include <cstdint>

extern int32_t ScrollX;
extern int32_t ScrollY;
extern int32_t PageWidth;
extern int32_t PageHeight;
extern int32_t HScrollMax;
extern int32_t VScrollMax;

void RegisterImageViewClass();
LRESULT CALLBACK ImageViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int32_t PaintImage(HDC dc);
// New scroll position for a line/page/thumb request (the low word of WM_HSCROLL/WM_VSCROLL).
int32_t ScrollPosition(int32_t request, int32_t thumb, int32_t pos, int32_t page, int32_t max);
