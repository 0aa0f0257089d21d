// The trace file named by SIMCAM_TRACE: one line per library call, written through at once so that a
// test watching from outside sees every call in order, even when the program is killed.
#include <cstdarg>
#include <cstdio>

#include "simcam/platform.h"
#include "simcam/simcam.h"

void TraceLine(const char* format, ...)
{
    const std::wstring path = EnvironmentPath(L"SIMCAM_TRACE");
    if (path.empty())
        return;

    char line[2048];
    va_list args;
    va_start(args, format);
    int used = vsnprintf(line, sizeof(line) - 1, format, args);
    va_end(args);
    if (used < 0)
        return;
    if (used > static_cast<int>(sizeof(line)) - 2)
        used = static_cast<int>(sizeof(line)) - 2;
    line[used++] = '\n';

    // Opened per line: the file may be moved or removed between calls, and every line must be on disk
    // before the call returns.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(used), &written, nullptr);
    CloseHandle(file);
}
