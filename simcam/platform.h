// The few things the simulated camera asks of the operating system (the time, reading files, listing
// a folder, its environment, text encodings), so that everything else builds for Windows and natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Seconds of a monotonic clock, counted from the first call.
double SystemSeconds();
// Gives the processor away for about this long (at least a moment, also for 0).
void SleepSeconds(double seconds);

// Value of an environment variable naming a file; empty when unset or longer than a path can be.
std::wstring EnvironmentPath(const wchar_t* name);

// What a path names now; `written` is an opaque modification stamp, only compared for equality.
struct PathState {
    bool exists = false;
    bool folder = false;
    uint64_t size = 0;
    uint64_t written = 0;
};
PathState QueryPath(const std::wstring& path);

// A file opened for reading; null when it cannot be opened. CloseReadable releases it.
struct ReadableFile;
ReadableFile* OpenReadable(const std::wstring& path, uint64_t* size);
// Reads `count` bytes at `offset`; false unless all of them arrive.
bool ReadAt(ReadableFile* file, uint64_t offset, uint8_t* bytes, size_t count);
void CloseReadable(ReadableFile* file);

// The plain files (no folders) of a folder, in no particular order.
struct FolderEntry {
    std::wstring name;
    uint64_t size;
    uint64_t written;
};
std::vector<FolderEntry> ListFolder(const std::wstring& folder);
// `name` inside `folder`.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
// Ordinal comparison without regard to case: negative, 0 or positive.
int CompareIgnoringCase(const std::wstring& a, const std::wstring& b);

// UTF-8 <-> wide text; invalid input gives what the system makes of it, never more than it holds.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8(const wchar_t* text);
