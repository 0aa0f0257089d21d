// Drives a real dialog of the program in-process and reads its controls back.
#include "tests/unit/dialog_driver.h"

#include <commctrl.h>

#include "app/main_window.h"
#include "tests/unit/test_support.h"

void DialogDriver::SetUp()
{
    // The reset comes before the window is created, so that the main window starts from fresh
    // state.
    ResetProgramState();
    parent = CreateTestMainWindow();
}

void DialogDriver::TearDown()
{
    // The main window owns the dialog, and destroying the owner first would take the dialog along
    // and leave a stale handle here.
    CloseDialog();
    DestroyTestMainWindow();
    ResetProgramState();
}

void DialogDriver::OpenDialog(int templateId, DLGPROC procedure)
{
    dialog = CreateDialogParamW(AppInstance, MAKEINTRESOURCEW(templateId), parent, procedure, 0);
    // A failed assertion leaves this function but not the test that called it, which goes on with
    // a null dialog.
    ASSERT_NE(dialog, nullptr);
}

void DialogDriver::CloseDialog()
{
    // Tests that destroy the dialog themselves set the handle to null, and this check then makes
    // closing a no-op.
    if (dialog)
        DestroyWindow(dialog);
    dialog = nullptr;
}

void DialogDriver::Command(int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void DialogDriver::Toggle(int box)
{
    // CheckDlgButton sends no notification, so Command follows it, after the flip, and a handler
    // reads the new state.
    CheckDlgButton(dialog, box, Checked(box) ? BST_UNCHECKED : BST_CHECKED);
    Command(box);
}

void DialogDriver::Choose(int first, int last, int button)
{
    CheckRadioButton(dialog, first, last, button);
    Command(button);
}

void DialogDriver::Select(int list, int item)
{
    // An item of -1 clears the selection. CB_SETCURSEL raises no CBN_SELCHANGE, so it is sent by
    // hand.
    SendDlgItemMessageW(dialog, list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, list)));
}

void DialogDriver::Move(int trackbar, int32_t position, WORD code)
{
    HWND control = GetDlgItem(dialog, trackbar);
    SendMessageW(control, TBM_SETPOS, TRUE, position);
    // The message carries the low 16 bits of the position, while the trackbar holds the full
    // value.
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(control));
}

LRESULT DialogDriver::Step(int spinner, int delta)
{
    NMUPDOWN change{};
    change.hdr.hwndFrom = GetDlgItem(dialog, spinner);
    change.hdr.idFrom = static_cast<UINT_PTR>(spinner);
    change.hdr.code = UDN_DELTAPOS;
    change.iDelta = delta;
    // The result is what the dialog procedure stored as DWLP_MSGRESULT, not the TRUE or FALSE it
    // returned.
    return SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(spinner), reinterpret_cast<LPARAM>(&change));
}

void DialogDriver::Tick()
{
    SendMessageW(dialog, WM_TIMER, 1, 0);
}

std::wstring DialogDriver::Text(int id) const
{
    wchar_t text[64] = L"";
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

std::wstring DialogDriver::Caption() const
{
    wchar_t text[64] = L"";
    GetWindowTextW(dialog, text, 64);
    return text;
}

bool DialogDriver::Enabled(int id) const
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

bool DialogDriver::Checked(int id) const
{
    return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

LRESULT DialogDriver::Position(int trackbar) const
{
    return SendDlgItemMessageW(dialog, trackbar, TBM_GETPOS, 0, 0);
}

std::vector<std::wstring> DialogDriver::Items(int list) const
{
    std::vector<std::wstring> items;
    const LRESULT count = SendDlgItemMessageW(dialog, list, CB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
        // CB_GETLBTEXT takes no buffer length, so an item may have at most 31 characters plus the
        // terminator.
        wchar_t text[32] = {};
        SendDlgItemMessageW(dialog, list, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

LRESULT DialogDriver::Selection(int list) const
{
    return SendDlgItemMessageW(dialog, list, CB_GETCURSEL, 0, 0);
}
