// The DIB-section buffers that the camera library writes frames into and the image view blits from.
#pragma once

#include <windows.h>
#include <cstdint>

// A bitmap info block of exactly 1064 bytes: header and 256 colour entries (or the three 16-bit masks).
struct BitmapInfo256 {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
};
static_assert(sizeof(BitmapInfo256) == 1064, "bitmap info is 40 + 256 * 4 bytes");

struct FrameBuffer {
    HBITMAP Bitmap;     // the DIB section; null while the buffer has no bitmap
    uint8_t* Bits;      // its pixel memory; never used while Bitmap is null
    BitmapInfo256 Info;
    uint32_t Width;
    uint32_t Height;
    uint32_t ImageSize; // Width * Height * bytes per pixel, no row padding
};

extern FrameBuffer PreviewBuffer;
extern FrameBuffer StillBuffer;
extern FrameBuffer IrisBuffer;
extern uint8_t* JpegBuffer;        // compressed still data; owned here, freed at exit
extern uint32_t JpegBufferSize;

constexpr uint32_t IrisWidth = 640;
constexpr uint32_t IrisHeight = 480;

int32_t CreateIrisBuffer();
int32_t CreatePreviewBuffer();
int32_t CreateStillBuffer();
void ReleaseBuffers();
void FreeJpegBuffer();
// True when the buffer has pixel memory that the camera library may write into.
inline bool HasPixels(const FrameBuffer& buffer) { return buffer.Bitmap != nullptr && buffer.Bits != nullptr; }
