// The operating-system side of the simulated camera in its native build (fuzzing and the sanitizers):
// the monotonic clock, nanosleep and POSIX files, with paths and texts in UTF-8.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <thread>

#include "simcam/platform.h"

// Owns one open descriptor: OpenReadable creates it and CloseReadable ends it. No read position is
// kept here, as ReadAt passes its offset with every read.
struct ReadableFile {
    int descriptor;
};

namespace {

std::string Native(const std::wstring& path) { return Utf8(path.c_str()); }

// Modification time in nanoseconds as one number: 5 s and 7 ns give 5000000007. QueryPath and
// ListFolder both use it, so their stamps for an unchanged file are equal.
uint64_t Stamp(const struct stat& info)
{
    return static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec);
}

}  // namespace

double SystemSeconds()
{
    using Clock = std::chrono::steady_clock;
    // Set once, by the first call, before the clock is read again below; that call therefore
    // returns a value close to 0, never a negative one.
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration<double>(Clock::now() - origin).count();
}

void SleepSeconds(double seconds)
{
    // Up to a millisecond, and for negative values, only the rest of the turn is given up. Longer
    // waits stop at 60 s, so a caller that needs more has to call again.
    if (seconds > 0.001)
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 60.0)));
    else
        std::this_thread::yield();
}

std::wstring EnvironmentPath(const wchar_t* name)
{
    const char* value = getenv(Utf8(name).c_str());
    // The limit counts UTF-8 bytes, not characters. The value belongs to the environment, so the
    // caller gets a converted copy.
    if (!value || !value[0] || strlen(value) > 4096)
        return std::wstring();
    return WideFromUtf8(value);
}

PathState QueryPath(const std::wstring& path)
{
    PathState state;
    struct stat info;
    // stat follows symbolic links: a link to a folder counts as a folder and a dangling link as
    // absent. Any other failure, such as a denied search permission, also looks like absence.
    if (path.empty() || stat(Native(path).c_str(), &info) != 0)
        return state;
    state.exists = true;
    state.folder = S_ISDIR(info.st_mode);
    state.size = static_cast<uint64_t>(info.st_size);
    state.written = Stamp(info);
    return state;
}

ReadableFile* OpenReadable(const std::wstring& path, uint64_t* size)
{
    const int descriptor = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    // A folder can be opened read-only too, so the type is checked here. Asking the descriptor
    // rather than the path makes the size that of the opened file, even if the path is replaced
    // meanwhile. `*size` is written only on success.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return new ReadableFile{descriptor};
}

bool ReadAt(ReadableFile* file, uint64_t offset, uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        // A read may deliver less than asked, so the loop goes on from `done`. With at most 16 MiB
        // a call, 40 MiB take at least three: 16, 16 and 8.
        const ssize_t got = pread(file->descriptor, bytes + done, std::min<size_t>(count - done, 1u << 24),
                                  static_cast<off_t>(offset + done));
        // Zero means the end of the file, so a range reaching past it fails, though the first part
        // of `bytes` may already be overwritten.
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

void CloseReadable(ReadableFile* file)
{
    if (!file)
        return;
    close(file->descriptor);
    delete file;
}

std::vector<FolderEntry> ListFolder(const std::wstring& folder)
{
    std::vector<FolderEntry> files;
    DIR* listing = opendir(Native(folder).c_str());
    if (!listing)
        return files;
    while (const dirent* entry = readdir(listing)) {
        const std::wstring name = WideFromUtf8(entry->d_name);
        struct stat info;
        // The path is rebuilt from the converted name, so an entry is listed only if that name
        // leads back to a file. The type test also drops "." and "..".
        if (stat(Native(JoinPath(folder, name)).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back({name, static_cast<uint64_t>(info.st_size), Stamp(info)});
    }
    closedir(listing);
    return files;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    // An empty folder leaves the name relative to the current directory instead of turning it into
    // one under the root.
    if (folder.empty() || folder.back() == L'/')
        return folder + name;
    return folder + L'/' + name;
}

int CompareIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const wint_t x = towupper(static_cast<wint_t>(a[i]));
        const wint_t y = towupper(static_cast<wint_t>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter text comes first: "abc" sorts before "ABCD".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Malformed sequences become U+FFFD, one per byte that cannot start or continue a character.
std::wstring WideFromUtf8(const std::string& text)
{
    std::wstring wide;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Number of continuation bytes the lead byte announces; -1 for a byte that cannot start a
        // character. For e2 82 ac it is 2, and the code grows from 2 over 0x82 to 0x20ac.
        int extra = lead < 0x80 ? 0 : (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : (lead & 0xf8) == 0xf0 ? 3 : -1;
        uint32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1fu : extra == 2 ? lead & 0x0fu : lead & 0x07u;
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (next & 0xc0) == 0x80;
            code = code << 6 | (next & 0x3fu);
        }
        static constexpr uint32_t Smallest[4] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms are refused: c0 80 would decode to 0, below 0x80, and end the text as if
        // it were a nul. `ok` is tested first because `extra` may be -1, outside the table.
        if (ok && (code < Smallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)))
            ok = false;
        if (!ok) {
            wide += static_cast<wchar_t>(0xfffd);
            // Only one byte is skipped, so a good character after a broken lead byte survives: e2
            // 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        if (code == 0)
            break;  // the text ends at its first nul, as a C string would
        wide += static_cast<wchar_t>(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return wide;
}

std::string Utf8(const wchar_t* text)
{
    if (!text)
        return "(null)";
    std::string result;
    for (; *text; ++text) {
        uint32_t code = static_cast<uint32_t>(*text);
        // Surrogates and values beyond Unicode have no UTF-8 form; replacing them keeps the result
        // valid.
        if (code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            code = 0xfffd;
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xc0 | code >> 6);
            result += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            // Six bits go into each continuation byte and the rest into the lead: 0x20ac becomes
            // e2 82 ac.
            result += static_cast<char>(0xe0 | code >> 12);
            result += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            result += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            result += static_cast<char>(0xf0 | code >> 18);
            result += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            result += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            result += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    return result;
}
