// Writes JPEGs of our own encoder into a folder, for the seed corpus of the JPEG fuzz target: grey and
// colour pictures (4:2:0 below quality 90, 4:4:4 from 90) at several qualities and odd sizes.
#include <cmath>
#include <cstdio>
#include <string>

#include "simcam/simcam.h"

// Exits with 2 for a wrong call and 1 as soon as a picture cannot be encoded or written. The
// folder must exist, since fopen does not create it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: write_seed_jpegs FOLDER\n");
        return 2;
    }
    struct Seed {
        int width, height, channels, quality;
    };
    // Sizes such as 13 x 7 and 17 x 9 leave partly filled blocks at the edges, while 16 x 16 fills
    // them exactly. The two 31 x 23 entries differ only in quality, 89 and 90, to reach both
    // chroma layouts.
    constexpr Seed Seeds[] = {
        {16, 16, 1, 75}, {13, 7, 1, 10}, {33, 17, 1, 100}, {8, 8, 3, 50}, {17, 9, 3, 75},
        {31, 23, 3, 89}, {31, 23, 3, 90}, {40, 30, 3, 100}, {1, 1, 3, 60}, {1, 65, 1, 95},
    };
    for (const Seed& s : Seeds) {
        WorkImage picture;
        picture.width = s.width;
        picture.height = s.height;
        picture.channels = s.channels;
        picture.pixels.resize(static_cast<size_t>(s.width) * s.height * s.channels);
        // The wave stays within 28 to 228, so the cast cannot overflow; c shifts its phase to make
        // the channels differ.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                for (int c = 0; c < s.channels; ++c)
                    picture.pixels[(static_cast<size_t>(y) * s.width + x) * s.channels + c] = static_cast<uint8_t>(
                        128 + 100 * std::sin(0.4 * x + 0.9 * c) * std::cos(0.3 * y - 0.5 * c));
        std::vector<uint8_t> jpeg;
        if (!EncodeJpeg(picture.pixels.data(), s.width, s.height, s.channels, s.quality, jpeg))
            return 1;
        // Size and quality keep the names apart, for example ours_colour_31x23_q89.jpg.
        const std::string name = std::string(argv[1]) + "/ours_" + (s.channels == 1 ? "grey" : "colour") + "_" +
                                 std::to_string(s.width) + "x" + std::to_string(s.height) + "_q" +
                                 std::to_string(s.quality) + ".jpg";
        FILE* file = fopen(name.c_str(), "wb");
        // fclose is checked too, because buffered bytes may fail to reach the disk only then.
        if (!file || fwrite(jpeg.data(), 1, jpeg.size(), file) != jpeg.size() || fclose(file) != 0)
            return 1;
    }
    return 0;
}
