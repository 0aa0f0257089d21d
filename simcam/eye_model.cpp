// The second source of eye stills: an eye and a camera modelled here alone (nothing is taken from the
// eye painter, its textures or its parameters), so that a finder shaped on the painter's pictures can
// be measured on eyes that differ in shape, texture, lids, lashes, light and sensor.
//
// The eye is painted as reflectance in the still's own pixels (skin, lid margins and crease, sclera,
// iris with fibres, crypts and a collarette, an elliptical pupil off the iris centre), then lashes
// and reflections; the camera blurs it (defocus, motion), exposes it with vignetting, veiling light
// and gain, and adds shot, read and fixed-pattern noise before it clips to 8 bits.
#include "simcam/eye_model.h"
#include "simcam/pi.h"

#include <algorithm>
#include <cmath>

// MakeModelStill reads its row by using the condition as the index, so the rows must stay in the
// order of the enumerators' values. The flag after the name becomes the still's eye value; it is
// false for too_far and too_near as well, although an eyeball is painted there.
const ModelConditionRow ModelConditions[ModelConditionCount] = {
    {ModelClean, "clean", true, "iris radius 95-140 px, pupil 0.2-0.7 of it, dark or light iris, light noise"},
    {ModelHeavyLids, "heavy_lids", true, "upper lid over 25-50 % of the iris, lower lid over 15-35 %, lashes"},
    {ModelLashesReflections, "lashes_reflections", true,
     "20-45 lashes hanging over iris and pupil, glints, reflections on the iris and from glasses"},
    {ModelBlur, "blur", true, "defocus of 2-4 px or motion blur of 5-14 px"},
    {ModelNoise, "noise", true, "read noise 7-12 grey levels, shot noise growing with the signal, fixed pattern"},
    {ModelSmallIris, "small_iris", true, "iris radius 80-92 px"},
    {ModelLargeIris, "large_iris", true, "iris radius 145-160 px"},
    {ModelOffCentre, "off_centre", true, "iris 5-60 px from one or two borders of the still"},
    {ModelDim, "dim", true, "dim exposure: mean grey 40-70, a third to a half of it veiling light"},
    {ModelClosedEye, "closed_eye", false, "lids closed or open to a slit of a few pixels"},
    {ModelSkin, "skin", false, "skin with pores, creases, a brow and dark moles of 8-50 px"},
    {ModelFlatTexture, "flat_texture", false, "flat grey, gradients, woven and blotchy textures, strong noise"},
    {ModelTooFar, "too_far", false, "whole eye with an iris radius of 25-45 px"},
    {ModelTooNear, "too_near", false, "iris radius 280-400 px, out of focus"},
};

namespace {

// PCG32: the same numbers on every machine and compiler.
struct Random {
    uint64_t state = 0;
    uint64_t increment = 1;

    // The increment is forced odd because the generator needs an odd one for its full period. The
    // stream number picks the increment, so two generators with the same seed but different
    // streams give different sequences.
    Random(uint64_t seed, uint64_t stream) : increment((stream << 1) | 1)
    {
        // This step runs on state 0 and so brings in the increment; the seed is added after it and
        // stirred by the second step. Reordering these lines changes every still.
        Next();
        state += seed;
        Next();
    }
    uint32_t Next()
    {
        const uint64_t old = state;
        state = old * 6364136223846793005ull + increment;
        // The output is made from the state before the update: the high bits are folded down, then
        // rotated by an amount taken from the top five bits.
        const uint32_t shifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
        const uint32_t rotation = static_cast<uint32_t>(old >> 59);
        // The mask turns a left shift by 32 into a shift by 0 when rotation is 0; without it that
        // case would be undefined.
        return (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
    }
    // The top 24 bits give steps of 2^-24 from 0 up to, but not including, 1.
    double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }
    double In(double low, double high) { return low + (high - low) * Unit(); }
    // Gives 0 to n - 1 for a positive n: with n = 4, a Unit of 0.80 becomes 3.2 and is cut to 3.
    int Below(int n) { return std::min(n - 1, static_cast<int>(Unit() * n)); }
    bool Chance(double p) { return Unit() < p; }
    // Box-Muller transform: mean 0, standard deviation 1. Each call uses two Unit draws and drops
    // the second value the method could give, so the generator holds no state besides its own.
    double Normal()
    {
        // Unit can return 0, whose logarithm is infinite; the floor keeps the result finite.
        const double u = std::max(1e-12, Unit());
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2 * Pi * Unit());
    }
};

// Has no state: the value depends on the coordinates and seed alone, so pixels can be visited in
// any order and neighbouring noise cells agree on the corners they share.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    // The casts to unsigned come first so that negative coordinates and overflowing products wrap
    // in a defined way.
    uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x27d4eb2du) ^ (static_cast<uint32_t>(y) * 0x165667b1u);
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

double HashUnit(int32_t x, int32_t y, uint32_t seed) { return Hash(x, y, seed) * (1.0 / 4294967296.0); }

int32_t Floor(double v)
{
    // The cast cuts towards zero, which is wrong for negative fractions: -1.2 becomes -1, and the
    // next line moves it to -2. Whole numbers such as -2.0 stay put. The value must fit in 32
    // bits.
    const int32_t i = static_cast<int32_t>(v);
    return v < i ? i - 1 : i;
}

// Value noise in 0..1, one lattice cell per unit, quintic between lattice points.
double Smooth(double x, double y, uint32_t seed)
{
    const int32_t x0 = Floor(x), y0 = Floor(y);
    double fx = x - x0, fy = y - y0;
    // This curve has zero slope and zero curvature at 0 and 1, so neighbouring cells join without
    // visible lattice lines. A fraction of 0.25 becomes about 0.10, and 0.5 stays 0.5.
    fx = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
    fy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
    const double a = HashUnit(x0, y0, seed), b = HashUnit(x0 + 1, y0, seed);
    const double c = HashUnit(x0, y0 + 1, seed), d = HashUnit(x0 + 1, y0 + 1, seed);
    const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

// Sum of octaves of value noise, 0..1.
double Octaves(double x, double y, int octaves, uint32_t seed)
{
    double sum = 0, amplitude = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // A seed of its own per octave keeps the layers from being shrunken copies of one another.
        sum += amplitude * Smooth(x, y, seed + 977u * o);
        total += amplitude;
        amplitude *= 0.5;
        // The scale is slightly off 2 and the origin is shifted so that the lattice points of the
        // octaves do not fall on top of each other.
        x = 2.03 * x + 17.1;
        y = 2.03 * y - 5.3;
    }
    // Dividing by the summed amplitudes, 1.5 for two octaves, keeps the range at 0..1 for whatever
    // number of octaves, which the fixed thresholds of the callers rely on.
    return sum / total;
}

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Share of a pixel covered by the inside of an edge at signed distance d (negative inside), the edge
// spread over `soft` pixels.
double Cover(double d, double soft) { return Clamp01(0.5 - d / std::max(soft, 1e-3)); }

// The angle is in radians, and since rows grow downwards a positive one turns clockwise on the
// picture. Both half axes must be above zero, as Distance divides by them.
struct Ellipse {
    double x, y, a, b, angle;  // half axis a along `angle`

    // Approximate signed distance in pixels; close for the nearly round shapes painted here.
    double Distance(double px, double py, double* normalisedRadius = nullptr) const
    {
        const double c = std::cos(angle), s = std::sin(angle);
        const double dx = px - x, dy = py - y;
        // The offset is turned into the ellipse's own axes and scaled by them, so rho is 1 exactly
        // on the outline whatever the shape.
        const double u = (dx * c + dy * s) / a, v = (-dx * s + dy * c) / b;
        const double rho = std::sqrt(u * u + v * v);
        if (normalisedRadius)
            *normalisedRadius = rho;
        // Exact for a circle. For a = 120, b = 80, a point 10 px beyond the end of the long axis
        // has rho 1.083 and gives 8.3 px instead of 10.
        return (rho - 1.0) * 0.5 * (a + b);
    }
    double Mean() const { return 0.5 * (a + b); }
};

// Lid curves: their height over the line between the corners, by shape.
double LidShape(int shape, double u, double skew)
{
    // The floor at 0 keeps the square root and the power from a negative argument when u lies
    // beyond a corner.
    const double w = std::max(0.0, 1 - u * u);
    switch (shape) {
    case 0: return w;                                   // parabola
    case 1: return std::sqrt(w);                        // round arch
    case 2: return w * (1 + skew * u) / (1 + std::fabs(skew) * 0.4);  // leaning to one corner
    default: return std::pow(w, 0.45) * (1 - 0.15 * u * u);           // flat-topped
    }
}

// The middle point is a control point that pulls the curve; the lash does not pass through it
// unless it is straight.
struct Lash {
    double x0, y0, x1, y1, x2, y2;  // quadratic curve from the root
    double width, darkness;
};

struct Glint {
    double x, y, radius, level;  // level: reflectance added (above 1 clips)
};

struct Patch {
    Ellipse shape;
    double soft, level;  // edge spread in pixels, reflectance added
};

// Everything of one still before the camera.
struct Scene {
    // Base of the texture seeds: Paint and IrisTexture add a different small number for each
    // texture, so skin, brow, sclera and iris do not share a pattern.
    uint32_t seed = 1;
    double skin = 0.6;

    bool eyeShown = true;        // an opening with an eyeball in it
    bool lidsShown = true;       // lids, crease and lashes (closed eyes too)
    Ellipse pupil{}, iris{};
    double pupilLevel = 0.03, irisLevel = 0.3, scleraLevel = 0.7;
    double fibre = 0.2;          // contrast of the iris texture
    double limbusSoft = 1.5;     // width of the limbus transition
    double limbalDark = 0.25;    // darkening of the iris at its rim

    // lidX and lidY are the middle of the line between the eye's corners. The upper height is
    // measured up from that line and the lower height down from it, both before the lid shape is
    // applied.
    double lidX = 0, lidY = 0, lidHalfWidth = 300;
    double upperHeight = 100, lowerHeight = 80;
    int upperShape = 0, lowerShape = 0;
    double skew = 0;
    double marginDark = 0.5, marginWidth = 3;   // lash line above the upper lid edge
    double shadowDepth = 0.3, shadowWidth = 8;  // shadow of the upper lid on the eyeball
    double wetLine = 0;                         // bright line along the lower lid
    double creaseGap = 50, creaseDark = 0.15;

    // browY is the brow's row at lidX; away from there the brow bends downwards with the square of
    // the distance.
    double browY = 0, browDark = 0;             // 0: no brow
    // Runs in step with moleDark: Paint reads both with one index, so each mole needs its own
    // darkness.
    std::vector<Ellipse> moles;
    std::vector<double> moleDark;

    std::vector<Lash> lashes;
    std::vector<Glint> glints;
    std::vector<Patch> patches;   // reflections on the iris and from glasses
};

// Row of the upper lid edge at column x. Rows grow downwards, hence the minus. Beyond the corners
// the edge lies on lidY, where the lower lid lies too, so the opening closes there.
double UpperLid(const Scene& s, double x)
{
    const double u = (x - s.lidX) / s.lidHalfWidth;
    return s.lidY - s.upperHeight * (std::fabs(u) < 1 ? LidShape(s.upperShape, u, s.skew) : 0.0);
}

double LowerLid(const Scene& s, double x)
{
    const double u = (x - s.lidX) / s.lidHalfWidth;
    // The lower lid leans the other way at half the strength. PlaceLids passes the same -0.5 *
    // skew when it solves for the height, and the two must agree or the lid misses its intended
    // row.
    return s.lidY + s.lowerHeight * (std::fabs(u) < 1 ? LidShape(s.lowerShape, u, -0.5 * s.skew) : 0.0);
}

// Reflectance of the iris at a point inside it: radial fibres, a collarette, crypts, a darker rim.
double IrisTexture(const Scene& s, const std::vector<double>& fibres, double px, double py)
{
    const double dx = px - s.iris.x, dy = py - s.iris.y;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double phi = std::atan2(dy, dx);
    const double inner = s.pupil.Mean(), outer = s.iris.Mean();
    // 0 at the pupil's edge and 1 at the iris's rim, both taken as circles about the iris centre.
    // The lower bound on the width avoids dividing by nearly nothing.
    const double t = Clamp01((r - inner) / std::max(1.0, outer - inner));
    double f = 0;
    // Four numbers describe one fibre wave: strength, waves per turn, phase, and how far the phase
    // shifts from pupil to rim, which slants the fibres.
    for (size_t k = 0; k + 3 < fibres.size(); k += 4)
        f += fibres[k] * std::sin(fibres[k + 1] * phi + fibres[k + 2] + fibres[k + 3] * t);
    // A bright ring three tenths of the way out; at t = 0.36 it has fallen to 0.12 / e, about
    // 0.04.
    const double collarette = 0.12 * std::exp(-std::pow((t - 0.3) / 0.06, 2));
    const double blotch = Octaves(px / 14.0, py / 14.0, 2, s.seed + 11) - 0.5;
    const double crypt = Octaves(px / 7.0, py / 7.0, 2, s.seed + 23);
    // The crypt term starts from 0 at the threshold, so crypts have no hard outline: noise of 0.86
    // takes away 0.5 * 0.14 / 0.28 = 0.25.
    double v = 1 + s.fibre * (f + 0.8 * blotch) + collarette - (crypt > 0.72 ? 0.5 * (crypt - 0.72) / 0.28 : 0.0);
    // The darkening is full at the rim and down to about 37 % of that 5 px further in.
    v *= 1 - s.limbalDark * std::exp(-(outer - r) / 5.0);
    // The floor keeps a fifth of the iris level where fibres, crypts and rim darken the same spot
    // together.
    return s.irisLevel * std::max(0.2, v);
}

// Paints from back to front: skin, brow, moles and lid lines, then the eyeball through the
// opening, then lashes, glints and reflections. Light is added after the lashes, so a reflection
// also brightens the lashes under it.
void Paint(const Scene& s, std::vector<double>& scene)
{
    // The fibres come from a generator of their own, so painting takes nothing from the one that
    // draws the scene.
    Random fibreDraw(s.seed, 7);
    std::vector<double> fibres;
    for (int k = 0; k < 14; ++k) {
        fibres.push_back(fibreDraw.In(0.03, 0.12));
        // Whole waves per turn, 12 to 101, make the sine meet itself where atan2 jumps from Pi to
        // -Pi; a fraction would leave a seam on the left side of the iris.
        fibres.push_back(static_cast<double>(12 + fibreDraw.Below(90)));
        fibres.push_back(fibreDraw.In(0, 2 * Pi));
        fibres.push_back(fibreDraw.In(-3, 3));
    }
    scene.assign(static_cast<size_t>(ModelWidth) * ModelHeight, 0.0);
    const double creaseUnit = std::max(1.0, s.lidHalfWidth);
    for (int32_t x = 0; x < ModelWidth; ++x) {
        // The lid edges depend on the column alone, so working column by column needs them once
        // per column rather than once per pixel.
        const double upper = UpperLid(s, x), lower = LowerLid(s, x);
        const double u = (x - s.lidX) / s.lidHalfWidth;
        const bool within = std::fabs(u) < 1;
        // The crease reaches 1.2 times as far as the lids, so it runs on past the corners of the
        // eye.
        const double creaseU = (x - s.lidX) / (1.2 * creaseUnit);
        const double crease = std::fabs(creaseU) < 1
                                  ? s.lidY - s.upperHeight - s.creaseGap * std::sqrt(1 - creaseU * creaseU) * 0.9
                                  : -1e9;
        for (int32_t y = 0; y < ModelHeight; ++y) {
            // Skin: broad shading, blotches and pores.
            double v = s.skin * (0.8 + 0.35 * Octaves(x / 120.0, y / 120.0, 3, s.seed + 1)) *
                       (1 - 0.12 * (Octaves(x / 3.0, y / 3.0, 1, s.seed + 2) > 0.8 ? 1 : 0));
            if (s.browDark > 0) {
                // The brow's thickness scales with the lid width. The noise in the next line is
                // stretched in height, 9 px against 2 px, which gives upright strands.
                const double d = (y - (s.browY + 0.0002 * (x - s.lidX) * (x - s.lidX))) / (0.12 * creaseUnit);
                v *= 1 - s.browDark * std::exp(-d * d) * (0.7 + 0.3 * Smooth(x / 2.0, y / 9.0, s.seed + 3));
            }
            for (size_t m = 0; m < s.moles.size(); ++m)
                v *= 1 - s.moleDark[m] * Cover(s.moles[m].Distance(x, y), 3.0);
            if (s.lidsShown && std::fabs(creaseU) < 1)
                v *= 1 - s.creaseDark * std::exp(-std::pow((y - crease) / 5.0, 2)) * (1 - creaseU * creaseU);
            if (s.lidsShown && within) {
                // The lash line over the upper lid edge, and the wet lower margin.
                const double above = upper - y;
                // The band starts up to a pixel inside the opening, so the partly covered edge
                // pixels blend with dark margin and not with plain skin.
                if (above > -1)
                    v *= 1 - s.marginDark * std::exp(-std::max(0.0, above) / s.marginWidth) * (1 - 0.5 * u * u);
                const double below = y - lower;
                // The brightest row lies 2 px below the lid edge, on the skin side, and the line
                // fades over a few pixels to both sides.
                if (below > -1 && s.wetLine > 0)
                    v += s.wetLine * std::exp(-std::pow(std::max(0.0, below) - 2.0, 2) / 2.0);
            }
            if (s.eyeShown && within) {
                // Height to the nearer lid, positive inside the opening. It is measured straight
                // up or down, not across the slanted edge.
                const double open = std::min(y - upper, lower - y);
                // A pixel exactly on the lid edge is half eyeball and half skin; one half a pixel
                // further in is all eyeball.
                const double inside = Clamp01(open + 0.5);
                if (inside > 0) {
                    // The white darkens by up to 30 % towards the corners, with a mottling of 6 %
                    // either way.
                    double e = s.scleraLevel * (1 - 0.3 * u * u) * (0.94 + 0.12 * Smooth(x / 25.0, y / 25.0, s.seed + 4));
                    double irisRho = 0;
                    const double irisD = s.iris.Distance(x, y, &irisRho);
                    // Cover is already 0 beyond half of limbusSoft, so this test changes no pixel
                    // and only spares the costly iris texture outside the iris.
                    if (irisD < s.limbusSoft + 1) {
                        const double ci = Cover(irisD, s.limbusSoft);
                        double iv = IrisTexture(s, fibres, x, y);
                        // The pupil is mixed into the iris before the iris is mixed into the
                        // white, so a soft limbus cannot wash over the pupil.
                        const double cp = Cover(s.pupil.Distance(x, y), 0.9);
                        iv = iv * (1 - cp) + s.pupilLevel * cp;
                        e = e * (1 - ci) + iv * ci;
                    }
                    // The shadow is deepest at the upper lid and falls to 37 % of its depth after
                    // shadowWidth pixels. It covers white, iris and pupil alike.
                    e *= 1 - s.shadowDepth * std::exp(-std::max(0.0, y - upper) / s.shadowWidth);
                    v = v * (1 - inside) + e * inside;
                }
            }
            scene[static_cast<size_t>(y) * ModelWidth + x] = v;
        }
    }
    // Lashes darken what lies behind them.
    for (const Lash& l : s.lashes) {
        // The chord plus the first leg is a generous length: a straight lash of 100 px gets 150
        // steps, so steps stay under about a pixel and leave no gaps.
        const double length = std::hypot(l.x2 - l.x0, l.y2 - l.y0) + std::hypot(l.x1 - l.x0, l.y1 - l.y0);
        // At least 4 steps, so a very short lash never leads to a division by zero.
        const int steps = std::max(4, static_cast<int>(length));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double cx = (1 - t) * (1 - t) * l.x0 + 2 * t * (1 - t) * l.x1 + t * t * l.x2;
            const double cy = (1 - t) * (1 - t) * l.y0 + 2 * t * (1 - t) * l.y1 + t * t * l.y2;
            // The lash tapers to 30 % of its root width at the tip.
            const double w = l.width * (1 - 0.7 * t);
            // Neighbouring steps overlap about w + 1 times; together they darken by the lash's darkness.
            const double dark = 1 - std::pow(1 - l.darkness * (1 - 0.5 * t), 1.0 / (w + 1.0));
            for (int32_t y = Floor(cy - w - 1); y <= Floor(cy + w + 1); ++y)
                for (int32_t x = Floor(cx - w - 1); x <= Floor(cx + w + 1); ++x) {
                    // Lashes may run past the border of the still; those pixels are skipped.
                    if (x < 0 || y < 0 || x >= ModelWidth || y >= ModelHeight)
                        continue;
                    // w is the full thickness, so half of it is the radius of the stroke.
                    // Multiplying leaves a dark pupil dark where a lash crosses it.
                    const double c = Cover(std::hypot(x - cx, y - cy) - 0.5 * w, 1.0);
                    scene[static_cast<size_t>(y) * ModelWidth + x] *= 1 - dark * c;
                }
        }
    }
    // Glints are added without a limit here, so that blur can spread their surplus light; Expose
    // caps it afterwards.
    for (const Glint& g : s.glints)
        for (int32_t y = Floor(g.y - g.radius - 2); y <= Floor(g.y + g.radius + 2); ++y)
            for (int32_t x = Floor(g.x - g.radius - 2); x <= Floor(g.x + g.radius + 2); ++x)
                if (x >= 0 && y >= 0 && x < ModelWidth && y < ModelHeight)
                    scene[static_cast<size_t>(y) * ModelWidth + x] +=
                        g.level * Cover(std::hypot(x - g.x, y - g.y) - g.radius, 1.2);
    for (const Patch& p : s.patches) {
        // The longer half axis in both directions covers the ellipse at whatever angle, and three
        // times soft covers its faded edge.
        const double reach = std::max(p.shape.a, p.shape.b) + 3 * p.soft;
        for (int32_t y = std::max(0, Floor(p.shape.y - reach)); y <= std::min(ModelHeight - 1, Floor(p.shape.y + reach)); ++y)
            for (int32_t x = std::max(0, Floor(p.shape.x - reach)); x <= std::min(ModelWidth - 1, Floor(p.shape.x + reach)); ++x)
                scene[static_cast<size_t>(y) * ModelWidth + x] += p.level * Cover(p.shape.Distance(x, y), p.soft);
    }
}

// ---------------------------------------------------------------------------------------------------
// The camera.

struct Camera {
    double defocus = 0.7;          // Gaussian sigma, pixels
    double motion = 0;             // length of a straight smear, pixels
    double motionAngle = 0;
    double meanGrey = 120;         // exposure: the still's mean grey, veil included
    double veil = 0;               // grey added evenly by veiling light
    double vignetting = 0.2;       // light lost in the corners
    double readNoise = 2;          // grey levels
    double shotNoise = 0.1;        // variance added per grey level of signal
    double columnNoise = 0.5;      // fixed offsets of the columns
    double pixelGain = 0.005;      // fixed gain spread of the pixels
    uint32_t seed = 1;
};

// Blurs in place with one pass along rows and one along columns, which equals the full
// two-dimensional blur. At sigma 8 this takes 2 * 49 products per pixel instead of 2401.
void GaussianBlur(std::vector<double>& image, double sigma)
{
    // So narrow a blur hardly changes a pixel, and returning here also keeps a sigma of 0 out of
    // the division below.
    if (sigma < 0.2)
        return;
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += kernel[static_cast<size_t>(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
    // The kernel is cut off at three sigma, so it is scaled to a sum of 1 to keep the brightness.
    for (double& k : kernel)
        k /= total;
    // Results go to a buffer first, because writing into the row at once would feed blurred values
    // to the next pixels. It is as long as the longer side so that both passes can use it.
    std::vector<double> line(static_cast<size_t>(std::max(ModelWidth, ModelHeight)));
    for (int32_t y = 0; y < ModelHeight; ++y) {
        double* row = &image[static_cast<size_t>(y) * ModelWidth];
        for (int32_t x = 0; x < ModelWidth; ++x) {
            double v = 0;
            // Positions beyond the border repeat the border pixel, so the edges do not darken.
            for (int i = -radius; i <= radius; ++i)
                v += kernel[static_cast<size_t>(i + radius)] * row[std::clamp(x + i, 0, ModelWidth - 1)];
            line[static_cast<size_t>(x)] = v;
        }
        std::copy(line.begin(), line.begin() + ModelWidth, row);
    }
    for (int32_t x = 0; x < ModelWidth; ++x) {
        for (int32_t y = 0; y < ModelHeight; ++y) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[static_cast<size_t>(i + radius)] *
                     image[static_cast<size_t>(std::clamp(y + i, 0, ModelHeight - 1)) * ModelWidth + x];
            line[static_cast<size_t>(y)] = v;
        }
        for (int32_t y = 0; y < ModelHeight; ++y)
            image[static_cast<size_t>(y) * ModelWidth + x] = line[static_cast<size_t>(y)];
    }
}

// A straight smear: the mean of copies shifted along the motion, one per pixel of its length.
void MotionBlur(std::vector<double>& image, double length, double angle)
{
    // A length of 0 gives one tap and so no blur. A length of 5.3 gives 7 taps, 0.88 px apart.
    const int taps = static_cast<int>(std::ceil(length)) + 1;
    if (taps < 2)
        return;
    // Each output pixel must read unsmeared neighbours, so the source is copied before it is
    // overwritten.
    const std::vector<double> from = image;
    const double dx = std::cos(angle), dy = std::sin(angle);
    for (int32_t y = 0; y < ModelHeight; ++y)
        for (int32_t x = 0; x < ModelWidth; ++x) {
            double v = 0;
            for (int i = 0; i < taps; ++i) {
                // The shifts run from minus half to plus half of the length, so the smeared eye
                // stays centred on the position that Truth reports.
                const double t = length * (static_cast<double>(i) / (taps - 1) - 0.5);
                const int32_t sx = std::clamp(static_cast<int32_t>(std::lround(x + t * dx)), 0, ModelWidth - 1);
                const int32_t sy = std::clamp(static_cast<int32_t>(std::lround(y + t * dy)), 0, ModelHeight - 1);
                v += from[static_cast<size_t>(sy) * ModelWidth + sx];
            }
            image[static_cast<size_t>(y) * ModelWidth + x] = v / taps;
        }
}

// Changes the scene in place, which must hold ModelWidth * ModelHeight values. Blur comes first
// because it belongs to the light; noise comes after it and so stays sharp from pixel to pixel.
void Expose(std::vector<double>& scene, const Camera& c, std::vector<uint8_t>& pixels)
{
    GaussianBlur(scene, c.defocus);
    MotionBlur(scene, c.motion, c.motionAngle);
    const double cx = 0.5 * (ModelWidth - 1), cy = 0.5 * (ModelHeight - 1);
    const double corner2 = cx * cx + cy * cy;
    double mean = 0;
    for (int32_t y = 0; y < ModelHeight; ++y)
        for (int32_t x = 0; x < ModelWidth; ++x) {
            double& v = scene[static_cast<size_t>(y) * ModelWidth + x];
            // The loss grows with the square of the distance from the centre: with vignetting 0.2
            // a corner loses 20 % and a point halfway to it 5 %.
            v *= 1 - c.vignetting * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / corner2;
            mean += v;
        }
    mean /= static_cast<double>(scene.size());
    // The mean is taken after vignetting, so the gain makes up for it. A target of 120 with a veil
    // of 10 and a mean of 0.5 gives a gain of 220. The bounds keep the gain positive and finite
    // for a black scene.
    const double gain = std::max(1.0, c.meanGrey - c.veil) / std::max(1e-3, mean);
    Random noise(c.seed, 3);
    std::vector<double> columns(static_cast<size_t>(ModelWidth));
    // One offset per column, used in every row, gives the upright stripes of a fixed pattern.
    for (double& o : columns)
        o = c.columnNoise * noise.Normal();
    pixels.resize(scene.size());
    for (int32_t y = 0; y < ModelHeight; ++y)
        for (int32_t x = 0; x < ModelWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * ModelWidth + x;
            // An even spread over -1..1 has a standard deviation of 1 / sqrt(3); the factor 1.732
            // undoes that, so pixelGain is the standard deviation of the gain.
            const double fixedGain = 1 + c.pixelGain * 2.0 * (HashUnit(x, y, c.seed) - 0.5) * 1.732;
            // Glints far above white stop at 300, which still clips to 255 but keeps the shot
            // noise, which grows with the signal, from becoming huge. The veil is added after the
            // gain, so it lifts dark areas as much as bright ones.
            double v = std::min(gain * scene[i], 300.0) * fixedGain + c.veil;
            // Shot noise has a variance of shotNoise * v: 0.1 at grey 100 gives a deviation of
            // about 3.2. The veil is already in v and brings noise of its own.
            v += std::sqrt(c.shotNoise * std::max(0.0, v)) * noise.Normal() + c.readNoise * noise.Normal() +
                 columns[static_cast<size_t>(x)];
            // The clamp must come before the cast, since noise can push v below 0 or above 255 and
            // a bare cast would wrap.
            pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l));
        }
}

// ---------------------------------------------------------------------------------------------------
// Drawing a still's eye and camera.

void PlaceLids(Scene& s, Random& draw, double upperCover, double lowerCover)
{
    const double R = s.iris.Mean();
    s.lidHalfWidth = R * draw.In(2.2, 2.9);
    s.lidX = s.iris.x + R * draw.In(-0.35, 0.35);
    s.lidY = s.iris.y + R * draw.In(0.0, 0.3);
    s.upperShape = draw.Below(4);
    s.lowerShape = draw.Below(4);
    s.skew = draw.In(-0.45, 0.45);
    // Lid heights from where they cross the iris's column; a lid may touch the pupil's top, not hide it.
    const double u = (s.iris.x - s.lidX) / s.lidHalfWidth;
    // With R = 100 and a cover of 0.25 the lid crosses 50 px above the iris centre; with -0.1 it
    // crosses 20 px above the iris's top.
    double upperY = s.iris.y - R + upperCover * 2 * R;
    // The smaller row is the higher one, so this lifts a low lid to at least 0.85 pupil radii
    // above the pupil's centre, even if less of the iris is then covered than asked for.
    upperY = std::min(upperY, s.pupil.y - 0.85 * s.pupil.Mean());
    const double lowerY = std::max(s.iris.y + R - lowerCover * 2 * R, s.pupil.y + 1.1 * s.pupil.Mean());
    // Dividing by the curve's value at the iris's column makes the lid pass through upperY there:
    // 90 px with a value of 0.9 needs a height of 100. The bounds keep the height positive.
    s.upperHeight = std::max(4.0, (s.lidY - upperY) / std::max(0.2, LidShape(s.upperShape, u, s.skew)));
    s.lowerHeight = std::max(4.0, (lowerY - s.lidY) / std::max(0.2, LidShape(s.lowerShape, u, -0.5 * s.skew)));
    s.marginDark = draw.In(0.2, 0.6);
    s.marginWidth = R * draw.In(0.02, 0.05);
    s.shadowDepth = draw.In(0.05, 0.35);
    s.shadowWidth = R * draw.In(0.04, 0.12);
    s.wetLine = draw.Chance(0.5) ? draw.In(0.05, 0.3) : 0.0;
    s.creaseGap = R * draw.In(0.4, 0.8);
    s.creaseDark = draw.In(0.05, 0.25);
}

// Lashes rooted along the upper lid edge: `rising` curl up and out, `hanging` fall over the opening.
void AddLashes(Scene& s, Random& draw, int rising, int hanging, int lower, double lengthFactor)
{
    const double R = s.iris.Mean();
    auto root = [&](double spread) {
        const double u = draw.In(-spread, spread);
        return s.lidX + u * s.lidHalfWidth;
    };
    for (int i = 0; i < rising + hanging; ++i) {
        const bool hangs = i >= rising;
        // Hanging lashes root within 1.1 iris radii of the iris centre so that they fall over the
        // iris; rising ones spread over 85 % of the lid.
        const double x0 = hangs ? s.iris.x + draw.In(-1.1, 1.1) * R : root(0.85);
        const double y0 = UpperLid(s, x0) + 1.0;
        const double length = R * lengthFactor * draw.In(0.25, 0.6) * (hangs ? 1.6 : 1.0);
        const double lean = draw.In(-0.6, 0.6);
        // Rows grow downwards, so -Pi / 2 points up. The last term fans rising lashes outwards, to
        // the right of lidX rightwards and to the left leftwards.
        const double direction = hangs ? Pi / 2 + lean : -Pi / 2 + lean + 0.6 * (x0 - s.lidX) / s.lidHalfWidth;
        const double bend = draw.In(-0.5, 0.5);
        Lash l{};
        l.x0 = x0;
        l.y0 = y0;
        // Only the control point is turned by the bend; the tip keeps the plain direction, so the
        // lash curves without changing where it ends.
        l.x1 = x0 + 0.5 * length * std::cos(direction + bend);
        l.y1 = y0 + 0.5 * length * std::sin(direction + bend);
        l.x2 = x0 + length * std::cos(direction);
        l.y2 = y0 + length * std::sin(direction);
        l.width = draw.In(1.2, 3.0) * std::max(0.6, R / 120.0);
        l.darkness = draw.In(0.4, 0.85);
        s.lashes.push_back(l);
    }
    for (int i = 0; i < lower; ++i) {
        const double x0 = root(0.8);
        const double y0 = LowerLid(s, x0) + 1.0;
        const double length = R * lengthFactor * draw.In(0.1, 0.25);
        // Here Pi / 2 points down, so the fan term needs the opposite sign to lean outwards.
        const double direction = Pi / 2 + draw.In(-0.5, 0.5) - 0.5 * (x0 - s.lidX) / s.lidHalfWidth;
        Lash l{x0, y0, x0 + 0.5 * length * std::cos(direction + 0.2), y0 + 0.5 * length * std::sin(direction + 0.2),
               x0 + length * std::cos(direction), y0 + length * std::sin(direction), draw.In(0.8, 1.8), draw.In(0.3, 0.6)};
        s.lashes.push_back(l);
    }
}

// Illuminator reflections on the cornea: over the pupil or the inner iris.
void AddGlints(Scene& s, Random& draw, int count)
{
    const double R = s.iris.Mean();
    const double angle = draw.In(0, 2 * Pi);
    const double apart = R * draw.In(0.1, 0.35);
    const double mx = s.pupil.x + R * draw.In(-0.3, 0.3), my = s.pupil.y + R * draw.In(-0.3, 0.3);
    for (int i = 0; i < count; ++i) {
        // A single glint sits on the middle point, and a pair lies half the spacing to either side
        // of it.
        const double side = count == 1 ? 0.0 : (i == 0 ? -0.5 : 0.5);
        s.glints.push_back({mx + side * apart * std::cos(angle), my + side * apart * std::sin(angle),
                            draw.In(3.0, 8.0) * std::max(0.7, R / 120.0), draw.In(1.0, 4.0)});
    }
}

// Ranges of a soft bright reflection, in iris radii from the iris centre and for its half axes.
struct PatchRanges {
    double nearest, farthest, longLow, longHigh, shortLow, shortHigh, softLow, softHigh, levelLow, levelHigh;
};
// On the iris (a window, a lamp), and from glasses: large, soft, near or over the eye.
constexpr PatchRanges IrisReflection{0.3, 0.9, 0.08, 0.3, 0.04, 0.15, 1.0, 4.0, 0.05, 0.3};
constexpr PatchRanges GlassesReflection{0.0, 2.5, 0.4, 2.0, 0.1, 0.6, 4.0, 25.0, 0.06, 0.35};

// Appends one patch scaled by the iris radius, so the iris must be placed first. The values in the
// braces are drawn from left to right, and reordering them changes the stills.
void AddReflection(Scene& s, Random& draw, const PatchRanges& p)
{
    const double R = s.iris.Mean();
    const double d = R * draw.In(p.nearest, p.farthest), a = draw.In(0, 2 * Pi);
    s.patches.push_back({{s.iris.x + d * std::cos(a), s.iris.y + d * std::sin(a), R * draw.In(p.longLow, p.longHigh),
                          R * draw.In(p.shortLow, p.shortHigh), draw.In(0, Pi)},
                         draw.In(p.softLow, p.softHigh), draw.In(p.levelLow, p.levelHigh)});
}

// An open eye of iris radius R centred at (x, y) with the look of the ordinary still.
void DrawEye(Scene& s, Random& draw, double R, double x, double y, double pupilLow, double pupilHigh)
{
    const double irisSquash = draw.In(0.96, 1.0);
    // Dividing one half axis and multiplying the other by the same root keeps the area: R = 100
    // with squash 0.96 gives 102.1 and 98.0, whose mean is still about 100.
    s.iris = {x, y, R / std::sqrt(irisSquash), R * std::sqrt(irisSquash), draw.In(0, Pi)};
    const double pr = R * draw.In(pupilLow, pupilHigh);
    const double pupilSquash = draw.In(0.9, 1.0);
    // The pupil's centre moves by at most 0.07 R. With a pupil of up to 0.7 R it stays well inside
    // the iris.
    const double offset = R * draw.In(0.0, 0.07), offsetAngle = draw.In(0, 2 * Pi);
    s.pupil = {x + offset * std::cos(offsetAngle), y + offset * std::sin(offsetAngle), pr / std::sqrt(pupilSquash),
               pr * std::sqrt(pupilSquash), draw.In(0, Pi)};
    s.pupilLevel = draw.In(0.015, 0.05);
    // Dark and light irises are equally likely, and the ranges leave a gap between them.
    s.irisLevel = draw.Chance(0.5) ? draw.In(0.1, 0.22) : draw.In(0.25, 0.5);
    s.scleraLevel = draw.In(0.55, 0.8);
    s.skin = draw.In(0.5, 0.8);
    s.fibre = draw.In(0.1, 0.35);
    // The limbus widens with the iris, as a closer eye would show it; at R = 120 the drawn value
    // is used as it is.
    s.limbusSoft = draw.In(1.0, 3.0) * R / 120.0;
    s.limbalDark = draw.In(0.0, 0.35);
}

// Writes mean radii, so the slight squash and the angles of the ellipses are not passed on.
void Truth(const Scene& s, ModelStill* still)
{
    still->pupilX = s.pupil.x;
    still->pupilY = s.pupil.y;
    still->pupilRadius = s.pupil.Mean();
    still->irisX = s.iris.x;
    still->irisY = s.iris.y;
    still->irisRadius = s.iris.Mean();
}

// Centre of an iris of radius R at 5-60 px from one border or two.
void NearBorder(Random& draw, double R, double* x, double* y)
{
    // 0 to 3 are left, right, top and bottom; 4 to 7 are the corners. Both coordinates are drawn
    // freely first, then replaced on the chosen sides.
    const int side = draw.Below(8);
    // Distance of the centre from the border: R = 100 with a clearance of 20 puts it 120 px in.
    // The free coordinate uses the same distance, so the iris never crosses a border.
    const double gapX = R + draw.In(5.0, 60.0), gapY = R + draw.In(5.0, 60.0);
    *x = draw.In(gapX, ModelWidth - gapX);
    *y = draw.In(gapY, ModelHeight - gapY);
    if (side == 0 || side == 4 || side == 5)
        *x = gapX;
    if (side == 1 || side == 6 || side == 7)
        *x = ModelWidth - gapX;
    if (side == 2 || side == 4 || side == 6)
        *y = gapY;
    if (side == 3 || side == 5 || side == 7)
        *y = ModelHeight - gapY;
}

// Stills without a face: flat or graded grey, woven and blotchy textures, strong noise.
void PaintPlain(Random& draw, std::vector<double>& scene, Camera& camera)
{
    // 0 is flat, 1 a gradient, 2 woven and 3 blotchy; the last two lie on top of the gradient. All
    // shape values are drawn for each kind, so the draws before the picture are the same in
    // number.
    const int kind = draw.Below(4);
    const double base = draw.In(0.1, 0.9);
    const double gx = draw.In(-0.3, 0.3), gy = draw.In(-0.3, 0.3);
    const double period = draw.In(6.0, 40.0), angle = draw.In(0, Pi);
    const double blob = draw.In(20.0, 120.0);
    const uint32_t seed = draw.Next();
    scene.resize(static_cast<size_t>(ModelWidth) * ModelHeight);
    for (int32_t y = 0; y < ModelHeight; ++y)
        for (int32_t x = 0; x < ModelWidth; ++x) {
            double v = base + (kind == 0 ? 0.0 : gx * x / ModelWidth + gy * y / ModelHeight);
            if (kind == 2) {
                const double u = x * std::cos(angle) + y * std::sin(angle), w = -x * std::sin(angle) + y * std::cos(angle);
                // Two crossed waves of different period, turned by the angle, scale the grey
                // between 0.5 and 1.
                v *= 0.75 + 0.25 * std::sin(2 * Pi * u / period) * std::sin(2 * Pi * w / (0.7 * period));
            }
            if (kind == 3)
                v *= 0.5 + Octaves(x / blob, y / blob, 4, seed);
            // A dark base with a falling gradient can go below zero, for example 0.1 - 0.6; the
            // floor keeps the reflectance positive.
            scene[static_cast<size_t>(y) * ModelWidth + x] = std::max(0.01, v);
        }
    if (kind == 0 && draw.Chance(0.5))
        camera.readNoise = draw.In(10.0, 25.0);
    // Expose scales the picture to this mean, so the brightness comes from here and base only sets
    // how strong the gradient looks beside it.
    camera.meanGrey = draw.In(25.0, 220.0);
}

}  // namespace

// The still depends on the condition and number alone, so a single one can be made again without
// those before it. Adding, removing or moving a draw changes what follows it in the sequence.
void MakeModelStill(ModelCondition condition, int number, ModelStill* still)
{
    // The number goes into the seed and the condition into the stream, so the same number gives
    // unrelated stills under two conditions.
    Random draw(0x6a09e667f3bcc909ull ^ (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 8),
                static_cast<uint64_t>(condition) + 101);
    Scene s;
    s.seed = draw.Next();
    Camera camera;
    camera.seed = draw.Next();
    camera.defocus = draw.In(0.5, 1.1);
    camera.meanGrey = draw.In(90.0, 150.0);
    camera.veil = draw.In(0.0, 10.0);
    camera.vignetting = draw.In(0.0, 0.35);
    camera.readNoise = draw.In(1.0, 3.0);
    camera.shotNoise = draw.In(0.05, 0.3);
    camera.columnNoise = draw.In(0.0, 1.5);
    camera.pixelGain = draw.In(0.0, 0.01);

    // Ordinary values are drawn for every condition; the switch then replaces only what sets the
    // condition apart, so a condition without a case keeps the ordinary look.
    double R = draw.In(95.0, 140.0);
    double x = ModelWidth / 2.0 + draw.In(-80.0, 80.0);
    double y = ModelHeight / 2.0 + draw.In(-60.0, 60.0);
    double pupilLow = 0.2, pupilHigh = 0.7;
    double upperCover = draw.In(-0.1, 0.2), lowerCover = draw.In(-0.1, 0.15);
    int rising = 60 + draw.Below(60), hanging = draw.Below(6), lower = 20 + draw.Below(30);
    double lashLength = 1.0;
    // No glint in 20 % of the draws, one in 32 % and two in 48 %.
    int glints = draw.Chance(0.2) ? 0 : draw.Chance(0.4) ? 1 : 2;
    bool eye = ModelConditions[condition].eye;

    switch (condition) {
    case ModelHeavyLids:
        pupilHigh = 0.5;
        upperCover = draw.In(0.25, 0.5);
        lowerCover = draw.In(0.15, 0.35);
        hanging = 5 + draw.Below(16);
        break;
    case ModelLashesReflections:
        hanging = 20 + draw.Below(26);
        lashLength = draw.In(1.1, 1.5);
        glints = 1 + draw.Below(2);
        break;
    case ModelBlur:
        if (draw.Chance(0.5)) {
            camera.defocus = draw.In(2.0, 4.0);
        } else {
            camera.motion = draw.In(5.0, 14.0);
            camera.motionAngle = draw.In(0, Pi);
        }
        break;
    case ModelNoise:
        camera.readNoise = draw.In(7.0, 12.0);
        camera.shotNoise = draw.In(0.5, 1.5);
        camera.columnNoise = draw.In(1.0, 3.0);
        camera.pixelGain = draw.In(0.01, 0.02);
        break;
    case ModelSmallIris:
        R = draw.In(80.0, 92.0);
        break;
    case ModelLargeIris:
        R = draw.In(145.0, 160.0);
        break;
    case ModelOffCentre:
        NearBorder(draw, R, &x, &y);
        break;
    case ModelDim:
        camera.meanGrey = draw.In(40.0, 70.0);
        // The veil counts towards the mean: at mean 60 and a share of 0.4 it is 24, which leaves
        // 36 for the scene, so the contrast drops along with the light.
        camera.veil = camera.meanGrey * draw.In(0.33, 0.5);
        camera.readNoise = draw.In(1.5, 3.0);
        break;
    case ModelTooFar:
        R = draw.In(25.0, 45.0);
        x = draw.In(200.0, ModelWidth - 200.0);
        y = draw.In(150.0, ModelHeight - 150.0);
        break;
    case ModelTooNear:
        R = draw.In(280.0, 400.0);
        camera.defocus = draw.In(3.0, 8.0);
        break;
    default:
        break;
    }

    std::vector<double> scene;
    if (condition == ModelFlatTexture) {
        PaintPlain(draw, scene, camera);
    } else {
        // The order matters: the lids are placed around this iris and pupil, the closed and skin
        // cases then override the lids, and the lashes follow the final lids.
        DrawEye(s, draw, R, x, y, pupilLow, pupilHigh);
        if (condition == ModelDim && s.irisLevel < 0.2)
            s.irisLevel = draw.In(0.2, 0.45);  // a dim still of a dark iris shows no pupil at all
        PlaceLids(s, draw, upperCover, lowerCover);
        if (condition == ModelClosedEye) {
            // The lids meet, or leave a slit of a few pixels below the top of the iris.
            s.eyeShown = draw.Chance(0.5);
            // Overrides what PlaceLids set. With both heights at most 3 px the opening is never
            // taller than 6 px, and it lies above the iris centre.
            s.lidY = s.iris.y - R * draw.In(0.2, 0.6);
            s.upperHeight = draw.In(0.5, 3.0);
            s.lowerHeight = draw.In(0.5, 3.0);
            hanging = 0;
            rising = 0;
            lower = 50 + draw.Below(40);
            glints = 0;
        }
        if (condition == ModelSkin) {
            // The eye drawn above stays hidden and serves only as a scale and anchor for brow and
            // crease. When the lids are shown, their nearly zero heights leave a dark fold.
            s.eyeShown = false;
            s.lidsShown = draw.Chance(0.5);
            s.upperHeight = s.lowerHeight = 0.5;
            s.browY = s.iris.y - R * draw.In(1.2, 2.2);
            s.browDark = draw.Chance(0.6) ? draw.In(0.3, 0.7) : 0.0;
            const int moles = 1 + draw.Below(4);
            for (int m = 0; m < moles; ++m) {
                const double r = draw.In(8.0, 50.0);
                const double squash = draw.In(0.8, 1.0);
                s.moles.push_back({draw.In(150.0, ModelWidth - 150.0), draw.In(120.0, ModelHeight - 120.0),
                                   r / std::sqrt(squash), r * std::sqrt(squash), draw.In(0, Pi)});
                s.moleDark.push_back(draw.In(0.3, 0.8));
            }
            rising = hanging = lower = 0;
            glints = 0;
        }
        if (s.lidsShown)
            AddLashes(s, draw, rising, hanging, lower, lashLength);
        // Too far and too near are not eyes by the table, yet an open eyeball is painted, so they
        // get glints too.
        if (eye || condition == ModelTooFar || condition == ModelTooNear)
            AddGlints(s, draw, glints);
        if (condition == ModelLashesReflections) {
            const int onIris = 1 + draw.Below(2);
            for (int i = 0; i < onIris; ++i)
                AddReflection(s, draw, IrisReflection);
            if (draw.Chance(0.6))
                AddReflection(s, draw, GlassesReflection);
        } else if (eye && draw.Chance(0.15)) {
            AddReflection(s, draw, GlassesReflection);
        }
        Paint(s, scene);
    }
    still->width = ModelWidth;
    still->height = ModelHeight;
    Expose(scene, camera, still->pixels);
    // Closed-eye, skin, too-far and too-near stills also get the drawn iris and pupil position
    // from Truth, so those fields alone do not tell that an eye counts. The flat texture moves its
    // pixels into a fresh ModelStill, which resets the other fields.
    still->eye = eye;
    if (condition == ModelFlatTexture)
        *still = ModelStill{ModelWidth, ModelHeight, std::move(still->pixels)};
    else
        Truth(s, still);
}
