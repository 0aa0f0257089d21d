// The end-to-end driver's commands for the session's desktop, the main window (title, menu, commands,
// keys, status bar, rectangles) and closing it the way a user does.
#include "driver.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>

#include "ocuhook.h"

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

namespace {

// The helper ocuhook.dll's answer to a request of this kind about this window of the program, read
// inside the program's process (see ocuhook.h for the lines). False when the helper cannot be loaded
// or does not answer in time.
bool ReadHookDump(HWND target, WPARAM kind, std::vector<std::wstring>* lines)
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
    // The request's number: the driver's process id and a count of its requests. Its objects must be
    // new, or someone else's answer could be read.
    static unsigned sent = 0;
    const LPARAM request = static_cast<LPARAM>((GetCurrentProcessId() << 8) | (++sent & 0xff));
    wchar_t mappingName[64], eventName[64];
    OcuhookObjectName(OcuhookMappingPrefix, request, mappingName);
    OcuhookObjectName(OcuhookEventPrefix, request, eventName);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, OcuhookMappingBytes,
                                        mappingName);
    bool fresh = mapping && GetLastError() != ERROR_ALREADY_EXISTS;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, eventName);
    fresh = fresh && done && GetLastError() != ERROR_ALREADY_EXISTS;
    void* view = fresh ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, OcuhookMappingBytes) : nullptr;
    bool answered = false;
    if (proc && view && done) {
        DWORD thread = GetWindowThreadProcessId(target, nullptr);
        HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc, helper, thread);
        if (hook) {
            answered = PostMessageW(target, RegisterWindowMessageW(OcuhookRequestMessage), kind, request) &&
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

// The program's menu as the helper lists it, each line split at its tabs. On failure the reason is said
// and *result holds the exit code.
bool ReadMenuEntries(std::vector<std::vector<std::wstring>>* entries, int* result)
{
    HWND window = FindMainWindow();
    if (!window) {
        *result = Fail(L"no main window");
        return false;
    }
    std::vector<std::wstring> lines;
    if (!ReadHookDump(window, OcuhookMenuRequest, &lines)) {
        *result = Fail(L"the menu cannot be read");
        return false;
    }
    for (const std::wstring& line : lines)
        entries->push_back(Fields(line));
    return true;
}

int PostToMainWindow(int argc, wchar_t** argv, UINT message)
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

}  // namespace

int CommandMenu(int, wchar_t**)
{
    std::vector<std::vector<std::wstring>> entries;
    int result = ExitOk;
    if (!ReadMenuEntries(&entries, &result))
        return result;
    for (const std::vector<std::wstring>& fields : entries)
        if (fields.size() == 2 && fields[0] == L"T")
            PrintLine(fields[1].c_str());
    return ExitOk;
}

// One line per item of a top-level popup: command id, checked (0/1), radio mark (0/1), text.
int CommandPopup(int argc, wchar_t** argv)
{
    long long index = 0;
    if (argc < 1 || !ParseNumber(argv[0], &index))
        return ExitUsage;
    std::vector<std::vector<std::wstring>> entries;
    int result = ExitOk;
    if (!ReadMenuEntries(&entries, &result))
        return result;
    long long popups = 0;
    for (const std::vector<std::wstring>& fields : entries) {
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

int CommandCommand(int argc, wchar_t** argv)
{
    return PostToMainWindow(argc, argv, WM_COMMAND);
}

int CommandChar(int argc, wchar_t** argv)
{
    return PostToMainWindow(argc, argv, WM_CHAR);
}

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

int CommandRect(int argc, wchar_t** argv)
{
    return PrintTargetRect(argc, argv, true);
}

int CommandWindowRect(int argc, wchar_t** argv)
{
    return PrintTargetRect(argc, argv, false);
}

// The texts of the target's static controls and status bar parts with the room each has and the room
// it takes in its own font, measured inside the program (see ocuhook.h for the lines), and the face
// the program gets for Marlett.
int CommandTexts(int argc, wchar_t** argv)
{
    if (argc < 1)
        return ExitUsage;
    HWND target = ResolveTarget(argv[0]);
    if (!target)
        return Fail(L"no such window");
    std::vector<std::wstring> lines;
    if (!ReadHookDump(target, OcuhookTextsRequest, &lines))
        return Fail(L"the texts cannot be measured");
    for (const std::wstring& line : lines)
        PrintLine(line.c_str());
    return ExitOk;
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

namespace {

// Where a caption button of the window lies on screen (right and bottom exclusive), found by asking
// the window itself where it is (WM_NCHITTEST answering `hit`), so no frame metrics are assumed.
// Returns what went wrong, or nullptr with *box set.
const wchar_t* FindCaptionButton(HWND window, LRESULT hit, RECT* box)
{
    RECT outer;
    if (!GetWindowRect(window, &outer))
        return L"the window has no rectangle";
    auto isButton = [window, hit](LONG x, LONG y, bool* answered) {
        DWORD_PTR answer = 0;
        *answered = Send(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<SHORT>(x), static_cast<SHORT>(y)), &answer);
        return *answered && static_cast<LONG_PTR>(answer) == hit;
    };
    // The caption lies in the top band of the window: find one point of the button there on a
    // coarse grid (each question is a message to the program), then walk out to its edges.
    LONG bandBottom = outer.top + 4 * GetSystemMetrics(SM_CYCAPTION);
    if (bandBottom > outer.bottom)
        bandBottom = outer.bottom;
    bool answered = true;
    bool found = false;
    POINT seed = {};
    for (LONG y = outer.top; y < bandBottom && !found && answered; y += 2) {
        for (LONG x = outer.right - 1; x >= outer.left && x >= outer.right - 200 && answered; x -= 2) {
            if (isButton(x, y, &answered)) {
                seed = {x, y};
                found = true;
                break;
            }
        }
    }
    if (!answered)
        return L"the window does not answer";
    if (!found)
        return L"the window has no such caption button";
    LONG left = seed.x, right = seed.x, top = seed.y, bottom = seed.y;
    while (left > outer.left && isButton(left - 1, seed.y, &answered))
        --left;
    while (right + 1 < outer.right && isButton(right + 1, seed.y, &answered))
        ++right;
    const LONG middleX = (left + right) / 2;
    while (top > outer.top && isButton(middleX, top - 1, &answered))
        --top;
    while (bottom + 1 < outer.bottom && isButton(middleX, bottom + 1, &answered))
        ++bottom;
    if (!answered)
        return L"the window does not answer";
    *box = {left, top, right + 1, bottom + 1};
    return nullptr;
}

}  // namespace

// caption-button min|max|close [TARGET]: where that caption button of the main window or TARGET lies
// on screen: left top right bottom.
int CommandCaptionButton(int argc, wchar_t** argv)
{
    if (argc < 1)
        return ExitUsage;
    LRESULT hit = 0;
    if (std::wcscmp(argv[0], L"min") == 0)
        hit = HTMINBUTTON;
    else if (std::wcscmp(argv[0], L"max") == 0)
        hit = HTMAXBUTTON;
    else if (std::wcscmp(argv[0], L"close") == 0)
        hit = HTCLOSE;
    else
        return ExitUsage;
    HWND window = ResolveTarget(argc >= 2 ? argv[1] : L"main");
    if (!window)
        return Fail(L"no such window");
    RECT box;
    if (const wchar_t* problem = FindCaptionButton(window, hit, &box))
        return Fail(problem);
    std::printf("%ld %ld %ld %ld\n", box.left, box.top, box.right, box.bottom);
    return ExitOk;
}

// click-close-box [TARGET]: a real left click (mouse input, not a message) in the middle of the
// caption's close button of the main window or TARGET (see FindCaptionButton). Prints the point
// clicked. Fails when the window has no close box or something covers it.
int CommandClickCloseBox(int argc, wchar_t** argv)
{
    HWND window = ResolveTarget(argc >= 1 ? argv[0] : L"main");
    if (!window)
        return Fail(L"no such window");
    RECT box;
    if (const wchar_t* problem = FindCaptionButton(window, HTCLOSE, &box))
        return Fail(problem);
    const LONG left = box.left, right = box.right - 1, top = box.top, bottom = box.bottom - 1;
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
