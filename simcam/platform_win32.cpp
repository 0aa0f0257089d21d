// The operating-system side of the simulated camera on Windows: performance counter, Sleep, wide-
// character file calls and the system's UTF-8 conversions.
#include <windows.h>

#include <algorithm>

#include "simcam/platform.h"

namespace {

// Counts per second of the performance counter. Windows keeps it constant while the system runs,
// so it is asked for once and kept.
double CounterFrequency()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return frequency;
}

// Joins the two halves of the file time into one number, so that a single comparison shows a
// change.
uint64_t Stamp(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

}  // namespace

// Owns the file handle from OpenReadable until CloseReadable. The handle carries the read position
// that ReadAt moves.
struct ReadableFile {
    HANDLE handle;
};

double SystemSeconds()
{
    static const LONGLONG origin = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // The difference is taken in whole counts before the conversion, so a large counter value
    // costs no precision.
    return static_cast<double>(now.QuadPart - origin) / CounterFrequency();
}

void SleepSeconds(double seconds)
{
    // Sleep takes whole milliseconds and the fraction is dropped: 0.0025 s waits 2 ms. The cap of
    // 60 s also keeps the value within a DWORD.
    Sleep(seconds > 0.001 ? static_cast<DWORD>(std::min(seconds, 60.0) * 1000.0) : 0);
}

std::wstring EnvironmentPath(const wchar_t* name)
{
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(name, path, MAX_PATH + 1);
    // When the value fits, the call returns its length without the nul; when it does not, the size
    // it would need, which is above MAX_PATH. Zero means unset or empty.
    return length > 0 && length <= MAX_PATH ? std::wstring(path, length) : std::wstring();
}

PathState QueryPath(const std::wstring& path)
{
    PathState state;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return state;
    state.exists = true;
    state.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The size comes in two 32-bit halves: high 1 and low 0 are 4294967296 bytes. The high half is
    // widened before the shift, or its bits would be lost.
    state.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    state.written = Stamp(data.ftLastWriteTime);
    return state;
}

ReadableFile* OpenReadable(const std::wstring& path, uint64_t* size)
{
    // Full sharing lets other programs write, rename or delete the file while it is open here, and
    // lets it open while one of them is writing. Folders do not open with these flags, so they
    // give null.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle, &length) || length.QuadPart < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    *size = static_cast<uint64_t>(length.QuadPart);
    return new ReadableFile{handle};
}

bool ReadAt(ReadableFile* file, uint64_t offset, uint8_t* bytes, size_t count)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // Position and reads are separate steps on one handle, so two calls on the same file must not
    // overlap.
    if (!SetFilePointerEx(file->handle, at, nullptr, FILE_BEGIN))
        return false;
    size_t done = 0;
    while (done < count) {
        // ReadFile counts in a DWORD, which a size_t may exceed; chunks of at most 16 MiB always
        // fit.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 24));
        DWORD got = 0;
        // At the end of the file ReadFile succeeds with 0 bytes; without the second test the loop
        // would never end.
        if (!ReadFile(file->handle, bytes + done, chunk, &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return true;
}

void CloseReadable(ReadableFile* file)
{
    if (!file)
        return;
    CloseHandle(file->handle);
    delete file;
}

std::vector<FolderEntry> ListFolder(const std::wstring& folder)
{
    std::vector<FolderEntry> files;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    // FindFirstFileW has already delivered the first entry, so it is handled before the next is
    // asked for.
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back({found.cFileName, (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                             Stamp(found.ftLastWriteTime)});
    } while (FindNextFileW(search, &found));
    // A search handle is released with FindClose, not CloseHandle.
    FindClose(search);
    return files;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/')
        return folder + name;
    return folder + L'\\' + name;
}

int CompareIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    // The call answers 1, 2 or 3 for less, equal and greater; subtracting CSTR_EQUAL, which is 2,
    // gives -1, 0 or 1.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) -
           CSTR_EQUAL;
}

std::wstring WideFromUtf8(const std::string& text)
{
    // With length -1 the text is read up to its first nul and the count includes that nul: "ab"
    // needs 3 units, cut back to 2 below. A count of 1 is an empty text, 0 a failure.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (units <= 1)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], units);
    wide.resize(static_cast<size_t>(units - 1));
    return wide;
}

std::string Utf8(const wchar_t* text)
{
    if (!text)
        return "(null)";
    // The first call only measures, nul included, and the second fills a buffer of exactly that
    // size.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], bytes, nullptr, nullptr);
    result.resize(static_cast<size_t>(bytes - 1));
    return result;
}
