// Camera Controls dialog: its state between messages.
#pragma once

#include <windows.h>
#include <cstdint>

#include "settings/camera_settings.h"

// The current record as it was when the dialog opened; Cancel copies it back.
extern CameraSettings ControlsSnapshot;
// The PreviewRunning value the caption of button 1068 was last set from.
extern int32_t ShownPreviewRunning;
