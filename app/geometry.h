// Sizing of the main window around the image, placement of its children and of the settings dialogs.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr int32_t MinImageWidth = 280;
constexpr int32_t MinImageHeight = 120;

void FitWindowToImage(int32_t width, int32_t height);
void LayoutChildren();
void KeepDialogOnScreen(HWND dialog);

// Pure placement rules, shared with the tests.
struct ImageAreaLimits {
    int32_t width;
    int32_t height;
};
ImageAreaLimits ClampImageArea(RECT outer, int32_t frameWidth, int32_t extraHeight, int32_t width, int32_t height);
POINT DialogPosition(RECT parent, RECT dialog);
