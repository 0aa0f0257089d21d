// Shared parts of the end-to-end driver: output, waiting for the program's windows, messages with a
// time limit and memory inside the program's process.
#include "driver.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

// Finds the program's windows by polling and reads from them through time-limited messages, so a
// hung target costs a bounded wait. A dialog lookup starts from the main window: its process id
// filters the top-level windows, and the waiting variants repeat that lookup until it succeeds or
// WaitLimitMs has passed. Values go to stdout and reasons for failure to stderr, where ToolName
// prefixes them.
DWORD WaitLimitMs = 10000;
const wchar_t* ToolName = L"ocudrive";

namespace {

struct DialogSearch {
    DWORD processId;
    const wchar_t* caption;
    HWND found;
};

// Returning TRUE continues the enumeration and FALSE ends it, so the first match wins and found
// stays null if there is none.
BOOL CALLBACK MatchDialog(HWND window, LPARAM param)
{
    DialogSearch* search = reinterpret_cast<DialogSearch*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || !IsWindowVisible(window))
        return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    // #32770 is the system's window class for standard dialogs.
    if (std::wcscmp(className, L"#32770") != 0)
        return TRUE;
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (std::wcscmp(title, search->caption) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

void PrintLine(const wchar_t* text)
{
    // UTF-8, so that the test scripts read every text the program shows.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator because the length passed was -1. If the conversion fails,
    // the one zero byte makes this an empty line.
    std::vector<char> utf8(bytes > 0 ? bytes : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    std::fputs(utf8.data(), stdout);
    std::fputc('\n', stdout);
}

void PrintNumber(long long value)
{
    std::printf("%lld\n", value);
}

int Fail(const wchar_t* what)
{
    // Flushed first so that values already printed come before the message when both streams share
    // one destination.
    std::fflush(stdout);
    std::fwprintf(stderr, L"%ls: %ls\n", ToolName, what);
    return ExitFailed;
}

int TimedOut(const wchar_t* what)
{
    std::fflush(stdout);
    std::fwprintf(stderr, L"%ls: timed out waiting for %ls\n", ToolName, what);
    return ExitTimeout;
}

bool ParseNumber(const wchar_t* text, long long* value)
{
    if (!text || !*text)
        return false;
    wchar_t* end = nullptr;
    // Base 0 accepts prefixes: "0x10" gives 16 and "010" gives 8. Trailing characters, as in
    // "12x", are refused and leave *value untouched.
    long long parsed = std::wcstoll(text, &end, 0);
    if (!end || *end)
        return false;
    *value = parsed;
    return true;
}

HWND FindMainWindow()
{
    return FindWindowW(MainClass, nullptr);
}

HWND WaitForMainWindow()
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindMainWindow();
        if (window)
            return window;
        // Checked after the lookup, so even a limit of 0 looks once. The unsigned difference
        // survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start >= WaitLimitMs)
            return nullptr;
        Sleep(PollMs);
    }
}

// Depends on the main window: once that is gone this returns null, even if a dialog is still open.
HWND FindDialog(const wchar_t* caption)
{
    HWND main = FindMainWindow();
    if (!main)
        return nullptr;
    DialogSearch search = {0, caption, nullptr};
    GetWindowThreadProcessId(main, &search.processId);
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForDialog(const wchar_t* caption)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND dialog = FindDialog(caption);
        if (dialog)
            return dialog;
        if (GetTickCount() - start >= WaitLimitMs)
            return nullptr;
        Sleep(PollMs);
    }
}

bool ReadWindowText(HWND window, std::vector<wchar_t>* text)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, MessageTimeoutMs, &length))
        return false;
    // One more than the length for the terminator: 5 characters need 6. Text that grows between
    // the two messages is cut to this size.
    text->assign(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text->data()),
                             SMTO_ABORTIFHUNG, MessageTimeoutMs, &copied))
        return false;
    (*text)[copied < length + 1 ? copied : length] = L'\0';
    return true;
}

bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result)
{
    DWORD_PTR ignored = 0;
    // Zero means a timeout or failure; the message's own answer goes to result, so an answer of 0
    // still returns true.
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, MessageTimeoutMs,
                               result ? result : &ignored) != 0;
}

bool AllocateRemote(HWND window, SIZE_T size, RemoteBuffer* buffer)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    buffer->process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!buffer->process)
        return false;
    buffer->size = size;
    buffer->address = VirtualAllocEx(buffer->process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!buffer->address) {
        // After a failure nothing is left to release, so FreeRemote belongs only after a
        // successful allocation.
        CloseHandle(buffer->process);
        return false;
    }
    return true;
}

void FreeRemote(RemoteBuffer* buffer)
{
    // MEM_RELEASE requires size 0 and frees the whole region; it needs the process handle, which
    // is therefore closed last.
    VirtualFreeEx(buffer->process, buffer->address, 0, MEM_RELEASE);
    CloseHandle(buffer->process);
}

HWND FindImageView(HWND main)
{
    return FindWindowExW(main, nullptr, ImageViewClass, nullptr);
}

bool ClientRectOnScreen(HWND window, RECT* rect)
{
    if (!GetClientRect(window, rect))
        return false;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    // Mapping both corners in one call lets the system keep left and right in order for mirrored
    // windows.
    MapWindowPoints(window, nullptr, corners, 2);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

HWND ResolveTarget(const wchar_t* name)
{
    HWND main = FindMainWindow();
    if (std::wcscmp(name, L"main") == 0)
        return main;
    if (std::wcscmp(name, L"view") == 0)
        return main ? FindImageView(main) : nullptr;
    if (std::wcscmp(name, L"status") == 0)
        return main ? GetDlgItem(main, StatusBarId) : nullptr;
    // The prefix has 7 characters, so "dialog:Setup" waits for the caption "Setup".
    if (std::wcsncmp(name, L"dialog:", 7) == 0)
        return WaitForDialog(name + 7);
    return nullptr;
}
