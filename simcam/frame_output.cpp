// Frame output: the working picture written into a delivered frame of format 2, 4 or 6, and the
// preview guide drawn on delivered frames or working pictures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "simcam/pi.h"
#include "simcam/simcam.h"

namespace {

// A 16-bit 5-6-5 pixel, red in the high bits, stored little-endian.
void Put565(uint8_t* at, uint8_t r, uint8_t g, uint8_t b)
{
    // The shifts drop the low bits of each channel, three of red and blue, two of green. For r
    // 255, g 128, b 8 the fields are 31, 32 and 1, so v is 0xFC01 and the bytes stored are 01,
    // then FC.
    const uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    at[0] = static_cast<uint8_t>(v & 255);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// A drawing target that owns nothing. Format 0 writes through `image` and ignores `bits`; the
// frame formats write through `bits` and ignore `image`, so the pointer not in use may be null.
struct Canvas {
    uint8_t* bits;
    int32_t format;      // 2, 4, 6 (bottom-up frame) or 0 (working picture)
    WorkImage* image;
    int32_t width, height;
};

void Plot(const Canvas& canvas, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
{
    // All drawing ends here, so the callers may pass points outside the picture. The limit is the
    // canvas size while the working picture is indexed by its own width, so that picture must be
    // at least as large as the canvas.
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height)
        return;
    const uint8_t grey = Luma(b, g, r);
    if (canvas.format == 0) {
        WorkImage& img = *canvas.image;
        uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * img.channels];
        if (img.channels == 1) {
            p[0] = grey;
        } else {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
        return;
    }
    // Frame rows follow one another without padding, the lowest first: in a frame 480 high, y = 0
    // lands in row 479.
    const size_t row = static_cast<size_t>(canvas.height - 1 - y) * canvas.width;
    switch (canvas.format) {
    case FormatRgb24: {
        uint8_t* p = canvas.bits + (row + x) * 3;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        break;
    }
    case FormatRgb565: {
        Put565(canvas.bits + (row + x) * 2, r, g, b);
        break;
    }
    case FormatRgb8:
        canvas.bits[row + x] = grey;
        break;
    default:
        break;
    }
}

void ThickDot(const Canvas& canvas, double x, double y, uint8_t r, uint8_t g, uint8_t b)
{
    // Rounding down, not toward zero, keeps the dot two pixels wide across the left and top
    // borders: x = -0.5 gives columns -1 and 0, and the first is clipped.
    const int32_t ix = static_cast<int32_t>(std::floor(x));
    const int32_t iy = static_cast<int32_t>(std::floor(y));
    Plot(canvas, ix, iy, r, g, b);
    Plot(canvas, ix + 1, iy, r, g, b);
    Plot(canvas, ix, iy + 1, r, g, b);
    Plot(canvas, ix + 1, iy + 1, r, g, b);
}

void Segment(const Canvas& canvas, double x0, double y0, double x1, double y1, uint8_t r, uint8_t g, uint8_t b)
{
    const double length = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    // Stepping along the longer axis keeps dots at most a pixel apart, so a line has no gaps up to
    // the cap, which bounds the loop for far-off end points. The added 1 prevents a division by
    // zero when both ends coincide.
    const int steps = static_cast<int>(std::min(length, 20000.0)) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        ThickDot(canvas, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, g, b);
    }
}

}  // namespace

// `dest` must hold width * height pixels of the format, sized by the picture itself. An unknown
// format leaves it untouched.
void ConvertFrame(const WorkImage& image, int32_t format, uint8_t* dest)
{
    const int32_t w = image.width;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* src = &image.pixels[static_cast<size_t>(y) * w * image.channels];
        const size_t destRow = static_cast<size_t>(image.height - 1 - y) * w;
        if (image.channels == 1) {
            switch (format) {
            case FormatRgb8:
                memcpy(dest + destRow, src, static_cast<size_t>(w));
                break;
            case FormatRgb24: {
                uint8_t* d = dest + destRow * 3;
                for (int32_t x = 0; x < w; ++x)
                    d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = src[x];
                break;
            }
            case FormatRgb565: {
                uint8_t* d = dest + destRow * 2;
                for (int32_t x = 0; x < w; ++x) {
                    Put565(d + 2 * x, src[x], src[x], src[x]);
                }
                break;
            }
            default:
                break;
            }
        } else {
            switch (format) {
            case FormatRgb24:
                // Colour pixels are already in the frame's blue, green, red order, so a row is
                // copied whole.
                memcpy(dest + destRow * 3, src, static_cast<size_t>(w) * 3);
                break;
            case FormatRgb8: {
                uint8_t* d = dest + destRow;
                for (int32_t x = 0; x < w; ++x)
                    d[x] = Luma(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
                break;
            }
            case FormatRgb565: {
                uint8_t* d = dest + destRow * 2;
                for (int32_t x = 0; x < w; ++x) {
                    const uint8_t* p = src + 3 * x;
                    // `Put565` takes red first, hence the reversed indices.
                    Put565(d + 2 * x, p[2], p[1], p[0]);
                }
                break;
            }
            default:
                break;
            }
        }
    }
}

// Guide points are fixed in the coordinates `NormalToFrame` accepts and are mapped one by one, so
// the shapes follow the frame's geometry while the lines stay two pixels thick.
void DrawOverlay(int sensor, const FrameGeometry& g, double seconds, int32_t format, uint8_t* dest,
                 WorkImage* image)
{
    const Canvas canvas{dest, format, image, g.destWidth, g.destHeight};
    auto toFrame = [&](double nx, double ny, double* x, double* y) { NormalToFrame(sensor, g, nx, ny, x, y); };
    if (sensor == IrisSensor) {
        // Where the eye must be for a good iris image: the corners of the 640 x 480 crop around the
        // middle, and a cross in the middle; green while the distance is in range, red otherwise.
        const double distance = SubjectDistance(seconds);
        const bool inRange = std::fabs(distance - EyeReferenceDistance) <= 25.0;
        const uint8_t r = inRange ? 0 : 255;
        const uint8_t gr = inRange ? 255 : 0;
        const double left = 320, top = 240, right = 960, bottom = 720, arm = 60;
        const double corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
        for (const auto& c : corners) {
            // Arms point into the crop: from the top right corner (960, 240) they run to (900,
            // 240) and (960, 300). Exact comparison works because the corners are copies of these
            // same values.
            const double dx = c[0] == left ? arm : -arm;
            const double dy = c[1] == top ? arm : -arm;
            double x0, y0, x1, y1, x2, y2;
            toFrame(c[0], c[1], &x0, &y0);
            toFrame(c[0] + dx, c[1], &x1, &y1);
            toFrame(c[0], c[1] + dy, &x2, &y2);
            Segment(canvas, x0, y0, x1, y1, r, gr, 0);
            Segment(canvas, x0, y0, x2, y2, r, gr, 0);
        }
        double cx0, cy0, cx1, cy1;
        toFrame(620, 480, &cx0, &cy0);
        toFrame(660, 480, &cx1, &cy1);
        Segment(canvas, cx0, cy0, cx1, cy1, r, gr, 0);
        toFrame(640, 460, &cx0, &cy0);
        toFrame(640, 500, &cx1, &cy1);
        Segment(canvas, cx0, cy0, cx1, cy1, r, gr, 0);
    } else {
        // Where the face should be: an oval.
        const double cx = 1024, cy = 690, a = 330, b = 430;
        double px = 0, py = 0;
        // The point at angle 0 gives the first segment its start; step 720 comes back to it and
        // closes the oval.
        toFrame(cx + a, cy, &px, &py);
        for (int i = 1; i <= 720; ++i) {
            const double angle = TwoPi * i / 720.0;
            double x = 0, y = 0;
            toFrame(cx + a * std::cos(angle), cy + b * std::sin(angle), &x, &y);
            Segment(canvas, px, py, x, y, 0, 255, 0);
            // Each segment starts where the last one ended, which keeps the outline unbroken.
            px = x;
            py = y;
        }
    }
}
