// Still capture: the button and the requested capture routines and the three image-file writers.
#pragma once

#include <windows.h>
#include <cstdint>

#include "camera/duocapi.h"

// Source of the local time for file names; tests replace it.
extern void (WINAPI* LocalTimeSource)(SYSTEMTIME*);

int32_t CaptureOnButton();
int32_t CaptureStill();
int32_t SaveStillBmp();
int32_t SaveStillJpeg(uint32_t length);
int32_t SaveIrisImages(const IrisImageRequest& request);
// Formats the 15-character stamp (for example 20150304_091502) into stamp[64].
void FormatTimeStamp(wchar_t* stamp, size_t capacity);
