// The eye painter: skin, brow, lid crease, lids with their wet margins and lashes, sclera with the
// caruncle, a textured iris and the pupil, painted in eye units and placed in the picture by a scale
// and an origin. With the default parameters it paints the iris sensor's scene texture; with others
// the stills of the evaluation set. The finishing step adds what the camera adds.
#include <algorithm>
#include <cmath>

#include "simcam/eye_painter.h"
#include "simcam/pi.h"
#include "simcam/procedural.h"

using namespace procedural;

namespace {

// Texture seeds move by this much per painter seed; seed 0 keeps the scene's own textures.
constexpr int SeedStride = 97;

struct Painter {
    const EyeParams& p;
    int seedShift;

    double ToEyeX(int32_t px) const { return (px - p.originX) / p.scale; }
    double ToEyeY(int32_t py) const { return (py - p.originY) / p.scale; }

    double UpperLid(double x) const
    {
        const double u = (x - p.lidCentreX) / p.lidHalfWidth;
        if (std::fabs(u) >= 1)
            return p.lidCentreY;
        // The highest point of the upper lid lies a little towards the nose (right).
        const double skew = 1.0 - 0.12 * u;
        return p.lidCentreY - p.upperLidHeight * skew * std::pow(1 - u * u, 0.75);
    }

    double LowerLid(double x) const
    {
        const double u = (x - p.lidCentreX) / p.lidHalfWidth;
        if (std::fabs(u) >= 1)
            return p.lidCentreY;
        return p.lidCentreY + p.lowerLidHeight * std::pow(1 - u * u, 0.9);
    }
};

// Curves of the eye region that depend on the column only, worked out once per column.
struct EyeColumn {
    double upper, lower;          // lid edges
    double crease, creaseWeight;  // lid crease line and its strength
    double brow, browThickness, browWeight;
};

EyeColumn ColumnOf(const Painter& painter, double x)
{
    const EyeParams& p = painter.p;
    EyeColumn c{};
    c.upper = painter.UpperLid(x);
    c.lower = painter.LowerLid(x);
    const double u = (x - p.lidCentreX) / (p.lidHalfWidth * 1.15);
    if (p.eyeShown && std::fabs(u) < 1) {
        c.crease = c.upper - 58.0 * std::pow(1 - u * u, 0.5) - 6.0;
        c.creaseWeight = std::pow(1 - u * u, 0.6);
    }
    // The brow keeps its place above the lid centre.
    const double browX = p.lidCentreX - 28.0;
    const double browY = p.lidCentreY - 332.0;
    const double ub = (x - browX) / 420.0;
    if (p.browShown && std::fabs(ub) < 1.2) {
        c.brow = browY + 55.0 * ub * ub - 25.0 * (1 - ub * ub);
        c.browThickness = 34.0 * (1.0 - 0.45 * ub * ub);
        c.browWeight = Clamp01(1.3 - std::fabs(ub));
    }
    return c;
}

double SkinTone(const Painter& painter, double x, double y, int32_t px, int32_t py, const EyeColumn& column)
{
    const EyeParams& p = painter.p;
    const int s = painter.seedShift;
    const double low = Fractal(x / 160.0, y / 160.0, 3, 3 + s);
    const double pores = Fractal(x / 3.5, y / 3.5, 2, 11 + s);
    const double dx = (px - p.width / 2.0) / (p.width / 2.0);
    const double dy = (py - p.height / 2.0) / (p.height / 2.0);
    // The illuminators light the middle of the picture best.
    const double falloff = 1.0 - 0.28 * (dx * dx + dy * dy);
    double v = (p.skinLevel + 30.0 * (low - 0.5) + 14.0 * (pores - 0.5) + 3.0 * Grain(px, py, 5 + s)) * falloff;

    // Lid crease above the upper lid, and the shadow of the brow ridge.
    if (column.creaseWeight > 0 && std::fabs(y - column.crease) < 80) {
        v -= 26.0 * Gauss(y - column.crease, 6.0) * column.creaseWeight;
        v -= 14.0 * Gauss(y - column.crease + 20, 18.0) * column.creaseWeight;
    }
    // Eyebrow: an arched band of hair.
    if (column.browWeight > 0 && std::fabs(y - column.brow) < 3.5 * column.browThickness) {
        const double inside = Gauss(y - column.brow, column.browThickness) * column.browWeight;
        const double hair = Fractal(x / 40.0, y / 2.2, 2, 21 + s);
        v -= inside * (55.0 + 45.0 * hair);
    }
    return v;
}

double ScleraTone(const Painter& painter, double x, double y)
{
    const EyeParams& p = painter.p;
    const double u = (x - p.lidCentreX) / p.lidHalfWidth;
    double v = p.scleraLevel * (0.82 + 0.18 * (1 - u * u)) +
               5.0 * (Fractal(x / 30.0, y / 30.0, 2, 31 + painter.seedShift) - 0.5);
    // Pink caruncle in the inner (right) corner.
    v -= 48.0 * Gauss(Distance(x - (p.lidCentreX + p.lidHalfWidth - 30.0), y - (p.lidCentreY + 4.0)), 16.0);
    return v;
}

double IrisTone(const Painter& painter, double r, double angle, int32_t px, int32_t py)
{
    const EyeParams& p = painter.p;
    const int s = painter.seedShift;
    const double t = Clamp01((r - p.pupilRadius) / (p.irisRadius - p.pupilRadius));
    double v = p.irisLevel - 26.0 * t;
    // Radial fibres, slightly twisted, stronger in the ciliary zone.
    const double turn = angle / (2 * Pi);
    const double fibres = Fractal(turn * 220.0 + t * 6.0, t * 3.0, 3, 41 + s) - 0.5;
    v += fibres * (38.0 + 14.0 * t) * p.fibreContrast;
    // Collarette ring, zig-zagging around a third of the way out.
    const double collar = 0.33 + 0.035 * (Noise(turn * 24.0, 0.5, 47 + s) - 0.5);
    v += 20.0 * Gauss(t - collar, 0.035);
    // Crypts: dark pits on both sides of the collarette.
    const double crypt = Fractal(turn * 36.0, t * 5.0, 2, 53 + s);
    if (crypt > 0.62)
        v -= (crypt - 0.62) * 170.0 * Gauss(t - 0.45, 0.2);
    // Contraction furrows: faint concentric rings in the outer part.
    v -= 9.0 * (Gauss(t - 0.72, 0.018) + Gauss(t - 0.84, 0.016)) * (0.6 + Noise(turn * 10.0, 3.3, 59 + s));
    // Pupillary ruff: the dark pigment border around the pupil.
    v -= 40.0 * Gauss(t, 0.035);
    // Limbal ring: the iris darkens towards the sclera.
    v -= 42.0 * Clamp01((t - 0.86) / 0.14);
    v += 3.0 * Grain(px, py, 61 + s);
    return v;
}

// Darkens a round spot of a lash stroke (eye units) in the picture.
void StampLash(const Painter& painter, std::vector<double>& tone, double x, double y, double darkness,
               double radius)
{
    const EyeParams& p = painter.p;
    const double cx = p.originX + p.scale * x;
    const double cy = p.originY + p.scale * y;
    const double r = radius * p.scale;
    const int x0 = FastFloor(cx - r - 1);
    const int y0 = FastFloor(cy - r - 1);
    const int span = static_cast<int>(2 * r + 2);
    for (int yy = y0; yy <= y0 + span; ++yy) {
        for (int xx = x0; xx <= x0 + span; ++xx) {
            if (xx < 0 || yy < 0 || xx >= p.width || yy >= p.height)
                continue;
            const double cover = Coverage(Distance(xx - cx, yy - cy) - r);
            double& v = tone[static_cast<size_t>(yy) * p.width + xx];
            v = v * (1 - cover * darkness) + 28.0 * cover * darkness;
        }
    }
}

void PaintLashes(const Painter& painter, std::vector<double>& tone)
{
    const EyeParams& p = painter.p;
    uint32_t state = 12345u + static_cast<uint32_t>(p.seed) * 7919u;
    auto random01 = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    // Upper lashes: curved dark strokes from the lid margin, up and outwards; lower ones downwards.
    for (int lid = 0; lid < 2; ++lid) {
        const int count = lid == 0 ? p.upperLashes : p.lowerLashes;
        for (int i = 0; i < count; ++i) {
            const double u = -0.92 + 1.84 * (i + random01() * 0.8) / count;
            const double rootX = p.lidCentreX + u * p.lidHalfWidth;
            const double rootY = lid == 0 ? painter.UpperLid(rootX) - 2.0 : painter.LowerLid(rootX) + 2.0;
            const double length =
                (lid == 0 ? 46.0 : 20.0) * (0.7 + 0.5 * random01()) * (1.0 - 0.35 * u * u) * p.lashLength;
            const double lean = u * (lid == 0 ? 0.9 : 0.7) + (random01() - 0.5) * 0.3;
            const double darkness = std::min(1.0, (lid == 0 ? 0.85 : 0.45) * p.lashDarkness);
            for (double s = 0; s < length; s += 0.7) {
                const double f = s / length;
                const double x = rootX + lean * s + (lid == 0 ? 10.0 : 4.0) * f * f * (u < 0 ? -1 : 1);
                const double y = lid == 0 ? rootY - s * (1.0 - 0.35 * f) : rootY + s * (1.0 - 0.3 * f);
                StampLash(painter, tone, x, y, darkness * (1.0 - 0.5 * f), 0.9 * (1.0 - 0.5 * f));
            }
        }
    }
    // Lashes that hang from the upper lid over the eye, as on a downward glance.
    for (int i = 0; i < p.hangingLashes; ++i) {
        const double u = -0.55 + 1.1 * (i + random01()) / p.hangingLashes;
        const double rootX = p.lidCentreX + u * p.lidHalfWidth;
        const double rootY = painter.UpperLid(rootX) - 1.0;
        const double length = (24.0 + 30.0 * random01()) * p.lashLength;
        const double lean = (random01() - 0.5) * 0.5 + 0.3 * u;
        const double bend = (random01() - 0.5) * 12.0;
        const double darkness = std::min(1.0, 0.8 * p.lashDarkness);
        for (double s = 0; s < length; s += 0.7) {
            const double f = s / length;
            StampLash(painter, tone, rootX + lean * s + bend * f * f, rootY + s * (1.0 - 0.25 * f),
                      darkness * (1.0 - 0.4 * f), 0.8 * (1.0 - 0.4 * f));
        }
    }
}

}  // namespace

void PaintEyeTone(const EyeParams& p, std::vector<double>& tone)
{
    const Painter painter{p, p.seed * SeedStride};
    const int s = painter.seedShift;
    tone.assign(static_cast<size_t>(p.width) * p.height, 0.0);
    std::vector<EyeColumn> columns(static_cast<size_t>(p.width));
    for (int32_t px = 0; px < p.width; ++px)
        columns[static_cast<size_t>(px)] = ColumnOf(painter, painter.ToEyeX(px));
    for (int32_t py = 0; py < p.height; ++py) {
        const double y = painter.ToEyeY(py);
        for (int32_t px = 0; px < p.width; ++px) {
            const double x = painter.ToEyeX(px);
            const EyeColumn& column = columns[static_cast<size_t>(px)];
            const double skin = SkinTone(painter, x, y, px, py, column);
            double v = skin;
            const double upper = column.upper;
            const double lower = column.lower;
            const double u = (x - p.lidCentreX) / p.lidHalfWidth;
            if (p.eyeShown && std::fabs(u) < 1 && y > upper - 3 && y < lower + 3) {
                // Inside the opening: sclera, iris and pupil, then the lids over them. Edges are
                // smoothed over one picture pixel whatever the scale.
                double eye = ScleraTone(painter, x, y);
                const double ri = Distance(x - p.irisX, y - p.irisY);
                if (ri < p.irisRadius + 2) {
                    const double angle = std::atan2(y - p.irisY, x - p.irisX);
                    const double iris = IrisTone(painter, ri, angle, px, py);
                    const double cover = Coverage((ri - p.irisRadius) * p.scale);
                    eye = eye * (1 - cover) + iris * cover;
                    const double rp = Distance(x - p.pupilX, y - p.pupilY);
                    const double pupil = p.pupilLevel + 4.0 * Grain(px, py, 71 + s);
                    const double inPupil = Coverage((rp - p.pupilRadius) * p.scale / 1.2);
                    eye = eye * (1 - inPupil) + pupil * inPupil;
                }
                // Shadow of the upper lid and lashes on the eyeball.
                eye *= 1.0 - 0.42 * Gauss(y - upper, 14.0) - 0.2 * Clamp01((upper + 30 - y) / 30.0);
                const double open = Coverage((upper - y) * p.scale) * Coverage((y - lower) * p.scale);
                v = skin * (1 - open) + eye * open;
                // Lid margins: the wet, darker rim of each lid.
                v -= 55.0 * Gauss(y - (upper - 2.5), 2.2) * (1 - 0.5 * u * u);
                v -= 22.0 * Gauss(y - (lower + 2.0), 1.8) * (1 - 0.5 * u * u);
            }
            tone[static_cast<size_t>(py) * p.width + px] = v;
        }
    }
    if (p.eyeShown)
        PaintLashes(painter, tone);
}

namespace {

// Separable Gaussian blur with the border pixels repeated.
void Blur(std::vector<double>& tone, int32_t width, int32_t height, double sigma)
{
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    if (radius < 1 || width < 1 || height < 1)
        return;
    std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[static_cast<size_t>(i + radius)] = Gauss(i, sigma);
    for (double& k : kernel)
        k /= total;
    std::vector<double> line;
    std::vector<double> out;
    // Rows, then columns.
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t count = pass == 0 ? height : width;
        const int32_t length = pass == 0 ? width : height;
        const size_t step = pass == 0 ? 1 : static_cast<size_t>(width);
        line.resize(static_cast<size_t>(length + 2 * radius));
        out.resize(static_cast<size_t>(length));
        for (int32_t k = 0; k < count; ++k) {
            double* base = pass == 0 ? &tone[static_cast<size_t>(k) * width] : &tone[static_cast<size_t>(k)];
            for (int32_t i = -radius; i < length + radius; ++i) {
                const int32_t c = std::min(std::max(i, 0), length - 1);
                line[static_cast<size_t>(i + radius)] = base[static_cast<size_t>(c) * step];
            }
            for (int32_t i = 0; i < length; ++i) {
                double sum = 0;
                const double* at = &line[static_cast<size_t>(i)];
                for (size_t j = 0; j < kernel.size(); ++j)
                    sum += at[j] * kernel[j];
                out[static_cast<size_t>(i)] = sum;
            }
            for (int32_t i = 0; i < length; ++i)
                base[static_cast<size_t>(i) * step] = out[static_cast<size_t>(i)];
        }
    }
}

// Standard normal numbers from a private generator (xorshift and the Box-Muller transform), so the
// same seed gives the same noise on every machine.
struct NormalSource {
    uint64_t state;
    bool spare = false;
    double saved = 0;

    double Uniform()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    }
    double Next()
    {
        if (spare) {
            spare = false;
            return saved;
        }
        const double r = std::sqrt(-2.0 * std::log(Uniform()));
        const double a = 2.0 * Pi * Uniform();
        saved = r * std::sin(a);
        spare = true;
        return r * std::cos(a);
    }
};

}  // namespace

void FinishStill(std::vector<double>& tone, int32_t width, int32_t height, const StillFinish& finish,
                 std::vector<uint8_t>& pixels)
{
    for (const Reflection& r : finish.reflections) {
        const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(r.x - r.radius - 2)));
        const int32_t x1 = std::min(width - 1, static_cast<int32_t>(std::ceil(r.x + r.radius + 2)));
        const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(r.y - r.radius - 2)));
        const int32_t y1 = std::min(height - 1, static_cast<int32_t>(std::ceil(r.y + r.radius + 2)));
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                const double cover = Clamp01((r.radius - Distance(x - r.x, y - r.y)) / 1.2 + 0.5);
                double& v = tone[static_cast<size_t>(y) * width + x];
                v = v * (1 - cover) + r.level * cover;
            }
        }
    }
    if (finish.blurSigma > 0.05)
        Blur(tone, width, height, finish.blurSigma);
    NormalSource noise{0x9e3779b97f4a7c15ull ^ (static_cast<uint64_t>(finish.noiseSeed) * 0xbf58476d1ce4e5b9ull)};
    pixels.resize(tone.size());
    for (size_t i = 0; i < tone.size(); ++i) {
        double v = finish.veil + finish.contrast * tone[i];
        if (finish.noiseSigma > 0)
            v += finish.noiseSigma * noise.Next();
        pixels[i] = Byte(v);
    }
}

EyeTruth TruthOf(const EyeParams& p)
{
    EyeTruth t;
    t.pupilX = p.originX + p.scale * p.pupilX;
    t.pupilY = p.originY + p.scale * p.pupilY;
    t.pupilRadius = p.scale * p.pupilRadius;
    t.irisX = p.originX + p.scale * p.irisX;
    t.irisY = p.originY + p.scale * p.irisY;
    t.irisRadius = p.scale * p.irisRadius;
    // An eye is there when the lids leave more than half of the pupil's height open.
    const Painter painter{p, 0};
    const double top = std::max(painter.UpperLid(p.pupilX), p.pupilY - p.pupilRadius);
    const double bottom = std::min(painter.LowerLid(p.pupilX), p.pupilY + p.pupilRadius);
    t.eye = p.eyeShown && bottom - top > p.pupilRadius;
    return t;
}
