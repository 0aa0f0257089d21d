// What the driver and its in-process helper ocuhook.dll agree on for a request.
#pragma once

#include <windows.h>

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
// Shared UTF-16 text the helper fills with the lines of the answer.
constexpr wchar_t OcuhookMappingName[] = L"Local\\OcudriveMenuDump";
constexpr DWORD OcuhookMappingBytes = 64 * 1024;
// Set by the helper once the text is complete.
constexpr wchar_t OcuhookEventName[] = L"Local\\OcudriveMenuDone";
constexpr char OcuhookProcName[] = "OcuhookGetMessage";
