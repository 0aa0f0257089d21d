// Fuzz target of the iris finder: any still of 64 .. 575 pixels a side. The first four bytes give the
// width and height, the rest are the pixels (bottom-up rows), repeated when they run short; the seed
// corpus holds small stills of eyes, so mutations of real eyes reach every stage of the finder. The
// still is a heap block of exactly width x height bytes, so the sanitizers see any read beyond it.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "simcam/iris_finder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int32_t width = 64 + (data[0] | data[1] << 8) % 512;
    const int32_t height = 64 + (data[2] | data[3] << 8) % 512;
    const uint8_t* pixels = data + 4;
    const size_t available = size - 4;
    const size_t total = static_cast<size_t>(width) * height;
    std::unique_ptr<uint8_t[]> still(new uint8_t[total]);
    for (size_t done = 0; done < total; done += available)
        memcpy(still.get() + done, pixels, std::min(available, total - done));

    IrisFinding found{};
    if (!FindIris(still.get(), width, height, &found))
        return 0;
    const double values[] = {found.pupilX, found.pupilY, found.pupilRadius, found.irisX, found.irisY, found.irisRadius};
    for (double v : values)
        if (!std::isfinite(v))
            abort();
    if (found.pupilRadius <= 0 || found.irisRadius <= found.pupilRadius)
        abort();
    return 0;
}
