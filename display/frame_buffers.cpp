// The preview, still and iris bitmap buffers (DIB sections the camera library writes into) and the
// heap block for compressed stills.
#include "display/frame_buffers.h"

#include <cstdlib>
#include <cstring>

#include "app/main_window.h"
#include "settings/camera_settings.h"
#include "settings/tables.h"

FrameBuffer PreviewBuffer;
FrameBuffer StillBuffer;
FrameBuffer IrisBuffer;
uint8_t* JpegBuffer;
uint32_t JpegBufferSize;

namespace {

void DeleteBitmap(FrameBuffer& buffer)
{
    if (buffer.Bitmap)
        DeleteObject(buffer.Bitmap);
    buffer.Bitmap = nullptr;
    buffer.Bits = nullptr;
}

void FillHeader(FrameBuffer& buffer)
{
    std::memset(&buffer.Info.Header, 0, sizeof buffer.Info.Header);
    buffer.Info.Header.biSize = sizeof(BITMAPINFOHEADER);
    buffer.Info.Header.biWidth = static_cast<LONG>(buffer.Width);
    buffer.Info.Header.biHeight = static_cast<LONG>(buffer.Height);
    buffer.Info.Header.biPlanes = 1;
}

void FillGreyPalette(BitmapInfo256& info)
{
    for (int i = 0; i < 256; ++i) {
        const BYTE level = static_cast<BYTE>(i);
        info.Colors[i] = RGBQUAD{level, level, level, 0};
    }
}

// Bit count, compression, colour table or masks and ImageSize for a format code; false for an unknown code.
bool FillFormat(FrameBuffer& buffer, uint32_t format)
{
    BITMAPINFOHEADER& header = buffer.Info.Header;
    const uint64_t pixels = static_cast<uint64_t>(buffer.Width) * buffer.Height;
    uint32_t bytesPerPixel = 0;
    switch (format) {
    case FormatRgb24:
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        bytesPerPixel = 3;
        break;
    case FormatRgb565: {
        header.biBitCount = 16;
        header.biCompression = BI_BITFIELDS;
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(buffer.Info.Colors, masks, sizeof masks);
        bytesPerPixel = 2;
        break;
    }
    case FormatRgb8:
        header.biBitCount = 8;
        header.biCompression = BI_RGB;
        FillGreyPalette(buffer.Info);
        bytesPerPixel = 1;
        break;
    default:
        return false;
    }
    // A size whose byte count does not fit 32 bits cannot be a frame; it gets no bitmap below.
    const uint64_t bytes = pixels * bytesPerPixel;
    buffer.ImageSize = bytes > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
    return true;
}

// True when the section's pixel memory holds ImageSize bytes, the count the camera library may write.
// A size above the signed range turns into a negative header field: a height of 0xFFFFFFF0 makes a
// top-down bitmap of 16 rows while ImageSize still counts four thousand million of them.
bool HoldsImageSize(HBITMAP bitmap, uint32_t imageSize)
{
    DIBSECTION section{};
    if (GetObjectW(bitmap, sizeof section, &section) != static_cast<int>(sizeof section))
        return false;
    if (section.dsBm.bmWidthBytes <= 0 || section.dsBm.bmHeight <= 0 || section.dsBmih.biHeight <= 0)
        return false;
    return static_cast<uint64_t>(section.dsBm.bmWidthBytes) * static_cast<uint64_t>(section.dsBm.bmHeight) >=
           imageSize;
}

// The DIB section for a filled header. On failure (for instance a size of 0) the buffer has no bitmap.
void CreateSection(FrameBuffer& buffer)
{
    HDC dc = GetDC(MainWindow);
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    if (buffer.ImageSize != 0)
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&buffer.Info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(MainWindow, dc);
    if (bitmap && !HoldsImageSize(bitmap, buffer.ImageSize)) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    buffer.Bitmap = bitmap;
    buffer.Bits = bitmap ? static_cast<uint8_t*>(bits) : nullptr;
}

// Width and height from a resolution code, or from the destination fields for "Custom" and above.
bool ResolveSize(uint32_t code, uint32_t destWidth, uint32_t destHeight, FrameBuffer& buffer)
{
    if (code < CustomResolution)
        return FindResolution(code, &buffer.Width, &buffer.Height) == 0;
    buffer.Width = destWidth;
    buffer.Height = destHeight;
    return true;
}

void ResizeJpegBuffer(uint32_t width, uint32_t height)
{
    const uint64_t bytes = static_cast<uint64_t>(width) * height * 3;
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
        return;  // keeps the previous block, as a failed resize does
    void* block = std::realloc(JpegBuffer, static_cast<size_t>(bytes));
    if (!block)
        return;
    JpegBuffer = static_cast<uint8_t*>(block);
    JpegBufferSize = static_cast<uint32_t>(bytes);
}

}  // namespace

int32_t CreateIrisBuffer()
{
    DeleteBitmap(IrisBuffer);
    IrisBuffer.Width = IrisWidth;
    IrisBuffer.Height = IrisHeight;
    FillHeader(IrisBuffer);
    FillFormat(IrisBuffer, FormatRgb8);
    CreateSection(IrisBuffer);
    return 0;
}

int32_t CreatePreviewBuffer()
{
    DeleteBitmap(PreviewBuffer);
    const CameraSettings* s = CurrentSettings();
    if (!s)
        return 1;
    if (!ResolveSize(s->PreviewRes, s->PreviewResDestWidth, s->PreviewResDestHeight, PreviewBuffer))
        return 1;
    FillHeader(PreviewBuffer);
    if (!FillFormat(PreviewBuffer, s->PreviewFormat))
        return 1;
    CreateSection(PreviewBuffer);
    return 0;
}

int32_t CreateStillBuffer()
{
    DeleteBitmap(StillBuffer);
    const CameraSettings* s = CurrentSettings();
    if (!s)
        return 1;
    if (!ResolveSize(s->StillRes, s->StillResDestWidth, s->StillResDestHeight, StillBuffer))
        return 1;
    uint32_t format = s->StillFormat;
    if (format == FormatMjpg) {
        ResizeJpegBuffer(StillBuffer.Width, StillBuffer.Height);
        format = s->PreviewFormat;  // the compressed still is decoded into the preview format
    }
    FillHeader(StillBuffer);
    if (!FillFormat(StillBuffer, format))
        return 1;
    CreateSection(StillBuffer);
    return 0;
}

void ReleaseBuffers()
{
    DeleteBitmap(PreviewBuffer);
    DeleteBitmap(StillBuffer);
    DeleteBitmap(IrisBuffer);
}

void FreeJpegBuffer()
{
    std::free(JpegBuffer);
    JpegBuffer = nullptr;
    JpegBufferSize = 0;
}
