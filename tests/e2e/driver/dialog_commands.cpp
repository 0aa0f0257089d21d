// The end-to-end driver's dialog commands: finding the program's dialogs and their controls, reading
// controls back and working them as a user would.
#include "driver.h"

#include <commctrl.h>

#include <cwchar>

// ---- dialogs ----

namespace {

struct WindowList {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM param)
{
    WindowList* list = reinterpret_cast<WindowList*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == list->processId)
        list->windows.push_back(window);
    return TRUE;
}

}  // namespace

// One line per top-level window of the program's process: class, visible, title.
int CommandWindows(int, wchar_t**)
{
    HWND main = FindMainWindow();
    if (!main)
        return Fail(L"no main window");
    WindowList list = {0, {}};
    GetWindowThreadProcessId(main, &list.processId);
    EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&list));
    for (HWND window : list.windows) {
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        wchar_t line[340];
        _snwprintf_s(line, 340, _TRUNCATE, L"%ls\t%d\t%ls", className, IsWindowVisible(window) ? 1 : 0, title);
        PrintLine(line);
    }
    return ExitOk;
}


int CommandDialog(int argc, wchar_t** argv)
{
    if (argc < 1)
        return ExitUsage;
    HWND dialog = WaitForDialog(argv[0]);
    if (!dialog)
        return TimedOut(argv[0]);
    PrintNumber(static_cast<long long>(reinterpret_cast<uintptr_t>(dialog)));
    return ExitOk;
}

int CommandDialogGone(int argc, wchar_t** argv)
{
    if (argc < 1)
        return ExitUsage;
    DWORD start = GetTickCount();
    while (FindDialog(argv[0])) {
        if (GetTickCount() - start >= WaitLimitMs)
            return TimedOut(L"the dialog to close");
        Sleep(PollMs);
    }
    return ExitOk;
}

namespace {

struct ControlList {
    HWND dialog;
    std::vector<HWND> controls;
};

// Direct children only: a combo box's own edit is not one of the dialog's controls.
BOOL CALLBACK CollectControl(HWND window, LPARAM param)
{
    ControlList* list = reinterpret_cast<ControlList*>(param);
    if (GetParent(window) == list->dialog)
        list->controls.push_back(window);
    return TRUE;
}

}  // namespace

// One line per control of the dialog: id, class, enabled, visible, text.
int CommandControls(int argc, wchar_t** argv)
{
    if (argc < 1)
        return ExitUsage;
    HWND dialog = WaitForDialog(argv[0]);
    if (!dialog)
        return TimedOut(argv[0]);
    ControlList list = {dialog, {}};
    EnumChildWindows(dialog, CollectControl, reinterpret_cast<LPARAM>(&list));
    for (HWND control : list.controls) {
        wchar_t className[64] = {};
        GetClassNameW(control, className, 64);
        std::vector<wchar_t> text;
        if (!ReadWindowText(control, &text))
            text.assign(1, L'\0');
        std::vector<wchar_t> line(text.size() + 128);
        _snwprintf_s(line.data(), line.size(), _TRUNCATE, L"%d\t%ls\t%d\t%d\t%ls", GetDlgCtrlID(control), className,
                     IsWindowEnabled(control) ? 1 : 0, IsWindowVisible(control) ? 1 : 0, text.data());
        PrintLine(line.data());
    }
    return ExitOk;
}

int CommandText(const DialogControl& target, int, wchar_t**)
{
    HWND control = target.control;
    std::vector<wchar_t> text;
    if (!ReadWindowText(control, &text))
        return Fail(L"the control's text cannot be read");
    PrintLine(text.data());
    return ExitOk;
}

int CommandEnabled(const DialogControl& target, int, wchar_t**)
{
    HWND control = target.control;
    PrintNumber(IsWindowEnabled(control) ? 1 : 0);
    return ExitOk;
}

int CommandChecked(const DialogControl& target, int, wchar_t**)
{
    HWND control = target.control;
    DWORD_PTR state = 0;
    if (!Send(control, BM_GETCHECK, 0, 0, &state))
        return Fail(L"the button does not answer");
    PrintNumber(static_cast<long long>(state));
    return ExitOk;
}

int CommandTrackbar(const DialogControl& target, int, wchar_t**)
{
    HWND control = target.control;
    DWORD_PTR position = 0;
    if (!Send(control, TBM_GETPOS, 0, 0, &position))
        return Fail(L"the trackbar does not answer");
    PrintNumber(static_cast<LONG>(position));
    return ExitOk;
}

int CommandTrackbarRange(const DialogControl& target, int, wchar_t**)
{
    HWND control = target.control;
    DWORD_PTR low = 0;
    DWORD_PTR high = 0;
    if (!Send(control, TBM_GETRANGEMIN, 0, 0, &low) || !Send(control, TBM_GETRANGEMAX, 0, 0, &high))
        return Fail(L"the trackbar does not answer");
    PrintNumber(static_cast<LONG>(low));
    PrintNumber(static_cast<LONG>(high));
    return ExitOk;
}

namespace {

bool ReadComboItem(HWND combo, WPARAM index, std::vector<wchar_t>* text)
{
    DWORD_PTR length = 0;
    if (!Send(combo, CB_GETLBTEXTLEN, index, 0, &length) || static_cast<LONG_PTR>(length) < 0)
        return false;
    text->assign(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!Send(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text->data()), &copied) ||
        static_cast<LONG_PTR>(copied) < 0)
        return false;
    (*text)[copied <= length ? copied : length] = L'\0';
    return true;
}

}  // namespace

// The selected item's index and text (two lines); index -1 and an empty line when none is selected.
int CommandCombo(const DialogControl& target, int, wchar_t**)
{
    HWND control = target.control;
    DWORD_PTR selected = 0;
    if (!Send(control, CB_GETCURSEL, 0, 0, &selected))
        return Fail(L"the combo box does not answer");
    long long index = static_cast<LONG_PTR>(selected);
    PrintNumber(index);
    std::vector<wchar_t> text(1, L'\0');
    if (index >= 0 && !ReadComboItem(control, static_cast<WPARAM>(index), &text))
        return Fail(L"the selected item cannot be read");
    PrintLine(text.data());
    return ExitOk;
}

int CommandComboItems(const DialogControl& target, int, wchar_t**)
{
    HWND control = target.control;
    DWORD_PTR count = 0;
    if (!Send(control, CB_GETCOUNT, 0, 0, &count) || static_cast<LONG_PTR>(count) < 0)
        return Fail(L"the combo box does not answer");
    for (DWORD_PTR i = 0; i < count; ++i) {
        std::vector<wchar_t> text;
        if (!ReadComboItem(control, i, &text))
            return Fail(L"an item cannot be read");
        PrintLine(text.data());
    }
    return ExitOk;
}

// Clicks as the dialog sees a click: the button's own BM_CLICK, posted so that a dialog the click
// opens or a modal loop it runs does not hold the driver.
int CommandClick(const DialogControl& target, int, wchar_t**)
{
    HWND control = target.control;
    if (!IsWindowEnabled(control))
        return Fail(L"the button is disabled");
    if (!PostMessageW(control, BM_CLICK, 0, 0))
        return Fail(L"the click cannot be posted");
    return ExitOk;
}

// Sends WM_COMMAND with a control's id to its dialog (for ids without a button, such as IDOK/IDCANCEL).
int CommandDialogCommand(const DialogControl& target, int, wchar_t**)
{
    if (!PostMessageW(target.dialog, WM_COMMAND, MAKEWPARAM(target.id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(target.control)))
        return Fail(L"the command cannot be posted");
    return ExitOk;
}

// select CAPTION ID INDEX|=TEXT: selects an item and tells the dialog as a user's choice would.
int CommandSelect(const DialogControl& target, int argc, wchar_t** argv)
{
    HWND control = target.control;
    HWND dialog = target.dialog;
    if (argc < 1)
        return ExitUsage;
    long long index = -1;
    if (argv[0][0] == L'=') {
        // Compared item by item: the text for CB_FINDSTRINGEXACT would have to live in the target.
        DWORD_PTR count = 0;
        if (!Send(control, CB_GETCOUNT, 0, 0, &count) || static_cast<LONG_PTR>(count) < 0)
            return Fail(L"the combo box does not answer");
        for (DWORD_PTR i = 0; i < count && index < 0; ++i) {
            std::vector<wchar_t> text;
            if (ReadComboItem(control, i, &text) && std::wcscmp(text.data(), argv[0] + 1) == 0)
                index = static_cast<long long>(i);
        }
        if (index < 0)
            return Fail(L"the combo box has no such item");
    } else if (!ParseNumber(argv[0], &index)) {
        return ExitUsage;
    }
    DWORD_PTR selected = 0;
    if (!Send(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0, &selected) ||
        static_cast<LONG_PTR>(selected) != index)
        return Fail(L"the item cannot be selected");
    if (!PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(target.id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control)))
        return Fail(L"the change cannot be posted");
    return ExitOk;
}

// set-trackbar CAPTION ID POS: moves the thumb and tells the parent as the end of a drag would
// (WM_HSCROLL or WM_VSCROLL with TB_THUMBPOSITION, then TB_ENDTRACK).
int CommandSetTrackbar(const DialogControl& target, int argc, wchar_t** argv)
{
    HWND control = target.control;
    HWND dialog = target.dialog;
    long long position = 0;
    if (argc < 1 || !ParseNumber(argv[0], &position))
        return ExitUsage;
    if (!Send(control, TBM_SETPOS, TRUE, static_cast<LPARAM>(position), nullptr))
        return Fail(L"the trackbar does not answer");
    LONG style = GetWindowLongW(control, GWL_STYLE);
    UINT message = (style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    LPARAM handle = reinterpret_cast<LPARAM>(control);
    if (!PostMessageW(dialog, message, MAKEWPARAM(TB_THUMBPOSITION, static_cast<WORD>(position)), handle) ||
        !PostMessageW(dialog, message, MAKEWPARAM(TB_ENDTRACK, 0), handle))
        return Fail(L"the change cannot be posted");
    return ExitOk;
}

// set-text CAPTION ID TEXT: replaces an edit control's text; the control tells its dialog (EN_CHANGE).
int CommandSetText(const DialogControl& target, int argc, wchar_t** argv)
{
    HWND control = target.control;
    if (argc < 1)
        return ExitUsage;
    DWORD_PTR done = 0;
    if (!Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[0]), &done) || !done)
        return Fail(L"the text cannot be set");
    return ExitOk;
}
