// Shutter speed table of the Camera Controls dialog: the exposures of 1/x second its Shutter trackbar offers.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr int32_t ShutterTableSize = 512;

// The x of each exposure 1/x s, strictly ascending; one table for the whole program, rebuilt from the
// current camera's clock whenever the dialog refreshes its shutter controls. Never stored.
extern int32_t ShutterTable[ShutterTableSize];
// Number of valid entries at the front of ShutterTable, 0 to 512.
extern int32_t ShutterCount;

// Rewrites ShutterTable and ShutterCount for a shutter clock (units per second, taken as signed).
void BuildShutterTable(int32_t clock);
// Smallest index below ShutterCount whose entry is at least value (signed); ShutterCount when none is.
int32_t FindShutterPosition(int32_t value);
// Re-reads the clock into the current record, recomputes PreviewShutter, rebuilds the table and sets
// trackbar 1010 and box 1020 from ShutterFrequency. Sends nothing to the camera.
void RefreshShutterControls(HWND dialog);
// The Shutter trackbar moved to position: the entry there becomes ShutterFrequency and is sent as
// CtlShutter. A position with no entry (an empty table included) changes and sends nothing.
void MoveShutter(HWND dialog, int32_t position);
// Once a second under AGC: shows the exposure the camera chose, on the table of the last refresh.
// The record is not changed.
void ReadBackShutter(HWND dialog);
