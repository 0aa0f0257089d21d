// Camera Controls dialog: every image control of the current sensor, sent to the camera as it changes.
#include "dialogs/camera_controls.h"

#include <commctrl.h>
#include <cwchar>
#include <initializer_list>
#include <iterator>

#include "app/geometry.h"
#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "camera/duocapi.h"
#include "camera/session.h"
#include "dialogs/dialogs.h"
#include "dialogs/shutter_table.h"
#include "resources/resource.h"

CameraSettings ControlsSnapshot;
int32_t ShownPreviewRunning;

namespace {

// The record the open dialog edits, chosen once when it opens. Null while VideoSource names no sensor:
// the dialog then leaves every record alone and only OK, Cancel and the close box act.
CameraSettings* EditedSettings;
bool EditingIris;  // EditedSettings is IrisSettings

constexpr UINT_PTR RefreshTimer = 1;
constexpr UINT RefreshMs = 1000;

// How a slider row turns a field into a trackbar position and box, and a position back into the field.
enum class SliderScale {
    Fifths,    // 0..250 field on a 0..100 trackbar: position v/5*2, field p*5/2; the box shows the position
    Plain,     // position and box are the field
    Tens,      // 0..3000 field in steps of 10: position v/10, field p*10; the box shows the field
    Contrast,  // position is the field; the box shows it less 128, signed
    Gamma,     // position is the field; the box shows 1 + field/100 with two decimals
    Shutter,   // the shutter table decides (shutter_table.cpp)
};

struct SliderRow {
    int trackbar;
    int box;
    int label;
    uint32_t CameraSettings::*field;
    int32_t control;   // sent with the field's new value after a move
    uint16_t maximum;  // trackbar range is 0 to this
    SliderScale scale;
};

// The thirteen slider rows, top to bottom; filling runs through them in this order.
constexpr SliderRow Sliders[] = {
    {IDC_BRIGHTNESS, IDC_BRIGHTNESS_BOX, IDC_BRIGHTNESS_LABEL, &CameraSettings::Brightness, CtlBrightness, 100,
     SliderScale::Fifths},
    {IDC_SATURATION, IDC_SATURATION_BOX, IDC_SATURATION_LABEL, &CameraSettings::Saturation, CtlSaturation, 100,
     SliderScale::Fifths},
    {IDC_SHARPNESS, IDC_SHARPNESS_BOX, IDC_SHARPNESS_LABEL, &CameraSettings::Sharpness, CtlSharpness, 100,
     SliderScale::Fifths},
    {IDC_CONTRAST, IDC_CONTRAST_BOX, IDC_CONTRAST_LABEL, &CameraSettings::Contrast, CtlContrast, 255,
     SliderScale::Contrast},
    {IDC_GAMMA, IDC_GAMMA_BOX, IDC_GAMMA_LABEL, &CameraSettings::Gamma, CtlGamma, 255, SliderScale::Gamma},
    {IDC_SHUTTER, IDC_SHUTTER_BOX, IDC_SHUTTER_LABEL, &CameraSettings::ShutterFrequency, CtlShutter, 0,
     SliderScale::Shutter},
    {IDC_BLUE, IDC_BLUE_BOX, IDC_BLUE_LABEL, &CameraSettings::BlueBalance, CtlBlueBalance, 100, SliderScale::Fifths},
    {IDC_RED, IDC_RED_BOX, IDC_RED_LABEL, &CameraSettings::RedBalance, CtlRedBalance, 100, SliderScale::Fifths},
    {IDC_QUALITY, IDC_QUALITY_BOX, IDC_QUALITY_LABEL, &CameraSettings::CompressionQuality, CtlCompressionQuality, 100,
     SliderScale::Plain},
    {IDC_IR, IDC_IR_BOX, IDC_IR_LABEL, &CameraSettings::IrIllumination, CtlIrIllumination, 31, SliderScale::Plain},
    {IDC_FLASH_ILLUM, IDC_FLASH_ILLUM_BOX, IDC_FLASH_ILLUM_LABEL, &CameraSettings::FlashIllumination,
     CtlFlashIllumination, 255, SliderScale::Plain},
    {IDC_HOLD_TIME, IDC_HOLD_TIME_BOX, IDC_HOLD_TIME_LABEL, &CameraSettings::AutoAcquireHoldTime,
     CtlAutoAcquireHoldTime, 300, SliderScale::Tens},
    {IDC_VOLUME, IDC_VOLUME_BOX, IDC_VOLUME_LABEL, &CameraSettings::AudioOutVolume, CtlAudioOutVolume, 100,
     SliderScale::Fifths},
};

constexpr uint32_t PositionOf(SliderScale scale, uint32_t value)
{
    switch (scale) {
    case SliderScale::Fifths: return value / 5 * 2;
    case SliderScale::Tens: return value / 10;
    default: return value;
    }
}

constexpr uint32_t ValueOf(SliderScale scale, uint32_t position)
{
    switch (scale) {
    case SliderScale::Fifths: return position * 5 / 2;
    case SliderScale::Tens: return position * 10;
    default: return position;
    }
}

// The default brightness of 125 sits at 50; a move to 51 stores 127, which reopens at 50 again.
static_assert(PositionOf(SliderScale::Fifths, 125) == 50 && ValueOf(SliderScale::Fifths, 51) == 127 &&
              PositionOf(SliderScale::Fifths, 127) == 50, "fifths round down both ways");

// Every control Cancel sends again, in the order the camera is to receive them (not the order in which
// the session sends the image controls).
constexpr ControlField ResendOrder[] = {
    {CtlAgc, &CameraSettings::Agc},
    {CtlBlueBalance, &CameraSettings::BlueBalance},
    {CtlBrightness, &CameraSettings::Brightness},
    {CtlCompressedTx, &CameraSettings::CompressedTx},
    {CtlCompressionQuality, &CameraSettings::CompressionQuality},
    {CtlContrast, &CameraSettings::Contrast},
    {CtlFlickerFrequency, &CameraSettings::FlickerFrequency},
    {CtlGamma, &CameraSettings::Gamma},
    {CtlInvert, &CameraSettings::Invert},
    {CtlMirror, &CameraSettings::Mirror},
    {CtlRedBalance, &CameraSettings::RedBalance},
    {CtlSaturation, &CameraSettings::Saturation},
    {CtlSharpness, &CameraSettings::Sharpness},
    {CtlWhiteBalance, &CameraSettings::WhiteBalance},
    {CtlAudioOutVolume, &CameraSettings::AudioOutVolume},
    {CtlAudioOutMode, &CameraSettings::AudioOutMode},
    {CtlAutoAcquire, &CameraSettings::AutoAcquire},
    {CtlAutoAcquireHoldTime, &CameraSettings::AutoAcquireHoldTime},
    {CtlFlashIllumination, &CameraSettings::FlashIllumination},
    {CtlFlashMode, &CameraSettings::FlashMode},
    {CtlIrIllumination, &CameraSettings::IrIllumination},
    {CtlOverlay, &CameraSettings::Overlay},
    {CtlRgbLed, &CameraSettings::RgbLed},
};

// Check boxes whose whole work is to store their state and send it.
struct SwitchRow {
    int box;
    uint32_t CameraSettings::*field;
    int32_t control;
};
constexpr SwitchRow Switches[] = {
    {IDC_MIRROR, &CameraSettings::Mirror, CtlMirror},
    {IDC_INVERT, &CameraSettings::Invert, CtlInvert},
    {IDC_AUTO_ACQUIRE, &CameraSettings::AutoAcquire, CtlAutoAcquire},
    {IDC_PREVIEW_OVERLAY, &CameraSettings::Overlay, CtlOverlay},
    {IDC_AUTO_PLAY_AUDIO, &CameraSettings::AudioOutMode, CtlAudioOutMode},
};

// Radio buttons and the field value each stands for.
struct RadioRow {
    int button;
    uint32_t value;
};
constexpr RadioRow AgcRadios[] = {
    {IDC_AGC_OFF, 0}, {IDC_AGC_AVERAGE, 1}, {IDC_AGC_CENTER, 2}, {IDC_AGC_PEAK, 3}};
constexpr RadioRow FlashRadios[] = {{IDC_FLASH_MANUAL, 0}, {IDC_FLASH_SEMI_AUTO, 1}, {IDC_FLASH_AUTO, 2}};
constexpr RadioRow LedColours[] = {{IDC_LED_RED, 1}, {IDC_LED_GREEN, 2}, {IDC_LED_BLUE, 4}};
constexpr uint32_t LedAutomatic = 8;

const SliderRow* FindSlider(int trackbar)
{
    for (const SliderRow& row : Sliders)
        if (row.trackbar == trackbar)
            return &row;
    return nullptr;
}

bool IsChecked(HWND dialog, int box)
{
    return IsDlgButtonChecked(dialog, box) == BST_CHECKED;
}

void Check(HWND dialog, int box, bool checked)
{
    CheckDlgButton(dialog, box, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND dialog, std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        EnableWindow(GetDlgItem(dialog, id), enabled);
}

// Label, trackbar and box of a slider row go together.
void EnableSlider(HWND dialog, int trackbar, bool enabled)
{
    if (const SliderRow* row = FindSlider(trackbar))
        Enable(dialog, {row->label, row->trackbar, row->box}, enabled);
}

void ShowSliderBox(HWND dialog, const SliderRow& row, uint32_t position, uint32_t value)
{
    switch (row.scale) {
    case SliderScale::Fifths:
        SetDlgItemInt(dialog, row.box, position, FALSE);
        break;
    case SliderScale::Contrast:
        SetDlgItemInt(dialog, row.box, value - 128u, TRUE);
        break;
    case SliderScale::Gamma: {
        wchar_t text[16];
        swprintf(text, std::size(text), L"%d.%02d", static_cast<int>((value + 100) / 100),
                 static_cast<int>((value + 100) % 100));
        SetDlgItemTextW(dialog, row.box, text);
        break;
    }
    default:
        SetDlgItemInt(dialog, row.box, value, FALSE);
        break;
    }
}

// Puts a field value on its trackbar and box. A position the range cannot hold is clamped by the
// trackbar, while the box keeps the computed number.
void ShowSlider(HWND dialog, const SliderRow& row, uint32_t value)
{
    const uint32_t position = PositionOf(row.scale, value);
    SendDlgItemMessageW(dialog, row.trackbar, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
    ShowSliderBox(dialog, row, position, value);
}

void FillSlider(HWND dialog, const SliderRow& row, const CameraSettings& settings)
{
    if (row.scale == SliderScale::Shutter) {
        RefreshShutterControls(dialog);
        return;
    }
    HWND trackbar = GetDlgItem(dialog, row.trackbar);
    SendMessageW(trackbar, TBM_SETRANGE, FALSE, MAKELPARAM(0, row.maximum));
    SendMessageW(trackbar, TBM_SETPAGESIZE, 0, 1);
    ShowSlider(dialog, row, settings.*row.field);
}

// Sets every control of the dialog from the record it edits, with the enable rules of both sensors.
void FillCameraControls(HWND dialog)
{
    if (!EditedSettings)
        return;
    const CameraSettings& settings = *EditedSettings;
    const bool iris = EditingIris;
    const bool face = !iris;

    for (const SliderRow& row : Sliders)
        FillSlider(dialog, row, settings);

    // Enable rules of the slider rows. The template starts with every control enabled.
    const bool automaticWhite = face && settings.WhiteBalance == 1;
    EnableSlider(dialog, IDC_SATURATION, face);
    EnableSlider(dialog, IDC_BLUE, face && !automaticWhite);
    EnableSlider(dialog, IDC_RED, face && !automaticWhite);
    EnableSlider(dialog, IDC_SHUTTER, settings.Agc == 0);
    EnableSlider(dialog, IDC_IR, iris && settings.Agc == 0);
    EnableSlider(dialog, IDC_QUALITY, settings.CompressedTx == 1);
    EnableSlider(dialog, IDC_FLASH_ILLUM, settings.FlashMode != 2);
    EnableSlider(dialog, IDC_HOLD_TIME, iris);

    // A mode outside the radios' values checks none of them.
    for (const RadioRow& radio : AgcRadios)
        Check(dialog, radio.button, settings.Agc == radio.value);
    for (const RadioRow& radio : FlashRadios) {
        Check(dialog, radio.button, settings.FlashMode == radio.value);
        Enable(dialog, {radio.button}, face);
    }

    const bool ledAutomatic = (settings.RgbLed & LedAutomatic) != 0;
    Check(dialog, IDC_LED_AUTO, ledAutomatic);
    for (const RadioRow& colour : LedColours) {
        Check(dialog, colour.button, !ledAutomatic && (settings.RgbLed & colour.value) != 0);
        Enable(dialog, {colour.button}, !ledAutomatic);
    }

    Check(dialog, IDC_60HZ, settings.FlickerFrequency == 1);
    Check(dialog, IDC_MIRROR, settings.Mirror != 0);
    Check(dialog, IDC_INVERT, settings.Invert != 0);
    Check(dialog, IDC_COMPRESSED_TX, settings.CompressedTx == 1);
    // The iris sensor has no white balance of its own to switch: its box stays as the template has it.
    Enable(dialog, {IDC_AUTO_WHITE_BALANCE}, face);
    if (face)
        Check(dialog, IDC_AUTO_WHITE_BALANCE, automaticWhite);
    Check(dialog, IDC_AUTO_ACQUIRE, settings.AutoAcquire == 1);
    Check(dialog, IDC_PREVIEW_OVERLAY, settings.Overlay == 1);
    Enable(dialog, {IDC_AUTO_ACQUIRE, IDC_PREVIEW_OVERLAY}, iris);
    Check(dialog, IDC_AUTO_PLAY_AUDIO, settings.AudioOutMode == 1);

    ShowCaptureCaption(dialog, ShownPreviewRunning);
    KeepDialogOnScreen(dialog);
}

// Sends every control the dialog changes, from the record, in the camera's order; raises PreviewDirty.
void ResendDialogControls()
{
    if (!EditedSettings)
        return;
    const CameraSettings& settings = *EditedSettings;
    SendControlFields(settings, ResendOrder);
    // Under AGC the camera keeps its own exposure; with manual white balance the gains go out last so
    // that the white balance switch sent above cannot leave the camera's automatic ones in place.
    if (settings.Agc == 0)
        DuoSetControlValue(CtlShutter, static_cast<int32_t>(settings.PreviewShutter), 4);
    if (settings.WhiteBalance == 0) {
        DuoSetControlValue(CtlRedBalance, static_cast<int32_t>(settings.RedBalance), 4);
        DuoSetControlValue(CtlBlueBalance, static_cast<int32_t>(settings.BlueBalance), 4);
    }
    PreviewDirty = 1;
}

// One tick of the dialog's timer: follows what the camera sets by itself under AGC and automatic
// white balance, and the preview state for the caption of button 1068.
void RefreshFromCamera(HWND dialog)
{
    if (!EditedSettings)
        return;
    CameraSettings& settings = *EditedSettings;

    // Under AGC the exposure and the IR level shown follow the camera; the record keeps the manual
    // choice for when AGC is switched off.
    if (settings.Agc != 0) {
        ReadBackShutter(dialog);
        if (EditingIris) {
            uint32_t level = 0;
            if (DuoGetControlValue(CtlIrIllumination, &level, 4, nullptr) == 0)
                ShowSlider(dialog, *FindSlider(IDC_IR), level);
        }
    }
    // The gains the automatic white balance chose go into the record, so OK keeps them.
    if (settings.WhiteBalance != 0) {
        DuoGetControlValue(CtlBlueBalance, &settings.BlueBalance, 4, nullptr);
        ShowSlider(dialog, *FindSlider(IDC_BLUE), settings.BlueBalance);
        DuoGetControlValue(CtlRedBalance, &settings.RedBalance, 4, nullptr);
        ShowSlider(dialog, *FindSlider(IDC_RED), settings.RedBalance);
    }
    FollowPreviewRunning(dialog, ShownPreviewRunning);
}

INT_PTR InitCameraControls(HWND dialog)
{
    EditedSettings = CurrentSettings();
    if (!EditedSettings)
        return FALSE;
    EditingIris = EditedSettings == &IrisSettings;
    SetWindowTextW(dialog, EditingIris ? L"Iris Camera Controls" : L"Face Camera Controls");
    ControlsSnapshot = *EditedSettings;
    FillCameraControls(dialog);
    SetTimer(dialog, RefreshTimer, RefreshMs, nullptr);
    return TRUE;
}

void CancelChanges(HWND dialog)
{
    if (EditedSettings) {
        *EditedSettings = ControlsSnapshot;
        ResendDialogControls();
    }
    EndDialog(dialog, IDCANCEL);
}

// Stores the value the chosen radio button stands for and sends it; a button outside the group changes
// nothing but sends the field again.
template <size_t Count>
void StoreRadioChoice(const RadioRow (&radios)[Count], int button, uint32_t CameraSettings::*field, int32_t control)
{
    for (const RadioRow& radio : radios)
        if (radio.button == button)
            EditedSettings->*field = radio.value;
    DuoSetControlValue(control, static_cast<int32_t>(EditedSettings->*field), 4);
}

void OnAgcMode(HWND dialog, int button)
{
    CameraSettings& settings = *EditedSettings;
    StoreRadioChoice(AgcRadios, button, &CameraSettings::Agc, CtlAgc);

    const bool manual = settings.Agc == 0;
    if (manual) {
        // The manual exposure goes out as it was before the clock is read again.
        DuoSetControlValue(CtlShutter, static_cast<int32_t>(settings.PreviewShutter), 4);
        RefreshShutterControls(dialog);
        if (EditingIris) {
            DuoSetControlValue(CtlIrIllumination, static_cast<int32_t>(settings.IrIllumination), 4);
            ShowSlider(dialog, *FindSlider(IDC_IR), settings.IrIllumination);
        }
    }
    EnableSlider(dialog, IDC_SHUTTER, manual);
    if (EditingIris || !manual)
        EnableSlider(dialog, IDC_IR, manual);
}

void OnSwitch(HWND dialog, const SwitchRow& row)
{
    EditedSettings->*row.field = IsChecked(dialog, row.box) ? 1 : 0;
    DuoSetControlValue(row.control, static_cast<int32_t>(EditedSettings->*row.field), 4);
}

void OnFlickerFrequency(HWND dialog)
{
    CameraSettings& settings = *EditedSettings;
    settings.FlickerFrequency = IsChecked(dialog, IDC_60HZ) ? 1 : 0;
    DuoSetControlValue(CtlFlickerFrequency, static_cast<int32_t>(settings.FlickerFrequency), 4);
    // The camera may run another shutter clock at the other mains frequency.
    RefreshShutterControls(dialog);
    if (settings.Agc == 0)
        DuoSetControlValue(CtlShutter, static_cast<int32_t>(settings.PreviewShutter), 4);
    settings.StillShutterClock = 0;
}

void OnCompressedTransfer(HWND dialog)
{
    const bool compressed = IsChecked(dialog, IDC_COMPRESSED_TX);
    EditedSettings->CompressedTx = compressed ? 1 : 0;
    EnableSlider(dialog, IDC_QUALITY, compressed);
    // Sent with the preview mode, which the acquisition cycle configures afresh.
    PreviewDirty = 1;
}

void OnCaptureToggle(HWND dialog)
{
    PressCaptureButton(dialog, ShownPreviewRunning);
}

void OnAutoWhiteBalance(HWND dialog)
{
    CameraSettings& settings = *EditedSettings;
    settings.WhiteBalance = IsChecked(dialog, IDC_AUTO_WHITE_BALANCE) ? 1 : 0;
    DuoSetControlValue(CtlWhiteBalance, static_cast<int32_t>(settings.WhiteBalance), 4);
    EnableSlider(dialog, IDC_BLUE, settings.WhiteBalance == 0);
    EnableSlider(dialog, IDC_RED, settings.WhiteBalance == 0);
}

void OnFlashMode(HWND dialog, int button)
{
    StoreRadioChoice(FlashRadios, button, &CameraSettings::FlashMode, CtlFlashMode);
    EnableSlider(dialog, IDC_FLASH_ILLUM, EditedSettings->FlashMode != 2);
}

void OnLed(HWND dialog)
{
    CameraSettings& settings = *EditedSettings;
    const bool automatic = IsChecked(dialog, IDC_LED_AUTO);
    settings.RgbLed = automatic ? LedAutomatic : 0;
    for (const RadioRow& colour : LedColours) {
        Enable(dialog, {colour.button}, !automatic);
        if (automatic)
            Check(dialog, colour.button, false);
        else if (IsChecked(dialog, colour.button))
            settings.RgbLed += colour.value;
    }
    DuoSetControlValue(CtlRgbLed, static_cast<int32_t>(settings.RgbLed), 4);
}

// Returns TRUE for OK and Cancel, which end the dialog, FALSE for everything else.
INT_PTR OnCommand(HWND dialog, int id)
{
    switch (id) {
    case IDOK:
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        CancelChanges(dialog);
        return TRUE;
    }
    if (!EditedSettings)
        return FALSE;

    for (const SwitchRow& row : Switches)
        if (row.box == id) {
            OnSwitch(dialog, row);
            return FALSE;
        }
    switch (id) {
    case IDC_AGC_OFF:
    case IDC_AGC_AVERAGE:
    case IDC_AGC_CENTER:
    case IDC_AGC_PEAK:
        OnAgcMode(dialog, id);
        break;
    case IDC_60HZ:
        OnFlickerFrequency(dialog);
        break;
    case IDC_COMPRESSED_TX:
        OnCompressedTransfer(dialog);
        break;
    case IDC_CAPTURE_TOGGLE:
        OnCaptureToggle(dialog);
        break;
    case IDC_AUTO_WHITE_BALANCE:
        OnAutoWhiteBalance(dialog);
        break;
    case IDC_FLASH_MANUAL:
    case IDC_FLASH_SEMI_AUTO:
    case IDC_FLASH_AUTO:
        OnFlashMode(dialog, id);
        break;
    case IDC_PLAY_AUDIO:
        DuoSetControlValue(CtlPlayAudio, 0, 4);
        break;
    case IDC_LED_AUTO:
    case IDC_LED_RED:
    case IDC_LED_GREEN:
    case IDC_LED_BLUE:
        OnLed(dialog);
        break;
    }
    return FALSE;
}

// Every step of a trackbar acts at once; the end-of-tracking notification that follows adds nothing.
void OnTrackbarMoved(HWND dialog, WORD code, HWND trackbar)
{
    if (!EditedSettings || code > TB_BOTTOM || !trackbar)
        return;
    const SliderRow* row = FindSlider(GetDlgCtrlID(trackbar));
    if (!row)
        return;
    const LRESULT position = SendMessageW(trackbar, TBM_GETPOS, 0, 0);
    if (row->scale == SliderScale::Shutter) {
        MoveShutter(dialog, static_cast<int32_t>(position));
        return;
    }
    const uint32_t value = ValueOf(row->scale, static_cast<uint32_t>(position));
    EditedSettings->*row->field = value;
    ShowSliderBox(dialog, *row, static_cast<uint32_t>(position), value);
    DuoSetControlValue(row->control, static_cast<int32_t>(value), 4);
}

}  // namespace

INT_PTR CALLBACK CameraControlsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return InitCameraControls(dialog);
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam));
    case WM_HSCROLL:
        OnTrackbarMoved(dialog, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return FALSE;
    case WM_TIMER:
        RefreshFromCamera(dialog);
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, DialogClosedFromCaption);
        return TRUE;
    case WM_DESTROY:
        EditedSettings = nullptr;
        return FALSE;
    }
    return FALSE;
}
