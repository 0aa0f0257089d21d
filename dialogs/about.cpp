// About box: the program's name and version and the identity of the camera last opened.
#include "dialogs/dialogs.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "app/main_window.h"
#include "camera/session.h"
#include "resources/resource.h"

constexpr int DialogTextUnits = 100;  // every text of this box goes through one buffer of this size


namespace {

// A copy of a camera text that is terminated within its field. The library fills these fields; should one
// ever arrive without a terminator, nothing here reads past the field.
template <size_t Units>
void CopyCameraText(const wchar_t (&text)[Units], wchar_t (&copy)[Units])
{
    size_t length = wcsnlen(text, Units - 1);
    wmemcpy(copy, text, length);
    copy[length] = 0;
}

void ShowString(HWND dialog, int control, UINT string, wchar_t (&buffer)[DialogTextUnits])
{
    buffer[0] = 0;  // a missing string shows as an empty text
    LoadStringW(AppInstance, string, buffer, DialogTextUnits);
    SetDlgItemTextW(dialog, control, buffer);
}

void ShowIdentity(HWND dialog, int control, uint32_t id, const wchar_t (&name)[256],
                  wchar_t (&buffer)[DialogTextUnits])
{
    wchar_t copy[256];
    CopyCameraText(name, copy);
    FormatDialogText(buffer, L"%04X - %s", id, copy);
    SetDlgItemTextW(dialog, control, buffer);
}

// Versions are major * 256 + minor; everything above the low byte counts as the major part.
void ShowVersion(HWND dialog, int control, uint32_t version, wchar_t (&buffer)[DialogTextUnits])
{
    FormatDialogText(buffer, L"%d.%02d", static_cast<int>(version >> 8), static_cast<int>(version & 0xFF));
    SetDlgItemTextW(dialog, control, buffer);
}

INT_PTR OnInitAboutDialog(HWND dialog)
{
    wchar_t buffer[DialogTextUnits];
    ShowString(dialog, IDC_ABOUT_TITLE, IDS_ABOUT_TITLE, buffer);
    ShowString(dialog, IDC_ABOUT_VERSION, IDS_VERSION, buffer);
    ShowString(dialog, IDC_ABOUT_COPYRIGHT, IDS_COPYRIGHT, buffer);
    ShowIdentity(dialog, IDC_ABOUT_MANUFACTURER, DeviceInfo.ManufacturerId, DeviceInfo.ManufacturerName, buffer);
    ShowIdentity(dialog, IDC_ABOUT_PRODUCT, DeviceInfo.ProductId, DeviceInfo.ProductName, buffer);
    wchar_t serial[256];
    CopyCameraText(DeviceInfo.SerialNumber, serial);
    SetDlgItemTextW(dialog, IDC_ABOUT_SERIAL, serial);
    ShowVersion(dialog, IDC_ABOUT_HARDWARE, DeviceInfo.HardwareVersion, buffer);
    ShowVersion(dialog, IDC_ABOUT_FIRMWARE, DeviceInfo.FirmwareVersion, buffer);
    ShowVersion(dialog, IDC_ABOUT_DRIVER, DeviceInfo.DriverVersion, buffer);
    ShowVersion(dialog, IDC_ABOUT_LIBRARY, DeviceInfo.LibraryVersion, buffer);
    return TRUE;  // let the dialog manager set the default focus
}

INT_PTR OnAboutCommand(HWND dialog, WPARAM wParam)
{
    WORD id = LOWORD(wParam);
    if (id != IDOK && id != IDCANCEL)
        return FALSE;
    EndDialog(dialog, id);
    return TRUE;
}

}  // namespace

// Formats into a buffer of 100 units. A text that does not fit (a long manufacturer or product name) is cut
// to its first 99 units and still terminated: the box only shows it, so a shortened name serves better than
// an empty field or a stopped program. Returns 0 when the whole text fitted, 1 when it was cut.
int32_t FormatDialogText(wchar_t (&buffer)[DialogTextUnits], const wchar_t* format, ...)
{
    va_list values;
    va_start(values, format);
    // _TRUNCATE: cut and terminate instead of calling the invalid-parameter handler, which would end the program.
    int written = _vsnwprintf_s(buffer, DialogTextUnits, _TRUNCATE, format, values);
    va_end(values);
    return written < 0 ? 1 : 0;
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitAboutDialog(dialog);
    case WM_COMMAND:
        return OnAboutCommand(dialog, wParam);
    case WM_CLOSE:
        EndDialog(dialog, DialogClosedFromCaption);
        return TRUE;
    }
    return FALSE;
}
