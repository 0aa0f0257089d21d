// Format and Resolution dialog: its current record, Cancel snapshot, list codes and change flags, which
// outlive the dialog, and the two operations the tests drive directly.
#pragma once

#include <windows.h>
#include <cstdint>

#include "settings/camera_settings.h"

// Resolution code of each item of one resolution list, in list order. The table has at most ten rows
// with a code, so sixteen slots always suffice.
struct ResolutionCodeList {
    uint32_t codes[16];
    int32_t count;
};

extern CameraSettings* FormatRecord;             // record the open dialog edits; null when VideoSource
                                                 // selected none, and then nothing is touched
extern CameraSettings FormatSnapshot;            // the record as it was when the dialog opened, for Cancel
extern ResolutionCodeList PreviewResolutionCodes;
extern ResolutionCodeList StillResolutionCodes;

// Change flags, 0 or 1; reset whenever the dialog fills its controls.
extern int32_t ApplyEnabled;            // the Apply button is enabled
extern int32_t PreviewGeometryChanged;  // preview format, resolution, zoom or size changed since the last apply
extern int32_t PreviewAoiXChanged;      // PreviewAoiX changed since the last apply
extern int32_t PreviewAoiYChanged;      // PreviewAoiY changed since the last apply
extern int32_t StillChanged;            // any still setting changed since the last apply
extern int32_t IgnoreNextEditChange;    // swallow the change notice of the box a spinner step just wrote

// Hands pending changes to the acquisition cycle (or, for preview offsets alone, to the camera).
void ApplyChanges(HWND dialog);
// Sets ApplyEnabled and enables the Apply button, unless it already is.
void EnableApply(HWND dialog);
