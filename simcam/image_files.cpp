// Still files: the BMP layout built from a frame and its bitmap info, and the one writer behind both
// save calls. A file appears whole or not at all (temporary file, then rename), and an earlier capture
// is never replaced by a different picture: the new one takes the next free name "<stem>_<n><ext>".
#include <algorithm>
#include <cstring>

#include "simcam/simcam.h"

namespace {

// Highest suffix tried before a save gives up.
constexpr int LastSuffix = 9999;

bool ReadFileBytes(const std::wstring& path, uint64_t expectedSize, std::vector<uint8_t>* bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes->resize(static_cast<size_t>(expectedSize));
    size_t done = 0;
    bool ok = true;
    while (done < bytes->size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 24));
        DWORD got = 0;
        if (!ReadFile(file, bytes->data() + done, chunk, &got, nullptr) || got == 0) {
            ok = false;
            break;
        }
        done += got;
    }
    CloseHandle(file);
    return ok;
}

enum class Existing { None, Same, Different };

Existing Compare(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? Existing::None
                                                                                              : Existing::Different;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Existing::Different;
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size != bytes.size())
        return Existing::Different;
    std::vector<uint8_t> current;
    if (!ReadFileBytes(path, size, &current))
        return Existing::Different;
    return memcmp(current.data(), bytes.data(), bytes.size()) == 0 ? Existing::Same : Existing::Different;
}

// "<stem>_<n><ext>", the extension being what follows the last dot of the file name.
std::wstring SuffixedName(const std::wstring& path, int n)
{
    const size_t slash = path.find_last_of(L"\\/");
    size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        dot = path.size();
    return path.substr(0, dot) + L"_" + std::to_wstring(n) + path.substr(dot);
}

// Writes the bytes to a new temporary file beside the target; true when all of them are on disk.
bool WriteTemporary(const std::wstring& temporary, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written != chunk) {
            ok = false;
            break;
        }
        done += written;
    }
    if (ok && !FlushFileBuffers(file))
        ok = false;
    CloseHandle(file);
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}

}  // namespace

int32_t SaveWithoutOverwrite(const wchar_t* path, const std::vector<uint8_t>& bytes, std::wstring* savedPath)
{
    if (!path || !path[0])
        return 1;
    const std::wstring target(path);
    static unsigned serial = 0;
    const std::wstring temporary =
        target + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial) + L".tmp";
    if (!WriteTemporary(temporary, bytes))
        return 1;

    for (int n = 1; n <= LastSuffix; ++n) {
        const std::wstring name = n == 1 ? target : SuffixedName(target, n);
        const Existing existing = Compare(name, bytes);
        if (existing == Existing::Different)
            continue;
        // The same picture under this name is written again; a free name is taken only if it is
        // still free at the moment of the rename.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (existing == Existing::Same ? MOVEFILE_REPLACE_EXISTING : 0);
        if (MoveFileExW(temporary.c_str(), name.c_str(), flags)) {
            if (savedPath)
                *savedPath = name;
            return 0;
        }
        if (existing == Existing::None && GetLastError() == ERROR_ALREADY_EXISTS)
            continue;  // someone took the name meanwhile
        break;
    }
    DeleteFileW(temporary.c_str());
    return 1;
}

int32_t BuildBmpFile(const void* bits, uint32_t imageSize, const BITMAPINFO* info, uint32_t infoSize,
                     std::vector<uint8_t>& file)
{
    if (!bits || !info || infoSize < sizeof(BITMAPINFOHEADER) || infoSize > 64 * 1024)
        return 1;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > infoSize || header.biPlanes != 1)
        return 1;
    const int64_t width = header.biWidth;
    const int64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return 1;
    const int bitCount = header.biBitCount;
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return 1;
    if (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32)))
        return 1;
    // The colour table (or the three masks) must lie within the info block that was given.
    int64_t tableBytes = 0;
    if (bitCount == 8)
        tableBytes = 4 * static_cast<int64_t>(header.biClrUsed ? header.biClrUsed : 256);
    else if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER))
        tableBytes = 12;
    if (header.biSize + tableBytes > infoSize || (bitCount == 8 && header.biClrUsed > 256))
        return 1;

    // Frames hold rows of width * bytes per pixel; the file pads every row to four bytes. Rows that
    // are padded in memory already (a buffer of exactly that size) are taken as they are.
    const int64_t tight = width * bitCount / 8;
    const int64_t padded = (tight + 3) & ~int64_t{3};
    int64_t pitch = 0;
    if (static_cast<int64_t>(imageSize) == padded * height)
        pitch = padded;
    else if (static_cast<int64_t>(imageSize) >= tight * height)
        pitch = tight;
    else
        return 1;

    const int64_t offset = 14 + static_cast<int64_t>(infoSize);
    const int64_t total = offset + padded * height;
    if (total > MaxFramePixels * 4 + offset)
        return 1;
    file.assign(static_cast<size_t>(total), 0);
    uint8_t* p = file.data();
    auto put16 = [](uint8_t* at, uint32_t v) {
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [](uint8_t* at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put16(p, 0x4d42);  // "BM"
    put32(p + 2, static_cast<uint32_t>(total));
    put32(p + 10, static_cast<uint32_t>(offset));
    memcpy(p + 14, info, infoSize);
    const uint8_t* source = static_cast<const uint8_t*>(bits);
    for (int64_t row = 0; row < height; ++row)
        memcpy(p + offset + row * padded, source + row * pitch, static_cast<size_t>(tight));
    return 0;
}
