// What the driver and its in-process helper ocuhook.dll agree on for a menu request.
#pragma once

#include <windows.h>

// Posted to the main window; the helper's WH_GETMESSAGE hook answers it inside the program.
constexpr wchar_t OcuhookRequestMessage[] = L"OcudriveMenuRequest";
// Shared UTF-16 text the helper fills, one line per menu entry:
//   "T<tab>text" for a top-level item,
//   "I<tab>popup<tab>id<tab>checked<tab>radio<tab>text" for an item of that popup.
constexpr wchar_t OcuhookMappingName[] = L"Local\\OcudriveMenuDump";
constexpr DWORD OcuhookMappingBytes = 64 * 1024;
// Set by the helper once the text is complete.
constexpr wchar_t OcuhookEventName[] = L"Local\\OcudriveMenuDone";
constexpr char OcuhookProcName[] = "OcuhookGetMessage";
