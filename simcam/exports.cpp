// The nine calls of DUOCAPI.dll. Each one takes the library lock, picks up a changed control file,
// checks its arguments, does its work and writes its trace line.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "camera/duocapi.h"
#include "simcam/simcam.h"

namespace {

CRITICAL_SECTION Lock;

// Held for the whole of a call; calls from several threads are served one after the other.
struct CallScope {
    CallScope()
    {
        EnterCriticalSection(&Lock);
        RefreshControlFile();
    }
    ~CallScope() { LeaveCriticalSection(&Lock); }
};

// Compressed preview over the link: the camera's own compression shrinks a frame to about this part
// of its raw size at the given quality.
uint32_t CompressedTransfer(uint64_t rawBytes, int32_t quality)
{
    const double ratio = 0.04 + 0.20 * std::min(std::max(quality, 0), 100) / 100.0;
    return static_cast<uint32_t>(std::max<double>(1.0, std::floor(rawBytes * ratio)));
}

// One frame of the current mode into the caller's buffer; 0 and the byte count on success.
int32_t FetchFrame(void* buffer, uint32_t capacity, uint32_t* count)
{
    if (!Device.open || Device.lost)
        return 1;
    if (!Outside.present) {
        Device.lost = true;
        return 1;
    }
    if (Outside.failFetches > 0) {
        --Outside.failFetches;
        return 1;
    }
    const int32_t mode = Device.values[CtlStreamMode];
    if (!buffer || mode == 0)
        return 1;
    const int sensor = Device.sensor;
    FrameGeometry g{};
    if (!ResolveGeometry(sensor, &g))
        return 1;
    const int32_t* v = Device.sensors[sensor].values;
    const int32_t format = v[CtlFormat];
    const bool preview = mode == 1;
    // The test pattern stays exactly the pattern: no guide on it.
    const bool overlay = preview && v[CtlOverlay] != 0 && !Outside.pattern;
    static WorkImage image;

    if (format == FormatMjpg) {
        const uint64_t raw = static_cast<uint64_t>(g.destWidth) * g.destHeight * (SensorModels[sensor].colour ? 3 : 1);
        const double due = NextFrameDue(FramePeriod(CompressedTransfer(raw, v[CtlCompressionQuality])));
        RenderFrame(sensor, g, due, image);
        if (overlay)
            DrawOverlay(sensor, g, due, 0, nullptr, &image);
        static std::vector<uint8_t> jpeg;
        if (!EncodeJpeg(image.pixels.data(), image.width, image.height, image.channels,
                        std::max(1, v[CtlCompressionQuality]), jpeg))
            return 1;
        WaitUntil(due);
        Device.transferSize = static_cast<uint32_t>(jpeg.size());
        if (jpeg.size() > capacity)
            return 1;
        memcpy(buffer, jpeg.data(), jpeg.size());
        *count = static_cast<uint32_t>(jpeg.size());
        return 0;
    }

    const uint64_t bytes = static_cast<uint64_t>(g.destWidth) * g.destHeight * BytesPerPixel(format);
    if (bytes == 0 || bytes > capacity)
        return 1;
    const uint32_t transfer = preview && v[CtlCompressedTx] ? CompressedTransfer(bytes, v[CtlCompressionQuality])
                                                            : static_cast<uint32_t>(bytes);
    const double due = NextFrameDue(FramePeriod(transfer));
    RenderFrame(sensor, g, due, image);
    ConvertFrame(image, format, static_cast<uint8_t*>(buffer));
    if (overlay)
        DrawOverlay(sensor, g, due, format, static_cast<uint8_t*>(buffer), nullptr);
    WaitUntil(due);
    Device.transferSize = transfer;
    *count = static_cast<uint32_t>(bytes);
    return 0;
}

// Result codes of an iris request.
constexpr int32_t IrisProduced = 0;
constexpr int32_t IrisNoEye = 1;
constexpr int32_t IrisBadRequest = 2;
constexpr int32_t IrisUnavailable = 3;

constexpr int32_t IrisWidth = IrisRequestWidth;
constexpr int32_t IrisHeight = IrisRequestHeight;

int32_t AnswerIrisRequest(IrisImageRequest* request)
{
    request->CropX = request->CropY = 0;
    request->Circle1X = request->Circle1Y = request->Circle1Radius = 0;
    request->Circle2X = request->Circle2Y = request->Circle2Radius = 0;
    if (Outside.failIris) {
        request->Result = IrisUnavailable;
        return 1;
    }
    const int32_t w = request->SourceWidth;
    const int32_t h = request->SourceHeight;
    if (!request->SourceBits || !request->DestBits || request->DestWidth != IrisWidth ||
        request->DestHeight != IrisHeight || w < IrisWidth || h < IrisHeight || w > MaxFrameSide || h > MaxFrameSide) {
        request->Result = IrisBadRequest;
        return 1;
    }
    IrisFinding found{};
    if (!FindIris(request->SourceBits, w, h, &found)) {
        request->Result = IrisNoEye;
        return 0;
    }
    // The 640 x 480 area centred on the iris, moved inside the still where the iris lies near a border.
    const int32_t cropX = std::min(std::max(static_cast<int32_t>(std::lround(found.irisX)) - IrisWidth / 2, 0), w - IrisWidth);
    const int32_t cropY = std::min(std::max(static_cast<int32_t>(std::lround(found.irisY)) - IrisHeight / 2, 0), h - IrisHeight);
    for (int32_t y = 0; y < IrisHeight; ++y) {
        // Both pictures are bottom-up: row y from the top of the area is row h - 1 - (cropY + y) of the still.
        const uint8_t* from = request->SourceBits + static_cast<size_t>(h - 1 - (cropY + y)) * w + cropX;
        uint8_t* to = request->DestBits + static_cast<size_t>(IrisHeight - 1 - y) * IrisWidth;
        memcpy(to, from, IrisWidth);
    }
    request->CropX = cropX;
    request->CropY = cropY;
    request->Circle1X = static_cast<int32_t>(std::lround(found.pupilX)) - cropX;
    request->Circle1Y = static_cast<int32_t>(std::lround(found.pupilY)) - cropY;
    request->Circle1Radius = static_cast<int32_t>(std::lround(found.pupilRadius));
    request->Circle2X = static_cast<int32_t>(std::lround(found.irisX)) - cropX;
    request->Circle2Y = static_cast<int32_t>(std::lround(found.irisY)) - cropY;
    request->Circle2Radius = static_cast<int32_t>(std::lround(found.irisRadius));
    request->Result = IrisProduced;
    return 0;
}

std::string SavedNote(const wchar_t* path, const std::wstring& saved)
{
    if (saved.empty() || saved == path)
        return std::string();
    return " saved=" + Utf8(saved.c_str());
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&Lock);
    else if (reason == DLL_PROCESS_DETACH)
        DeleteCriticalSection(&Lock);
    return TRUE;
}

extern "C" {

int32_t DUOAPI DuoOpen(void)
{
    CallScope scope;
    int32_t status = 0;
    if (!Outside.present) {
        status = 1;
    } else if (!Device.open || Device.lost) {
        // A new session finds the camera in its power-on state.
        Device.open = true;
        ResetDevice();
    }
    TraceLine("DuoOpen -> %d", status);
    return status;
}

int32_t DUOAPI DuoClose(void)
{
    CallScope scope;
    Device.open = false;
    Device.lost = false;
    Device.values[CtlStreamMode] = 0;
    TraceLine("DuoClose -> 0");
    return 0;
}

int32_t DUOAPI DuoGetImage(void* buffer, uint32_t capacity, uint32_t* count)
{
    CallScope scope;
    uint32_t written = 0;
    const int32_t status = FetchFrame(buffer, capacity, &written);
    if (count)
        *count = status == 0 ? written : 0;
    if (status == 0)
        TraceLine("DuoGetImage capacity=%u -> 0 count=%u", capacity, written);
    else
        TraceLine("DuoGetImage capacity=%u -> %d", capacity, status);
    return status;
}

int32_t DUOAPI DuoGetIrisImage(IrisImageRequest* request)
{
    CallScope scope;
    // The library fills fields up to Circle2Radius: a caller's record must reach that far.
    if (!request || request->Size < IrisRequestSize) {
        TraceLine("DuoGetIrisImage -> 1");
        return 1;
    }
    const int32_t status = AnswerIrisRequest(request);
    TraceLine("DuoGetIrisImage width=%d height=%d -> %d result=%d", request->SourceWidth, request->SourceHeight, status,
              request->Result);
    return status;
}

int32_t DUOAPI DuoDecompressMjpg(void* dest, uint32_t destCapacity, const void* jpeg, uint32_t jpegLength,
                                 int32_t format)
{
    CallScope scope;
    int32_t status = 1;
    const int bpp = BytesPerPixel(format);
    static WorkImage image;
    if (dest && jpeg && bpp > 0 && DecodeJpeg(static_cast<const uint8_t*>(jpeg), jpegLength, image)) {
        const uint64_t bytes = static_cast<uint64_t>(image.width) * image.height * bpp;
        if (bytes <= destCapacity) {
            ConvertFrame(image, format, static_cast<uint8_t*>(dest));
            status = 0;
        }
    }
    TraceLine("DuoDecompressMjpg capacity=%u length=%u format=%d -> %d", destCapacity, jpegLength, format, status);
    return status;
}

int32_t DUOAPI DuoSaveJpgW(const wchar_t* path, const void* jpeg, uint32_t length)
{
    CallScope scope;
    int32_t status = 1;
    std::wstring saved;
    const uint8_t* bytes = static_cast<const uint8_t*>(jpeg);
    // Only JPEG data is written as a JPG file: start of image first, end of image last.
    if (path && bytes && length >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[length - 2] == 0xff &&
        bytes[length - 1] == 0xd9) {
        const std::vector<uint8_t> file(bytes, bytes + length);
        status = SaveWithoutOverwrite(path, file, &saved);
    }
    TraceLine("DuoSaveJpgW path=%s length=%u -> %d%s", Utf8(path).c_str(), length, status,
              SavedNote(path, saved).c_str());
    return status;
}

int32_t DUOAPI DuoSaveBmpW(const wchar_t* path, const void* bits, uint32_t imageSize, const BITMAPINFO* info,
                           uint32_t infoSize)
{
    CallScope scope;
    int32_t status = 1;
    std::wstring saved;
    std::vector<uint8_t> file;
    if (path && BuildBmpFile(bits, imageSize, info, infoSize, file) == 0)
        status = SaveWithoutOverwrite(path, file, &saved);
    TraceLine("DuoSaveBmpW path=%s size=%u info=%u -> %d%s", Utf8(path).c_str(), imageSize, infoSize, status,
              SavedNote(path, saved).c_str());
    return status;
}

int32_t DUOAPI DuoGetControlValue(int32_t id, void* value, int32_t width, uint32_t* count)
{
    CallScope scope;
    int64_t number = 0;
    std::wstring text;
    const ControlRow* row = FindControl(id);
    const int32_t status = GetControl(id, value, width, count, &number, &text);
    if (status == 0 && row && row->kind == KindText)
        TraceLine("DuoGetControlValue id=%d width=%d -> 0 value=\"%s\"", id, width, Utf8(text.c_str()).c_str());
    else if (status == 0)
        TraceLine("DuoGetControlValue id=%d width=%d -> 0 value=%" PRId64, id, width, number);
    else
        TraceLine("DuoGetControlValue id=%d width=%d -> %d", id, width, status);
    return status;
}

int32_t DUOAPI DuoSetControlValue(int32_t id, int32_t value, int32_t width)
{
    CallScope scope;
    const int32_t status = SetControl(id, value, width);
    TraceLine("DuoSetControlValue id=%d value=%d width=%d -> %d", id, value, width, status);
    return status;
}

}  // extern "C"
