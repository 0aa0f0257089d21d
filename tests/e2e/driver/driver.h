// What the parts of the end-to-end driver share: exit codes, output, waiting for the program's windows,
// messages that cannot hang the driver, and the commands each part implements.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitTimeout = 3;

constexpr wchar_t MainClass[] = L"OCUVANT";
constexpr wchar_t ImageViewClass[] = L"Image Class";
constexpr int StatusBarId = 111;
constexpr DWORD PollMs = 20;
constexpr UINT MessageTimeoutMs = 5000;  // a hung target must not hang the driver

extern DWORD WaitLimitMs;    // -t: how long waits for windows and dialogs may take
extern const wchar_t* ToolName;  // the program's name in its error messages

// Output: one value per line, UTF-8. Fail and TimedOut say why on the error output and return the exit code.
void PrintLine(const wchar_t* text);
void PrintNumber(long long value);
int Fail(const wchar_t* what);
int TimedOut(const wchar_t* what);
bool ParseNumber(const wchar_t* text, long long* value);

HWND FindMainWindow();
// Polls until the main window exists; nullptr when the wait ran out.
HWND WaitForMainWindow();
// A visible dialog with exactly this caption among the top-level windows of the program's process.
HWND FindDialog(const wchar_t* caption);
HWND WaitForDialog(const wchar_t* caption);
HWND FindImageView(HWND main);
// "main", "view", "status" or "dialog:<caption>"; dialogs are waited for.
HWND ResolveTarget(const wchar_t* name);
// Client rectangle in screen coordinates.
bool ClientRectOnScreen(HWND window, RECT* rect);

// Window text through WM_GETTEXT, which the system carries across processes.
bool ReadWindowText(HWND window, std::vector<wchar_t>* text);
// SendMessage with a time limit; result may be null.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result);

// Memory inside the target process for messages whose answer the system does not carry across
// (status bar texts): the target writes there and the driver reads it back. Freed by FreeRemote.
struct RemoteBuffer {
    HANDLE process;
    void* address;
    SIZE_T size;
};
bool AllocateRemote(HWND window, SIZE_T size, RemoteBuffer* buffer);
void FreeRemote(RemoteBuffer* buffer);

// Commands of the session, the main window and closing (window_commands.cpp), screenshots
// (screenshot_commands.cpp) and dialogs (dialog_commands.cpp). Each gets the arguments after its name.
int CommandHoldDesktop(int argc, wchar_t** argv);
int CommandWait(int argc, wchar_t** argv);
int CommandWaitGone(int argc, wchar_t** argv);
int CommandPid(int argc, wchar_t** argv);
int CommandTitle(int argc, wchar_t** argv);
int CommandMenu(int argc, wchar_t** argv);
int CommandPopup(int argc, wchar_t** argv);
int CommandCommand(int argc, wchar_t** argv);
int CommandChar(int argc, wchar_t** argv);
int CommandKeys(int argc, wchar_t** argv);
int CommandStatus(int argc, wchar_t** argv);
int CommandRect(int argc, wchar_t** argv);
int CommandWindowRect(int argc, wchar_t** argv);
int CommandTexts(int argc, wchar_t** argv);
int CommandClose(int argc, wchar_t** argv);
int CommandSysCommand(int argc, wchar_t** argv);
int CommandCaptionButton(int argc, wchar_t** argv);
int CommandClickCloseBox(int argc, wchar_t** argv);
int CommandScreenshot(int argc, wchar_t** argv);
int CommandWindows(int argc, wchar_t** argv);
int CommandDialog(int argc, wchar_t** argv);
int CommandDialogGone(int argc, wchar_t** argv);
int CommandControls(int argc, wchar_t** argv);

// The control a dialog-control command works on, resolved from its first two arguments (CAPTION ID)
// before it runs; these commands get the arguments after those two.
struct DialogControl {
    HWND dialog;
    HWND control;  // null only for a command whose table row allows an id without a control
    int id;
};
int CommandText(const DialogControl& target, int argc, wchar_t** argv);
int CommandEnabled(const DialogControl& target, int argc, wchar_t** argv);
int CommandChecked(const DialogControl& target, int argc, wchar_t** argv);
int CommandTrackbar(const DialogControl& target, int argc, wchar_t** argv);
int CommandTrackbarRange(const DialogControl& target, int argc, wchar_t** argv);
int CommandCombo(const DialogControl& target, int argc, wchar_t** argv);
int CommandComboItems(const DialogControl& target, int argc, wchar_t** argv);
int CommandClick(const DialogControl& target, int argc, wchar_t** argv);
int CommandDialogCommand(const DialogControl& target, int argc, wchar_t** argv);
int CommandSelect(const DialogControl& target, int argc, wchar_t** argv);
int CommandSetTrackbar(const DialogControl& target, int argc, wchar_t** argv);
int CommandSetText(const DialogControl& target, int argc, wchar_t** argv);
