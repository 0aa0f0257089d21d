// Shutter speed table: the exposures of 1/x second that the Shutter trackbar steps through.
#include "dialogs/shutter_table.h"

#include <commctrl.h>
#include <cwchar>
#include <iterator>

#include "camera/controls.h"
#include "camera/duocapi.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"

int32_t ShutterTable[ShutterTableSize];
int32_t ShutterCount;

namespace {

// Clock units in 1/divisor second: adds one half in double precision and truncates toward zero, so a
// clock above 2^31, which arrives negative, rounds toward zero as well.
int32_t RoundedShutter(int32_t clock, int32_t divisor)
{
    return static_cast<int32_t>(static_cast<double>(clock) / static_cast<double>(divisor) + 0.5);
}

// Box 1020 for a trackbar position found for the exposure 1/wanted. A position past the table (wanted
// is shorter than every entry, or the table is empty) shows wanted itself, since that is the exposure
// the camera runs with; a wanted of 0 names no exposure and clears the box.
void ShowExposure(HWND dialog, int32_t position, uint32_t wanted)
{
    wchar_t text[16] = L"";
    if (position >= 0 && position < ShutterCount)
        swprintf(text, std::size(text), L"1/%d", ShutterTable[position]);
    else if (wanted != 0)
        swprintf(text, std::size(text), L"1/%u", wanted);
    SetDlgItemTextW(dialog, IDC_SHUTTER_BOX, text);
}

}  // namespace

void BuildShutterTable(int32_t clock)
{
    ShutterCount = 0;
    if (clock == 0)
        return;

    // Slow exposures first: every x from 4 up while each still gives a shutter value of its own.
    int32_t count = 0;
    int32_t previous = 0;
    int32_t shutter = 0;  // shutter value the fast exposures continue from
    for (int32_t x = 4; count < ShutterTableSize; ++x) {
        const int32_t rounded = RoundedShutter(clock, x);
        if (rounded == previous) {
            shutter = rounded - 1;
            break;
        }
        ShutterTable[count++] = x;
        previous = rounded;
    }
    // From there one exposure per remaining shutter value, so no two entries mean the same exposure.
    for (; shutter > 0 && count < ShutterTableSize; --shutter)
        ShutterTable[count++] = RoundedShutter(clock, shutter);
    ShutterCount = count;
}

int32_t FindShutterPosition(int32_t value)
{
    int32_t position = 0;
    while (position < ShutterCount && ShutterTable[position] < value)
        ++position;
    return position;
}

void RefreshShutterControls(HWND dialog)
{
    CameraSettings* settings = CurrentSettings();
    if (!settings)
        return;

    // A failed read leaves the clock as it was.
    DuoGetControlValue(CtlShutterClock, &settings->PreviewShutterClock, 4, nullptr);
    // A ShutterFrequency of 0 can only come from edited stored settings; it is no divisor, and the
    // exposure last computed stays until the operator picks one on the trackbar.
    if (settings->ShutterFrequency != 0)
        settings->PreviewShutter = settings->PreviewShutterClock / settings->ShutterFrequency;
    BuildShutterTable(static_cast<int32_t>(settings->PreviewShutterClock));
    const int32_t position = FindShutterPosition(static_cast<int32_t>(settings->ShutterFrequency));

    HWND trackbar = GetDlgItem(dialog, IDC_SHUTTER);
    SendMessageW(trackbar, TBM_SETRANGE, FALSE, MAKELPARAM(0, ShutterCount - 1));
    SendMessageW(trackbar, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
    if (settings->ShutterFrequency == 0)
        SetDlgItemTextW(dialog, IDC_SHUTTER_BOX, L"");  // no exposure chosen yet: show none
    else
        ShowExposure(dialog, position, settings->ShutterFrequency);
}

void MoveShutter(HWND dialog, int32_t position)
{
    CameraSettings* settings = CurrentSettings();
    if (!settings || position < 0 || position >= ShutterCount)
        return;

    const int32_t frequency = ShutterTable[position];  // at least 4 by construction
    settings->PreviewShutter = settings->PreviewShutterClock / static_cast<uint32_t>(frequency);
    settings->ShutterFrequency = static_cast<uint32_t>(frequency);
    ShowExposure(dialog, position, settings->ShutterFrequency);
    DuoSetControlValue(CtlShutter, static_cast<int32_t>(settings->PreviewShutter), 4);
    // The still mode reads its own clock again before it sends the new exposure.
    settings->StillShutterClock = 0;
}

void ReadBackShutter(HWND dialog)
{
    const CameraSettings* settings = CurrentSettings();
    if (!settings)
        return;

    int32_t shutter = 0;
    if (DuoGetControlValue(CtlShutter, &shutter, 4, nullptr) != 0 || shutter <= 0)
        return;
    const uint32_t exposure = settings->PreviewShutterClock / static_cast<uint32_t>(shutter);
    const int32_t position = FindShutterPosition(static_cast<int32_t>(exposure));
    SendDlgItemMessageW(dialog, IDC_SHUTTER, TBM_SETPOS, TRUE, position);
    ShowExposure(dialog, position, exposure);
}
