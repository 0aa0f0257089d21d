// The nine calls of DUOCAPI.dll. Each one takes the library lock, picks up a changed control file,
// has the library's core do its work and writes its trace line.
#include <cinttypes>

#include "camera/duocapi.h"
#include "simcam/platform.h"
#include "simcam/simcam.h"

namespace {

// Wraps the library's core as exported C functions. Every export begins with a CallScope, which
// takes this lock and refreshes the control file, so the core works on settled state and its
// static buffers are used by one call at a time. The core's status, 0 or 1, then goes to both the
// trace and the caller. The trace line is written while the lock is still held, so lines appear in
// the order in which calls were served.
CRITICAL_SECTION Lock;

// Held for the whole of a call; calls from several threads are served one after the other.
struct CallScope {
    // The lock comes first because the refresh itself changes Outside and Device. The destructor
    // gives it back on every return, early ones included.
    CallScope()
    {
        EnterCriticalSection(&Lock);
        RefreshControlFile();
    }
    ~CallScope() { LeaveCriticalSection(&Lock); }
};

// Adds the real file name to the trace only when it differs from the one asked for. An empty name
// means nothing was saved; testing that first also keeps a null path out of the comparison.
std::string SavedNote(const wchar_t* path, const std::wstring& saved)
{
    if (saved.empty() || saved == path)
        return std::string();
    return " saved=" + Utf8(saved.c_str());
}

}  // namespace

// The lock exists from process attach to process detach, so it is ready before a caller can reach
// an export. Thread notifications need no work.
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
    const int32_t status = OpenDevice();
    TraceLine("DuoOpen -> %d", status);
    return status;
}

int32_t DUOAPI DuoClose(void)
{
    CallScope scope;
    // Closing cannot fail: without an open session it just clears the same flags again.
    CloseDevice();
    TraceLine("DuoClose -> 0");
    return 0;
}

int32_t DUOAPI DuoGetImage(void* buffer, uint32_t capacity, uint32_t* count)
{
    CallScope scope;
    // The core writes its count through the pointer without a test, so it gets a local one and the
    // caller's count may be null.
    uint32_t written = 0;
    const int32_t status = DeliverFrame(buffer, capacity, &written);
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
        // A refused record is not read any further, so this line shows no sizes.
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
    // No open camera is needed: decoding works on the caller's data alone.
    const int32_t status = DecompressFrame(dest, destCapacity, jpeg, jpegLength, format);
    TraceLine("DuoDecompressMjpg capacity=%u length=%u format=%d -> %d", destCapacity, jpegLength, format, status);
    return status;
}

int32_t DUOAPI DuoSaveJpgW(const wchar_t* path, const void* jpeg, uint32_t length)
{
    CallScope scope;
    // Stays 1 unless the data passes the test below and the save succeeds. The minimum of four
    // bytes keeps the start and end markers from overlapping.
    int32_t status = 1;
    std::wstring saved;
    const uint8_t* bytes = static_cast<const uint8_t*>(jpeg);
    // Only JPEG data is written as a JPG file: start of image first, end of image last.
    if (path && bytes && length >= 4 && bytes[0] == JpegMarkerPrefix && bytes[1] == JpegStartOfImage &&
        bytes[length - 2] == JpegMarkerPrefix && bytes[length - 1] == JpegEndOfImage) {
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
    // BuildBmpFile returns 0 on success. A null path skips it, and nothing is saved unless the
    // file could be built in full.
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
    // Looked up here only to choose between a text and a number in the trace; GetControl does its
    // own lookup and refuses an unknown id.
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
    // Shows the value as it was asked for, so a refused setting can be recognised by its status.
    TraceLine("DuoSetControlValue id=%d value=%d width=%d -> %d", id, value, width, status);
    return status;
}

}  // extern "C"
