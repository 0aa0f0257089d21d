// What the image view shows (preview, still, iris image), the frame-rate meter and the status bar texts.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

constexpr int FrameRingSize = 31;
extern uint32_t FrameTicks[FrameRingSize];  // tick counts of the newest frames
extern int32_t FrameHead;                   // index of the newest entry
extern int32_t FrameTail;                   // index of the oldest entry

// Source of the millisecond tick count; tests replace it.
extern DWORD (WINAPI* TickCountSource)();

constexpr size_t StatusTextChars = 260;

void ResetFrameRateMeter();
void StartPreviewDisplay();
void ShowStill();
void OnPreviewFrame();
void UpdateTransferStatus();
void UpdateFrameRateStatus();
// Bounded printf-style formatting into a buffer of StatusTextChars characters; returns the characters written.
int FormatStatusText(wchar_t* buffer, const wchar_t* format, ...);
