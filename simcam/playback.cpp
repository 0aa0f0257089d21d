// Recorded stills in place of the painted scene: the 8-bit BMP files of the folder that `playback=`
// names in the control file, in name order, one per delivered frame, round and round. Files that are
// not 8-bit uncompressed BMPs of a sane size are passed over; a folder without a usable file leaves
// the painted scene in place.
#include <algorithm>
#include <cstring>

#include "simcam/simcam.h"

namespace {

// The folder is listed again when its modification time changes (a file added, removed or renamed)
// and at least this often, so that files rewritten in place show up too.
constexpr double RelistSeconds = 1.0;
// Bitmap headers the reader knows: BITMAPINFOHEADER and its V4 and V5 successors.
constexpr uint32_t FileHeaderBytes = 14;
constexpr uint32_t LargestInfoHeader = 124;

struct ListedFile {
    std::wstring name;
    uint64_t size;
    FILETIME written;
};

struct PlaybackState {
    uint32_t round = 0;              // Outside.playbackChanges this playback began with
    std::wstring folder;             // folder of the listing below
    std::vector<ListedFile> files;   // its .bmp files, in name order
    double listedAt = -1e9;
    FILETIME folderWritten{};        // the folder's modification time at the listing
    size_t position = 0;             // file of the next frame
    // The picture read last, kept while its file stays the same.
    ListedFile cachedFile{};
    bool cachedUsable = false;
    RecordedPicture cached;
    std::vector<ListedFile> unusable;  // files found unreadable, passed over until they change
};
PlaybackState Playback;

bool EndsWithBmp(const wchar_t* name)
{
    const size_t length = wcslen(name);
    return length > 4 && CompareStringOrdinal(name + length - 4, 4, L".bmp", 4, TRUE) == CSTR_EQUAL;
}

void ListFolder(const std::wstring& folder, std::vector<ListedFile>& files)
{
    files.clear();
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (!EndsWithBmp(found.cFileName))
            continue;
        files.push_back({found.cFileName, (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                         found.ftLastWriteTime});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) {
        return CompareStringOrdinal(a.name.c_str(), static_cast<int>(a.name.size()), b.name.c_str(),
                                    static_cast<int>(b.name.size()), TRUE) == CSTR_LESS_THAN;
    });
}

uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads `count` bytes at `offset`; false unless all of them arrive.
bool ReadAt(HANDLE file, uint64_t offset, uint8_t* bytes, size_t count)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return false;
    size_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 24));
        DWORD got = 0;
        if (!ReadFile(file, bytes + done, chunk, &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return true;
}

// An 8-bit uncompressed BMP as top-down grey (palette entries turned to luma). Everything the file
// claims is checked against its real size before anything is read or allocated.
bool ReadGreyBmp(const std::wstring& path, RecordedPicture* picture)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = false;
    do {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file, &size) || size.QuadPart < FileHeaderBytes + 40)
            break;
        const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
        uint8_t header[FileHeaderBytes + LargestInfoHeader] = {};
        const size_t headerBytes = static_cast<size_t>(std::min<uint64_t>(sizeof(header), fileSize));
        if (!ReadAt(file, 0, header, headerBytes) || header[0] != 'B' || header[1] != 'M')
            break;
        const uint32_t pixelsAt = Read32(header + 10);
        const uint32_t infoSize = Read32(header + 14);
        if (infoSize != 40 && infoSize != 108 && infoSize != 124)
            break;
        if (FileHeaderBytes + infoSize > headerBytes)
            break;
        const int32_t width = static_cast<int32_t>(Read32(header + 18));
        const int32_t rawHeight = static_cast<int32_t>(Read32(header + 22));
        const uint16_t planes = Read16(header + 26);
        const uint16_t bits = Read16(header + 28);
        const uint32_t compression = Read32(header + 30);
        uint32_t colours = Read32(header + 46);
        if (planes != 1 || bits != 8 || compression != BI_RGB || colours > 256)
            break;
        if (colours == 0)
            colours = 256;
        // The smallest picture resampling can work with, the largest the camera delivers.
        if (rawHeight == INT32_MIN || width < 2 || width > MaxFrameSide)
            break;
        const bool topDown = rawHeight < 0;
        const int32_t height = topDown ? -rawHeight : rawHeight;
        if (height < 2 || height > MaxFrameSide || static_cast<int64_t>(width) * height > MaxFramePixels)
            break;
        const uint64_t paletteAt = FileHeaderBytes + infoSize;
        const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~3ull;
        const uint64_t pixelBytes = stride * static_cast<uint64_t>(height);
        if (paletteAt + 4ull * colours > fileSize || pixelsAt < paletteAt || pixelsAt > fileSize ||
            pixelBytes > fileSize - pixelsAt)
            break;
        uint8_t palette[256 * 4] = {};
        if (!ReadAt(file, paletteAt, palette, 4u * colours))
            break;
        uint8_t grey[256] = {};  // indices beyond the palette are black
        for (uint32_t i = 0; i < colours; ++i)
            grey[i] = static_cast<uint8_t>((29 * palette[4 * i] + 150 * palette[4 * i + 1] + 77 * palette[4 * i + 2] + 128) >> 8);
        std::vector<uint8_t> rows(static_cast<size_t>(pixelBytes));
        if (!ReadAt(file, pixelsAt, rows.data(), rows.size()))
            break;
        picture->width = width;
        picture->height = height;
        picture->grey.resize(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* from = rows.data() + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
            uint8_t* to = picture->grey.data() + static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x)
                to[x] = grey[from[x]];
        }
        ok = true;
    } while (false);
    CloseHandle(file);
    return ok;
}

bool Same(const ListedFile& a, const ListedFile& b)
{
    return a.name == b.name && a.size == b.size && CompareFileTime(&a.written, &b.written) == 0;
}

bool KnownUnusable(const ListedFile& file)
{
    for (const ListedFile& bad : Playback.unusable)
        if (Same(bad, file))
            return true;
    return false;
}

}  // namespace

const RecordedPicture* NextRecordedPicture()
{
    if (Outside.playback.empty()) {
        Playback = PlaybackState{};
        return nullptr;
    }
    const double now = ClockSeconds();
    if (Outside.playback != Playback.folder || Outside.playbackChanges != Playback.round) {
        // The key was set anew: start again at the first file.
        Playback = PlaybackState{};
        Playback.folder = Outside.playback;
        Playback.round = Outside.playbackChanges;
    }
    WIN32_FILE_ATTRIBUTE_DATA folder{};
    const bool folderSeen = GetFileAttributesExW(Playback.folder.c_str(), GetFileExInfoStandard, &folder) != 0;
    if (now - Playback.listedAt >= RelistSeconds ||
        (folderSeen && CompareFileTime(&folder.ftLastWriteTime, &Playback.folderWritten) != 0)) {
        ListFolder(Playback.folder, Playback.files);
        Playback.listedAt = now;
        Playback.folderWritten = folderSeen ? folder.ftLastWriteTime : FILETIME{};
    }
    const size_t count = Playback.files.size();
    for (size_t tried = 0; tried < count; ++tried) {
        const ListedFile file = Playback.files[Playback.position % count];
        Playback.position = (Playback.position + 1) % count;
        if (Playback.cachedUsable && Same(Playback.cachedFile, file))
            return &Playback.cached;
        if (KnownUnusable(file))
            continue;
        std::wstring path = Playback.folder;
        if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
            path += L'\\';
        RecordedPicture picture;
        if (ReadGreyBmp(path + file.name, &picture)) {
            Playback.cached = std::move(picture);
            Playback.cachedFile = file;
            Playback.cachedUsable = true;
            return &Playback.cached;
        }
        // Forget the oldest when many files are bad, so that the list stays short.
        if (Playback.unusable.size() >= 256)
            Playback.unusable.erase(Playback.unusable.begin());
        Playback.unusable.push_back(file);
    }
    return nullptr;
}
