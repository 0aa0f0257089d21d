// Still capture: the camera-button and the requested capture, and the BMP, JPG and iris-set writers.
#include "camera/capture.h"

#include <cwchar>
#include <initializer_list>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "camera/session.h"
#include "display/frame_buffers.h"
#include "settings/camera_settings.h"

void(WINAPI* LocalTimeSource)(SYSTEMTIME*) = GetLocalTime;

namespace {

constexpr size_t StampChars = 64;
constexpr size_t FileNameChars = 128;
// A camera that never reports its flash ready must not hang the program: after this long the still is
// taken without waiting further.
constexpr DWORD FlashReadyWaitMs = 2000;
// Result of a request the library did not answer: no iris image.
constexpr int32_t NoIrisImage = 1;

// The library's findings are outside input. A shape is drawn only when all its coordinates, summed in
// 64 bits, lie within the 16-bit range that every GDI draws safely; a wild answer can neither wrap round
// onto the picture nor hand GDI a figure too large to draw (Wine faults on an ellipse a million wide).
constexpr int64_t DrawingLimit = 32767;

bool Drawable(std::initializer_list<int64_t> coordinates)
{
    for (int64_t c : coordinates)
        if (c < -DrawingLimit || c > DrawingLimit)
            return false;
    return true;
}

void DrawCircle(HDC dc, int64_t centreX, int64_t centreY, int64_t radius)
{
    const int64_t left = centreX - radius, top = centreY - radius, right = centreX + radius, bottom = centreY + radius;
    if (Drawable({left, top, right, bottom}))
        Ellipse(dc, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
}

void FormatFileName(wchar_t* name, const wchar_t* prefix, const wchar_t* stamp, const wchar_t* extension)
{
    std::swprintf(name, FileNameChars, L"%ls%ls%ls", prefix, stamp, extension);
}

const wchar_t* StillPrefix()
{
    return VideoSource == 0 ? L"Iris_" : L"Face_";
}

int32_t SaveBitmap(const wchar_t* name, const FrameBuffer& buffer)
{
    return DuoSaveBmpW(name, buffer.Bits, buffer.ImageSize, reinterpret_cast<const BITMAPINFO*>(&buffer.Info),
                       BitmapInfoBytes);
}

static_assert(IrisWidth == IrisRequestWidth && IrisHeight == IrisRequestHeight,
              "the iris buffer is the image the library writes");

IrisImageRequest MakeIrisRequest()
{
    IrisImageRequest request = IrisRequestFor(StillBuffer.Bits, StillBuffer.Info.Header.biWidth,
                                              StillBuffer.Info.Header.biHeight, IrisBuffer.Bits);
    request.Result = NoIrisImage;  // stays so unless the library answers
    return request;
}

int32_t RequestIrisImage(IrisImageRequest& request)
{
    if (!HasPixels(IrisBuffer)) {
        request.Result = NoIrisImage;
        return 1;
    }
    const int32_t status = DuoGetIrisImage(&request);
    if (status != 0)
        request.Result = NoIrisImage;  // a failed call produced no image, whatever it left in the record
    return status;
}

void PlayCaptureAudio(const CameraSettings& s)
{
    if (s.AudioOutMode == 1)
        DuoSetControlValue(CtlPlayAudio, 0, 4);
}

// The still itself, fetched into the still buffer; a buffer without pixel memory is never handed out.
int32_t FetchStill()
{
    if (!HasPixels(StillBuffer))
        return 1;
    uint32_t count = 0;
    return DuoGetImage(StillBuffer.Bits, StillBuffer.ImageSize, &count);
}

void WaitForFlash()
{
    const DWORD start = GetTickCount();
    for (;;) {
        int32_t ready = 0;
        uint32_t count = 0;
        DuoGetControlValue(CtlFlashReady, &ready, 4, &count);
        if (ready == 1 || GetTickCount() - start >= FlashReadyWaitMs)
            return;
    }
}

void StopStreaming()
{
    DuoSetControlValue(CtlStreamMode, 0, 4);
}

int32_t CaptureCompressedStill(const CameraSettings& s)
{
    if (!JpegBuffer || JpegBufferSize == 0)
        return 1;
    uint32_t count = 0;
    int32_t status = DuoGetImage(JpegBuffer, JpegBufferSize, &count);
    if (status != 0)
        return status;
    if (count > JpegBufferSize)
        count = JpegBufferSize;  // never pass on more bytes than the buffer holds
    status = SaveStillJpeg(count);
    if (HasPixels(StillBuffer))
        DuoDecompressMjpg(StillBuffer.Bits, StillBuffer.ImageSize, JpegBuffer, count,
                          static_cast<int32_t>(s.PreviewFormat));
    return status;
}

}  // namespace

void FormatTimeStamp(wchar_t* stamp, size_t capacity)
{
    SYSTEMTIME now{};
    LocalTimeSource(&now);
    std::swprintf(stamp, capacity, L"%02d%02d%02d_%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
}

int32_t SaveStillBmp()
{
    wchar_t stamp[StampChars];
    wchar_t name[FileNameChars];
    FormatTimeStamp(stamp, StampChars);
    FormatFileName(name, StillPrefix(), stamp, L".bmp");
    return SaveBitmap(name, StillBuffer);
}

int32_t SaveStillJpeg(uint32_t length)
{
    wchar_t stamp[StampChars];
    wchar_t name[FileNameChars];
    FormatTimeStamp(stamp, StampChars);
    FormatFileName(name, StillPrefix(), stamp, L".jpg");
    return DuoSaveJpgW(name, JpegBuffer, length);
}

int32_t SaveIrisImages(const IrisImageRequest& request)
{
    wchar_t stamp[StampChars];
    wchar_t name[FileNameChars];
    FormatTimeStamp(stamp, StampChars);
    FormatFileName(name, L"Iris_", stamp, L".bmp");
    int32_t status = SaveBitmap(name, StillBuffer);
    if (request.Result != 0)
        return status;

    FormatFileName(name, L"Iris_vga_", stamp, L".bmp");
    SaveBitmap(name, IrisBuffer);

    HDC windowDc = GetDC(MainWindow);
    HDC memory = CreateCompatibleDC(windowDc);
    HGDIOBJ previousBitmap = SelectObject(memory, StillBuffer.Bitmap);
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ previousBrush = SelectObject(memory, GetStockObject(NULL_BRUSH));
    SetBkMode(memory, TRANSPARENT);
    HGDIOBJ previousPen = SelectObject(memory, dotted);

    const int64_t x = request.CropX;
    const int64_t y = request.CropY;
    DrawCircle(memory, x + request.Circle1X, y + request.Circle1Y, request.Circle1Radius);
    DrawCircle(memory, x + request.Circle2X, y + request.Circle2Y, request.Circle2Radius);
    SelectObject(memory, dashed);
    // The outline runs along the crop's outermost pixels, the last column and row included.
    constexpr int64_t lastColumn = IrisWidth - 1, lastRow = IrisHeight - 1;
    if (Drawable({x, y, x + lastColumn, y + lastRow})) {
        const int left = static_cast<int>(x), top = static_cast<int>(y);
        const int right = static_cast<int>(x + lastColumn), bottom = static_cast<int>(y + lastRow);
        MoveToEx(memory, left, top, nullptr);
        LineTo(memory, right, top);
        LineTo(memory, right, bottom);
        LineTo(memory, left, bottom);
        LineTo(memory, left, top);
    }
    GdiFlush();

    FormatFileName(name, L"Iris_Diag_", stamp, L".bmp");
    status = SaveBitmap(name, StillBuffer);

    SelectObject(memory, previousPen);
    SelectObject(memory, previousBrush);
    SelectObject(memory, previousBitmap);
    DeleteObject(dotted);
    DeleteObject(dashed);
    DeleteDC(memory);
    ReleaseDC(MainWindow, windowDc);
    return status;
}

int32_t CaptureOnButton()
{
    const CameraSettings* s = CurrentSettings();
    if (!s)
        return 1;
    ConfigureStillMode();
    IrisImageReady = 0;
    int32_t status = FetchStill();
    if (status == 0) {
        status = SaveStillBmp();
        if (IsIrisImageStill()) {
            IrisImageRequest request = MakeIrisRequest();
            status = RequestIrisImage(request);
            if (status == 0 && request.Result == 0) {
                SaveIrisImages(request);
                IrisImageReady = 1;
                PlayCaptureAudio(*s);
            }
        }
    }
    StopStreaming();
    return status;
}

int32_t CaptureStill()
{
    const CameraSettings* s = CurrentSettings();
    if (!s)
        return 1;
    ConfigureStillMode();
    IrisImageReady = 0;
    if (s->FlashMode != 0)
        WaitForFlash();
    int32_t status = 0;
    if (s->StillFormat == FormatMjpg) {
        status = CaptureCompressedStill(*s);
    } else {
        status = FetchStill();
        if (status == 0) {
            if (IsIrisImageStill()) {
                IrisImageRequest request = MakeIrisRequest();
                RequestIrisImage(request);
                SaveIrisImages(request);
                if (request.Result == 0)
                    IrisImageReady = 1;
                PlayCaptureAudio(*s);
            } else {
                status = SaveStillBmp();
            }
        }
    }
    StopStreaming();
    return status;
}
