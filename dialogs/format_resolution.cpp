// Format and Resolution dialog: pixel format, resolution, zoom, custom size and offsets of preview and
// still. Choices go into the current record at once and reach the camera through the acquisition cycle;
// only a change of the preview offsets alone is sent to the camera directly.
#include "dialogs/format_resolution.h"

#include <commctrl.h>

#include <cwchar>
#include <initializer_list>

#include "app/geometry.h"
#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "camera/duocapi.h"
#include "dialogs/dialogs.h"
#include "dialogs/size_spinners.h"
#include "resources/resource.h"
#include "settings/tables.h"

CameraSettings* FormatRecord;
CameraSettings FormatSnapshot;
ResolutionCodeList PreviewResolutionCodes;
ResolutionCodeList StillResolutionCodes;
int32_t ApplyEnabled;
int32_t PreviewGeometryChanged;
int32_t PreviewAoiXChanged;
int32_t PreviewAoiYChanged;
int32_t StillChanged;
int32_t IgnoreNextEditChange;
namespace {

// PreviewRunning as the capture button's caption last showed it. The Camera Controls dialog keeps a copy
// of its own under the same name, hence internal here.
int32_t ShownPreviewRunning;

// The two columns of the dialog; they share every code path through one table.
enum FormatColumnIndex { PreviewColumn = 0, StillColumn = 1 };

constexpr UINT_PTR CaptionTimer = 1;
constexpr UINT CaptionTimerMs = 1000;
constexpr uint32_t MaxZoom = 255;

using Field = uint32_t CameraSettings::*;

// Everything in which the preview and the still column differ.
struct FormatColumn {
    int formatList;
    int resolutionList;
    int zoomList;
    Field format;
    Field resolution;
    Field zoom;
    Field destWidth;
    Field destHeight;
    Field srcWidth;
    Field srcHeight;
    Field aoiX;
    Field aoiY;
    ResolutionCodeList* codes;
    int32_t* choiceFlag;       // raised by a format, resolution or zoom choice
    bool offersMjpg;           // MJPG may be listed (still column, face camera only)
    int boxes[6];              // destination width and height, source width and height, offsets X and Y
    int sizeControls[6];       // enabled for Custom only
    int offsetControls[4];     // enabled for Custom and for a zoomed preset
};

constexpr FormatColumn FormatColumns[2] = {
    {IDC_PREVIEW_FORMAT, IDC_PREVIEW_RES, IDC_PREVIEW_ZOOM, &CameraSettings::PreviewFormat,
     &CameraSettings::PreviewRes, &CameraSettings::PreviewZoom, &CameraSettings::PreviewResDestWidth,
     &CameraSettings::PreviewResDestHeight, &CameraSettings::PreviewResSrcWidth, &CameraSettings::PreviewResSrcHeight,
     &CameraSettings::PreviewAoiX, &CameraSettings::PreviewAoiY, &PreviewResolutionCodes, &PreviewGeometryChanged, false,
     {IDC_PREVIEW_DEST_W, IDC_PREVIEW_DEST_H, IDC_PREVIEW_SRC_W, IDC_PREVIEW_SRC_H, IDC_PREVIEW_AOI_X, IDC_PREVIEW_AOI_Y},
     {IDC_PREVIEW_DEST_W, IDC_PREVIEW_DEST_H, IDC_PREVIEW_SRC_W, IDC_SPIN_PREVIEW_DEST_W, IDC_SPIN_PREVIEW_DEST_H,
      IDC_SPIN_PREVIEW_SRC_W},
     {IDC_PREVIEW_AOI_X, IDC_PREVIEW_AOI_Y, IDC_SPIN_PREVIEW_AOI_X, IDC_SPIN_PREVIEW_AOI_Y}},
    {IDC_STILL_FORMAT, IDC_STILL_RES, IDC_STILL_ZOOM, &CameraSettings::StillFormat,
     &CameraSettings::StillRes, &CameraSettings::StillZoom, &CameraSettings::StillResDestWidth,
     &CameraSettings::StillResDestHeight, &CameraSettings::StillResSrcWidth, &CameraSettings::StillResSrcHeight,
     &CameraSettings::StillAoiX, &CameraSettings::StillAoiY, &StillResolutionCodes, &StillChanged, true,
     {IDC_STILL_DEST_W, IDC_STILL_DEST_H, IDC_STILL_SRC_W, IDC_STILL_SRC_H, IDC_STILL_AOI_X, IDC_STILL_AOI_Y},
     {IDC_STILL_DEST_W, IDC_STILL_DEST_H, IDC_STILL_SRC_W, IDC_SPIN_STILL_DEST_W, IDC_SPIN_STILL_DEST_H,
      IDC_SPIN_STILL_SRC_W},
     {IDC_STILL_AOI_X, IDC_STILL_AOI_Y, IDC_SPIN_STILL_AOI_X, IDC_SPIN_STILL_AOI_Y}},
};

// Field order of the boxes: the record's own order of the six size and offset fields.
constexpr Field BoxFields(const FormatColumn& column, int k)
{
    const Field fields[6] = {column.destWidth, column.destHeight, column.srcWidth,
                             column.srcHeight, column.aoiX, column.aoiY};
    return fields[k];
}

LRESULT SendItem(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}

void EnableItem(HWND dialog, int id, bool enable)
{
    EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

bool OffersFormat(const FormatColumn& column, const CameraSettings* record, uint32_t code)
{
    return code != FormatMjpg || (column.offersMjpg && record != &IrisSettings);
}

// Each write makes the box report a change, which stores the same number back and flags the column.
void WriteColumnBoxes(HWND dialog, const FormatColumn& column, const CameraSettings& record)
{
    for (int k = 0; k < 6; ++k)
        SetDlgItemInt(dialog, column.boxes[k], record.*BoxFields(column, k), TRUE);
}

void FillFormatList(HWND dialog, const FormatColumn& column, const CameraSettings& record)
{
    SendItem(dialog, column.formatList, CB_RESETCONTENT);
    for (const FormatEntry& row : FormatTable) {
        if (row.code == 0)
            break;
        uint32_t code = static_cast<uint32_t>(row.code);
        if (!OffersFormat(column, &record, code))
            continue;
        LRESULT item = SendItem(dialog, column.formatList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.label));
        if (code == record.*column.format)
            SendItem(dialog, column.formatList, CB_SETCURSEL, static_cast<WPARAM>(item));
    }
}

// Codes grow with the frame size, so a code not above MaxRes is a size the sensor can deliver.
void FillResolutionList(HWND dialog, const FormatColumn& column, const CameraSettings& record)
{
    ResolutionCodeList& codes = *column.codes;
    SendItem(dialog, column.resolutionList, CB_RESETCONTENT);
    codes.count = 0;
    for (const ResolutionEntry& row : ResolutionTable) {
        if (row.code == 0)
            break;
        uint32_t code = static_cast<uint32_t>(row.code);
        if (code > record.MaxRes && code != CustomResolution)
            continue;
        if (codes.count >= static_cast<int32_t>(sizeof(codes.codes) / sizeof(codes.codes[0])))
            break;
        LRESULT item = SendItem(dialog, column.resolutionList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.label));
        codes.codes[codes.count++] = code;
        if (code == record.*column.resolution)
            SendItem(dialog, column.resolutionList, CB_SETCURSEL, static_cast<WPARAM>(item));
    }
}

void FillZoomList(HWND dialog, FormatColumnIndex index)
{
    const CameraSettings* record = FormatRecord;
    if (!record)
        return;
    const FormatColumn& column = FormatColumns[index];
    SendItem(dialog, column.zoomList, CB_RESETCONTENT);
    // In 64 bits a stored size cannot wrap: the fit only gets harder as the factor grows, so the list is
    // always 1X up to the largest factor that fits (empty when even 1X does not).
    const uint64_t width = record->*column.destWidth;
    const uint64_t height = record->*column.destHeight;
    for (uint32_t zoom = 1; zoom <= MaxZoom; ++zoom) {
        if (width * zoom > record->MaxWidth || height * zoom > record->MaxHeight)
            break;
        wchar_t text[16];
        swprintf(text, sizeof(text) / sizeof(text[0]), L"%dX", static_cast<int>(zoom));
        SendItem(dialog, column.zoomList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (zoom == record->*column.zoom)
            SendItem(dialog, column.zoomList, CB_SETCURSEL, zoom - 1);
    }
    if (record->*column.resolution == CustomResolution) {
        EnableItem(dialog, column.zoomList, false);
        SendItem(dialog, column.zoomList, CB_SETCURSEL, static_cast<WPARAM>(-1));
    } else {
        EnableItem(dialog, column.zoomList, true);
    }
}

void UpdateSizeControlStates(HWND dialog)
{
    const CameraSettings* record = FormatRecord;
    if (!record)
        return;
    for (const FormatColumn& column : FormatColumns) {
        uint32_t resolution = record->*column.resolution;
        bool custom = resolution == CustomResolution;
        bool sizes = custom;
        bool offsets = custom || (resolution < CustomResolution && record->*column.zoom != 1);
        for (int id : column.sizeControls)
            EnableItem(dialog, id, sizes);
        for (int id : column.offsetControls)
            EnableItem(dialog, id, offsets);
    }
}

void FillFormatDialog(HWND dialog)
{
    const CameraSettings* record = FormatRecord;
    if (!record)
        return;
    for (int index : {PreviewColumn, StillColumn}) {
        const FormatColumn& column = FormatColumns[index];
        FillFormatList(dialog, column, *record);
        FillResolutionList(dialog, column, *record);
        FillZoomList(dialog, static_cast<FormatColumnIndex>(index));
        WriteColumnBoxes(dialog, column, *record);
    }
    UpdateSizeControlStates(dialog);

    ShowCaptureCaption(dialog, ShownPreviewRunning);

    // Forget the echoes of the box writes above: the dialog opens with nothing pending. The button is
    // disabled unconditionally so that it matches the flag even if some box could not echo.
    PreviewGeometryChanged = 0;
    PreviewAoiXChanged = 0;
    PreviewAoiYChanged = 0;
    StillChanged = 0;
    IgnoreNextEditChange = 0;
    ApplyEnabled = 0;
    EnableItem(dialog, IDC_APPLY, false);

    KeepDialogOnScreen(dialog);
}

// Selection handlers for CBN_SELCHANGE; a list without a selection leaves the record alone.
void OnFormatSelected(HWND dialog, FormatColumnIndex index)
{
    CameraSettings* record = FormatRecord;
    if (!record)
        return;
    const FormatColumn& column = FormatColumns[index];
    LRESULT item = SendItem(dialog, column.formatList, CB_GETCURSEL);
    // List items and table rows coincide: the one row a list may leave out, MJPG, is the last.
    if (item < 0 || item >= FormatRows || FormatTable[item].code == 0)
        return;
    uint32_t code = static_cast<uint32_t>(FormatTable[item].code);
    if (!OffersFormat(column, record, code))
        return;
    record->*column.format = code;
    *column.choiceFlag = 1;
    ApplyChanges(dialog);
}

void OnResolutionSelected(HWND dialog, FormatColumnIndex index)
{
    CameraSettings* record = FormatRecord;
    if (!record)
        return;
    const FormatColumn& column = FormatColumns[index];
    LRESULT item = SendItem(dialog, column.resolutionList, CB_GETCURSEL);
    if (item >= 0 && item < column.codes->count) {
        uint32_t code = column.codes->codes[item];
        uint32_t width = 0;
        uint32_t height = 0;
        record->*column.resolution = code;
        if (code == CustomResolution) {
            // Custom keeps the present size and offsets as the starting point for the spinners.
            EnableItem(dialog, column.zoomList, false);
            SendItem(dialog, column.zoomList, CB_SETCURSEL, static_cast<WPARAM>(-1));
        } else if (FindResolution(code, &width, &height) == 0) {
            record->*column.destWidth = width;
            record->*column.srcWidth = width;
            record->*column.destHeight = height;
            record->*column.srcHeight = height;
            record->*column.zoom = 1;
            record->*column.aoiX = 0;
            record->*column.aoiY = 0;
            FillZoomList(dialog, index);
            EnableItem(dialog, column.zoomList, true);
            SendItem(dialog, column.zoomList, CB_SETCURSEL, 0);
        }
        *column.choiceFlag = 1;
        ApplyChanges(dialog);
        UpdateSizeControlStates(dialog);
    }
    WriteColumnBoxes(dialog, column, *record);
}

void OnZoomSelected(HWND dialog, FormatColumnIndex index)
{
    CameraSettings* record = FormatRecord;
    if (!record)
        return;
    const FormatColumn& column = FormatColumns[index];
    LRESULT item = SendItem(dialog, column.zoomList, CB_GETCURSEL);
    if (item >= 0) {
        uint32_t width = 0;
        uint32_t height = 0;
        if (FindResolution(record->*column.resolution, &width, &height) != 0) {
            // A stored code the table does not know has no size to zoom: the choice is refused as a
            // whole and the list shows the stored zoom again.
            FillZoomList(dialog, index);
            return;
        }
        uint32_t zoom = static_cast<uint32_t>(item) + 1;
        record->*column.zoom = zoom;
        record->*column.destWidth = width;
        record->*column.destHeight = height;
        if (zoom >= 1 && zoom <= MaxZoom) {
            record->*column.srcWidth = width * zoom;
            record->*column.srcHeight = height * zoom;
        }
        // Centred in the source area; the camera takes X in steps of 16 and Y in steps of 4.
        record->*column.aoiX = ((record->*column.srcWidth - width) >> 1) & ~15u;
        record->*column.aoiY = ((record->*column.srcHeight - height) >> 1) & ~3u;
        *column.choiceFlag = 1;
        ApplyChanges(dialog);
        UpdateSizeControlStates(dialog);
    }
    WriteColumnBoxes(dialog, column, *record);
}

void OnInitDialog(HWND dialog)
{
    FormatRecord = CurrentSettings();
    SetWindowTextW(dialog, VideoSource == 1 ? L"Face Format & Resolution" : L"Iris Format & Resolution");
    FormatSnapshot = *FormatRecord;
    CreateSizeSpinners(dialog);
    FillFormatDialog(dialog);
    SetTimer(dialog, CaptionTimer, CaptionTimerMs, nullptr);
}

// Without a current record the dialog can only be closed: every other control stays as the template
// made it, disabled, and no handler touches a record.
void ShowUninitialised(HWND dialog)
{
    FormatRecord = nullptr;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        if (id != IDOK && id != IDCANCEL)
            EnableWindow(child, FALSE);
    }
}

void OnOk(HWND dialog)
{
    ApplyChanges(dialog);
    EndDialog(dialog, IDOK);
}

// Both modes are rebuilt even when nothing changed: the snapshot may differ from what the camera runs.
void OnCancel(HWND dialog)
{
    if (CameraSettings* record = FormatRecord) {
        PreviewDirty = 1;
        *record = FormatSnapshot;
        StillDirty = 1;
    }
    EndDialog(dialog, IDCANCEL);
}

void OnCaptureToggle(HWND dialog)
{
    if (!FormatRecord)
        return;
    PressCaptureButton(dialog, ShownPreviewRunning);
}

void OnCaptionTimer(HWND dialog)
{
    if (FormatRecord)
        FollowPreviewRunning(dialog, ShownPreviewRunning);
}

void FollowSizeChange(HWND dialog, SizeFollowUp followUp)
{
    if (followUp == SizeFollowUp::EnableApply)
        EnableApply(dialog);
    else if (followUp == SizeFollowUp::ApplyNow)
        ApplyChanges(dialog);
}

void OnCommand(HWND dialog, int id, int code)
{
    switch (id) {
    case IDC_PREVIEW_FORMAT:
    case IDC_STILL_FORMAT:
        if (code == CBN_SELCHANGE)
            OnFormatSelected(dialog, id == IDC_PREVIEW_FORMAT ? PreviewColumn : StillColumn);
        return;
    case IDC_PREVIEW_RES:
    case IDC_STILL_RES:
        if (code == CBN_SELCHANGE)
            OnResolutionSelected(dialog, id == IDC_PREVIEW_RES ? PreviewColumn : StillColumn);
        return;
    case IDC_PREVIEW_ZOOM:
    case IDC_STILL_ZOOM:
        if (code == CBN_SELCHANGE)
            OnZoomSelected(dialog, id == IDC_PREVIEW_ZOOM ? PreviewColumn : StillColumn);
        return;
    case IDC_CAPTURE_TOGGLE:
        OnCaptureToggle(dialog);
        return;
    case IDC_APPLY:
        ApplyChanges(dialog);
        return;
    default:
        if (code == EN_CHANGE)
            FollowSizeChange(dialog, OnSizeEditChanged(dialog, id));
        return;
    }
}

// UDN_DELTAPOS of a size spinner: the step is made here and the spinner's own change refused, so that it
// neither moves nor rewrites its box. Anything else is left to the default handling.
INT_PTR OnNotify(HWND dialog, const NMHDR* header)
{
    if (!header || header->code != UDN_DELTAPOS)
        return FALSE;
    const NMUPDOWN* change = reinterpret_cast<const NMUPDOWN*>(header);
    const SizeFollowUp followUp = StepSizeSpinner(dialog, static_cast<int>(header->idFrom), change->iDelta);
    if (followUp == SizeFollowUp::NotSizeControl)
        return FALSE;
    FollowSizeChange(dialog, followUp);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    return TRUE;
}

}  // namespace

void EnableApply(HWND dialog)
{
    if (ApplyEnabled)
        return;
    ApplyEnabled = 1;
    EnableItem(dialog, IDC_APPLY, true);
}

void ApplyChanges(HWND dialog)
{
    const CameraSettings* record = FormatRecord;
    if (!record)
        return;
    if (PreviewGeometryChanged) {
        // The whole preview mode is sent again, offsets included.
        PreviewDirty = 1;
    } else {
        if (PreviewAoiXChanged)
            DuoSetControlValue(CtlAoiX, static_cast<int32_t>(record->PreviewAoiX), 4);
        if (PreviewAoiYChanged)
            DuoSetControlValue(CtlAoiY, static_cast<int32_t>(record->PreviewAoiY), 4);
    }
    // Still settings reach the camera when the next still is taken.
    if (StillChanged)
        StillDirty = 1;
    PreviewGeometryChanged = 0;
    PreviewAoiXChanged = 0;
    PreviewAoiYChanged = 0;
    StillChanged = 0;
    if (ApplyEnabled) {
        ApplyEnabled = 0;
        EnableItem(dialog, IDC_APPLY, false);
    }
}


INT_PTR CALLBACK FormatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (!CurrentSettings()) {
            ShowUninitialised(dialog);
            return FALSE;
        }
        OnInitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOk(dialog);
            return TRUE;
        case IDCANCEL:
            OnCancel(dialog);
            return TRUE;
        default:
            OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
            return FALSE;
        }
    case WM_NOTIFY:
        return OnNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
        OnCaptionTimer(dialog);
        return FALSE;
    case WM_CLOSE:
        // Neither applies nor restores: the record keeps every change made so far.
        EndDialog(dialog, DialogClosedFromCaption);
        return TRUE;
    }
    return FALSE;
}
