// What the two sensors look at, painted once per process: the iris sensor's close-up of an eye in
// near-infrared light and the face sensor's colour picture of a person in a room. Frames sample these
// textures with the motion of the moment (render.cpp), so painting stays out of the frame path.
#include <algorithm>
#include <cmath>

#include "simcam/eye_painter.h"
#include "simcam/pi.h"
#include "simcam/procedural.h"
#include "simcam/simcam.h"

using namespace procedural;

namespace {

// ---------------------------------------------------------------------------------------------------
// The eye: the eye painter with its default parameters. One texel is one sensor pixel of the iris
// sensor at the reference distance; the texture is half as large again as the sensor so that the
// picture stays filled when the subject moves away.

SceneTexture PaintEye()
{
    const EyeParams params;
    std::vector<double> tone;
    PaintEyeTone(params, tone);
    SceneTexture texture;
    texture.width = params.width;
    texture.height = params.height;
    texture.channels = 1;
    texture.pixels.resize(tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
        texture.pixels[i] = Byte(tone[i]);
    return texture;
}

// ---------------------------------------------------------------------------------------------------
// The face. Texels are face-sensor pixels; a margin around the sensor area lets the person sway.

constexpr int FaceMargin = 48;
constexpr int FaceWidth = 2048 + 2 * FaceMargin;
constexpr int FaceHeight = 1536 + 2 * FaceMargin;

struct Colour {
    double r, g, b;
};

void Blend(Colour& c, const Colour& layer, double alpha)
{
    alpha = Clamp01(alpha);
    c.r += (layer.r - c.r) * alpha;
    c.g += (layer.g - c.g) * alpha;
    c.b += (layer.b - c.b) * alpha;
}

Colour Scaled(const Colour& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

// Books on the shelf: colour per slot.
Colour BookColour(int slot)
{
    static const Colour palette[] = {
        {150, 40, 35}, {35, 70, 130}, {200, 170, 60}, {40, 110, 70}, {120, 60, 120},
        {210, 120, 50}, {60, 60, 70}, {180, 170, 150}, {90, 130, 160}, {140, 30, 60},
    };
    return palette[static_cast<unsigned>(slot * 7 + slot / 3) % 10];
}

Colour Room(int x, int y)
{
    // Warm wall, lighter towards the window at the upper right.
    const double light = 0.82 + 0.18 * Clamp01(1.0 - Distance(x - 1900.0, y - 150.0) / 1600.0);
    Colour c = Scaled(Colour{206, 196, 178}, light * (0.97 + 0.06 * Fractal(x / 300.0, y / 300.0, 2, 81)));
    // Door frame on the right.
    if (x > 1760 && x < 1830)
        Blend(c, Colour{232, 230, 222}, 1.0);
    if (x >= 1830 && x < 1840)
        Blend(c, Colour{150, 140, 125}, 1.0);
    // Bookshelf on the left: a wooden case with three shelves of books.
    if (x > 70 && x < 560 && y > 180 && y < 1240) {
        Colour wood{96, 64, 42};
        wood = Scaled(wood, 0.9 + 0.2 * Fractal(x / 6.0, y / 80.0, 2, 83));
        Blend(c, wood, 1.0);
        const int shelfTop[3] = {210, 560, 910};
        for (int s = 0; s < 3; ++s) {
            if (y > shelfTop[s] && y < shelfTop[s] + 320 && x > 95 && x < 535) {
                Blend(c, Colour{58, 40, 28}, 1.0);  // back of the shelf
                const int slot = (x - 95) / 38;
                const int slotX = (x - 95) % 38;
                const double height = 230.0 + 70.0 * Noise(slot * 1.7, s * 3.1, 87);
                if (slotX > 3 && y > shelfTop[s] + 320 - height) {
                    Colour book = BookColour(slot + 13 * s);
                    // Rounded spine: darker at both edges.
                    book = Scaled(book, 0.75 + 0.25 * std::sin(Pi * (slotX - 3) / 35.0));
                    Blend(c, book, 1.0);
                }
            }
        }
    }
    return c;
}

constexpr double HeadX = 1024.0 + FaceMargin;
constexpr double HeadY = 640.0 + FaceMargin;
constexpr double HeadA = 290.0;
constexpr double HeadB = 390.0;

Colour Skin(double x, double y, int ix, int iy)
{
    // Lit from the upper left; the head is an ellipsoid.
    const double nx = Clamp01(std::fabs((x - HeadX) / (HeadA * 1.05))) * ((x < HeadX) ? -1 : 1);
    const double ny = std::max(-1.0, std::min(1.0, (y - HeadY) / (HeadB * 1.05)));
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    const double lambert = std::max(0.0, -0.38 * nx - 0.42 * ny + 0.82 * nz);
    Colour c = Scaled(Colour{228, 178, 148}, 0.5 + 0.55 * lambert);
    // Rosy cheeks.
    const double cheeks = Gauss(Distance(x - (HeadX - 165), y - (HeadY + 130)), 55.0) +
                          Gauss(Distance(x - (HeadX + 165), y - (HeadY + 130)), 55.0);
    c.r += 18 * cheeks;
    c.g -= 8 * cheeks;
    c.b -= 6 * cheeks;
    const double grain = 6.0 * (Fractal(ix / 4.0, iy / 4.0, 2, 91) - 0.5);
    c.r += grain;
    c.g += grain;
    c.b += grain;
    return c;
}

// Skin of neck and chest: a cylinder lit from the left.
Colour NeckSkin(double x, int ix, int iy)
{
    const double across = Clamp01(std::fabs(x - HeadX) / 130.0);
    const double light = 0.82 - 0.25 * across * across - (x > HeadX ? 0.08 * across : 0.0);
    Colour c = Scaled(Colour{222, 170, 140}, light);
    const double grain = 5.0 * (Fractal(ix / 4.0, iy / 4.0, 2, 91) - 0.5);
    c.r += grain;
    c.g += grain;
    c.b += grain;
    return c;
}

void PaintEyeOfFace(Colour& c, double x, double y, double ex, double ey)
{
    const double dx = x - ex;
    if (std::fabs(dx) > 80 || std::fabs(y - ey) > 70)
        return;
    const double u = dx / 62.0;
    // Brow above the eye.
    const double browY = ey - 62.0 + 14.0 * u * u;
    if (std::fabs(u) < 1.25)
        Blend(c, Colour{62, 44, 32}, Gauss(y - browY, 6.5) * 0.95 * Clamp01(1.3 - std::fabs(u)));
    if (std::fabs(u) >= 1)
        return;
    const double upper = ey - 24.0 * std::pow(1 - u * u, 0.8);
    const double lower = ey + 17.0 * std::pow(1 - u * u, 0.9);
    const double open = Coverage(upper - y) * Coverage(y - lower);
    if (open <= 0) {
        // Upper lid crease.
        Blend(c, Scaled(c, 0.8), Gauss(y - (upper - 12), 3.0));
        return;
    }
    Colour eye{236, 230, 224};
    const double r = Distance(x - ex, y - ey + 2);
    Colour iris{74, 104, 62};
    iris = Scaled(iris, 0.8 + 0.35 * (Noise(std::atan2(y - ey, x - ex) * 9.0, r / 6.0, 97)));
    Blend(eye, iris, Coverage(r - 22.0));
    Blend(eye, Colour{12, 10, 10}, Coverage(r - 9.0));
    Blend(eye, Colour{250, 250, 250}, Coverage(Distance(x - ex + 7, y - ey + 9) - 3.5));
    eye = Scaled(eye, 1.0 - 0.35 * Gauss(y - upper, 5.0));
    Blend(c, eye, open);
    Blend(c, Colour{45, 30, 26}, Gauss(y - upper, 1.8));
}

Colour Person(int ix, int iy, const Colour& background)
{
    const double x = ix;
    const double y = iy;
    Colour c = background;
    if (std::fabs(x - HeadX) > 720 || y < HeadY - HeadB - 80)
        return c;
    // Shoulders and shirt.
    const double torso = y < 1080.0 + FaceMargin ? 0.0
                                                 : Coverage(EllipseDistance(x, y, HeadX, 1660.0 + FaceMargin, 700.0, 560.0));
    if (torso > 0) {
        const double fold = Fractal(x / 90.0, y / 140.0, 3, 101);
        Colour shirt = Scaled(Colour{46, 92, 138}, 0.7 + 0.45 * fold);
        Blend(c, shirt, torso);
    }
    // Neck, and the skin in the V of the open collar.
    const double neck = Coverage(std::fabs(x - HeadX) - 118.0) * Coverage((960.0 + FaceMargin) - y) *
                        Coverage(y - (1190.0 + FaceMargin + 0.002 * (x - HeadX) * (x - HeadX)));
    const double collar = Coverage(std::fabs(x - HeadX) - (1290.0 + FaceMargin - y) * 0.5) *
                          Coverage(y - (1340.0 + FaceMargin)) * Coverage((1100.0 + FaceMargin) - y);
    if (neck > 0 || collar > 0)
        Blend(c, NeckSkin(x, ix, iy), std::max(neck, collar));
    if (std::fabs(x - HeadX) > HeadA + 120 || y > HeadY + HeadB + 60)
        return c;
    // Hair behind the head, down to the jaw at the sides.
    const double hairBack = Coverage(EllipseDistance(x, y, HeadX, HeadY - 40.0, HeadA + 45.0, HeadB + 10.0)) *
                            Coverage(y - (HeadY + 200.0));
    Colour hair{58, 40, 29};
    const bool fringeRows = y < HeadY - 80;
    if (hairBack > 0 || fringeRows)
        hair = Scaled(hair, 0.75 + 0.5 * Fractal(x / 3.0, y / 40.0, 2, 103));
    Blend(c, hair, hairBack);
    // Ears.
    for (double side : {-1.0, 1.0}) {
        const double ear = Coverage(EllipseDistance(x, y, HeadX + side * (HeadA + 8), HeadY + 40.0, 34.0, 74.0));
        if (ear > 0)
            Blend(c, Scaled(Skin(x, y, ix, iy), 0.85), ear);
    }
    // Face.
    const double head = Coverage(EllipseDistance(x, y, HeadX, HeadY, HeadA, HeadB));
    if (head > 0) {
        Colour face = Skin(x, y, ix, iy);
        PaintEyeOfFace(face, x, y, HeadX - 118.0, HeadY - 40.0);
        PaintEyeOfFace(face, x, y, HeadX + 118.0, HeadY - 40.0);
        // Nose: shadow along the right flank, nostrils and a highlight on the tip.
        const double t = (y - (HeadY - 30.0)) / 150.0;
        if (t > 0 && t < 1.1)
            Blend(face, Scaled(face, 0.78), Gauss(x - (HeadX + 22.0 + 14.0 * t), 7.0) * t);
        for (double side : {-1.0, 1.0})
            Blend(face, Colour{96, 58, 48},
                  Coverage(EllipseDistance(x, y, HeadX + side * 26.0, HeadY + 140.0, 13.0, 7.0)));
        Blend(face, Colour{246, 206, 182}, 0.5 * Gauss(Distance(x - HeadX + 6, y - (HeadY + 110.0)), 9.0));
        // Mouth: two lips and the line between them.
        const double mu = (x - HeadX) / 82.0;
        if (std::fabs(mu) < 1) {
            const double mid = HeadY + 232.0 + 4.0 * mu * mu;
            const double upperLip = mid - 17.0 * std::pow(1 - mu * mu, 0.6) * (1.0 - 0.25 * Gauss(mu, 0.12));
            const double lowerLip = mid + 20.0 * std::pow(1 - mu * mu, 0.7);
            Colour lips{178, 92, 88};
            Blend(face, lips, Coverage(upperLip - y) * Coverage(y - lowerLip));
            Blend(face, Colour{110, 48, 48}, Gauss(y - mid, 1.6));
        }
        Blend(c, face, head);
    }
    // Hair in front: the fringe above the hairline.
    if (!fringeRows)
        return c;
    const double hairline = HeadY - 230.0 + 95.0 * ((x - HeadX) / HeadA) * ((x - HeadX) / HeadA) +
                            18.0 * std::sin(x / 37.0);
    const double fringe = Coverage(EllipseDistance(x, y, HeadX, HeadY - 30.0, HeadA + 40.0, HeadB + 30.0)) *
                          Coverage(y - hairline);
    Blend(c, hair, fringe);
    return c;
}

SceneTexture PaintFace()
{
    SceneTexture texture;
    texture.width = FaceWidth;
    texture.height = FaceHeight;
    texture.channels = 3;
    texture.pixels.resize(static_cast<size_t>(FaceWidth) * FaceHeight * 3);
    for (int y = 0; y < FaceHeight; ++y) {
        uint8_t* row = &texture.pixels[static_cast<size_t>(y) * FaceWidth * 3];
        for (int x = 0; x < FaceWidth; ++x) {
            const Colour room = Room(x - FaceMargin, y - FaceMargin);
            const Colour c = Person(x, y, room);
            const double grain = 3.0 * Grain(x, y, 111);
            row[3 * x + 0] = Byte(c.b + grain);
            row[3 * x + 1] = Byte(c.g + grain);
            row[3 * x + 2] = Byte(c.r + grain);
        }
    }
    return texture;
}

}  // namespace

const SceneTexture& EyeTexture()
{
    static const SceneTexture texture = PaintEye();
    return texture;
}

const SceneTexture& FaceTexture()
{
    static const SceneTexture texture = PaintFace();
    return texture;
}

EyeLayout EyeGeometry()
{
    const EyeParams params;
    return {params.irisX, params.irisY, params.irisRadius, params.pupilX, params.pupilY, params.pupilRadius};
}
