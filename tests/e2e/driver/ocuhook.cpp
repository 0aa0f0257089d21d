// Loaded into the running program by the driver's message hook, to read what only the program's own
// process can read: its menu (Wine keeps a menu's items in the process that made it). The answer goes
// back through a shared text block and an event that the driver created for this one request.
#include <windows.h>

#include <cwchar>

#include "ocuhook.h"

namespace {

// Appends one line to the shared block; a line that no longer fits is dropped whole, and the
// driver sees the block end early.
struct DumpText {
    wchar_t* text;
    size_t capacity;  // characters, including the terminating 0
    size_t used;
};

void AppendLine(DumpText* dump, const wchar_t* line)
{
    size_t length = std::wcslen(line);
    if (dump->used + length + 2 > dump->capacity)
        return;
    std::wmemcpy(dump->text + dump->used, line, length);
    dump->used += length;
    dump->text[dump->used++] = L'\n';
    dump->text[dump->used] = L'\0';
}

void DumpMenu(HWND window, DumpText* dump)
{
    HMENU menu = GetMenu(window);
    int count = menu ? GetMenuItemCount(menu) : -1;
    for (int top = 0; top < count; ++top) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, top, text, 256, MF_BYPOSITION);
        wchar_t line[320];
        _snwprintf_s(line, 320, _TRUNCATE, L"T\t%ls", text);
        AppendLine(dump, line);
        HMENU popup = GetSubMenu(menu, top);
        int items = popup ? GetMenuItemCount(popup) : 0;
        for (int i = 0; i < items; ++i) {
            wchar_t itemText[256] = {};
            MENUITEMINFOW item = {};
            item.cbSize = sizeof item;
            item.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
            item.dwTypeData = itemText;
            item.cch = 256;
            if (!GetMenuItemInfoW(popup, i, TRUE, &item))
                continue;
            _snwprintf_s(line, 320, _TRUNCATE, L"I\t%d\t%u\t%d\t%d\t%ls", top, item.wID,
                         (item.fState & MFS_CHECKED) ? 1 : 0, (item.fType & MFT_RADIOCHECK) ? 1 : 0, itemText);
            AppendLine(dump, line);
        }
    }
}

void AnswerMenuRequest(HWND window)
{
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, OcuhookMappingName);
    HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, OcuhookEventName);
    if (mapping && done) {
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, OcuhookMappingBytes);
        if (view) {
            DumpText dump = {static_cast<wchar_t*>(view), OcuhookMappingBytes / sizeof(wchar_t), 0};
            dump.text[0] = L'\0';
            DumpMenu(window, &dump);
            UnmapViewOfFile(view);
            SetEvent(done);
        }
    }
    if (done)
        CloseHandle(done);
    if (mapping)
        CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK OcuhookGetMessage(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        if (message->message == RegisterWindowMessageW(OcuhookRequestMessage))
            AnswerMenuRequest(message->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
