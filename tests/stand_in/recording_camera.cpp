// Recording implementation of the nine camera library functions, linked statically into the tests.
#include "tests/stand_in/recording_camera.h"

#include <cstdio>
#include <cstring>
#include <utility>

// Holds the single script and record that the exported functions and the tests share. A test sets
// result fields, runs program code that calls the Duo functions, then reads the calls list. Each
// exported function records its line before it works out its answer, so failing calls appear in
// the sequence too. Control calls are recorded through the same Set, Get and GetWithCount helpers
// with which tests build expected lines.
RecordingCamera Camera;

void ResetRecordingCamera()
{
    // Assigning a fresh object brings back the member initialisers, so irisFills returns to true
    // and both fill values to -1.
    Camera = RecordingCamera{};
}

std::string Set(int32_t id, int32_t value, int32_t width)
{
    return "set " + std::to_string(id) + "=" + std::to_string(value) + " w" + std::to_string(width);
}

std::string Get(int32_t id, int32_t width)
{
    return "get " + std::to_string(id) + " w" + std::to_string(width);
}

std::string GetWithCount(int32_t id, int32_t width)
{
    // Extends the plain line, so a search for the prefix "get 143 w2" finds both forms while an
    // exact comparison tells them apart.
    return Get(id, width) + " count";
}

std::vector<std::string> CallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> out;
    // A line shorter than the prefix compares unequal, and an empty prefix selects every line.
    // Call order is kept.
    for (const std::string& line : Camera.calls)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

static std::string Narrow(const wchar_t* text)
{
    std::string out;
    // A null path gives an empty name; a code unit of 128 or more becomes a question mark.
    for (; text && *text; ++text)
        out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    return out;
}

static int32_t Next(std::deque<int32_t>& queue, int32_t plain)
{
    // With {1, 0} queued and a plain value of 5, successive calls answer 1, 0, 5, 5.
    if (queue.empty())
        return plain;
    int32_t value = queue.front();
    queue.pop_front();
    return value;
}

extern "C" {

int32_t DUOAPI DuoOpen(void)
{
    Camera.calls.push_back("open");
    return Next(Camera.openResults, Camera.openResult);
}

int32_t DUOAPI DuoClose(void)
{
    Camera.calls.push_back("close");
    return 0;
}

int32_t DUOAPI DuoGetImage(void* buffer, uint32_t capacity, uint32_t* count)
{
    Camera.calls.push_back("image cap=" + std::to_string(capacity));
    // The queue advances even when the buffer is null or the scripted status is a failure.
    int32_t status = Next(Camera.imageResults, Camera.imageResult);
    if (status == 0 && buffer && capacity) {
        if (Camera.imageFill >= 0)
            std::memset(buffer, Camera.imageFill, capacity);
        else
            static_cast<uint8_t*>(buffer)[0] = 0x5a;  // touch the memory: a deleted bitmap would fault here
    }
    // The count is written whatever the status, unlike the buffer, which is filled only on
    // success.
    if (count)
        *count = Camera.imageCount;
    return status;
}

int32_t DUOAPI DuoGetIrisImage(IrisImageRequest* request)
{
    Camera.calls.push_back("iris");
    // The destination fields stay as the caller set them, and filling does not depend on
    // irisStatus.
    if (request && Camera.irisFills) {
        request->Result = Camera.irisAnswer.Result;
        request->CropX = Camera.irisAnswer.CropX;
        request->CropY = Camera.irisAnswer.CropY;
        request->Circle1X = Camera.irisAnswer.Circle1X;
        request->Circle1Y = Camera.irisAnswer.Circle1Y;
        request->Circle1Radius = Camera.irisAnswer.Circle1Radius;
        request->Circle2X = Camera.irisAnswer.Circle2X;
        request->Circle2Y = Camera.irisAnswer.Circle2Y;
        request->Circle2Radius = Camera.irisAnswer.Circle2Radius;
        // Assumes one byte per pixel and no row padding: 4 x 3 fills 12 bytes.
        if (Camera.irisFill >= 0 && request->DestBits && request->DestWidth > 0 && request->DestHeight > 0)
            std::memset(request->DestBits, Camera.irisFill,
                        static_cast<size_t>(request->DestWidth) * static_cast<size_t>(request->DestHeight));
    }
    return Camera.irisStatus;
}

int32_t DUOAPI DuoDecompressMjpg(void*, uint32_t destCapacity, const void*, uint32_t jpegLength, int32_t format)
{
    Camera.calls.push_back("decompress cap=" + std::to_string(destCapacity) + " len=" + std::to_string(jpegLength) +
                           " fmt=" + std::to_string(format));
    return Camera.decompressResult;
}

int32_t DUOAPI DuoSaveJpgW(const wchar_t* path, const void*, uint32_t length)
{
    Camera.calls.push_back("savejpg " + Narrow(path) + " len=" + std::to_string(length));
    return Camera.saveResult;
}

int32_t DUOAPI DuoSaveBmpW(const wchar_t* path, const void* bits, uint32_t imageSize, const BITMAPINFO* info,
                           uint32_t infoSize)
{
    Camera.calls.push_back("savebmp " + Narrow(path) + " size=" + std::to_string(imageSize) +
                           " info=" + std::to_string(infoSize));
    SavedBitmap saved{};
    saved.name = Narrow(path);
    // The bits are copied because the caller may reuse its buffer; imageSize must not exceed what
    // it holds.
    if (bits)
        saved.bits.assign(static_cast<const uint8_t*>(bits), static_cast<const uint8_t*>(bits) + imageSize);
    if (info)
        saved.header = info->bmiHeader;
    Camera.savedBitmaps.push_back(std::move(saved));
    return Camera.saveResult;
}

int32_t DUOAPI DuoGetControlValue(int32_t id, void* value, int32_t width, uint32_t* count)
{
    Camera.calls.push_back(count ? GetWithCount(id, width) : Get(id, width));
    auto status = Camera.getStatus.find(id);
    int32_t result = status == Camera.getStatus.end() ? 0 : status->second;
    // A failing status leaves the value untouched and its queue unconsumed.
    if (result != 0 || !value)
        return result;
    if (width == 512) {
        std::wstring text = Camera.textValues[id];
        // 512 bytes hold 256 two-byte characters, so a text of 300 is cut to 255 and the last one
        // stays zero as terminator.
        size_t n = text.size() < 255 ? text.size() : 255;
        std::memset(value, 0, 512);
        std::memcpy(value, text.data(), n * sizeof(wchar_t));
        return 0;
    }
    auto queued = Camera.controlValues.find(id);
    int32_t v = 0;
    if (queued != Camera.controlValues.end() && !queued->second.empty()) {
        v = queued->second.front();
        // The last entry is kept: {3, 7} answers 3, 7, 7. An id without a queue reads 0.
        if (queued->second.size() > 1)
            queued->second.pop_front();
    }
    // Two-byte reads get the low 16 bits, so 70000 arrives as 4464.
    if (width == 2) {
        int16_t shortValue = static_cast<int16_t>(v);
        std::memcpy(value, &shortValue, 2);
    } else if (width >= 4) {
        std::memcpy(value, &v, 4);
    }
    return 0;
}

int32_t DUOAPI DuoSetControlValue(int32_t id, int32_t value, int32_t width)
{
    Camera.calls.push_back(Set(id, value, width));
    return Camera.setResult;
}

}  // extern "C"
