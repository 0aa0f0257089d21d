// Recorded stills in place of the painted scene: the 8-bit BMP files of the folder that `playback=`
// names in the control file, in name order, one per delivered frame, round and round. Files that are
// not 8-bit uncompressed BMPs of a sane size are passed over; a folder without a usable file leaves
// the painted scene in place.
#include <algorithm>
#include <cstring>

#include "simcam/platform.h"
#include "simcam/simcam.h"

namespace {

// The folder is listed again when its modification time changes (a file added, removed or renamed)
// and at least this often, so that files rewritten in place show up too.
constexpr double RelistSeconds = 1.0;
using ListedFile = FolderEntry;

struct PlaybackState {
    uint32_t round = 0;              // Outside.playbackChanges this playback began with
    std::wstring folder;             // folder of the listing below
    std::vector<ListedFile> files;   // its .bmp files, in name order
    double listedAt = -1e9;
    uint64_t folderWritten = 0;      // the folder's modification time at the listing
    size_t position = 0;             // file of the next frame
    // The picture read last, kept while its file stays the same.
    ListedFile cachedFile{};
    bool cachedUsable = false;
    RecordedPicture cached;
    std::vector<ListedFile> unusable;  // files found unreadable, passed over until they change
};
PlaybackState Playback;

bool EndsWithBmp(const std::wstring& name)
{
    return name.size() > 4 && CompareIgnoringCase(name.substr(name.size() - 4), L".bmp") == 0;
}

// The folder's .bmp files in name order, without regard to case.
std::vector<ListedFile> ListStills(const std::wstring& folder)
{
    std::vector<ListedFile> files = ListFolder(folder);
    files.erase(std::remove_if(files.begin(), files.end(), [](const ListedFile& f) { return !EndsWithBmp(f.name); }),
                files.end());
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return CompareIgnoringCase(a.name, b.name) < 0; });
    return files;
}

// Reads a BMP file through the reader of recorded stills.
bool ReadGreyBmpFile(const std::wstring& path, RecordedPicture* picture)
{
    uint64_t size = 0;
    ReadableFile* file = OpenReadable(path, &size);
    if (!file)
        return false;
    const ByteSource source{size, [file](uint64_t offset, uint8_t* bytes, size_t count) {
                                return ReadAt(file, offset, bytes, count);
                            }};
    const bool ok = ReadGreyBmp(source, picture);
    CloseReadable(file);
    return ok;
}

bool Same(const ListedFile& a, const ListedFile& b)
{
    return a.name == b.name && a.size == b.size && a.written == b.written;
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
    const PathState folder = QueryPath(Playback.folder);
    if (now - Playback.listedAt >= RelistSeconds || (folder.exists && folder.written != Playback.folderWritten)) {
        Playback.files = ListStills(Playback.folder);
        Playback.listedAt = now;
        Playback.folderWritten = folder.exists ? folder.written : 0;
    }
    const size_t count = Playback.files.size();
    for (size_t tried = 0; tried < count; ++tried) {
        const ListedFile file = Playback.files[Playback.position % count];
        Playback.position = (Playback.position + 1) % count;
        if (Playback.cachedUsable && Same(Playback.cachedFile, file))
            return &Playback.cached;
        if (KnownUnusable(file))
            continue;
        RecordedPicture picture;
        if (ReadGreyBmpFile(JoinPath(Playback.folder, file.name), &picture)) {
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
