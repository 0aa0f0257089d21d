// The camera access library DUOCAPI.dll as this program imports it: nine functions and the iris request record.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

// Calling convention of the nine library functions. It must match the one in the camera maker's
// header; the 32-bit program and the library only work together when both agree.
#define DUOAPI __stdcall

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
