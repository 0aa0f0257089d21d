// Camera Controls dialog: its state between messages and the routines its procedure is built from.
#pragma once

#include <windows.h>
#include <cstdint>

#include "settings/camera_settings.h"

// The current record as it was when the dialog opened; Cancel copies it back.
extern CameraSettings ControlsSnapshot;
// The PreviewRunning value the caption of button 1068 was last set from.
extern int32_t ShownPreviewRunning;

// Sets every control of the dialog from the record it edits, with the enable rules of both sensors.
void FillCameraControls(HWND dialog);
// Sends every control the dialog changes, from the record, in the camera's order; raises PreviewDirty.
void ResendDialogControls();
// One tick of the dialog's timer: follows what the camera sets by itself under AGC and automatic
// white balance, and the preview state for the caption of button 1068.
void RefreshFromCamera(HWND dialog);
