// Loaded into the running program by the driver's message hook, to read what only the program's own
// process can read: its menu (Wine keeps a menu's items in the process that made it), and the room its
// texts need in the fonts they are drawn with (a font handle means nothing in another process). The
// answer goes back through a shared text block and an event that the driver created for this one
// request, named after it.
#include <windows.h>

#include <commctrl.h>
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

// Width and height of one line of text in the font the control draws with (its WM_GETFONT, or the
// system font a control without one uses).
SIZE LineSize(HWND control, const wchar_t* text, UINT flags)
{
    SIZE size = {};
    HDC dc = GetDC(control);
    if (!dc)
        return size;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    RECT box = {};
    DrawTextW(dc, text, -1, &box, flags | DT_CALCRECT | DT_SINGLELINE);
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(control, dc);
    size.cx = box.right - box.left;
    size.cy = box.bottom - box.top;
    return size;
}

void AppendMeasure(DumpText* dump, wchar_t kind, long index, long roomWidth, long roomHeight, SIZE need,
                   const wchar_t* text)
{
    wchar_t line[400];
    _snwprintf_s(line, 400, _TRUNCATE, L"%lc\t%ld\t%ld\t%ld\t%ld\t%ld\t%ls", kind, index, roomWidth, roomHeight,
                 static_cast<long>(need.cx), static_cast<long>(need.cy), text);
    AppendLine(dump, line);
}

void MeasureStatic(HWND control, DumpText* dump)
{
    LONG style = GetWindowLongW(control, GWL_STYLE);
    switch (style & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        break;
    default:
        return;  // pictures, frames and owner-drawn statics draw no text of their own
    }
    wchar_t text[256] = {};
    if (!GetWindowTextW(control, text, 256) || !text[0])
        return;
    RECT room = {};
    GetClientRect(control, &room);
    SIZE need = LineSize(control, text, DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
    AppendMeasure(dump, L'S', GetDlgCtrlID(control), room.right, room.bottom, need, text);
}

// A status bar draws each part's text inside a one-pixel sunken edge, 3 pixels in from its left side.
constexpr long StatusEdge = 1;
constexpr long StatusTextInset = 3;

void MeasureStatusParts(HWND status, DumpText* dump)
{
    int parts = static_cast<int>(SendMessageW(status, SB_GETPARTS, 0, 0));
    for (int part = 0; part < parts && part < 256; ++part) {
        RECT box = {};
        if (!SendMessageW(status, SB_GETRECT, part, reinterpret_cast<LPARAM>(&box)))
            continue;
        wchar_t text[256] = {};
        if (LOWORD(SendMessageW(status, SB_GETTEXTLENGTHW, part, 0)) >= 256)
            continue;
        SendMessageW(status, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
        SIZE need = LineSize(status, text, DT_NOPREFIX);
        AppendMeasure(dump, L'P', part, box.right - box.left - 2 * StatusEdge - StatusTextInset,
                      box.bottom - box.top - 2 * StatusEdge, need, text);
    }
}

BOOL CALLBACK MeasureChild(HWND child, LPARAM param)
{
    DumpText* dump = reinterpret_cast<DumpText*>(param);
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (_wcsicmp(className, L"Static") == 0)
        MeasureStatic(child, dump);
    else if (_wcsicmp(className, STATUSCLASSNAMEW) == 0)
        MeasureStatusParts(child, dump);
    return TRUE;
}

// The face GDI gives a request for Marlett, the font of the caption buttons' symbols.
void DumpCaptionFont(DumpText* dump)
{
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Marlett");
    HDC dc = GetDC(nullptr);
    wchar_t face[LF_FACESIZE] = {};
    if (font && dc) {
        HGDIOBJ previous = SelectObject(dc, font);
        GetTextFaceW(dc, LF_FACESIZE, face);
        SelectObject(dc, previous);
    }
    if (dc)
        ReleaseDC(nullptr, dc);
    if (font)
        DeleteObject(font);
    wchar_t line[LF_FACESIZE + 4];
    _snwprintf_s(line, LF_FACESIZE + 4, _TRUNCATE, L"F\t%ls", face);
    AppendLine(dump, line);
}

void DumpTexts(HWND window, DumpText* dump)
{
    DumpCaptionFont(dump);
    EnumChildWindows(window, MeasureChild, reinterpret_cast<LPARAM>(dump));
}

void AnswerRequest(HWND window, WPARAM kind, LPARAM request)
{
    wchar_t mappingName[64], eventName[64];
    OcuhookObjectName(OcuhookMappingPrefix, request, mappingName);
    OcuhookObjectName(OcuhookEventPrefix, request, eventName);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, mappingName);
    HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
    if (mapping && done) {
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, OcuhookMappingBytes);
        if (view) {
            DumpText dump = {static_cast<wchar_t*>(view), OcuhookMappingBytes / sizeof(wchar_t), 0};
            dump.text[0] = L'\0';
            if (kind == OcuhookTextsRequest)
                DumpTexts(window, &dump);
            else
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
            AnswerRequest(message->hwnd, message->wParam, message->lParam);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
