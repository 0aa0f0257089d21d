// Size and offset spinners of the Format and Resolution dialog. The boxes are read-only, so these steps
// (and the arrow keys in a box, which the spinner turns into the same steps) are the only way to change
// the numbers; every spinner's own change is refused and the step is computed here.
#include "dialogs/size_spinners.h"

#include <commctrl.h>

#include "app/main_window.h"
#include "dialogs/format_resolution.h"  // the edited record and the change flags, not the dialog's code
#include "resources/resource.h"
#include "settings/camera_settings.h"

namespace {

using Field = uint32_t CameraSettings::*;

struct SpinnerRow {
    int spinner;
    int box;
    Field field;
    uint32_t lower;             // creation range: lower end ...
    Field upper;                // ... and the sensor limit whose low 16 bits are the upper end
    uint32_t step;              // 0: the row is never stepped
    uint32_t decreaseFrom;      // a decrease is made when the value is at least this
    Field increaseLimit;        // an increase is made when value + step is at most this ...
    Field increaseLimitLess;    // ... minus this field, when there is one
    Field followingHeight;      // source-width rows: the source height that follows the width
    int followingBox;
    int32_t* flag;              // set by a step and by a change notice of the box
    // What follows a step: Apply enabled for preview sizes, applied at once for preview offsets (sent
    // directly) and still sizes (still buffer rebuilt), nothing for still offsets (taken along by the
    // next apply) and source heights (never stepped).
    SizeFollowUp after;
};

constexpr SpinnerRow SpinnerRows[] = {
    {IDC_SPIN_PREVIEW_DEST_W, IDC_PREVIEW_DEST_W, &CameraSettings::PreviewResDestWidth, 160, &CameraSettings::MaxWidth,
     16, 176, &CameraSettings::PreviewResSrcWidth, nullptr, nullptr, 0, &PreviewGeometryChanged,
     SizeFollowUp::EnableApply},
    {IDC_SPIN_PREVIEW_DEST_H, IDC_PREVIEW_DEST_H, &CameraSettings::PreviewResDestHeight, 120, &CameraSettings::MaxHeight,
     8, 128, &CameraSettings::PreviewResSrcHeight, nullptr, nullptr, 0, &PreviewGeometryChanged,
     SizeFollowUp::EnableApply},
    {IDC_SPIN_PREVIEW_SRC_W, IDC_PREVIEW_SRC_W, &CameraSettings::PreviewResSrcWidth, 160, &CameraSettings::MaxWidth,
     16, 176, &CameraSettings::MaxWidth, nullptr, &CameraSettings::PreviewResSrcHeight, IDC_PREVIEW_SRC_H,
     &PreviewGeometryChanged, SizeFollowUp::EnableApply},
    {IDC_SPIN_PREVIEW_SRC_H, IDC_PREVIEW_SRC_H, &CameraSettings::PreviewResSrcHeight, 120, &CameraSettings::MaxHeight,
     0, 0, nullptr, nullptr, nullptr, 0, &PreviewGeometryChanged, SizeFollowUp::Nothing},
    {IDC_SPIN_PREVIEW_AOI_X, IDC_PREVIEW_AOI_X, &CameraSettings::PreviewAoiX, 0, &CameraSettings::MaxWidth,
     16, 16, &CameraSettings::PreviewResSrcWidth, &CameraSettings::PreviewResDestWidth, nullptr, 0,
     &PreviewAoiXChanged, SizeFollowUp::ApplyNow},
    {IDC_SPIN_PREVIEW_AOI_Y, IDC_PREVIEW_AOI_Y, &CameraSettings::PreviewAoiY, 0, &CameraSettings::MaxHeight,
     4, 4, &CameraSettings::PreviewResSrcHeight, &CameraSettings::PreviewResDestHeight, nullptr, 0,
     &PreviewAoiYChanged, SizeFollowUp::ApplyNow},
    {IDC_SPIN_STILL_DEST_W, IDC_STILL_DEST_W, &CameraSettings::StillResDestWidth, 160, &CameraSettings::MaxWidth,
     16, 176, &CameraSettings::StillResSrcWidth, nullptr, nullptr, 0, &StillChanged, SizeFollowUp::ApplyNow},
    {IDC_SPIN_STILL_DEST_H, IDC_STILL_DEST_H, &CameraSettings::StillResDestHeight, 120, &CameraSettings::MaxHeight,
     8, 128, &CameraSettings::StillResSrcHeight, nullptr, nullptr, 0, &StillChanged, SizeFollowUp::ApplyNow},
    {IDC_SPIN_STILL_SRC_W, IDC_STILL_SRC_W, &CameraSettings::StillResSrcWidth, 160, &CameraSettings::MaxWidth,
     16, 176, &CameraSettings::MaxWidth, nullptr, &CameraSettings::StillResSrcHeight, IDC_STILL_SRC_H,
     &StillChanged, SizeFollowUp::ApplyNow},
    {IDC_SPIN_STILL_SRC_H, IDC_STILL_SRC_H, &CameraSettings::StillResSrcHeight, 120, &CameraSettings::MaxHeight,
     0, 0, nullptr, nullptr, nullptr, 0, &StillChanged, SizeFollowUp::Nothing},
    {IDC_SPIN_STILL_AOI_X, IDC_STILL_AOI_X, &CameraSettings::StillAoiX, 0, &CameraSettings::MaxWidth,
     16, 16, &CameraSettings::StillResSrcWidth, &CameraSettings::StillResDestWidth, nullptr, 0,
     &StillChanged, SizeFollowUp::Nothing},
    {IDC_SPIN_STILL_AOI_Y, IDC_STILL_AOI_Y, &CameraSettings::StillAoiY, 0, &CameraSettings::MaxHeight,
     4, 4, &CameraSettings::StillResSrcHeight, &CameraSettings::StillResDestHeight, nullptr, 0,
     &StillChanged, SizeFollowUp::Nothing},
};
static_assert(sizeof(SpinnerRows) / sizeof(SpinnerRows[0]) == 12, "six boxes with spinners per column");

const SpinnerRow* RowOfSpinner(int spinner)
{
    for (const SpinnerRow& row : SpinnerRows)
        if (row.spinner == spinner)
            return &row;
    return nullptr;
}

const SpinnerRow* RowOfBox(int box)
{
    for (const SpinnerRow& row : SpinnerRows)
        if (row.box == box)
            return &row;
    return nullptr;
}

// The upper end of the offset rows is a difference of two sizes. A source smaller than its destination
// (possible with Custom) leaves no room at all instead of wrapping to a huge limit.
uint32_t IncreaseLimit(const SpinnerRow& row, const CameraSettings& record)
{
    uint32_t limit = record.*row.increaseLimit;
    if (!row.increaseLimitLess)
        return limit;
    uint32_t less = record.*row.increaseLimitLess;
    return limit >= less ? limit - less : 0;
}

// Before any camera was opened the sensor size is unknown; the source then keeps its own aspect ratio.
uint32_t FollowingSourceHeight(const CameraSettings& record, uint32_t oldWidth, uint32_t oldHeight, uint32_t width)
{
    if (record.MaxWidth != 0)
        return SourceHeightFor(record.MaxWidth, record.MaxHeight, width);
    if (oldWidth != 0)
        return SourceHeightFor(oldWidth, oldHeight, width);
    return oldHeight;
}

}  // namespace

uint32_t SourceHeightFor(uint32_t maxWidth, uint32_t maxHeight, uint32_t width)
{
    if (maxWidth == 0)
        return 0;
    // The rule is defined in single precision; the x87 unit of the 32-bit build would otherwise keep
    // more bits in its registers. Storing each result rounds it to a float.
    volatile float ratio = static_cast<float>(maxHeight) / static_cast<float>(maxWidth);
    volatile float height = ratio * static_cast<float>(width);
    if (height >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(height);
}

void CreateSizeSpinners(HWND dialog)
{
    const CameraSettings* record = FormatRecord;
    for (const SpinnerRow& row : SpinnerRows) {
        HWND spinner = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                                       WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                                       0, 0, 0, 0, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.spinner)),
                                       AppInstance, nullptr);
        HWND box = GetDlgItem(dialog, row.box);
        SendMessageW(spinner, UDM_SETBUDDY, reinterpret_cast<WPARAM>(box), 0);
        uint32_t upper = record ? (record->*row.upper & 0xFFFFu) : 0;
        SendMessageW(spinner, UDM_SETRANGE, 0, MAKELPARAM(upper, row.lower));
        if (row.step == 0) {
            EnableWindow(box, FALSE);
            EnableWindow(spinner, FALSE);
        }
    }
}

SizeFollowUp StepSizeSpinner(HWND dialog, int spinner, int delta)
{
    const SpinnerRow* row = RowOfSpinner(spinner);
    if (!row)
        return SizeFollowUp::NotSizeControl;
    CameraSettings* record = FormatRecord;
    if (!record || row->step == 0)
        return SizeFollowUp::Nothing;

    const uint32_t old = record->*row->field;
    uint32_t value = old;
    if (delta > 0) {
        // In 64 bits, so that a stored value near the top cannot wrap round to a small one.
        uint64_t next = static_cast<uint64_t>(old) + row->step;
        if (next <= IncreaseLimit(*row, *record))
            value = static_cast<uint32_t>(next);
    } else if (old >= row->decreaseFrom) {
        value = old - row->step;
    }
    if (value == old)
        return SizeFollowUp::Nothing;

    record->*row->field = value;
    if (row->followingHeight) {
        uint32_t height = FollowingSourceHeight(*record, old, record->*row->followingHeight, value);
        record->*row->followingHeight = height;
        // Not swallowed: its change notice flags the column and enables Apply.
        SetDlgItemInt(dialog, row->followingBox, height, TRUE);
    }
    IgnoreNextEditChange = 1;
    SetDlgItemInt(dialog, row->box, value, FALSE);

    *row->flag = 1;
    return row->after;
}

SizeFollowUp OnSizeEditChanged(HWND dialog, int box)
{
    const SpinnerRow* row = RowOfBox(box);
    if (!row)
        return SizeFollowUp::NotSizeControl;
    CameraSettings* record = FormatRecord;
    if (!record)
        return SizeFollowUp::Nothing;
    if (IgnoreNextEditChange == 1) {
        IgnoreNextEditChange = 0;
        return SizeFollowUp::Nothing;
    }
    BOOL isNumber = FALSE;
    UINT value = GetDlgItemInt(dialog, box, &isNumber, FALSE);
    if (!isNumber)
        return SizeFollowUp::Nothing;
    record->*row->field = value;
    *row->flag = 1;
    return SizeFollowUp::EnableApply;
}
