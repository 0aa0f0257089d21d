// Size and offset spinners of the Format and Resolution dialog: the twelve up-down controls beside the
// read-only boxes, their steps, and the change notices of the boxes.
#pragma once

#include <windows.h>
#include <cstdint>

// Creates the twelve spinners, buddies them to their boxes and gives them their ranges; disables both
// source-height boxes and spinners for good. Run once, before the boxes are filled.
void CreateSizeSpinners(HWND dialog);

// What the dialog has to do after a spinner step or a box's change notice; the spinners leave applying
// to the dialog, which owns the Apply button.
enum class SizeFollowUp {
    NotSizeControl,  // the id is none of the twelve spinners or boxes: the notification is not handled
    Nothing,         // handled; nothing changed, or the change waits to be taken along by the next apply
    EnableApply,     // the change waits for Apply or OK
    ApplyNow,        // the change is applied at once
};

// One step of the spinner with this id, up for delta > 0 and down otherwise. For NotSizeControl the
// caller leaves the notification alone, else it refuses the spinner's own change.
SizeFollowUp StepSizeSpinner(HWND dialog, int spinner, int delta);

// EN_CHANGE of a control: for one of the twelve boxes, stores the box's number into its field and flags
// the change.
SizeFollowUp OnSizeEditChanged(HWND dialog, int box);

// Source height that follows a source width at the sensor's aspect ratio, in single precision and
// truncated: (maxHeight / maxWidth) * width. A product beyond 32 bits gives 0xFFFFFFFF; a maxWidth of 0
// has no aspect and gives 0 (the step handling never asks for that, see there).
uint32_t SourceHeightFor(uint32_t maxWidth, uint32_t maxHeight, uint32_t width);
