// What the driver and its in-process helper ocuhook.dll agree on for a request.
#pragma once

#include <windows.h>

#include <cwchar>

// Posted to a window of the program with one of the request kinds below as wParam; the helper's
// WH_GETMESSAGE hook answers it inside the program.
constexpr wchar_t OcuhookRequestMessage[] = L"OcudriveMenuRequest";
// The menu of the window, one line per menu entry:
//   "T<tab>text" for a top-level item,
//   "I<tab>popup<tab>id<tab>checked<tab>radio<tab>text" for an item of that popup.
constexpr WPARAM OcuhookMenuRequest = 0;
// The texts drawn by the window's static controls and status bar parts, each measured with the font
// its control draws with:
//   "S<tab>id<tab>room width<tab>room height<tab>text width<tab>text height<tab>text" for a static,
//   "P<tab>part<tab>room width<tab>room height<tab>text width<tab>text height<tab>text" for a part,
// and one line "F<tab>face" with the face a request for Marlett (the caption buttons' font) gets.
constexpr WPARAM OcuhookTextsRequest = 1;
// Each request has objects of its own, named after its number (posted as lParam; made of the driver's
// process id and a count). A request that a driver gave up waiting for, still in the program's queue,
// is then answered into objects nobody reads, never into a later request's while its driver reads.
// Shared UTF-16 text the helper fills with the lines of the answer.
constexpr wchar_t OcuhookMappingPrefix[] = L"Local\\OcudriveDump-";
constexpr DWORD OcuhookMappingBytes = 64 * 1024;
// Set by the helper once the text is complete.
constexpr wchar_t OcuhookEventPrefix[] = L"Local\\OcudriveDone-";
// The name of one of a request's objects: prefix and request number.
inline void OcuhookObjectName(const wchar_t* prefix, LPARAM request, wchar_t (&name)[64])
{
    _snwprintf_s(name, 64, _TRUNCATE, L"%ls%lu", prefix, static_cast<unsigned long>(request));
}
constexpr char OcuhookProcName[] = "OcuhookGetMessage";
