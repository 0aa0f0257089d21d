// Decodes a JPEG file the way DuoDecompressMjpg does (format 2) and writes the picture as a binary
// PPM, for the comparison of our decoder with an independent one (tests/simcam_core/jpeg_against_pil.py).
#include <cstdio>
#include <vector>

#include "simcam/simcam.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: decode_jpeg IN.jpg OUT.ppm\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in)
        return 2;
    std::vector<uint8_t> jpeg;
    uint8_t chunk[65536];
    for (size_t got; (got = fread(chunk, 1, sizeof(chunk), in)) > 0;)
        jpeg.insert(jpeg.end(), chunk, chunk + got);
    fclose(in);
    WorkImage image;
    if (!DecodeJpeg(jpeg.data(), jpeg.size(), image))
        return 1;
    // Through the call the program uses, with exactly the capacity the picture needs.
    std::vector<uint8_t> frame(static_cast<size_t>(image.width) * image.height * 3);
    if (DecompressFrame(frame.data(), static_cast<uint32_t>(frame.size()), jpeg.data(),
                        static_cast<uint32_t>(jpeg.size()), FormatRgb24) != 0)
        return 1;
    FILE* out = fopen(argv[2], "wb");
    if (!out)
        return 2;
    fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
    // The frame is bottom-up B, G, R; the PPM is top-down R, G, B.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &frame[(static_cast<size_t>(y) * image.width + x) * 3];
            const uint8_t rgb[3] = {p[2], p[1], p[0]};
            fwrite(rgb, 1, 3, out);
        }
    return fclose(out) == 0 ? 0 : 2;
}
