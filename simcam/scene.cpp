// What the two sensors look at, painted once per process: the iris sensor's close-up of an eye in
// near-infrared light and the face sensor's colour picture of a person in a room. Frames sample these
// textures with the motion of the moment (render.cpp), so painting stays out of the frame path.
#include <algorithm>
#include <cmath>

#include "simcam/simcam.h"

namespace {

constexpr double Pi = 3.141592653589793;

// ---------------------------------------------------------------------------------------------------
// Noise: value noise on a 256 x 256 lattice of random numbers, smooth in between.

struct Lattice {
    float values[256 * 256];
};

const Lattice& NoiseLattice()
{
    static Lattice* lattice = [] {
        Lattice* l = new Lattice;
        uint32_t state = 0x9e3779b9u;
        for (float& v : l->values) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            v = static_cast<float>(state & 0xffffff) / static_cast<float>(0xffffff);
        }
        return l;
    }();
    return *lattice;
}

// The runtime's floor and hypot are slow, and the painters call them millions of times.
inline int FastFloor(double v)
{
    const int i = static_cast<int>(v);
    return v < i ? i - 1 : i;
}

inline double Distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Smooth noise in 0..1 with one lattice cell per unit; seed moves to another part of the lattice.
float Noise(double x, double y, int seed)
{
    const Lattice& l = NoiseLattice();
    const int fx = FastFloor(x);
    const int fy = FastFloor(y);
    const int ix = fx + seed * 71;
    const int iy = fy + seed * 113;
    double tx = x - fx;
    double ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = l.values[(iy & 255) * 256 + (ix & 255)];
    const float b = l.values[(iy & 255) * 256 + ((ix + 1) & 255)];
    const float c = l.values[((iy + 1) & 255) * 256 + (ix & 255)];
    const float d = l.values[((iy + 1) & 255) * 256 + ((ix + 1) & 255)];
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return static_cast<float>(top + (bottom - top) * ty);
}

// Sum of octaves, roughly 0..1.
float Fractal(double x, double y, int octaves, int seed)
{
    double sum = 0;
    double weight = 0.5;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * Noise(x, y, seed + i);
        total += weight;
        x *= 2.03;
        y *= 2.03;
        weight *= 0.5;
    }
    return static_cast<float>(sum / total);
}

// Per-texel grain: a cheap hash, -0.5 .. 0.5.
float Grain(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffff) / 65535.0f - 0.5f;
}

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Coverage of a shape edge at signed distance d (pixels, negative inside), anti-aliased over a pixel.
double Coverage(double d) { return Clamp01(0.5 - d); }

// Approximate signed distance to an axis-aligned ellipse, in pixels.
double EllipseDistance(double x, double y, double cx, double cy, double a, double b)
{
    const double nx = (x - cx) / a;
    const double ny = (y - cy) / b;
    return (std::sqrt(nx * nx + ny * ny) - 1.0) * std::min(a, b);
}

double Gauss(double x, double sigma) { return std::exp(-0.5 * (x * x) / (sigma * sigma)); }

uint8_t Byte(double v) { return static_cast<uint8_t>(v <= 0 ? 0 : (v >= 255 ? 255 : v + 0.5)); }

// ---------------------------------------------------------------------------------------------------
// The eye. One texel is one sensor pixel of the iris sensor at the reference distance; the texture
// is half as large again as the sensor so that the picture stays filled when the subject moves away.

constexpr int EyeWidth = 1920;
constexpr int EyeHeight = 1440;
constexpr EyeLayout Eye = {962.0, 736.0, 118.0, 964.0, 737.0, 44.0};

// Opening between the lids: centre, half width and the heights of the two lid arcs.
constexpr double LidCentreX = 968.0;
constexpr double LidCentreY = 752.0;
constexpr double LidHalfWidth = 300.0;
constexpr double UpperLidHeight = 124.0;
constexpr double LowerLidHeight = 98.0;

double UpperLid(double x)
{
    const double u = (x - LidCentreX) / LidHalfWidth;
    if (std::fabs(u) >= 1)
        return LidCentreY;
    // The highest point of the upper lid lies a little towards the nose (right).
    const double skew = 1.0 - 0.12 * u;
    return LidCentreY - UpperLidHeight * skew * std::pow(1 - u * u, 0.75);
}

double LowerLid(double x)
{
    const double u = (x - LidCentreX) / LidHalfWidth;
    if (std::fabs(u) >= 1)
        return LidCentreY;
    return LidCentreY + LowerLidHeight * std::pow(1 - u * u, 0.9);
}

// Curves of the eye region that depend on the column only, worked out once per column.
struct EyeColumn {
    double upper, lower;          // lid edges
    double crease, creaseWeight;  // lid crease line and its strength
    double brow, browThickness, browWeight;
};

EyeColumn ColumnOf(int x)
{
    EyeColumn c{};
    c.upper = UpperLid(x);
    c.lower = LowerLid(x);
    const double u = (x - LidCentreX) / (LidHalfWidth * 1.15);
    if (std::fabs(u) < 1) {
        c.crease = c.upper - 58.0 * std::pow(1 - u * u, 0.5) - 6.0;
        c.creaseWeight = std::pow(1 - u * u, 0.6);
    }
    const double ub = (x - 940.0) / 420.0;
    if (std::fabs(ub) < 1.2) {
        c.brow = 420.0 + 55.0 * ub * ub - 25.0 * (1 - ub * ub);
        c.browThickness = 34.0 * (1.0 - 0.45 * ub * ub);
        c.browWeight = Clamp01(1.3 - std::fabs(ub));
    }
    return c;
}

double SkinTone(int x, int y, const EyeColumn& column)
{
    const double low = Fractal(x / 160.0, y / 160.0, 3, 3);
    const double pores = Fractal(x / 3.5, y / 3.5, 2, 11);
    const double dx = (x - EyeWidth / 2.0) / (EyeWidth / 2.0);
    const double dy = (y - EyeHeight / 2.0) / (EyeHeight / 2.0);
    // The illuminators light the middle of the picture best.
    const double falloff = 1.0 - 0.28 * (dx * dx + dy * dy);
    double v = (138.0 + 30.0 * (low - 0.5) + 14.0 * (pores - 0.5) + 3.0 * Grain(x, y, 5)) * falloff;

    // Lid crease above the upper lid, and the shadow of the brow ridge.
    if (column.creaseWeight > 0 && std::fabs(y - column.crease) < 80) {
        v -= 26.0 * Gauss(y - column.crease, 6.0) * column.creaseWeight;
        v -= 14.0 * Gauss(y - column.crease + 20, 18.0) * column.creaseWeight;
    }
    // Eyebrow: an arched band of hair.
    if (column.browWeight > 0 && std::fabs(y - column.brow) < 3.5 * column.browThickness) {
        const double inside = Gauss(y - column.brow, column.browThickness) * column.browWeight;
        const double hair = Fractal(x / 40.0, y / 2.2, 2, 21);
        v -= inside * (55.0 + 45.0 * hair);
    }
    return v;
}

double ScleraTone(int x, int y)
{
    const double u = (x - LidCentreX) / LidHalfWidth;
    double v = 186.0 * (0.82 + 0.18 * (1 - u * u)) + 5.0 * (Fractal(x / 30.0, y / 30.0, 2, 31) - 0.5);
    // Pink caruncle in the inner (right) corner.
    v -= 48.0 * Gauss(Distance(x - (LidCentreX + LidHalfWidth - 30.0), y - (LidCentreY + 4.0)), 16.0);
    return v;
}

double IrisTone(double r, double angle, int x, int y)
{
    const double t = Clamp01((r - Eye.pupilRadius) / (Eye.irisRadius - Eye.pupilRadius));
    double v = 112.0 - 26.0 * t;
    // Radial fibres, slightly twisted, stronger in the ciliary zone.
    const double turn = angle / (2 * Pi);
    const double fibres = Fractal(turn * 220.0 + t * 6.0, t * 3.0, 3, 41) - 0.5;
    v += fibres * (38.0 + 14.0 * t);
    // Collarette ring, zig-zagging around a third of the way out.
    const double collar = 0.33 + 0.035 * (Noise(turn * 24.0, 0.5, 47) - 0.5);
    v += 20.0 * Gauss(t - collar, 0.035);
    // Crypts: dark pits on both sides of the collarette.
    const double crypt = Fractal(turn * 36.0, t * 5.0, 2, 53);
    if (crypt > 0.62)
        v -= (crypt - 0.62) * 170.0 * Gauss(t - 0.45, 0.2);
    // Contraction furrows: faint concentric rings in the outer part.
    v -= 9.0 * (Gauss(t - 0.72, 0.018) + Gauss(t - 0.84, 0.016)) * (0.6 + Noise(turn * 10.0, 3.3, 59));
    // Pupillary ruff: the dark pigment border around the pupil.
    v -= 40.0 * Gauss(t, 0.035);
    // Limbal ring: the iris darkens towards the sclera.
    v -= 42.0 * Clamp01((t - 0.86) / 0.14);
    v += 3.0 * Grain(x, y, 61);
    return v;
}

void PaintLashes(std::vector<double>& tone)
{
    // Upper lashes: curved dark strokes from the lid margin, up and outwards.
    uint32_t state = 12345;
    auto random01 = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    auto stamp = [&tone](double x, double y, double darkness, double radius) {
        const int x0 = FastFloor(x - radius - 1);
        const int y0 = FastFloor(y - radius - 1);
        for (int yy = y0; yy <= y0 + static_cast<int>(2 * radius + 2); ++yy) {
            for (int xx = x0; xx <= x0 + static_cast<int>(2 * radius + 2); ++xx) {
                if (xx < 0 || yy < 0 || xx >= EyeWidth || yy >= EyeHeight)
                    continue;
                const double cover = Coverage(Distance(xx - x, yy - y) - radius);
                double& v = tone[static_cast<size_t>(yy) * EyeWidth + xx];
                v = v * (1 - cover * darkness) + 28.0 * cover * darkness;
            }
        }
    };
    for (int lid = 0; lid < 2; ++lid) {
        const int count = lid == 0 ? 90 : 45;
        for (int i = 0; i < count; ++i) {
            const double u = -0.92 + 1.84 * (i + random01() * 0.8) / count;
            const double rootX = LidCentreX + u * LidHalfWidth;
            const double rootY = lid == 0 ? UpperLid(rootX) - 2.0 : LowerLid(rootX) + 2.0;
            const double length = (lid == 0 ? 46.0 : 20.0) * (0.7 + 0.5 * random01()) * (1.0 - 0.35 * u * u);
            const double lean = u * (lid == 0 ? 0.9 : 0.7) + (random01() - 0.5) * 0.3;
            const double darkness = lid == 0 ? 0.85 : 0.45;
            for (double s = 0; s < length; s += 0.7) {
                const double f = s / length;
                const double x = rootX + lean * s + (lid == 0 ? 10.0 : 4.0) * f * f * (u < 0 ? -1 : 1);
                const double y = lid == 0 ? rootY - s * (1.0 - 0.35 * f) : rootY + s * (1.0 - 0.3 * f);
                stamp(x, y, darkness * (1.0 - 0.5 * f), 0.9 * (1.0 - 0.5 * f));
            }
        }
    }
}

SceneTexture PaintEye()
{
    SceneTexture texture;
    texture.width = EyeWidth;
    texture.height = EyeHeight;
    texture.channels = 1;
    std::vector<double> tone(static_cast<size_t>(EyeWidth) * EyeHeight);

    std::vector<EyeColumn> columns(EyeWidth);
    for (int x = 0; x < EyeWidth; ++x)
        columns[static_cast<size_t>(x)] = ColumnOf(x);
    for (int y = 0; y < EyeHeight; ++y) {
        for (int x = 0; x < EyeWidth; ++x) {
            const EyeColumn& column = columns[static_cast<size_t>(x)];
            double skin = SkinTone(x, y, column);
            double v = skin;
            const double upper = column.upper;
            const double lower = column.lower;
            const double u = (x - LidCentreX) / LidHalfWidth;
            if (std::fabs(u) < 1 && y > upper - 3 && y < lower + 3) {
                // Inside the opening: sclera, iris and pupil, then the lids over them.
                double eye = ScleraTone(x, y);
                const double ri = Distance(x - Eye.irisX, y - Eye.irisY);
                if (ri < Eye.irisRadius + 2) {
                    const double angle = std::atan2(y - Eye.irisY, x - Eye.irisX);
                    const double iris = IrisTone(ri, angle, x, y);
                    const double cover = Coverage(ri - Eye.irisRadius);
                    eye = eye * (1 - cover) + iris * cover;
                    const double rp = Distance(x - Eye.pupilX, y - Eye.pupilY);
                    const double pupil = 14.0 + 4.0 * Grain(x, y, 71);
                    const double inPupil = Coverage((rp - Eye.pupilRadius) / 1.2);
                    eye = eye * (1 - inPupil) + pupil * inPupil;
                }
                // Shadow of the upper lid and lashes on the eyeball.
                eye *= 1.0 - 0.42 * Gauss(y - upper, 14.0) - 0.2 * Clamp01((upper + 30 - y) / 30.0);
                const double open = Coverage(upper - y) * Coverage(y - lower);
                v = skin * (1 - open) + eye * open;
                // Lid margins: the wet, darker rim of each lid.
                v -= 55.0 * Gauss(y - (upper - 2.5), 2.2) * (1 - 0.5 * u * u);
                v -= 22.0 * Gauss(y - (lower + 2.0), 1.8) * (1 - 0.5 * u * u);
            }
            tone[static_cast<size_t>(y) * EyeWidth + x] = v;
        }
    }
    PaintLashes(tone);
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
    return Eye;
}
