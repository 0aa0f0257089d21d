// Asks the camera library's iris finder about the pixels of a saved still, for the end-to-end tests.
// The library writes its findings into the request and traces only the status and Result, so the
// tests ask it once more, in this process, about the very pixels of the still: the finder looks at
// nothing but those pixels.
//
// iris_find DLL RAWFILE WIDTH HEIGHT: RAWFILE holds WIDTH x HEIGHT bytes of 8-bit grey, bottom-up rows,
// as a still lies in the program's memory. Prints "status result cropX cropY c1x c1y c1r c2x c2y c2r".
// Exit codes as the driver's: 0 answered, 1 failed, 2 usage.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver.h"
// The iris request record of the camera library.
#include "../../../camera/duocapi.h"

namespace {

int FindIris(int argc, wchar_t** argv)
{
    long long width = 0, height = 0;
    if (argc < 4 || !ParseNumber(argv[2], &width) || !ParseNumber(argv[3], &height) || width <= 0 ||
        height <= 0 || width > 8192 || height > 8192)
        return ExitUsage;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> still(size);
    FILE* in = _wfopen(argv[1], L"rb");
    if (!in)
        return Fail(L"the raw still cannot be opened");
    const size_t read = std::fread(still.data(), 1, size, in);
    std::fclose(in);
    if (read != size)
        return Fail(L"the raw still is shorter than WIDTH x HEIGHT");
    HMODULE library = LoadLibraryW(argv[0]);
    if (!library)
        return Fail(L"the camera library cannot be loaded");
    // Through DuoInvoke: the library's calling convention is not ours to assume.
    const void* find = reinterpret_cast<const void*>(GetProcAddress(library, "DuoGetIrisImage"));
    if (!find) {
        FreeLibrary(library);
        return Fail(L"the camera library has no DuoGetIrisImage");
    }
    std::vector<uint8_t> iris(static_cast<size_t>(IrisRequestWidth) * IrisRequestHeight);
    IrisImageRequest request =
        IrisRequestFor(still.data(), static_cast<int32_t>(width), static_cast<int32_t>(height), iris.data());
    request.Result = -1;
    const int32_t status = DuoInvoke(find, &request);
    std::printf("%d %d %d %d %d %d %d %d %d %d\n", status, request.Result, request.CropX, request.CropY,
                request.Circle1X, request.Circle1Y, request.Circle1Radius, request.Circle2X, request.Circle2Y,
                request.Circle2Radius);
    FreeLibrary(library);
    return ExitOk;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    ToolName = L"iris_find";
    const int result = FindIris(argc - 1, argv + 1);
    std::fflush(stdout);
    if (result == ExitUsage)
        std::fwprintf(stderr, L"usage: iris_find DLL RAWFILE WIDTH HEIGHT\n");
    return result;
}
