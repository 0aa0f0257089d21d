// The camera access library DUOCAPI.dll as this program imports it: nine functions and the iris request record.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Calling convention of the nine library functions as a library defines them (our simulated camera,
// the tests' recording stand-in). The maker's convention is not known for certain, so the 32-bit
// program does not depend on it: it calls through DuoInvoke below, which works with either. A
// library built with DUOCAPI_CDECL exports the same undecorated names with __cdecl.
#if defined(DUOCAPI_CDECL)
#define DUOAPI __cdecl
#else
#define DUOAPI __stdcall
#endif

// Request and answer of DuoGetIrisImage. The caller fills Size .. DestHeight, the library fills
// Result .. Circle2Radius. On i686 this is exactly the library's 88-byte record; on x86_64 the two
// pointer fields widen to 8 bytes (our own library is built from this same declaration).
struct IrisImageRequest {
    int32_t Size;           // IrisRequestSize: the record's size as the library knows it
    uint8_t* SourceBits;    // still pixels, 8-bit grey, bottom-up rows
    int32_t SourceWidth;
    int32_t SourceHeight;
    uint8_t* DestBits;      // 640 x 480 8-bit iris image, bottom-up rows
    int32_t DestWidth;
    int32_t DestHeight;
    int32_t Result;         // 0 when the iris image was produced
    int32_t CropX;          // top-left corner of the 640 x 480 area in the still (x right, y down)
    int32_t CropY;
    int32_t Circle1X;       // circles: centre relative to the crop corner
    int32_t Circle1Y;
    int32_t Circle1Radius;
    int32_t Circle2X;
    int32_t Circle2Y;
    int32_t Circle2Radius;
    int32_t Reserved[6];    // neither set nor read
};

// What every caller puts in Size, on every target: the size of the library's own (i686) record, below
// which the library refuses the request without writing to it.
constexpr int32_t IrisRequestSize = 88;
// The iris image the library writes: 8-bit grey, bottom-up rows.
constexpr int32_t IrisRequestWidth = 640;
constexpr int32_t IrisRequestHeight = 480;

#if defined(__i386__)
static_assert(sizeof(IrisImageRequest) == IrisRequestSize, "iris request must be the library's 88-byte record");
static_assert(offsetof(IrisImageRequest, Size) == 0, "layout");
static_assert(offsetof(IrisImageRequest, SourceBits) == 4, "layout");
static_assert(offsetof(IrisImageRequest, SourceWidth) == 8, "layout");
static_assert(offsetof(IrisImageRequest, SourceHeight) == 12, "layout");
static_assert(offsetof(IrisImageRequest, DestBits) == 16, "layout");
static_assert(offsetof(IrisImageRequest, DestWidth) == 20, "layout");
static_assert(offsetof(IrisImageRequest, DestHeight) == 24, "layout");
static_assert(offsetof(IrisImageRequest, Result) == 28, "layout");
static_assert(offsetof(IrisImageRequest, CropX) == 32, "layout");
static_assert(offsetof(IrisImageRequest, CropY) == 36, "layout");
static_assert(offsetof(IrisImageRequest, Circle1X) == 40, "layout");
static_assert(offsetof(IrisImageRequest, Circle1Y) == 44, "layout");
static_assert(offsetof(IrisImageRequest, Circle1Radius) == 48, "layout");
static_assert(offsetof(IrisImageRequest, Circle2X) == 52, "layout");
static_assert(offsetof(IrisImageRequest, Circle2Y) == 56, "layout");
static_assert(offsetof(IrisImageRequest, Circle2Radius) == 60, "layout");
static_assert(offsetof(IrisImageRequest, Reserved) == 64, "layout");
#else
static_assert(sizeof(IrisImageRequest) == IrisRequestSize + 2 * (sizeof(void*) - 4) + 8,
              "only the pointer fields (and their alignment) may widen");
#endif

// A request for the iris image of an 8-bit still (tightly packed bottom-up rows) into a buffer of
// IrisRequestWidth x IrisRequestHeight bytes; the answer fields start at 0. Neither buffer is owned.
constexpr IrisImageRequest IrisRequestFor(uint8_t* stillBits, int32_t stillWidth, int32_t stillHeight,
                                          uint8_t* irisBits)
{
    IrisImageRequest request{};
    request.Size = IrisRequestSize;
    request.SourceBits = stillBits;
    request.SourceWidth = stillWidth;
    request.SourceHeight = stillHeight;
    request.DestBits = irisBits;
    request.DestWidth = IrisRequestWidth;
    request.DestHeight = IrisRequestHeight;
    return request;
}

// Byte size of the bitmap info that every DuoSaveBmpW call passes: a 40-byte header and 256 colour entries.
constexpr uint32_t BitmapInfoBytes = 1064;

// DuoInvoke(entry, arguments...) calls a library function whose address is known (an import, or
// GetProcAddress) with 32-bit arguments. On i686 it goes through DuoCallEntry, which keeps the stack
// pointer in a frame register across the call and restores it afterwards, so that the call comes back
// sound whether the library cleans up the arguments itself (__stdcall) or leaves that to the caller
// (__cdecl). x86_64 has a single convention: the call is a plain one.
#if defined(__i386__)
extern "C" int32_t DuoCallEntry(const void* entry, const uint32_t* words, uint32_t count);

template <typename T>
constexpr uint32_t DuoWord(T value)
{
    static_assert(sizeof(T) == 4, "every argument of the camera library is one 32-bit word");
    if constexpr (std::is_pointer_v<T>)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    else
        return static_cast<uint32_t>(value);
}

template <typename... Args>
inline int32_t DuoInvoke(const void* entry, Args... args)
{
    const uint32_t words[sizeof...(Args) + 1] = {DuoWord(args)..., 0};
    return DuoCallEntry(entry, words, sizeof...(Args));
}
#else
template <typename... Args>
inline int32_t DuoInvoke(const void* entry, Args... args)
{
    return reinterpret_cast<int32_t (*)(Args...)>(entry)(args...);
}
#endif

#if defined(__i386__) && !defined(DUOCAPI_EXPORTS)
// The 32-bit program: the imports under their link names (the import library's __stdcall-decorated
// symbols, which bind to the library's undecorated exports), reached only through DuoInvoke.
extern "C" {
void DuoEntryOpen(void) __asm__("_DuoOpen@0");
void DuoEntryClose(void) __asm__("_DuoClose@0");
void DuoEntryGetImage(void) __asm__("_DuoGetImage@12");
void DuoEntryGetIrisImage(void) __asm__("_DuoGetIrisImage@4");
void DuoEntryDecompressMjpg(void) __asm__("_DuoDecompressMjpg@20");
void DuoEntrySaveJpgW(void) __asm__("_DuoSaveJpgW@12");
void DuoEntrySaveBmpW(void) __asm__("_DuoSaveBmpW@20");
void DuoEntryGetControlValue(void) __asm__("_DuoGetControlValue@16");
void DuoEntrySetControlValue(void) __asm__("_DuoSetControlValue@12");
}

inline const void* DuoEntry(void (*entry)(void))
{
    return reinterpret_cast<const void*>(entry);
}

inline int32_t DuoOpen(void)
{
    return DuoInvoke(DuoEntry(DuoEntryOpen));
}
inline int32_t DuoClose(void)
{
    return DuoInvoke(DuoEntry(DuoEntryClose));
}
inline int32_t DuoGetImage(void* buffer, uint32_t capacity, uint32_t* count)
{
    return DuoInvoke(DuoEntry(DuoEntryGetImage), buffer, capacity, count);
}
inline int32_t DuoGetIrisImage(IrisImageRequest* request)
{
    return DuoInvoke(DuoEntry(DuoEntryGetIrisImage), request);
}
inline int32_t DuoDecompressMjpg(void* dest, uint32_t destCapacity, const void* jpeg, uint32_t jpegLength,
                                 int32_t format)
{
    return DuoInvoke(DuoEntry(DuoEntryDecompressMjpg), dest, destCapacity, jpeg, jpegLength, format);
}
inline int32_t DuoSaveJpgW(const wchar_t* path, const void* jpeg, uint32_t length)
{
    return DuoInvoke(DuoEntry(DuoEntrySaveJpgW), path, jpeg, length);
}
inline int32_t DuoSaveBmpW(const wchar_t* path, const void* bits, uint32_t imageSize, const BITMAPINFO* info,
                           uint32_t infoSize)
{
    return DuoInvoke(DuoEntry(DuoEntrySaveBmpW), path, bits, imageSize, info, infoSize);
}
inline int32_t DuoGetControlValue(int32_t id, void* value, int32_t width, uint32_t* count)
{
    return DuoInvoke(DuoEntry(DuoEntryGetControlValue), id, value, width, count);
}
inline int32_t DuoSetControlValue(int32_t id, int32_t value, int32_t width)
{
    return DuoInvoke(DuoEntry(DuoEntrySetControlValue), id, value, width);
}
#else
// The library's own definitions (DUOCAPI_EXPORTS), and the 64-bit program, which calls directly.
extern "C" {
int32_t DUOAPI DuoOpen(void);
int32_t DUOAPI DuoClose(void);
// Fetches one frame of the current mode into buffer (at most capacity bytes); *count receives the
// byte count written (the JPEG length for a compressed still).
int32_t DUOAPI DuoGetImage(void* buffer, uint32_t capacity, uint32_t* count);
int32_t DUOAPI DuoGetIrisImage(IrisImageRequest* request);
int32_t DUOAPI DuoDecompressMjpg(void* dest, uint32_t destCapacity, const void* jpeg, uint32_t jpegLength,
                                 int32_t format);
int32_t DUOAPI DuoSaveJpgW(const wchar_t* path, const void* jpeg, uint32_t length);
int32_t DUOAPI DuoSaveBmpW(const wchar_t* path, const void* bits, uint32_t imageSize, const BITMAPINFO* info,
                           uint32_t infoSize);
// width is 2, 4 or 512 bytes; count may be null and is never read by this program.
int32_t DUOAPI DuoGetControlValue(int32_t id, void* value, int32_t width, uint32_t* count);
int32_t DUOAPI DuoSetControlValue(int32_t id, int32_t value, int32_t width);
}
#endif
