// Fuzz target of the JPEG decoder behind DuoDecompressMjpg: any bytes, decoded into each of the three
// frame formats with capacities exactly what the picture needs, one byte short, and one drawn from the
// input. A call must succeed exactly when the picture decodes and fits, and never touch a byte beyond
// the input or the capacity (the sanitizers watch both buffers: each is a heap block of its exact size).
#include <cstdlib>
#include <memory>

#include "simcam/simcam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorkImage image;
    const bool decodes = DecodeJpeg(data, size, image);
    if (decodes && (image.width < 1 || image.height < 1 || (image.channels != 1 && image.channels != 3) ||
                    image.pixels.size() != static_cast<size_t>(image.width) * image.height * image.channels))
        abort();

    uint32_t drawn = 2166136261u;  // FNV-1a of the input: a capacity that varies with it
    for (size_t i = 0; i < size; ++i)
        drawn = (drawn ^ data[i]) * 16777619u;
    constexpr int32_t Formats[] = {FormatRgb24, FormatRgb565, FormatRgb8};
    for (int i = 0; i < 3; ++i) {
        const uint64_t needed = decodes ? static_cast<uint64_t>(image.width) * image.height * BytesPerPixel(Formats[i]) : 0;
        // Around what the picture needs: a capacity far larger would only cost the fuzzer time.
        uint64_t capacity = drawn % (2 * needed + 64);
        if ((drawn >> 28) % 3 == static_cast<uint32_t>(i) && needed > 0)
            capacity = needed;
        else if ((drawn >> 28) % 3 == static_cast<uint32_t>((i + 1) % 3) && needed > 0)
            capacity = needed - 1;
        std::unique_ptr<uint8_t[]> dest(new uint8_t[capacity]);
        const int32_t status = DecompressFrame(dest.get(), static_cast<uint32_t>(capacity), data,
                                               static_cast<uint32_t>(size), Formats[i]);
        if ((status == 0) != (decodes && needed <= capacity))
            abort();
    }
    return 0;
}
