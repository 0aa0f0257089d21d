// Drives a running Ocuvant from outside for the end-to-end tests: finds its main window, sends it
// menu commands and keys, works its dialogs, and reads back titles, menus, status texts, control
// states and screenshots. Answers go to stdout, one value per line; the exit code is 0 on success,
// 1 when the target or an answer is missing, 2 on a usage error and 3 when a wait timed out.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "ocuhook.h"
// The iris request record of the camera library (iris-find).
#include "../../../camera/duocapi.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitTimeout = 3;

constexpr wchar_t MainClass[] = L"OCUVANT";
constexpr wchar_t ImageViewClass[] = L"Image Class";
constexpr int StatusBarId = 111;
constexpr DWORD PollMs = 20;
constexpr UINT MessageTimeoutMs = 5000;  // a hung target must not hang the driver

DWORD WaitLimitMs = 10000;  // -t: how long waits for windows and dialogs may take

void PrintLine(const wchar_t* text)
{
    // UTF-8, so that the test scripts read every text the program shows.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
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
    std::fflush(stdout);
    std::fwprintf(stderr, L"ocudrive: %ls\n", what);
    return ExitFailed;
}

int TimedOut(const wchar_t* what)
{
    std::fflush(stdout);
    std::fwprintf(stderr, L"ocudrive: timed out waiting for %ls\n", what);
    return ExitTimeout;
}

bool ParseNumber(const wchar_t* text, long long* value)
{
    if (!text || !*text)
        return false;
    wchar_t* end = nullptr;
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

// Polls until the main window exists; nullptr when the wait ran out.
HWND WaitForMainWindow()
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindMainWindow();
        if (window)
            return window;
        if (GetTickCount() - start >= WaitLimitMs)
            return nullptr;
        Sleep(PollMs);
    }
}

struct DialogSearch {
    DWORD processId;
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM param)
{
    DialogSearch* search = reinterpret_cast<DialogSearch*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->processId || !IsWindowVisible(window))
        return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (std::wcscmp(className, L"#32770") != 0)
        return TRUE;
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (std::wcscmp(title, search->caption) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

// A visible dialog with exactly this caption among the top-level windows of the program's process.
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

// Window text through WM_GETTEXT, which the system carries across processes.
bool ReadWindowText(HWND window, std::vector<wchar_t>* text)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, MessageTimeoutMs, &length))
        return false;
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
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, MessageTimeoutMs,
                               result ? result : &ignored) != 0;
}

// Memory inside the target process for messages whose answer the system does not carry across
// (status bar texts): the target writes there and the driver reads it back. Freed by FreeRemote.
struct RemoteBuffer {
    HANDLE process;
    void* address;
    SIZE_T size;
};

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
        CloseHandle(buffer->process);
        return false;
    }
    return true;
}

void FreeRemote(RemoteBuffer* buffer)
{
    VirtualFreeEx(buffer->process, buffer->address, 0, MEM_RELEASE);
    CloseHandle(buffer->process);
}

// ---- session ----

// hold-desktop READY_FILE: keeps the Wine desktop of the session up (its first user starts the
// desktop and the services, which inherit that user's output handles: a test runner reading a
// test's output through a pipe would then wait for them to end). Run in the background with its
// output discarded; writes READY_FILE once the desktop exists and then waits until it is killed.
int CommandHoldDesktop(int argc, wchar_t** argv)
{
    if (argc < 1)
        return ExitUsage;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"OcudriveDesktopKeeper";
    RegisterClassW(&windowClass);
    // A hidden top-level window makes this process a user of the desktop for as long as it lives.
    HWND keeper = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    if (!keeper || !GetDesktopWindow())
        return Fail(L"no desktop");
    FILE* ready = _wfopen(argv[0], L"w");
    if (!ready || std::fclose(ready) != 0)
        return Fail(L"the ready file cannot be written");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return ExitOk;
}

// ---- main window ----

int CommandWait(int, wchar_t**)
{
    HWND window = WaitForMainWindow();
    if (!window)
        return TimedOut(L"the main window");
    PrintNumber(static_cast<long long>(reinterpret_cast<uintptr_t>(window)));
    return ExitOk;
}

int CommandWaitGone(int, wchar_t**)
{
    DWORD start = GetTickCount();
    while (FindMainWindow()) {
        if (GetTickCount() - start >= WaitLimitMs)
            return TimedOut(L"the main window to close");
        Sleep(PollMs);
    }
    return ExitOk;
}

int CommandPid(int, wchar_t**)
{
    HWND window = FindMainWindow();
    if (!window)
        return Fail(L"no main window");
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    PrintNumber(processId);
    return ExitOk;
}

int CommandTitle(int, wchar_t**)
{
    HWND window = FindMainWindow();
    if (!window)
        return Fail(L"no main window");
    std::vector<wchar_t> text;
    if (!ReadWindowText(window, &text))
        return Fail(L"the title cannot be read");
    PrintLine(text.data());
    return ExitOk;
}

// The program's menu as the helper ocuhook.dll reads it inside the program's process (see
// ocuhook.h for the lines). False when the helper cannot be loaded or does not answer in time.
bool ReadMenuDump(HWND main, std::vector<std::wstring>* lines)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return false;
    wchar_t* name = std::wcsrchr(path, L'\\');
    if (!name || _snwprintf_s(name + 1, MAX_PATH - (name + 1 - path), _TRUNCATE, L"ocuhook.dll") < 0)
        return false;
    HMODULE helper = LoadLibraryW(path);
    HOOKPROC proc = helper ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(helper, OcuhookProcName))) : nullptr;
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, OcuhookMappingBytes,
                                        OcuhookMappingName);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, OcuhookEventName);
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, OcuhookMappingBytes) : nullptr;
    bool answered = false;
    if (proc && view && done) {
        DWORD thread = GetWindowThreadProcessId(main, nullptr);
        HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc, helper, thread);
        if (hook) {
            answered = PostMessageW(main, RegisterWindowMessageW(OcuhookRequestMessage), 0, 0) &&
                       WaitForSingleObject(done, MessageTimeoutMs) == WAIT_OBJECT_0;
            UnhookWindowsHookEx(hook);
        }
    }
    if (answered) {
        const wchar_t* text = static_cast<const wchar_t*>(view);
        size_t limit = OcuhookMappingBytes / sizeof(wchar_t);
        size_t begin = 0;
        for (size_t i = 0; i < limit && text[i]; ++i) {
            if (text[i] == L'\n') {
                lines->emplace_back(text + begin, i - begin);
                begin = i + 1;
            }
        }
    }
    if (view)
        UnmapViewOfFile(view);
    if (done)
        CloseHandle(done);
    if (mapping)
        CloseHandle(mapping);
    if (helper)
        FreeLibrary(helper);
    return answered;
}

// Splits a dump line at its tabs.
std::vector<std::wstring> Fields(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    size_t begin = 0;
    for (;;) {
        size_t tab = line.find(L'\t', begin);
        fields.push_back(line.substr(begin, tab == std::wstring::npos ? std::wstring::npos : tab - begin));
        if (tab == std::wstring::npos)
            return fields;
        begin = tab + 1;
    }
}

int CommandMenu(int, wchar_t**)
{
    HWND window = FindMainWindow();
    if (!window)
        return Fail(L"no main window");
    std::vector<std::wstring> lines;
    if (!ReadMenuDump(window, &lines))
        return Fail(L"the menu cannot be read");
    for (const std::wstring& line : lines) {
        std::vector<std::wstring> fields = Fields(line);
        if (fields.size() == 2 && fields[0] == L"T")
            PrintLine(fields[1].c_str());
    }
    return ExitOk;
}

// One line per item of a top-level popup: command id, checked (0/1), radio mark (0/1), text.
int CommandPopup(int argc, wchar_t** argv)
{
    long long index = 0;
    if (argc < 1 || !ParseNumber(argv[0], &index))
        return ExitUsage;
    HWND window = FindMainWindow();
    if (!window)
        return Fail(L"no main window");
    std::vector<std::wstring> lines;
    if (!ReadMenuDump(window, &lines))
        return Fail(L"the menu cannot be read");
    long long popups = 0;
    for (const std::wstring& line : lines) {
        std::vector<std::wstring> fields = Fields(line);
        if (fields[0] == L"T")
            ++popups;
        long long popup = -1;
        if (fields.size() == 6 && fields[0] == L"I" && ParseNumber(fields[1].c_str(), &popup) && popup == index) {
            std::wstring out = fields[2] + L"\t" + fields[3] + L"\t" + fields[4] + L"\t" + fields[5];
            PrintLine(out.c_str());
        }
    }
    if (index < 0 || index >= popups)
        return Fail(L"no such popup");
    return ExitOk;
}

int CommandPost(int argc, wchar_t** argv, UINT message)
{
    long long value = 0;
    if (argc < 1 || !ParseNumber(argv[0], &value))
        return ExitUsage;
    HWND window = FindMainWindow();
    if (!window)
        return Fail(L"no main window");
    // Posted, not sent: a command that opens a modal dialog must not hold the driver.
    if (!PostMessageW(window, message, static_cast<WPARAM>(value), 0))
        return Fail(L"the message cannot be posted");
    return ExitOk;
}

int CommandCommand(int argc, wchar_t** argv)
{
    return CommandPost(argc, argv, WM_COMMAND);
}

int CommandChar(int argc, wchar_t** argv)
{
    return CommandPost(argc, argv, WM_CHAR);
}

void AddKey(std::vector<INPUT>* inputs, WORD virtualKey, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs->push_back(input);
}

struct NamedKey {
    const wchar_t* name;
    WORD virtualKey;
};

constexpr NamedKey NamedKeys[] = {
    {L"space", VK_SPACE}, {L"enter", VK_RETURN}, {L"escape", VK_ESCAPE}, {L"tab", VK_TAB},
    {L"left", VK_LEFT},   {L"right", VK_RIGHT},  {L"up", VK_UP},         {L"down", VK_DOWN},
    {L"f10", VK_F10},
};

// Real keystrokes into the main window, e.g. "alt+?", "alt+/", "space", "ctrl+shift+x". The last
// part is a key name or one character; a character that needs Shift on the keyboard gets it.
int CommandKeys(int argc, wchar_t** argv)
{
    if (argc < 1)
        return ExitUsage;
    HWND window = FindMainWindow();
    if (!window)
        return Fail(L"no main window");
    std::wstring_view chord = argv[0];
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    for (;;) {
        size_t plus = chord.find(L'+');
        if (plus == std::wstring_view::npos || plus + 1 == chord.size())
            break;  // "alt++" presses the plus key
        std::wstring_view modifier = chord.substr(0, plus);
        if (modifier == L"alt")
            alt = true;
        else if (modifier == L"ctrl")
            ctrl = true;
        else if (modifier == L"shift")
            shift = true;
        else
            return ExitUsage;
        chord.remove_prefix(plus + 1);
    }
    WORD virtualKey = 0;
    for (const NamedKey& named : NamedKeys)
        if (chord == named.name)
            virtualKey = named.virtualKey;
    if (!virtualKey) {
        if (chord.size() != 1)
            return ExitUsage;
        SHORT scan = VkKeyScanW(chord[0]);
        if (scan == -1)
            return Fail(L"the character is not on the keyboard");
        virtualKey = LOBYTE(scan);
        shift = shift || (HIBYTE(scan) & 1);
        ctrl = ctrl || (HIBYTE(scan) & 2);
        alt = alt || (HIBYTE(scan) & 4);
    }

    SetForegroundWindow(window);
    SetActiveWindow(window);
    DWORD start = GetTickCount();
    while (GetForegroundWindow() != window && GetTickCount() - start < 2000)
        Sleep(PollMs);
    if (GetForegroundWindow() != window)
        return Fail(L"the main window cannot be brought to the foreground");

    std::vector<INPUT> inputs;
    if (ctrl)
        AddKey(&inputs, VK_CONTROL, false);
    if (alt)
        AddKey(&inputs, VK_MENU, false);
    if (shift)
        AddKey(&inputs, VK_SHIFT, false);
    AddKey(&inputs, virtualKey, false);
    AddKey(&inputs, virtualKey, true);
    if (shift)
        AddKey(&inputs, VK_SHIFT, true);
    if (alt)
        AddKey(&inputs, VK_MENU, true);
    if (ctrl)
        AddKey(&inputs, VK_CONTROL, true);
    UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size())
        return Fail(L"the keystrokes were not all sent");
    return ExitOk;
}

int CommandStatus(int argc, wchar_t** argv)
{
    long long part = 0;
    if (argc < 1 || !ParseNumber(argv[0], &part) || part < 0 || part > 255)
        return ExitUsage;
    HWND window = FindMainWindow();
    HWND statusBar = window ? GetDlgItem(window, StatusBarId) : nullptr;
    if (!statusBar)
        return Fail(L"no status bar");
    DWORD_PTR answer = 0;
    if (!Send(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0, &answer))
        return Fail(L"the status bar does not answer");
    SIZE_T length = LOWORD(answer);
    SIZE_T bytes = (length + 1) * sizeof(wchar_t);
    RemoteBuffer remote;
    if (!AllocateRemote(statusBar, bytes, &remote))
        return Fail(L"no memory in the program's process");
    std::vector<wchar_t> text(length + 1, L'\0');
    bool read = Send(statusBar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(remote.address),
                     nullptr) &&
                ReadProcessMemory(remote.process, remote.address, text.data(), bytes, nullptr);
    FreeRemote(&remote);
    if (!read)
        return Fail(L"the status text cannot be read");
    text[length] = L'\0';
    PrintLine(text.data());
    return ExitOk;
}

HWND FindImageView(HWND main)
{
    return FindWindowExW(main, nullptr, ImageViewClass, nullptr);
}

// Client rectangle in screen coordinates: left top right bottom on one line.
bool ClientRectOnScreen(HWND window, RECT* rect)
{
    if (!GetClientRect(window, rect))
        return false;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    MapWindowPoints(window, nullptr, corners, 2);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

// "main", "view", "status" or "dialog:<caption>"; dialogs are waited for.
HWND ResolveTarget(const wchar_t* name)
{
    HWND main = FindMainWindow();
    if (std::wcscmp(name, L"main") == 0)
        return main;
    if (std::wcscmp(name, L"view") == 0)
        return main ? FindImageView(main) : nullptr;
    if (std::wcscmp(name, L"status") == 0)
        return main ? GetDlgItem(main, StatusBarId) : nullptr;
    if (std::wcsncmp(name, L"dialog:", 7) == 0)
        return WaitForDialog(name + 7);
    return nullptr;
}

// Prints a rectangle of the target window on screen: its client area or its outer frame.
int PrintTargetRect(int argc, wchar_t** argv, bool client)
{
    if (argc < 1)
        return ExitUsage;
    HWND window = ResolveTarget(argv[0]);
    RECT rect;
    if (!window || !(client ? ClientRectOnScreen(window, &rect) : GetWindowRect(window, &rect) != FALSE))
        return Fail(L"no such window");
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
    return ExitOk;
}

int CommandRect(int argc, wchar_t** argv)
{
    return PrintTargetRect(argc, argv, true);
}

int CommandWindowRect(int argc, wchar_t** argv)
{
    return PrintTargetRect(argc, argv, false);
}

int CommandClose(int argc, wchar_t** argv)
{
    HWND window = ResolveTarget(argc >= 1 ? argv[0] : L"main");
    if (!window)
        return Fail(L"no such window");
    if (!PostMessageW(window, WM_CLOSE, 0, 0))
        return Fail(L"WM_CLOSE cannot be posted");
    return ExitOk;
}

// ---- screenshots ----

bool WriteBitmapFile(const wchar_t* path, HDC dc, HBITMAP bitmap, int width, int height)
{
    int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height)
        return false;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    FILE* out = _wfopen(path, L"wb");
    if (!out)
        return false;
    bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                   std::fwrite(&info.bmiHeader, sizeof(BITMAPINFOHEADER), 1, out) == 1 &&
                   std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    return std::fclose(out) == 0 && written;
}

// Copies a rectangle of the screen as it is shown (so it must not be covered) into a 24-bit BMP.
bool SaveScreenRect(const RECT& rect, const wchar_t* path)
{
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    bool saved = false;
    if (memory && bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
        SelectObject(memory, previous);
        saved = copied && WriteBitmapFile(path, memory, bitmap, width, height);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

// screenshot TARGET FILE [client|window]: TARGET as for rect, or "desktop" for the whole screen.
int CommandScreenshot(int argc, wchar_t** argv)
{
    if (argc < 2)
        return ExitUsage;
    bool whole = argc >= 3 && std::wcscmp(argv[2], L"window") == 0;
    if (argc >= 3 && !whole && std::wcscmp(argv[2], L"client") != 0)
        return ExitUsage;
    RECT rect;
    if (std::wcscmp(argv[0], L"desktop") == 0) {
        rect = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
        rect.right = rect.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        rect.bottom = rect.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    } else {
        HWND window = ResolveTarget(argv[0]);
        if (!window)
            return Fail(L"no such window");
        bool known = whole ? GetWindowRect(window, &rect) != 0 : ClientRectOnScreen(window, &rect);
        if (!known)
            return Fail(L"the window has no rectangle");
    }
    if (!SaveScreenRect(rect, argv[1]))
        return Fail(L"the screenshot cannot be saved");
    std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
    return ExitOk;
}

// ---- dialogs ----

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

// The dialog named by argv[0] and its control argv[1]; prints the failure itself.
bool ResolveControl(int argc, wchar_t** argv, HWND* dialog, HWND* control, int* result)
{
    long long id = 0;
    if (argc < 2 || !ParseNumber(argv[1], &id)) {
        *result = ExitUsage;
        return false;
    }
    *dialog = WaitForDialog(argv[0]);
    if (!*dialog) {
        *result = TimedOut(argv[0]);
        return false;
    }
    *control = GetDlgItem(*dialog, static_cast<int>(id));
    if (!*control) {
        *result = Fail(L"the dialog has no such control");
        return false;
    }
    return true;
}

int CommandText(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    std::vector<wchar_t> text;
    if (!ReadWindowText(control, &text))
        return Fail(L"the control's text cannot be read");
    PrintLine(text.data());
    return ExitOk;
}

int CommandEnabled(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    PrintNumber(IsWindowEnabled(control) ? 1 : 0);
    return ExitOk;
}

int CommandChecked(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    DWORD_PTR state = 0;
    if (!Send(control, BM_GETCHECK, 0, 0, &state))
        return Fail(L"the button does not answer");
    PrintNumber(static_cast<long long>(state));
    return ExitOk;
}

int CommandTrackbar(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    DWORD_PTR position = 0;
    if (!Send(control, TBM_GETPOS, 0, 0, &position))
        return Fail(L"the trackbar does not answer");
    PrintNumber(static_cast<LONG>(position));
    return ExitOk;
}

int CommandTrackbarRange(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    DWORD_PTR low = 0;
    DWORD_PTR high = 0;
    if (!Send(control, TBM_GETRANGEMIN, 0, 0, &low) || !Send(control, TBM_GETRANGEMAX, 0, 0, &high))
        return Fail(L"the trackbar does not answer");
    PrintNumber(static_cast<LONG>(low));
    PrintNumber(static_cast<LONG>(high));
    return ExitOk;
}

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

// The selected item's index and text (two lines); index -1 and an empty line when none is selected.
int CommandCombo(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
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

int CommandComboItems(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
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
int CommandClick(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    if (!IsWindowEnabled(control))
        return Fail(L"the button is disabled");
    if (!PostMessageW(control, BM_CLICK, 0, 0))
        return Fail(L"the click cannot be posted");
    return ExitOk;
}

// Sends WM_COMMAND with a control's id to its dialog (for ids without a button, such as IDOK/IDCANCEL).
int CommandDialogCommand(int argc, wchar_t** argv)
{
    long long id = 0;
    if (argc < 2 || !ParseNumber(argv[1], &id))
        return ExitUsage;
    HWND dialog = WaitForDialog(argv[0]);
    if (!dialog)
        return TimedOut(argv[0]);
    HWND control = GetDlgItem(dialog, static_cast<int>(id));
    if (!PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control)))
        return Fail(L"the command cannot be posted");
    return ExitOk;
}

// select CAPTION ID INDEX|=TEXT: selects an item and tells the dialog as a user's choice would.
int CommandSelect(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    if (argc < 3)
        return ExitUsage;
    long long index = -1;
    if (argv[2][0] == L'=') {
        // Compared item by item: the text for CB_FINDSTRINGEXACT would have to live in the target.
        DWORD_PTR count = 0;
        if (!Send(control, CB_GETCOUNT, 0, 0, &count) || static_cast<LONG_PTR>(count) < 0)
            return Fail(L"the combo box does not answer");
        for (DWORD_PTR i = 0; i < count && index < 0; ++i) {
            std::vector<wchar_t> text;
            if (ReadComboItem(control, i, &text) && std::wcscmp(text.data(), argv[2] + 1) == 0)
                index = static_cast<long long>(i);
        }
        if (index < 0)
            return Fail(L"the combo box has no such item");
    } else if (!ParseNumber(argv[2], &index)) {
        return ExitUsage;
    }
    DWORD_PTR selected = 0;
    if (!Send(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0, &selected) ||
        static_cast<LONG_PTR>(selected) != index)
        return Fail(L"the item cannot be selected");
    int id = GetDlgCtrlID(control);
    if (!PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control)))
        return Fail(L"the change cannot be posted");
    return ExitOk;
}

// set-trackbar CAPTION ID POS: moves the thumb and tells the parent as the end of a drag would
// (WM_HSCROLL or WM_VSCROLL with TB_THUMBPOSITION, then TB_ENDTRACK).
int CommandSetTrackbar(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    long long position = 0;
    if (argc < 3 || !ParseNumber(argv[2], &position))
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
int CommandSetText(int argc, wchar_t** argv)
{
    HWND dialog, control;
    int result = ExitOk;
    if (!ResolveControl(argc, argv, &dialog, &control, &result))
        return result;
    if (argc < 3)
        return ExitUsage;
    DWORD_PTR done = 0;
    if (!Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]), &done) || !done)
        return Fail(L"the text cannot be set");
    return ExitOk;
}

// ---- the camera library's iris finder, asked again ----

// The library writes its findings into the request and traces only the status and Result, so the
// tests ask it once more, in this process, about the very pixels of a saved still: the finder looks
// at nothing but those pixels.

// iris-find DLL RAWFILE WIDTH HEIGHT: RAWFILE holds WIDTH x HEIGHT bytes of 8-bit grey, bottom-up rows,
// as a still lies in the program's memory. Prints "status result cropX cropY c1x c1y c1r c2x c2y c2r".
int CommandIrisFind(int argc, wchar_t** argv)
{
    long long width = 0, height = 0;
    if (argc < 4 || !ParseNumber(argv[2], &width) || !ParseNumber(argv[3], &height) || width <= 0 ||
        height <= 0 || width > 8192 || height > 8192)
        return ExitUsage;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> still(size);
    FILE* in = _wfopen(argv[1], L"rb");
    if (!in)
        return Fail(L"the raw still cannot be opened");
    const size_t read = std::fread(still.data(), 1, size, in);
    std::fclose(in);
    if (read != size)
        return Fail(L"the raw still is shorter than WIDTH x HEIGHT");
    HMODULE library = LoadLibraryW(argv[0]);
    if (!library)
        return Fail(L"the camera library cannot be loaded");
    using IrisFunction = int32_t(DUOAPI*)(IrisImageRequest*);
    auto find = reinterpret_cast<IrisFunction>(reinterpret_cast<void*>(GetProcAddress(library, "DuoGetIrisImage")));
    if (!find) {
        FreeLibrary(library);
        return Fail(L"the camera library has no DuoGetIrisImage");
    }
    std::vector<uint8_t> iris(640 * 480);
    IrisImageRequest request{};
    request.Size = 88;
    request.SourceBits = still.data();
    request.SourceWidth = static_cast<int32_t>(width);
    request.SourceHeight = static_cast<int32_t>(height);
    request.DestBits = iris.data();
    request.DestWidth = 640;
    request.DestHeight = 480;
    request.Result = -1;
    const int32_t status = find(&request);
    std::printf("%d %d %d %d %d %d %d %d %d %d\n", status, request.Result, request.CropX, request.CropY,
                request.Circle1X, request.Circle1Y, request.Circle1Radius, request.Circle2X, request.Circle2Y,
                request.Circle2Radius);
    FreeLibrary(library);
    return ExitOk;
}

// ---- closing the way a user does ----

// syscommand CODE [TARGET]: posts WM_SYSCOMMAND CODE (e.g. 0xF060, SC_CLOSE, as the system menu's
// "Close" and Alt+F4 send it) to the main window or TARGET.
int CommandSysCommand(int argc, wchar_t** argv)
{
    long long code = 0;
    if (argc < 1 || !ParseNumber(argv[0], &code) || code < 0)
        return ExitUsage;
    HWND window = ResolveTarget(argc >= 2 ? argv[1] : L"main");
    if (!window)
        return Fail(L"no such window");
    if (!PostMessageW(window, WM_SYSCOMMAND, static_cast<WPARAM>(code), 0))
        return Fail(L"WM_SYSCOMMAND cannot be posted");
    return ExitOk;
}

// click-close-box [TARGET]: a real left click (mouse input, not a message) in the middle of the
// caption's close button of the main window or TARGET. The button is found by asking the window
// itself where its close box is (WM_NCHITTEST answering HTCLOSE), so no frame metrics are assumed.
// Prints the point clicked. Fails when the window has no close box or something covers it.
int CommandClickCloseBox(int argc, wchar_t** argv)
{
    HWND window = ResolveTarget(argc >= 1 ? argv[0] : L"main");
    if (!window)
        return Fail(L"no such window");
    RECT outer;
    if (!GetWindowRect(window, &outer))
        return Fail(L"the window has no rectangle");
    // The caption lies in the top band of the window: find one point of the close box there on a
    // coarse grid (each question is a message to the program), then walk out to its edges.
    auto isCloseBox = [window](LONG x, LONG y, bool* answered) {
        DWORD_PTR hit = 0;
        *answered = Send(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<SHORT>(x), static_cast<SHORT>(y)), &hit);
        return *answered && static_cast<LONG_PTR>(hit) == HTCLOSE;
    };
    LONG bandBottom = outer.top + 4 * GetSystemMetrics(SM_CYCAPTION);
    if (bandBottom > outer.bottom)
        bandBottom = outer.bottom;
    bool answered = true;
    bool found = false;
    POINT seed = {};
    for (LONG y = outer.top; y < bandBottom && !found && answered; y += 2) {
        for (LONG x = outer.right - 1; x >= outer.left && x >= outer.right - 200 && answered; x -= 2) {
            if (isCloseBox(x, y, &answered)) {
                seed = {x, y};
                found = true;
                break;
            }
        }
    }
    if (!answered)
        return Fail(L"the window does not answer");
    if (!found)
        return Fail(L"the window has no close box");
    LONG left = seed.x, right = seed.x, top = seed.y, bottom = seed.y;
    while (left > outer.left && isCloseBox(left - 1, seed.y, &answered))
        --left;
    while (right + 1 < outer.right && isCloseBox(right + 1, seed.y, &answered))
        ++right;
    const LONG middleX = (left + right) / 2;
    while (top > outer.top && isCloseBox(middleX, top - 1, &answered))
        --top;
    while (bottom + 1 < outer.bottom && isCloseBox(middleX, bottom + 1, &answered))
        ++bottom;
    if (!answered)
        return Fail(L"the window does not answer");
    POINT at = {(left + right) / 2, (top + bottom) / 2};
    SetForegroundWindow(window);
    if (WindowFromPoint(at) != window)
        return Fail(L"the close box is covered by another window");
    // Every event carries the point itself: a click that relied on an earlier cursor move could land
    // where the pointer was before the move had been taken in.
    const int screenLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int screenTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (screenWidth < 2 || screenHeight < 2)
        return Fail(L"no screen size");
    const LONG normalX = static_cast<LONG>((static_cast<long long>(at.x - screenLeft) * 65535) / (screenWidth - 1));
    const LONG normalY = static_cast<LONG>((static_cast<long long>(at.y - screenTop) * 65535) / (screenHeight - 1));
    const DWORD flags[3] = {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    INPUT inputs[3] = {};
    for (int i = 0; i < 3; ++i) {
        inputs[i].type = INPUT_MOUSE;
        inputs[i].mi.dx = normalX;
        inputs[i].mi.dy = normalY;
        inputs[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    }
    if (SendInput(3, inputs, sizeof(INPUT)) != 3)
        return Fail(L"the click was not sent");
    std::printf("%ld %ld\n", at.x, at.y);
    return ExitOk;
}

struct CommandEntry {
    const wchar_t* name;
    int (*run)(int argc, wchar_t** argv);
    const wchar_t* usage;
};

constexpr CommandEntry Commands[] = {
    {L"hold-desktop", CommandHoldDesktop, L"hold-desktop READY_FILE   keep the session's desktop up until killed"},
    {L"wait", CommandWait, L"wait                      until the main window exists; prints its handle"},
    {L"wait-gone", CommandWaitGone, L"wait-gone                 until the main window is gone"},
    {L"pid", CommandPid, L"pid                       Windows process id of the program"},
    {L"title", CommandTitle, L"title                     main window title"},
    {L"menu", CommandMenu, L"menu                      top-level menu texts"},
    {L"popup", CommandPopup, L"popup N                   items of popup N: id checked radio text (tabs)"},
    {L"command", CommandCommand, L"command ID                post WM_COMMAND ID to the main window"},
    {L"char", CommandChar, L"char CODE                 post WM_CHAR CODE to the main window"},
    {L"keys", CommandKeys, L"keys CHORD                real keystrokes: alt+? alt+/ space ctrl+x"},
    {L"status", CommandStatus, L"status N                  text of status bar part N"},
    {L"rect", CommandRect, L"rect TARGET               client rect on screen: left top right bottom"},
    {L"window-rect", CommandWindowRect, L"window-rect TARGET        outer rect on screen"},
    {L"close", CommandClose, L"close [TARGET]            post WM_CLOSE (default main)"},
    {L"screenshot", CommandScreenshot, L"screenshot TARGET FILE [client|window]   24-bit BMP; TARGET or desktop"},
    {L"windows", CommandWindows, L"windows                   top-level windows of the program: class visible title"},
    {L"dialog", CommandDialog, L"dialog CAPTION            until the dialog is shown; prints its handle"},
    {L"dialog-gone", CommandDialogGone, L"dialog-gone CAPTION       until the dialog is gone"},
    {L"controls", CommandControls, L"controls CAPTION          id class enabled visible text (tabs)"},
    {L"text", CommandText, L"text CAPTION ID           control text"},
    {L"enabled", CommandEnabled, L"enabled CAPTION ID        1 or 0"},
    {L"checked", CommandChecked, L"checked CAPTION ID        BM_GETCHECK state"},
    {L"trackbar", CommandTrackbar, L"trackbar CAPTION ID       thumb position"},
    {L"trackbar-range", CommandTrackbarRange, L"trackbar-range CAPTION ID minimum and maximum"},
    {L"combo", CommandCombo, L"combo CAPTION ID          selected index and text"},
    {L"combo-items", CommandComboItems, L"combo-items CAPTION ID    all item texts"},
    {L"click", CommandClick, L"click CAPTION ID          post BM_CLICK to the button"},
    {L"dialog-command", CommandDialogCommand, L"dialog-command CAPTION ID post WM_COMMAND ID to the dialog"},
    {L"select", CommandSelect, L"select CAPTION ID N|=TEXT choose a combo item, notify CBN_SELCHANGE"},
    {L"set-trackbar", CommandSetTrackbar, L"set-trackbar CAPTION ID POS  move the thumb, notify the dialog"},
    {L"set-text", CommandSetText, L"set-text CAPTION ID TEXT  replace an edit control's text"},
    {L"syscommand", CommandSysCommand, L"syscommand CODE [TARGET] post WM_SYSCOMMAND CODE (0xF060 = SC_CLOSE)"},
    {L"click-close-box", CommandClickCloseBox, L"click-close-box [TARGET]  real mouse click on the caption's close box"},
    {L"iris-find", CommandIrisFind, L"iris-find DLL RAW W H      the library's iris finding for a raw 8-bit still"},
};

int Usage()
{
    std::fwprintf(stderr, L"usage: ocudrive [-t TIMEOUT_MS] COMMAND [ARGS]\nTARGET is main, view, "
                          L"status or dialog:CAPTION.\n");
    for (const CommandEntry& command : Commands)
        std::fwprintf(stderr, L"  %ls\n", command.usage);
    return ExitUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int next = 1;
    if (next + 1 < argc && std::wcscmp(argv[next], L"-t") == 0) {
        long long limit = 0;
        if (!ParseNumber(argv[next + 1], &limit) || limit < 0)
            return Usage();
        WaitLimitMs = static_cast<DWORD>(limit);
        next += 2;
    }
    if (next >= argc)
        return Usage();
    for (const CommandEntry& command : Commands) {
        if (std::wcscmp(argv[next], command.name) == 0) {
            int result = command.run(argc - next - 1, argv + next + 1);
            std::fflush(stdout);
            return result == ExitUsage ? Usage() : result;
        }
    }
    return Usage();
}
