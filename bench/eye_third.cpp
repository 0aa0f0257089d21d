// A third source of eye stills: a small physical model of a near-infrared iris camera looking at an eye.
//
// The scene is built in linear grey units (roughly the 8-bit level it would reach at unit gain): skin with
// mottling and pores, the eyeball seen through a fissure bounded by two lid curves (sclera, a textured iris
// with a soft limbus, a dark pupil with a sharp edge, a shadow under the upper lid), lashes, corneal glints
// and, when asked for, soft reflections and light from spectacle lenses. The camera then blurs (defocus or
// motion), vignettes, applies gain and veiling light, and adds photon shot noise, read noise, pixel gain
// variation and column/row offsets before quantising to 8 bits.
//
// Sizes of the eye are tied to the iris radius R (an adult iris is about 6 mm in radius), so the same
// model serves from the too-far eye (R 20-45 px) to the too-near one (R 280-420 px).
#include "bench/eye_third.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Makes synthetic eye-camera stills for a bench, with the true pupil and iris position where an
// eye is meant to be found. MakeThirdStill seeds one Rng from the condition and number, lets a
// scene function paint a float Plane, and Expose turns that into 8-bit pixels. The painters share
// the plane and work in layers: skin first, then the eye, the light, the glints and the lashes.
// PaintEye also fills a mask through which the reflections are added. The Rng is passed by
// reference everywhere, so adding, removing or moving one draw changes what follows in the still.
const ThirdConditionRow ThirdConditions[ThirdConditionCount] = {
    {ThirdClean, "clean", true, "open eye, ordinary lids and lashes, low noise, at most slight defocus"},
    {ThirdHeavyLids, "heavy_lids", true, "upper lid over 30-55 % of the iris height, lower over 10-35 %"},
    {ThirdLashesReflections, "lashes_reflections", true,
     "many long lashes, soft corneal reflections and often light from spectacle lenses"},
    {ThirdBlur, "blur", true, "defocus blur of sigma 2-4 px or motion blur of 5-14 px"},
    {ThirdNoise, "noise", true, "read noise 6-12 grey levels, strong shot noise, column and row offsets"},
    {ThirdSmallIris, "small_iris", true, "iris radius 70-90 px"},
    {ThirdLargeIris, "large_iris", true, "iris radius 150-200 px"},
    {ThirdOffCentre, "off_centre", true, "iris wholly inside, 5-60 px from one or two borders"},
    {ThirdDim, "dim", true, "mean grey 40-70 with veiling light of a third to a half of it"},
    {ThirdClosedEye, "closed_eye", false, "lids closed or open only a slit of a few pixels"},
    {ThirdSkin, "skin", false, "skin with pores, creases, perhaps a brow, and 1-4 moles or blemishes"},
    {ThirdFlatTexture, "flat_texture", false, "flat grey, gradients, woven or blotchy textures, strong noise"},
    {ThirdTooFar, "too_far", false, "one or both eyes with iris radius 20-45 px"},
    {ThirdTooNear, "too_near", false, "iris radius 280-420 px, heavily defocused"},
};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kW = ThirdWidth, kH = ThirdHeight;

// Adds the splitmix64 increment, then scrambles the sum with shifts and odd multiplications. Each
// step can be undone, so different inputs give different outputs, and neighbouring still numbers
// end up with unrelated seeds.
uint64_t Mix64(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// splitmix64 (each step mixes the state Mix64 advances); every choice of a still comes from one of these.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    // Mix64 adds the increment itself, so it is given the state from before the step. Passing the
    // advanced state would add the increment twice and skip an output.
    uint64_t Next()
    {
        const uint64_t z = state_;
        state_ += 0x9E3779B97F4A7C15ull;
        return Mix64(z);
    }
    // Takes the top 53 bits, as many as a double can hold exactly, and scales them by 2 to the
    // power -53. The result is at least 0 and stays below 1, which Int relies on.
    double Uniform()
    {
        return double(Next() >> 11) * (1.0 / 9007199254740992.0);
    }
    double Uniform(double lo, double hi)
    {
        return lo + (hi - lo) * Uniform();
    }
    int Int(int lo, int hi)
    {
        // For Int(0, 7) the factor is 8, so a draw of 0.99 gives 7.92 and truncates to 7; 8 itself
        // cannot come out.
        return lo + int(Uniform() * double(hi - lo + 1));
    }  // inclusive
    bool Chance(double p)
    {
        return Uniform() < p;
    }
    // Box-Muller transform using the cosine half alone, so a call costs exactly two uniform draws
    // and keeps nothing for the next call.
    double Normal()
    {
        double u1 = Uniform();
        // Uniform can return 0, whose logarithm is minus infinity.
        if (u1 < 1e-300)
            u1 = 1e-300;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * Uniform());
    }
    double Sign()
    {
        return Chance(0.5) ? -1.0 : 1.0;
    }

private:
    uint64_t state_;
};

double Clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
double Smooth01(double v)
{
    v = Clamp01(v);
    return v * v * (3 - 2 * v);
}
// Rises from 0 at e0 to 1 at e1 (e0 may exceed e1 for a falling edge).
double SmoothStep(double e0, double e1, double x)
{
    // The edges must differ, or this divides by zero. With e0 = 0.6, e1 = 1.0 and x = 0.8 the
    // ratio is 0.5, and Smooth01 maps that to 0.5.
    return Smooth01((x - e0) / (e1 - e0));
}
double Sq(double v)
{
    return v * v;
}

// exp(-x) for x >= 0 from a table with linear interpolation (absolute error below 1e-5); zero beyond 16.
class ExpTable {
public:
    ExpTable()
    {
        for (int i = 0; i <= kSize; ++i)
            t_[i] = float(std::exp(-double(i) / kPerUnit));
    }
    double operator()(double x) const
    {
        // Written as a negation so that NaN also ends here and never reaches the conversion to an
        // index.
        if (!(x < 16.0))
            return 0.0;
        if (x < 0)
            x = 0;
        double f = x * kPerUnit;
        // Since x is below 16, f is below 4096 and i at most 4095. The table has 4097 entries, so
        // i + 1 is still inside it.
        int i = int(f);
        return t_[i] + (t_[i + 1] - t_[i]) * (f - i);
    }

private:
    static constexpr int kPerUnit = 256, kSize = 16 * kPerUnit;
    float t_[kSize + 1];
};
// Filled during static initialisation, so static constructors in other source files cannot count
// on it being ready.
const ExpTable ExpNeg;

// A grey plane of floats in scene units.
struct Plane {
    // Rows lie one after the other without padding, w floats each. Row does no range check, so
    // callers clip their coordinates to the plane first.
    int w, h;
    std::vector<float> v;
    Plane(int width, int height, float fill) : w(width), h(height), v(size_t(width) * size_t(height), fill) {}
    float* Row(int y)
    {
        return v.data() + size_t(y) * size_t(w);
    }
    const float* Row(int y) const
    {
        return v.data() + size_t(y) * size_t(w);
    }
};

// Value noise on a lattice, smoothly interpolated, values in [-1, 1]; optionally periodic in x.
class Lattice {
public:
    // Draws one random number per node, so the size of the lattice decides how far the generator
    // advances. A size below 2 is raised to 2 so that there are two nodes to interpolate between.
    Lattice(Rng& rng, int nx, int ny, bool wrapX) : nx_(std::max(nx, 2)), ny_(std::max(ny, 2)), wrap_(wrapX)
    {
        v_.resize(size_t(nx_) * size_t(ny_));
        for (float& a : v_)
            a = float(rng.Uniform(-1.0, 1.0));
    }
    // Covers a w x h frame with cells of `cell` pixels.
    static Lattice ForFrame(Rng& rng, double cell, int w, int h)
    {
        // The extra nodes cover the truncated division and the right-hand neighbour. With 640
        // pixels and cells of 22 there are 29 + 3 = 32 nodes, and the last pixel at 29.05 uses
        // nodes 29 and 30.
        return Lattice(rng, int(w / cell) + 3, int(h / cell) + 3, false);
    }
    // Coordinates are in cells, not pixels. The weights are eased so that the slope is zero at the
    // nodes, which hides the grid lines that plain linear interpolation would show.
    double At(double gx, double gy) const
    {
        double fx0 = std::floor(gx), fy0 = std::floor(gy);
        int ix = int(fx0), iy = int(fy0);
        double fx = gx - fx0, fy = gy - fy0;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        int x0, x1;
        if (wrap_) {
            // The remainder of a negative number is negative in C++, so nx is added and the
            // remainder taken again: with 14 nodes, -1 becomes 13.
            x0 = ((ix % nx_) + nx_) % nx_;
            x1 = (x0 + 1) % nx_;
        } else {
            // Beyond the border both neighbours clamp to the same node, so the noise continues as
            // a constant. The y direction is clamped like this even when x wraps.
            x0 = std::clamp(ix, 0, nx_ - 1);
            x1 = std::clamp(ix + 1, 0, nx_ - 1);
        }
        int y0 = std::clamp(iy, 0, ny_ - 1), y1 = std::clamp(iy + 1, 0, ny_ - 1);
        const float* r0 = &v_[size_t(y0) * size_t(nx_)];
        const float* r1 = &v_[size_t(y1) * size_t(nx_)];
        double a = r0[x0] + (r0[x1] - r0[x0]) * fx;
        double b = r1[x0] + (r1[x1] - r1[x0]) * fx;
        return a + (b - a) * fy;
    }

private:
    int nx_, ny_;
    bool wrap_;
    std::vector<float> v_;
};

// Value noise over a whole frame, evaluated a row at a time (the interpolation weights along x are the
// same for every row), which is several times cheaper than sampling a Lattice pixel by pixel.
class FrameField {
public:
    FrameField(Rng& rng, double cell, int w, int h)
        : lattice_(Lattice::ForFrame(rng, cell, w, h)),
          cell_(cell),
          nx_(int(w / cell) + 3),
          ix_(size_t(w)),
          fx_(size_t(w)),
          rowValues_(size_t(nx_) + 1),
          row_(size_t(w))
    {
        // The node and eased weight of each column are worked out once here. They must follow the
        // same rule as Lattice::At, or the rows would not match the lattice.
        for (int x = 0; x < w; ++x) {
            double g = x / cell, f = std::floor(g);
            ix_[size_t(x)] = std::min(int(f), nx_ - 1);
            double t = g - f;
            fx_[size_t(x)] = float(t * t * (3 - 2 * t));
        }
    }
    // Returns a pointer to a buffer inside this object, which the next call overwrites. Use a row
    // before asking the same field for another; different fields can be read side by side.
    const float* Row(int y)
    {
        double gy = y / cell_;
        // At a whole-numbered x the lattice returns the node column itself, interpolated along y
        // alone. The loop below then needs just one interpolation per pixel.
        for (int i = 0; i < nx_; ++i)
            rowValues_[size_t(i)] = float(lattice_.At(i, gy));
        // Repeats the last node so that reading index ix + 1 stays in range even for the last
        // column of nodes.
        rowValues_[size_t(nx_)] = rowValues_[size_t(nx_) - 1];
        for (size_t x = 0; x < row_.size(); ++x) {
            float a = rowValues_[size_t(ix_[x])], b = rowValues_[size_t(ix_[x]) + 1];
            row_[x] = a + (b - a) * fx_[x];
        }
        return row_.data();
    }

private:
    Lattice lattice_;
    double cell_;
    int nx_;
    std::vector<int> ix_;
    std::vector<float> fx_, rowValues_, row_;
};

// An ellipse with half axes a (along `angle`) and b.
struct Ellipse {
    double cx = 0, cy = 0, a = 1, b = 1, c = 1, s = 0, ia2 = 1, ib2 = 1;
    // Sets the cached cosine, sine and inverse squares together with the axes. Change the axes or
    // the angle through this method; the centre can be moved directly, as EyeScene does.
    void Set(double x, double y, double halfA, double halfB, double angle)
    {
        cx = x, cy = y, a = halfA, b = halfB, c = std::cos(angle), s = std::sin(angle);
        ia2 = 1 / (a * a), ib2 = 1 / (b * b);
    }
    // Distance to the boundary along the ray from the centre through (x, y); negative inside.
    double Signed(double x, double y) const
    {
        double dx = x - cx, dy = y - cy;
        double u = dx * c + dy * s, w = -dx * s + dy * c;
        double r = std::sqrt(dx * dx + dy * dy);
        // q is the radius in units of the boundary along this ray: 1 on the ellipse and less
        // inside. For a circle of radius 100 and a point 80 from the centre, q is 0.8 and the
        // result 80 - 80 / 0.8 = -20.
        double q = std::sqrt(u * u * ia2 + w * w * ib2);
        // At the centre there is no ray direction and r / q would be 0 / 0, so the mean radius is
        // returned as the depth.
        if (q < 1e-12)
            return -0.5 * (a + b);
        return r - r / q;
    }
    double Mean() const
    {
        return 0.5 * (a + b);
    }
    // Half the width of the upright box around the rotated ellipse. The off-centre scene uses it
    // to put the outermost iris point at an exact distance from the border.
    double ExtentX() const
    {
        return std::sqrt(a * a * c * c + b * b * s * s);
    }
    double ExtentY() const
    {
        return std::sqrt(a * a * s * s + b * b * c * c);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Strokes: lashes, brow hairs and skin creases.

struct StrokePoint {
    double x, y, halfWidth;
};

// Samples a quadratic curve at n + 1 points, with the half width running linearly from hw0 to hw1.
// The middle point only attracts the curve: at t = 0.5 it has weight one half, so a control point
// moved by 10 pixels bows the curve by 5. n must be at least 1.
std::vector<StrokePoint> Bezier(double x0, double y0, double x1, double y1, double x2, double y2, double hw0,
                                double hw1, int n)
{
    std::vector<StrokePoint> p(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        double t = double(i) / n, u = 1 - t;
        p[size_t(i)] = {u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2,
                        hw0 + (hw1 - hw0) * t};
    }
    return p;
}

// Multiplies the plane by (1 - strength * coverage) along a polyline. A soft stroke has a Gaussian
// profile of the given half width; a hard one is a solid, anti-aliased line whose coverage is scaled down
// when it is thinner than a pixel. A negative strength lightens.
void Stroke(Plane& img, const std::vector<StrokePoint>& pts, double strength, bool soft)
{
    if (pts.size() < 2)
        return;
    double reachMax = 0;
    double bx0 = 1e30, by0 = 1e30, bx1 = -1e30, by1 = -1e30;
    for (const StrokePoint& p : pts) {
        // How far from the line a pixel can still be affected. At 2.5 half widths the soft profile
        // has dropped to about 0.002, so cutting it there leaves no visible edge.
        double reach = soft ? 2.5 * p.halfWidth + 1 : p.halfWidth + 1.5;
        reachMax = std::max(reachMax, reach);
        bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y), bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
    }
    int x0 = std::max(0, int(std::floor(bx0 - reachMax))), y0 = std::max(0, int(std::floor(by0 - reachMax)));
    int x1 = std::min(img.w - 1, int(std::ceil(bx1 + reachMax)));
    int y1 = std::min(img.h - 1, int(std::ceil(by1 + reachMax)));
    if (x0 > x1 || y0 > y1)
        return;
    int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    // Coverage is collected for the whole line before the image is touched. Multiplying segment by
    // segment would darken the joints twice, because neighbouring segments overlap there.
    std::vector<float> cover(size_t(bw) * size_t(bh), 0.0f);
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const StrokePoint& p = pts[k];
        const StrokePoint& q = pts[k + 1];
        double hw = std::max(p.halfWidth, q.halfWidth);
        double reach = soft ? 2.5 * hw + 1 : hw + 1.5;
        int sx0 = std::max(x0, int(std::floor(std::min(p.x, q.x) - reach)));
        int sx1 = std::min(x1, int(std::ceil(std::max(p.x, q.x) + reach)));
        int sy0 = std::max(y0, int(std::floor(std::min(p.y, q.y) - reach)));
        int sy1 = std::min(y1, int(std::ceil(std::max(p.y, q.y) + reach)));
        double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
        for (int y = sy0; y <= sy1; ++y) {
            float* row = &cover[size_t(y - y0) * size_t(bw)];
            for (int x = sx0; x <= sx1; ++x) {
                // Position of the pixel's nearest point along the segment, limited to the segment
                // itself. Two equal points have length 0 and are treated as a dot.
                double t = len2 > 0 ? ((x - p.x) * dx + (y - p.y) * dy) / len2 : 0.0;
                t = Clamp01(t);
                double ex = x - (p.x + t * dx), ey = y - (p.y + t * dy);
                double d = std::sqrt(ex * ex + ey * ey);
                double w = p.halfWidth + (q.halfWidth - p.halfWidth) * t;
                double cov;
                if (soft) {
                    // The floor of 0.3 keeps a stroke that tapers to nothing from dividing by zero
                    // or vanishing between pixel centres.
                    cov = ExpNeg(Sq(d / std::max(w, 0.3)));
                } else {
                    double we = std::max(w, 0.5);
                    // A line of half width 2 is solid up to 1.5 pixels from its centre and fades
                    // out at 2.5. One of half width 0.15 is drawn one pixel wide but with 2 * 0.15
                    // = 0.3 of the coverage, so thin hairs get fainter, not broken.
                    cov = Clamp01(we + 0.5 - d) * std::min(1.0, 2 * w);
                }
                float& c = row[x - x0];
                // Keeps the strongest coverage of the segments that reach this pixel.
                if (cov > c)
                    c = float(cov);
            }
        }
    }
    for (int y = y0; y <= y1; ++y) {
        float* dst = img.Row(y);
        const float* row = &cover[size_t(y - y0) * size_t(bw)];
        for (int x = x0; x <= x1; ++x) {
            double c = row[x - x0];
            if (c > 0)
                dst[x] = float(dst[x] * (1 - strength * c));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Skin.

struct SkinLook {
    // Lengths are in millimetres of skin and are turned into pixels through pxPerMm, so the
    // texture scales with the eye. The amplitudes and depths are fractions of the grey level.
    double base = 180;  // mean grey before lighting
    double pxPerMm = 12;
    double mottle = 0.08;  // relative amplitude of the broad variation
    double grain = 0.03;   // fine variation
    double poreDepth = 0.06;
    double poreSpacingMm = 0.9;
    int creases = 3;
    double creaseDepth = 0.08;
};

// The first loop assigns the pixels instead of modifying them, so this must run before anything
// else is painted. The pores and creases then multiply what is there.
void PaintSkin(Plane& img, Rng& rng, const SkinLook& s)
{
    double mm = s.pxPerMm;
    FrameField broad(rng, 22 * mm, img.w, img.h), mid(rng, 5 * mm, img.w, img.h), fine(rng, 1.1 * mm, img.w, img.h);
    // The broad noise gets 70 % and the middle one 30 % of the mottle. With base 180 and mottle
    // 0.08 that is at most about 10 and 4 grey levels.
    const float kb = float(s.base * s.mottle * 0.7), km = float(s.base * s.mottle * 0.3), kf = float(s.base * s.grain);
    for (int y = 0; y < img.h; ++y) {
        float* row = img.Row(y);
        const float *b = broad.Row(y), *m = mid.Row(y), *f = fine.Row(y);
        for (int x = 0; x < img.w; ++x)
            row[x] = float(s.base) + kb * b[x] + km * m[x] + kf * f[x];
    }
    // Pores: small soft dark dots on a jittered grid.
    double spacing = std::max(4.0, s.poreSpacingMm * mm);
    for (double gy = 0; gy < img.h; gy += spacing) {
        for (double gx = 0; gx < img.w; gx += spacing) {
            // A quarter of the grid cells stay empty, and each pore is shifted by up to a whole
            // cell, which hides the regular grid. A shifted pore may lie past the border, so the
            // loops clip it.
            if (rng.Chance(0.25))
                continue;
            double px = gx + rng.Uniform(0, spacing), py = gy + rng.Uniform(0, spacing);
            double r = std::max(0.6, rng.Uniform(0.05, 0.14) * mm);
            double depth = s.poreDepth * rng.Uniform(0.4, 1.2);
            int reach = int(std::ceil(2.5 * r));
            int cx = int(px), cy = int(py);
            for (int y = std::max(0, cy - reach); y <= std::min(img.h - 1, cy + reach); ++y) {
                float* row = img.Row(y);
                for (int x = std::max(0, cx - reach); x <= std::min(img.w - 1, cx + reach); ++x) {
                    double d2 = Sq(x - px) + Sq(y - py);
                    row[x] = float(row[x] * (1 - depth * ExpNeg(d2 / (r * r))));
                }
            }
        }
    }
    // Creases: long soft dark curves, with a faint highlight on one side.
    for (int i = 0; i < s.creases; ++i) {
        double len = rng.Uniform(4, 25) * mm;
        double x0 = rng.Uniform(-0.1, 1.1) * img.w, y0 = rng.Uniform(-0.1, 1.1) * img.h;
        double a = rng.Uniform(0, kPi);
        double x2 = x0 + len * std::cos(a), y2 = y0 + len * std::sin(a);
        double bend = rng.Normal() * 0.15 * len;
        // The control point leaves the middle of the chord at a right angle, by the signed amount
        // bend, so creases curve to either side.
        double x1 = 0.5 * (x0 + x2) - bend * std::sin(a), y1 = 0.5 * (y0 + y2) + bend * std::cos(a);
        double hw = rng.Uniform(0.08, 0.3) * mm;
        double depth = s.creaseDepth * rng.Uniform(0.5, 1.2);
        Stroke(img, Bezier(x0, y0, x1, y1, x2, y2, hw, hw * rng.Uniform(0.3, 1.0), 16), depth, true);
        // The highlight runs parallel to the crease, 1.6 half widths to one side. Its negative
        // strength makes Stroke lighten by 0.3 of the crease depth.
        double off = 1.6 * hw;
        Stroke(img,
               Bezier(x0 + off * std::sin(a), y0 - off * std::cos(a), x1 + off * std::sin(a), y1 - off * std::cos(a),
                      x2 + off * std::sin(a), y2 - off * std::cos(a), hw, hw * 0.5, 12),
               -0.3 * depth, true);
    }
}

// Brow: an arc of hairs above the eye or across the top of a skin close-up. The hairs lie along the arc,
// rising toward the outer end, and slant upward out of it near the nose.
void PaintBrow(Plane& img, Rng& rng, double xc, double yc, double halfLen, double thick, double pxPerMm)
{
    // The number of hairs follows the area of the brow. A half length of 300, thickness 60 and 20
    // pixels per mm give 36000 / 49 = 735, of which 30 to 60 % are drawn: about 220 to 440. The
    // limits below keep extreme sizes from giving a bare brow or a very slow one.
    int hairs = int(2.0 * halfLen * thick / Sq(0.35 * pxPerMm) * rng.Uniform(0.3, 0.6));
    hairs = std::clamp(hairs, 80, 1400);
    double curve = rng.Uniform(0.2, 0.6) * thick;  // the ends drop by this much
    double tilt = rng.Uniform(-0.15, 0.15);
    double darkness = rng.Uniform(0.35, 0.65);
    double outward = rng.Sign();
    for (int i = 0; i < hairs; ++i) {
        double s = rng.Uniform(-1, 1);
        double x = xc + s * halfLen;
        // Full thickness in the middle, half of it at both ends.
        double thickHere = thick * (0.5 + 0.5 * (1 - Sq(s)));
        // y grows downward, so the squared term lowers both ends and forms the arch.
        double y = yc + tilt * s * halfLen + curve * Sq(s) + rng.Uniform(-0.5, 0.5) * thickHere;
        double slope = (tilt * halfLen + 2 * curve * s) / halfLen;  // dy/dx of the arc
        // With outward = 1 the nose end is s = -1, giving 0.5 * 2 = 1, and the far end s = 1 gives
        // 0. With outward = -1 the ends swap.
        double medial = 0.5 * (1 - outward * s);                    // 1 at the nose end
        // The slant carries the sign of outward, and so does the direction below. The two cancel
        // in y, so hairs rise out of the arc for a left and a right brow alike.
        double a = std::atan(slope) - (0.2 + 0.8 * medial) * rng.Uniform(0.2, 0.9) * outward;
        double dirx = outward * std::cos(a), diry = std::sin(a) * outward;
        double len = rng.Uniform(1.5, 4) * pxPerMm;
        double bend = rng.Normal() * 0.12 * len;
        double x2 = x + dirx * len, y2 = y + diry * len;
        Stroke(img,
               Bezier(x, y, 0.5 * (x + x2) - bend * diry, 0.5 * (y + y2) + bend * dirx, x2, y2,
                      std::max(0.5, rng.Uniform(0.03, 0.06) * pxPerMm), 0.2, 6),
               darkness * rng.Uniform(0.6, 1.0), false);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The iris pattern, in polar form: t runs 0 at the pupil edge to 1 at the limbus.

class IrisTexture {
public:
    // Half a degree per column and 72 rings from the pupil to the limbus. The values are factors
    // around 1 that PaintEye multiplies with the iris grey.
    static constexpr int kAngles = 720, kRings = 72;

    IrisTexture(Rng& rng, bool light) : v_(size_t(kAngles) * size_t(kRings), 1.0f)
    {
        // These lattices wrap around in x. Each must be sampled with u times its own node count,
        // such as u * 260 for 260 nodes, so that u = 1 meets u = 0; another factor would leave a
        // visible radial seam.
        Lattice fibreFine(rng, 260, 7, true), fibreMid(rng, 96, 9, true), blotch(rng, 18, 7, true);
        Lattice collWave(rng, 14, 2, true), warp(rng, 6, 4, true);
        double contrast = light ? rng.Uniform(1.0, 1.5) : rng.Uniform(0.5, 0.9);
        double fibreAmp = 0.22 * contrast;
        double tc0 = rng.Uniform(0.25, 0.42);
        double collAmp = rng.Uniform(0.06, 0.18) * contrast;
        double collWidth = rng.Uniform(0.02, 0.05);
        double pupZone = 1 + rng.Uniform(-0.15, 0.15) * contrast;
        double limbal = rng.Uniform(0.15, 0.4);
        double ruff = rng.Uniform(0.1, 0.35);
        double warpAmp = rng.Uniform(0.0, 0.02);
        for (int r = 0; r < kRings; ++r) {
            double t = (r + 0.5) / kRings;
            for (int a = 0; a < kAngles; ++a) {
                double u = double(a) / kAngles;
                // Bends the fibres slightly sideways, by an amount that changes with radius. The
                // shift is itself periodic in u, so the ring still closes.
                double uw = u + warpAmp * warp.At(u * 6, t * 3);
                double fib = 0.6 * fibreFine.At(uw * 260, t * 5) + 0.4 * fibreMid.At(uw * 96, t * 7);
                double val = 1 + fibreAmp * fib + 0.07 * contrast * blotch.At(u * 18, t * 5);
                // The zone boundary wanders around tc0 with the angle. It is read at one fixed
                // lattice row, so it depends on the angle alone.
                double tc = tc0 + 0.05 * collWave.At(u * 14, 0.5);
                // The zone factors are multiplied together: inside tc the grey shifts by up to 15
                // % of the contrast, around tc there is a bright ridge, from t = 0.6 outward it
                // darkens toward the limbus, and the innermost 5 % is darkened as a rim.
                val *= 1 + (pupZone - 1) * (1 - SmoothStep(tc - 0.03, tc + 0.03, t));
                val *= 1 + collAmp * std::exp(-Sq((t - tc) / collWidth));
                val *= 1 - limbal * std::pow(SmoothStep(0.6, 1.0, t), 1.5);
                val *= 1 - ruff * (1 - SmoothStep(0.0, 0.05, t));
                v_[size_t(r) * kAngles + size_t(a)] = float(val);
            }
        }
        // Crypts: dark lens-shaped pits, most near the collarette.
        int crypts = rng.Int(10, 45);
        for (int i = 0; i < crypts; ++i) {
            // Six in ten pits are placed around tc0, the others anywhere between 0.15 and 0.85 of
            // the width.
            double tcen = rng.Chance(0.6) ? tc0 + rng.Uniform(-0.05, 0.2) : rng.Uniform(0.15, 0.85);
            double ucen = rng.Uniform();
            double du = rng.Uniform(0.005, 0.02), dt = rng.Uniform(0.06, 0.2);
            double depth = rng.Uniform(0.12, 0.4) * contrast;
            Darken(ucen, tcen, du, dt, depth, false);
        }
        // Contraction furrows: partial concentric arcs in the outer zone.
        int furrows = rng.Int(0, 6);
        for (int i = 0; i < furrows; ++i) {
            double tcen = rng.Uniform(0.55, 0.9), ucen = rng.Uniform(), span = rng.Uniform(0.05, 0.35);
            double dt = rng.Uniform(0.008, 0.02), depth = rng.Uniform(0.08, 0.22) * contrast;
            Darken(ucen, tcen, span, dt, depth, true);
        }
    }

    // Bilinear lookup for t from 0 to 1 and an angle in radians of either sign. Values of t
    // outside the range use the innermost or outermost ring.
    double At(double t, double theta) const
    {
        // Ring r was computed at t = (r + 0.5) / 72, hence the half that is taken off here.
        double ft = std::clamp(t * kRings - 0.5, 0.0, double(kRings - 1));
        double fa = theta * (kAngles / (2 * kPi));
        // Brings the angle into 0 to 720 columns, negative angles included, since floor rounds
        // downward.
        fa -= std::floor(fa / kAngles) * kAngles;
        int r0 = int(ft), a0 = int(fa);
        // A tiny negative angle can round to exactly 720 after the reduction, which would read
        // past the ring.
        if (a0 >= kAngles)
            a0 = kAngles - 1;
        int r1 = std::min(r0 + 1, kRings - 1), a1 = (a0 + 1) % kAngles;
        double wt = ft - r0, wa = fa - a0;
        const float* p0 = &v_[size_t(r0) * kAngles];
        const float* p1 = &v_[size_t(r1) * kAngles];
        double x = p0[a0] + (p0[a1] - p0[a0]) * wa;
        double y = p1[a0] + (p1[a1] - p1[a0]) * wa;
        return x + (y - x) * wt;
    }

private:
    // Multiplies a patch of the table by 1 - depth * m. du is a fraction of the full turn and dt a
    // fraction of the ring width; overlapping patches darken one another further.
    void Darken(double ucen, double tcen, double du, double dt, double depth, bool arc)
    {
        int r0 = std::max(0, int((tcen - 2 * dt) * kRings)),
            r1 = std::min(kRings - 1, int((tcen + 2 * dt) * kRings) + 1);
        // For a long arc the loop can pass more than 720 columns and meet a cell twice. That does
        // no harm: m is 0 once the offset reaches du, and du is at most 0.35 of a turn, so at most
        // one of the visits changes the cell.
        int span = int(std::ceil(2 * du * kAngles)) + 1;
        int acen = int(ucen * kAngles);
        for (int r = r0; r <= r1; ++r) {
            double t = (r + 0.5) / kRings;
            for (int k = -span; k <= span; ++k) {
                int a = ((acen + k) % kAngles + kAngles) % kAngles;
                double eu = double(k) / kAngles / du, et = (t - tcen) / dt;
                double m;
                // An arc has a Gaussian profile across and fades out over its last 40 % along. A
                // pit is an ellipse in both directions with a soft rim from 0.55 to 1.
                if (arc)
                    m = std::exp(-et * et) * (1 - SmoothStep(0.6, 1.0, std::abs(eu)));
                else
                    m = 1 - SmoothStep(0.55, 1.0, std::sqrt(eu * eu + et * et));
                float& v = v_[size_t(r) * kAngles + size_t(a)];
                v = float(v * (1 - depth * m));
            }
        }
    }
    std::vector<float> v_;
};

// ---------------------------------------------------------------------------------------------------------
// The open eye.

struct EyeLook {
    // Everything that fixes one eye: positions and lengths are in pixels unless noted, greys are
    // scene levels and depths are fractions. The lid heights are measured from the line joining
    // the two corners, so moving the eye means shifting the iris, the pupil, fissX and both base
    // values by the same amount.
    Ellipse iris, pupil;
    double limbusWidth = 2, pupilEdge = 0.8;  // transition widths, px
    double fissX = 0, fissHalf = 300;         // centre and half width of the fissure
    double baseLeft = 0, baseRight = 0;       // y of the canthi
    double upperH = 100, upperK = 1, upperSkew = 0, lowerH = 80, lowerK = 1, lowerSkew = 0;
    bool innerOnLeft = true;
    double sclera = 170, irisGrey = 90, pupilGrey = 6;
    double lidShadow = 0.3, lidShadowLength = 10;
    double marginDepth = 0.5, marginWidth = 5;
    double creaseGap = 50, creaseDepth = 0.15;
    int upperLashes = 60, lowerLashes = 20;
    double lashLengthMin = 0.12, lashLengthMax = 0.35;  // in iris radii
    double lashOpacity = 0.7, lashWidth = 2;
    bool lightIris = true;
    double textureTurn = 0;
};

// Height of a lid along the fissure, where s runs from -1 to 1: 1 in the middle and 0 at the
// corners. A smaller k gives a flatter lid with steeper ends, and skew moves the peak sideways.
// For s = 0.5, k = 1 and no skew the result is 0.75.
double LidShape(double s, double k, double skew)
{
    double q = 1 - s * s;
    // Also protects pow, which gives NaN for a negative base with a fractional exponent.
    if (q <= 0)
        return 0;
    return std::pow(q, k) * (1 + skew * s);
}

// Lid curves as functions of the column. The struct holds a reference, so it follows later changes
// to the eye and must not outlive it.
struct Lids {
    const EyeLook& e;
    double Base(double x) const
    {
        double s = (x - e.fissX) / e.fissHalf;
        return e.baseLeft + (e.baseRight - e.baseLeft) * Clamp01(0.5 * (s + 1));
    }
    double Upper(double x) const
    {
        double s = (x - e.fissX) / e.fissHalf;
        // Image y grows downward, so the upper lid subtracts its height from the corner line and
        // the lower lid adds it.
        return Base(x) - e.upperH * LidShape(s, e.upperK, e.upperSkew);
    }
    double Lower(double x) const
    {
        double s = (x - e.fissX) / e.fissHalf;
        return Base(x) + e.lowerH * LidShape(s, e.lowerK, e.lowerSkew);
    }
};

// Chooses the lid heights so that, in the iris centre's column, the upper lid covers `coverUpper` and the
// lower lid `coverLower` of the iris height (negative: the lid clears the iris by that fraction).
void FitLids(EyeLook& e, double coverUpper, double coverLower)
{
    double R = e.iris.Mean();
    Lids lids{e};
    // The fissure centre, half width, corner heights and lid shapes must be set before this, as
    // the heights are solved from them. The iris centre has to lie inside the fissure, or LidShape
    // would be 0 in the divisions below.
    double s = (e.iris.cx - e.fissX) / e.fissHalf;
    double base = lids.Base(e.iris.cx);
    // With R = 100, centre y = 240 and a cover of 0.2 the lid passes at 240 - 100 + 40 = 180. If
    // the corner line is at 245, the lid must rise 65 there, divided by the shape value at that
    // column.
    double yu = e.iris.cy - R + 2 * R * coverUpper;
    double yl = e.iris.cy + R - 2 * R * coverLower;
    // A lid that would have to cross the corner line gets height 0 instead of a negative one.
    e.upperH = std::max(0.0, (base - yu) / LidShape(s, e.upperK, e.upperSkew));
    e.lowerH = std::max(0.0, (yl - base) / LidShape(s, e.lowerK, e.lowerSkew));
}

// Geometry and appearance of an eye of iris radius R centred near (cx, cy); coverage of the iris by the
// lids as in FitLids.
EyeLook MakeEye(Rng& rng, double R, double cx, double cy, double coverUpper, double coverLower)
{
    EyeLook e;
    double q = rng.Uniform(0.95, 1.0);
    // Chosen so that the mean of the half axes a and q * a is exactly R. The pupil below is built
    // the same way, which makes Mean() return the intended radius.
    double a = 2 * R / (1 + q);
    e.iris.Set(cx, cy, a, q * a, rng.Uniform(0, kPi));
    // The pupil is usually 0.28 to 0.52 of the iris radius, with occasional very small and very
    // wide ones. Even the widest, shifted by the largest offset below, stays inside the iris.
    double rp = R * (rng.Chance(0.15) ? rng.Uniform(0.2, 0.3)
                                      : (rng.Chance(0.15) ? rng.Uniform(0.5, 0.65) : rng.Uniform(0.28, 0.52)));
    double qp = rng.Uniform(0.9, 1.0);
    double ap = 2 * rp / (1 + qp);
    double off = rng.Uniform(0, 0.08) * R, offAngle = rng.Uniform(0, 2 * kPi);
    e.pupil.Set(cx + off * std::cos(offAngle), cy + off * std::sin(offAngle), ap, qp * ap, rng.Uniform(0, kPi));
    // The soft iris border widens with the eye from R = 150 on: at R = 300 it is twice as wide.
    e.limbusWidth = rng.Uniform(1.0, 4.0) * std::max(1.0, R / 150);
    e.pupilEdge = rng.Uniform(0.6, 1.2);

    e.fissHalf = R * rng.Uniform(2.0, 2.5);
    e.fissX = cx + rng.Uniform(-0.15, 0.15) * R;
    double mid = cy + rng.Uniform(-0.05, 0.15) * R;
    double tilt = rng.Uniform(-0.12, 0.12) * R;
    e.baseLeft = mid - tilt, e.baseRight = mid + tilt;
    e.upperK = rng.Uniform(0.55, 1.1);
    e.upperSkew = rng.Uniform(-0.2, 0.2);
    e.lowerK = rng.Uniform(0.8, 1.6);
    e.lowerSkew = rng.Uniform(-0.2, 0.2);
    e.innerOnLeft = rng.Chance(0.5);
    // Called after the fissure and the lid shapes are known, since it solves the heights for them.
    FitLids(e, coverUpper, coverLower);

    e.sclera = rng.Uniform(150, 195);
    e.lightIris = rng.Chance(0.45);
    // The cap keeps a light iris at least 40 levels darker than the sclera: with a sclera of 150
    // the upper limit is 110.
    e.irisGrey = e.lightIris ? rng.Uniform(85, std::min(130.0, e.sclera - 40)) : rng.Uniform(26, 70);
    e.pupilGrey = rng.Uniform(2.5, 9);
    e.lidShadow = rng.Uniform(0.15, 0.45);
    e.lidShadowLength = rng.Uniform(0.05, 0.2) * R;
    e.marginDepth = rng.Uniform(0.3, 0.6);
    e.marginWidth = rng.Uniform(0.035, 0.07) * R;
    e.creaseGap = rng.Uniform(0.35, 0.9) * R;
    e.creaseDepth = rng.Uniform(0.08, 0.25);
    e.upperLashes = rng.Int(40, 100);
    e.lowerLashes = rng.Int(10, 35);
    e.lashLengthMin = 0.15, e.lashLengthMax = rng.Uniform(0.3, 0.5);
    e.lashOpacity = rng.Uniform(0.55, 0.85);
    e.lashWidth = std::max(0.9, rng.Uniform(0.011, 0.022) * R);
    e.textureTurn = rng.Uniform(0, 2 * kPi);
    return e;
}

// Paints the eyeball seen between the lids over the skin already in `img`, the lid margins and crease, and
// records in `mask` how much of each pixel is eyeball (corneal reflections are added through it).
void PaintEye(Plane& img, Plane& mask, Rng& rng, const EyeLook& e)
{
    const double R = e.iris.Mean();
    Lids lids{e};
    // The texture is built anew for this eye, so two eyes in one scene have different patterns.
    IrisTexture texture(rng, e.lightIris);
    double corner = rng.Uniform(0.15, 0.35);
    double caruncleGrey = rng.Uniform(0.6, 0.85);
    double caruncleX = e.fissX + (e.innerOnLeft ? -1 : 1) * e.fissHalf * 0.92;
    double caruncleR = rng.Uniform(0.2, 0.35) * R;
    double lowerShadow = rng.Uniform(0.05, 0.15);
    double pupilGlow = rng.Uniform(0.0, 0.25);
    const double edge = 1.2;  // lid edge transition, px
    // Beyond this distance neither the iris nor its soft border contributes, so such pixels skip
    // the ellipse calculations.
    double irisReach = std::max(e.iris.a, e.iris.b) + e.limbusWidth + 2;

    int xa = std::max(0, int(std::floor(e.fissX - e.fissHalf))),
        xb = std::min(img.w - 1, int(std::ceil(e.fissX + e.fissHalf)));
    if (xa > xb)
        return;
    // Per column: the lids, how far open the fissure is, and the darkening toward the corners.
    size_t nc = size_t(xb - xa + 1);
    std::vector<double> upper(nc), lower(nc), open(nc), shade(nc);
    double top = 1e9, bottom = -1e9;
    for (int x = xa; x <= xb; ++x) {
        size_t i = size_t(x - xa);
        upper[i] = lids.Upper(x), lower[i] = lids.Lower(x);
        // Columns near the corners, where the gap is less than 1.2 pixels, are only partly open;
        // this fades the eyeball out there.
        open[i] = Clamp01((lower[i] - upper[i]) / edge);
        // The cube keeps the middle of the eyeball evenly lit and puts the darkening close to the
        // corners.
        shade[i] = 1 - corner * std::pow(std::abs((x - e.fissX) / e.fissHalf), 3);
        if (open[i] > 0)
            top = std::min(top, upper[i]), bottom = std::max(bottom, lower[i]);
    }
    // The limits were never narrowed, so no column is open and there is no eyeball to paint.
    if (top > bottom)
        return;
    FrameField scleraNoise(rng, std::max(8.0, e.fissHalf / 5.5), img.w, img.h);
    for (int y = std::max(0, int(std::floor(top - 2))); y <= std::min(img.h - 1, int(std::ceil(bottom + 2))); ++y) {
        const float* noise = scleraNoise.Row(y);
        float* imgRow = img.Row(y);
        float* maskRow = mask.Row(y);
        for (int x = xa; x <= xb; ++x) {
            size_t i = size_t(x - xa);
            double yu = upper[i], yl = lower[i];
            if (open[i] <= 0 || y < yu - 2 || y > yl + 2)
                continue;
            // Share of eyeball in this pixel. On the lid line it is 0.5, and 0.6 pixels inside it
            // reaches 1, which smooths the lid edge.
            double alpha = Clamp01(std::min(y - yu, yl - y) / edge + 0.5) * open[i];
            if (alpha <= 0)
                continue;
            double dx = x - e.iris.cx, dy = y - e.iris.cy;
            bool nearIris = dx * dx + dy * dy < irisReach * irisReach;
            double sdi = nearIris ? e.iris.Signed(x, y) : 1e9;
            // Half iris and half sclera on the boundary, pure iris from half a limbus width
            // inside. The pupil edge below works the same way with its own width.
            double ai = nearIris ? Smooth01(0.5 - sdi / e.limbusWidth) : 0.0;
            double v = 0;
            // Where the iris covers the pixel fully, the sclera would be hidden, so it is not
            // calculated.
            if (ai < 1) {
                v = e.sclera * shade[i] * (1 + 0.04 * noise[x]);
                double dc2 = Sq(x - caruncleX) + Sq(y - 0.5 * (yu + yl));
                v *= 1 - (1 - caruncleGrey) * ExpNeg(dc2 / (caruncleR * caruncleR));
            }
            if (nearIris) {
                double sdp = e.pupil.Signed(x, y);
                double ap = Smooth01(0.5 - sdp / e.pupilEdge);
                if (ai > 0 && ap < 1) {
                    double dp = std::max(0.0, sdp), di = std::max(0.0, -sdi);
                    // Place between the pupil edge and the limbus: 20 pixels from the pupil and 60
                    // from the limbus give 0.25. Using both distances stretches the pattern
                    // correctly around a pupil that is off centre.
                    double t = dp + di > 1e-9 ? dp / (dp + di) : 0.0;
                    // The angle is taken around the iris centre, and textureTurn rotates the
                    // pattern for this eye.
                    double iv = e.irisGrey * texture.At(t, std::atan2(dy, dx) + e.textureTurn);
                    v = v * (1 - ai) + iv * ai;
                }
                if (ap > 0) {
                    // A faint glow from the fundus toward the pupil centre.
                    double pr = Clamp01(-sdp / e.pupil.Mean());
                    double pv = e.pupilGrey * (1 + pupilGlow * pr);
                    v = v * (1 - ap) + pv * ap;
                }
            }
            // The lid shadows come after sclera, iris and pupil are mixed, so they fall across all
            // three.
            v *= 1 - e.lidShadow * ExpNeg(std::max(0.0, y - yu) / e.lidShadowLength);
            v *= 1 - lowerShadow * ExpNeg(std::max(0.0, yl - y) / (0.05 * R));
            // Mixes with the skin already in the plane, which is why the skin has to be painted
            // first.
            imgRow[x] = float(imgRow[x] * (1 - alpha) + v * alpha);
            // Kept for the lid pass below, which leaves eyeball pixels alone, and for the glints
            // and reflections added later.
            maskRow[x] = float(alpha);
        }
    }

    // Lid margins, crease and lower fold, column by column over the skin.
    double bulge = rng.Uniform(0.0, 0.08);
    double foldGap = rng.Uniform(0.35, 0.7) * R, foldDepth = rng.Uniform(0.04, 0.12);
    double wetLine = rng.Uniform(0.04, 0.12);
    int xc0 = std::max(0, int(e.fissX - 1.15 * e.fissHalf)),
        xc1 = std::min(img.w - 1, int(e.fissX + 1.15 * e.fissHalf));
    double mw = e.marginWidth, cw = rng.Uniform(0.03, 0.07) * R;
    for (int x = xc0; x <= xc1; ++x) {
        double s = (x - e.fissX) / e.fissHalf;
        double yu = lids.Upper(x), yl = lids.Lower(x), base = lids.Base(x);
        double fade = 1 - SmoothStep(0.85, 1.0, std::abs(s));
        // Stretches the curves of crease and fold by 12 %, so they end a little outside the
        // corners of the eye.
        double sc = s / 1.12;
        double yCrease = base - (e.upperH + e.creaseGap) * LidShape(sc, 0.8, e.upperSkew);
        double yFold = base + (e.lowerH + foldGap) * LidShape(sc, 1.2, e.lowerSkew);
        double fadeC = 1 - SmoothStep(0.7, 1.0, std::abs(sc));
        int ya = std::max(0, int(yCrease - 3 * cw - 2)), yb = std::min(img.h - 1, int(yFold + 0.2 * R + 2));
        for (int y = ya; y <= yb; ++y) {
            // Share of skin in this pixel. The lid shading is applied in this proportion, so it
            // blends into the eyeball edge without darkening the eye itself.
            double skinPart = 1 - mask.Row(y)[x];
            if (skinPart <= 0)
                continue;
            double f = 1;
            // The factors build up the lids from top to bottom: a dark band just above the upper
            // lid edge, the rounded lid between crease and edge, the dark crease, a bright moist
            // line under the lower edge, a dark line below that, and the lower fold.
            f *= 1 - e.marginDepth * fade * ExpNeg(Sq((yu - 0.55 * mw - y) / (0.55 * mw)));
            // Half a sine wave from the lid edge to the crease, so the brightening is 0 at both
            // and strongest midway. The floor of 1 avoids a division by zero where the two meet.
            f *= 1 + bulge * fadeC * std::sin(kPi * Clamp01((yu - y) / std::max(1.0, yu - yCrease)));
            f *= 1 - e.creaseDepth * fadeC * ExpNeg(Sq((y - yCrease) / cw));
            f *= 1 + wetLine * fade * ExpNeg(Sq((y - yl - 0.012 * R) / (0.012 * R + 0.5)));
            f *= 1 - 0.3 * fade * ExpNeg(Sq((y - yl - 0.045 * R) / (0.015 * R + 0.5)));
            f *= 1 - foldDepth * fadeC * ExpNeg(Sq((y - yFold) / (0.1 * R)));
            float* p = img.Row(y) + x;
            *p = float(*p * (1 - skinPart * (1 - f)));
        }
    }
}

// Draws the lashes over whatever is in the plane, so they cross the iris and the glints. Each is a
// short curve that tapers from root to tip.
void PaintLashes(Plane& img, Rng& rng, const EyeLook& e)
{
    const double R = e.iris.Mean();
    Lids lids{e};
    for (int i = 0; i < e.upperLashes; ++i) {
        double s = rng.Uniform(-0.93, 0.93);
        double x0 = e.fissX + s * e.fissHalf;
        // The roots are scattered over the dark band above the lid edge, not placed on one line.
        double y0 = lids.Upper(x0) - rng.Uniform(0.1, 0.9) * e.marginWidth;
        bool up = rng.Chance(0.12);  // curling up over the lid skin rather than hanging over the eye
        // The lean follows s, so lashes fan outward to both sides and stand nearly straight in the
        // middle.
        double lean = s * rng.Uniform(0.4, 1.0) + rng.Normal() * 0.15;
        // Lashes get shorter toward the corners: at s = 0.9 the factor is 1 - 0.4 * 0.81 = 0.68.
        double len = R * rng.Uniform(e.lashLengthMin, e.lashLengthMax) * (1 - 0.4 * s * s) * (up ? 0.7 : 1);
        double dx = std::sin(lean), dy = up ? -std::cos(lean) : std::cos(lean);
        double x2 = x0 + len * dx, y2 = y0 + len * dy;
        double bend = (rng.Normal() * 0.15 + (up ? 0.0 : 0.12 * (s < 0 ? -1 : 1))) * len;
        // Shifts the control point at a right angle to the lash. Hanging lashes have a fixed share
        // of bend that depends on the side, on top of the random one.
        double x1 = 0.5 * (x0 + x2) - bend * dy, y1 = 0.5 * (y0 + y2) + bend * dx;
        double hw = 0.5 * e.lashWidth * rng.Uniform(0.6, 1.3);
        Stroke(img, Bezier(x0, y0, x1, y1, x2, y2, hw, 0.15, 10), e.lashOpacity * rng.Uniform(0.7, 1.0), false);
    }
    for (int i = 0; i < e.lowerLashes; ++i) {
        double s = rng.Uniform(-0.85, 0.85);
        double x0 = e.fissX + s * e.fissHalf;
        double y0 = lids.Lower(x0) + rng.Uniform(0.02, 0.05) * R;
        double lean = s * rng.Uniform(0.3, 0.9) + rng.Normal() * 0.15;
        double len = R * rng.Uniform(0.05, 0.16);
        double x2 = x0 + len * std::sin(lean), y2 = y0 + len * std::cos(lean);
        double bend = rng.Normal() * 0.15 * len;
        Stroke(img, Bezier(x0, y0, 0.5 * (x0 + x2) - bend, 0.5 * (y0 + y2), x2, y2, 0.35 * e.lashWidth, 0.12, 6),
               e.lashOpacity * rng.Uniform(0.4, 0.75), false);
    }
}

// One or two illuminator glints in or near the pupil, of diameter 4-12 px at R 90-200 (scaled beyond).
void PaintGlints(Plane& img, const Plane& mask, Rng& rng, const EyeLook& e, int count)
{
    const double R = e.iris.Mean();
    // At R = 120 the scale is 1 and a glint has a radius of 2 to 6 pixels. The square root below
    // makes glints grow more slowly than the eye.
    double scale = std::clamp(R / 120, 0.35, 2.5);
    double rp = e.pupil.Mean();
    double a = rng.Uniform(0, 2 * kPi), d = rng.Uniform(0, 0.9) * rp;
    double gx = e.pupil.cx + d * std::cos(a), gy = e.pupil.cy + d * std::sin(a);
    // Drawn even when there is just one glint, so the count does not change how many numbers are
    // used up to here.
    double sep = rng.Uniform(0.3, 0.9) * rp * rng.Sign(), sepY = rng.Uniform(-0.15, 0.15) * rp;
    for (int g = 0; g < count; ++g) {
        double x = gx + (g == 1 ? sep : 0), y = gy + (g == 1 ? sepY : 0);
        double r = std::clamp(rng.Uniform(2.0, 6.0) * std::sqrt(scale), 0.8, 12.0);
        // The peak lies far above 255, so the core can lose some brightness to blur and still clip
        // to white in Expose. The halo adds a faint glow of 1.8 radii around it.
        double peak = rng.Uniform(500, 1200), halo = rng.Uniform(15, 50), hs = 1.8 * r;
        int reach = int(std::ceil(3 * hs + r));
        for (int yy = std::max(0, int(y) - reach); yy <= std::min(img.h - 1, int(y) + reach); ++yy) {
            float* row = img.Row(yy);
            const float* m = mask.Row(yy);
            for (int xx = std::max(0, int(x) - reach); xx <= std::min(img.w - 1, int(x) + reach); ++xx) {
                // Light is added only where the eyeball shows, so a glint is cut off by the lid.
                // PaintEye must have filled the mask before.
                if (m[xx] <= 0)
                    continue;
                double dd = std::sqrt(Sq(xx - x) + Sq(yy - y));
                double v = peak * Clamp01(r + 0.5 - dd) + halo * ExpNeg(Sq(dd / hs));
                row[xx] = float(row[xx] + m[xx] * v);
            }
        }
    }
}

// Soft reflections of the surroundings on the cornea: blurred blobs and window-like patches over the iris.
void PaintCornealReflections(Plane& img, const Plane& mask, Rng& rng, const EyeLook& e)
{
    const double R = e.iris.Mean();
    int n = rng.Int(1, 3);
    for (int i = 0; i < n; ++i) {
        double a = rng.Uniform(0, 2 * kPi), d = rng.Uniform(0.2, 0.85) * R;
        double x = e.iris.cx + d * std::cos(a), y = e.iris.cy + d * std::sin(a);
        // The two half sizes and the angle make each reflection an arbitrarily turned oval or
        // rectangle.
        double sx = rng.Uniform(0.05, 0.25) * R, sy = sx * rng.Uniform(0.4, 1.6), ang = rng.Uniform(0, kPi);
        double amp = rng.Uniform(25, 90);
        bool window = rng.Chance(0.4);
        double c = std::cos(ang), s = std::sin(ang);
        int reach = int(3 * std::max(sx, sy));
        for (int yy = std::max(0, int(y) - reach); yy <= std::min(img.h - 1, int(y) + reach); ++yy) {
            float* row = img.Row(yy);
            const float* m = mask.Row(yy);
            for (int xx = std::max(0, int(x) - reach); xx <= std::min(img.w - 1, int(x) + reach); ++xx) {
                if (m[xx] <= 0)
                    continue;
                // Coordinates along the turned axes in units of the half sizes, so the shape ends
                // near 1 in both.
                double u = ((xx - x) * c + (yy - y) * s) / sx, w = (-(xx - x) * s + (yy - y) * c) / sy;
                // A window is flat inside and falls off between 0.7 and 1.1 on all four sides; the
                // other kind is a Gaussian blob.
                double v = window ? (1 - SmoothStep(0.7, 1.1, std::abs(u))) * (1 - SmoothStep(0.7, 1.1, std::abs(w)))
                                  : ExpNeg(0.5 * (u * u + w * w));
                row[xx] = float(row[xx] + m[xx] * amp * v);
            }
        }
    }
}

// Light reflected by a spectacle lens: a band or patch of added light over part of the frame, uneven
// along its length, saturating only where it meets bright skin or sclera. The lens also absorbs a little.
void PaintSpectacles(Plane& img, Rng& rng, double cx, double cy, double R)
{
    // The absorption is applied to the whole plane first, so the light reflected by the lens below
    // is not weakened by it.
    double transmit = rng.Uniform(0.9, 0.98);
    for (float& v : img.v)
        v = float(v * transmit);
    int patches = rng.Int(1, 2);
    for (int i = 0; i < patches; ++i) {
        // A band is limited only across its width and runs through the whole frame. A patch is
        // also limited along its length, which is when half2 is used.
        bool band = rng.Chance(0.6);
        double ang = rng.Uniform(0, kPi), c = std::cos(ang), s = std::sin(ang);
        double px = cx + rng.Uniform(-1.2, 1.2) * R, py = cy + rng.Uniform(-1.0, 1.0) * R;
        double half = band ? rng.Uniform(20, 130) : rng.Uniform(40, 160);
        double half2 = band ? 1e9 : half * rng.Uniform(0.4, 1.0);
        double soft = rng.Uniform(8, 40);
        double amp = rng.Uniform(30, 100);
        Lattice along(rng, 12, 4, false);
        for (int y = 0; y < img.h; ++y) {
            float* row = img.Row(y);
            for (int x = 0; x < img.w; ++x) {
                double u = (x - px) * c + (y - py) * s, w = -(x - px) * s + (y - py) * c;
                double inside = (1 - SmoothStep(half - soft, half + soft, std::abs(w)));
                if (!band)
                    inside *= 1 - SmoothStep(half2 - soft, half2 + soft, std::abs(u));
                if (inside <= 0)
                    continue;
                // The lattice lies between -1 and 1, so the brightness varies from 0.3 to 1 of amp
                // and never turns negative.
                double mod = 0.65 + 0.35 * along.At((u + 1500) / 250, (w + 200) / 150);
                row[x] = float(row[x] + amp * inside * mod);
            }
        }
    }
}

// Slow illumination fall-off across the face from the illuminators' positions.
void Illuminate(Plane& img, Rng& rng, double strength)
{
    // A linear slope plus one broad bright spot. With strength 0.15 the slope changes the light by
    // at most 7.5 % per axis at the frame edge.
    double gx = rng.Uniform(-strength, strength), gy = rng.Uniform(-strength, strength);
    double hx = rng.Uniform(0.3, 0.7) * img.w, hy = rng.Uniform(0.3, 0.7) * img.h;
    double hs = rng.Uniform(0.5, 1.0) * img.w, hot = rng.Uniform(0, strength);
    // The spot is a product of an x part and a y part, so exp is calculated once per column and
    // once per row, not once per pixel.
    std::vector<float> ex(size_t(img.w));
    for (int x = 0; x < img.w; ++x)
        ex[size_t(x)] = float(std::exp(-Sq(x - hx) / (hs * hs)));
    for (int y = 0; y < img.h; ++y) {
        float* row = img.Row(y);
        double ey = std::exp(-Sq(y - hy) / (hs * hs));
        for (int x = 0; x < img.w; ++x) {
            // The spot term runs from 1 - hot / 2 far away to 1 + hot / 2 at its centre, so it
            // redistributes the light more than it adds any.
            double f = (1 + gx * (double(x) / img.w - 0.5) + gy * (double(y) / img.h - 0.5)) *
                       (1 - 0.5 * hot + hot * ex[size_t(x)] * ey);
            row[x] = float(row[x] * f);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Camera.

struct CameraLook {
    // Settings for Expose. A value of 0 for defocus, motionLength or dimMean switches that step
    // off.
    double gain = 1, black = 4, veil = 2;
    double readNoise = 2, electronsPerDn = 10;  // shot noise variance is signal / electronsPerDn
    double columnSigma = 0.2, rowSigma = 0.1, prnu = 0.008;
    double vignette = 0.15;
    double defocus = 0;                        // Gaussian sigma, px
    double motionLength = 0, motionAngle = 0;  // px, radians
    double dimMean = 0;                        // when set, the exposure is chosen for this mean grey
};

// Draws an ordinary camera for any condition. The scene functions run afterwards and overwrite the
// settings their condition is about.
CameraLook MakeCamera(Rng& rng)
{
    CameraLook c;
    c.gain = rng.Uniform(0.85, 1.15);
    c.black = rng.Uniform(2, 7);
    c.veil = rng.Uniform(0, 5);
    c.readNoise = rng.Uniform(1.5, 4);
    c.electronsPerDn = rng.Uniform(6, 14);
    c.columnSigma = rng.Uniform(0, 1);
    c.rowSigma = rng.Uniform(0, 0.5);
    c.prnu = rng.Uniform(0.005, 0.015);
    c.vignette = rng.Uniform(0.05, 0.3);
    c.defocus = rng.Chance(0.4) ? rng.Uniform(0.4, 1.0) : 0;
    return c;
}

// Horizontal pass of a symmetric kernel over every row, edges clamped.
void KernelRows(Plane& img, const std::vector<float>& k)
{
    // The kernel must have an odd length, with its centre at index r.
    int r = int(k.size()) / 2;
    // The row is copied with r repeated edge pixels on both sides. That keeps the inner loop free
    // of range checks and stops results from being read back as input.
    std::vector<float> line(size_t(img.w + 2 * r));
    for (int y = 0; y < img.h; ++y) {
        float* row = img.Row(y);
        for (int i = -r; i < img.w + r; ++i)
            line[size_t(i + r)] = row[std::clamp(i, 0, img.w - 1)];
        for (int x = 0; x < img.w; ++x) {
            const float* p = &line[size_t(x)];
            float acc = 0;
            for (size_t j = 0; j < k.size(); ++j)
                acc += k[j] * p[j];
            row[x] = acc;
        }
    }
}

// Vertical pass of the same kernel, done a whole row at a time so that memory is read in order.
void KernelColumns(Plane& img, const std::vector<float>& k)
{
    int r = int(k.size()) / 2;
    // Rows above are already overwritten when a lower row needs them, so the input has to be a
    // copy.
    Plane src = img;
    for (int y = 0; y < img.h; ++y) {
        float* dst = img.Row(y);
        std::fill(dst, dst + img.w, 0.0f);
        for (int j = -r; j <= r; ++j) {
            const float* s = src.Row(std::clamp(y + j, 0, img.h - 1));
            float w = k[size_t(j + r)];
            for (int x = 0; x < img.w; ++x)
                dst[x] += w * s[x];
        }
    }
}

// Box mean of radius r along rows, then along columns (running sums, edges clamped).
void BoxRows(Plane& img, int r)
{
    std::vector<float> line(size_t(img.w));
    float inv = 1.0f / float(2 * r + 1);
    for (int y = 0; y < img.h; ++y) {
        float* row = img.Row(y);
        std::copy(row, row + img.w, line.begin());
        double acc = 0;
        // Sum of the window around x = 0; positions left of the image count the first pixel again.
        for (int j = -r; j <= r; ++j)
            acc += line[size_t(std::clamp(j, 0, img.w - 1))];
        for (int x = 0; x < img.w; ++x) {
            row[x] = float(acc) * inv;
            // Moves the window from x to x + 1: the pixel at x + r + 1 enters and the one at x - r
            // leaves. The cost is therefore the same for every radius.
            acc += line[size_t(std::min(x + r + 1, img.w - 1))] - line[size_t(std::max(x - r, 0))];
        }
    }
}

void BoxColumns(Plane& img, int r)
{
    Plane src = img;
    // One running sum per column, so the image can be processed row by row in memory order.
    std::vector<double> acc(size_t(img.w), 0.0);
    double inv = 1.0 / (2 * r + 1);
    for (int j = -r; j <= r; ++j) {
        const float* s = src.Row(std::clamp(j, 0, img.h - 1));
        for (int x = 0; x < img.w; ++x)
            acc[size_t(x)] += s[x];
    }
    for (int y = 0; y < img.h; ++y) {
        float* dst = img.Row(y);
        const float* add = src.Row(std::min(y + r + 1, img.h - 1));
        const float* sub = src.Row(std::max(y - r, 0));
        for (int x = 0; x < img.w; ++x) {
            dst[x] = float(acc[size_t(x)] * inv);
            acc[size_t(x)] += add[x] - sub[x];
        }
    }
}

// Gaussian blur: an exact kernel for small sigma, three box passes (constant cost) for large.
void GaussianBlur(Plane& img, double sigma)
{
    // A blur this small would hardly change a pixel, so the plane is left as it is.
    if (sigma < 0.3)
        return;
    if (sigma < 1.6) {
        // The kernel reaches three sigmas to each side: sigma 1 gives r = 3 and 7 weights.
        // Dividing by their sum keeps the mean brightness.
        int r = int(std::ceil(3 * sigma));
        std::vector<float> k(size_t(2 * r + 1));
        double sum = 0;
        for (int j = -r; j <= r; ++j)
            sum += k[size_t(j + r)] = float(std::exp(-0.5 * j * j / (sigma * sigma)));
        for (float& a : k)
            a = float(a / sum);
        KernelRows(img, k);
        KernelColumns(img, k);
        return;
    }
    // Box widths whose three-fold convolution has the wanted variance.
    const int passes = 3;
    // A box of width w has variance (w * w - 1) / 12, and variances add up over the passes. For
    // sigma 2.5 the ideal width is the square root of 26, about 5.1.
    double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int wl = int(std::floor(ideal));
    // A box needs an odd width to be centred on a pixel, so the widths used are the odd number at
    // or below the ideal and the next odd one.
    if (wl % 2 == 0)
        --wl;
    int wu = wl + 2;
    // Number of passes with the narrower box. For sigma 2.5 the widths are 5 and 7, and m = -69 /
    // -24 = 2.875 rounds to 3: three boxes of 5 with a total variance of 6 against the wanted
    // 6.25.
    int m = int(std::lround((12 * sigma * sigma - passes * wl * wl - 4 * passes * wl - 3 * passes) / (-4.0 * wl - 4)));
    for (int p = 0; p < passes; ++p) {
        int r = ((p < m ? wl : wu) - 1) / 2;
        BoxRows(img, r);
        BoxColumns(img, r);
    }
}

// Motion blur: the mean of bilinear copies shifted along a line of the given length.
void MotionBlur(Plane& img, double length, double angle)
{
    // Enough copies that neighbouring ones are at most a pixel apart, so no separate ghost images
    // appear. A length of 10 gives 11 copies.
    int n = std::max(2, int(std::ceil(length)) + 1);
    Plane src = img;
    std::fill(img.v.begin(), img.v.end(), 0.0f);
    double inv = 1.0 / n;
    for (int k = 0; k < n; ++k) {
        // The shifts run from minus half to plus half the length, so the blur is centred and the
        // recorded eye position stays valid.
        double t = -0.5 * length + length * k / (n - 1);
        double ox = t * std::cos(angle), oy = t * std::sin(angle);
        // floor, not truncation, so the fractions stay between 0 and 1 for negative shifts too.
        int ix = int(std::floor(ox)), iy = int(std::floor(oy));
        double fx = ox - ix, fy = oy - iy;
        float w00 = float((1 - fx) * (1 - fy) * inv), w10 = float(fx * (1 - fy) * inv);
        float w01 = float((1 - fx) * fy * inv), w11 = float(fx * fy * inv);
        for (int y = 0; y < img.h; ++y) {
            const float* r0 = src.Row(std::clamp(y + iy, 0, img.h - 1));
            const float* r1 = src.Row(std::clamp(y + iy + 1, 0, img.h - 1));
            float* dst = img.Row(y);
            for (int x = 0; x < img.w; ++x) {
                int x0 = std::clamp(x + ix, 0, img.w - 1), x1 = std::clamp(x + ix + 1, 0, img.w - 1);
                dst[x] += w00 * r0[x0] + w10 * r0[x1] + w01 * r1[x0] + w11 * r1[x1];
            }
        }
    }
}

// Turns the scene into pixels in the order of a real camera: blur and vignetting act on the light,
// then the noise is added, then the values are rounded. Adding noise earlier would blur it away.
// The plane must be ThirdWidth by ThirdHeight and is changed in the process.
void Expose(Plane& scene, const CameraLook& cam, Rng& rng, ThirdStill* still)
{
    if (cam.defocus > 0)
        GaussianBlur(scene, cam.defocus);
    if (cam.motionLength > 0)
        MotionBlur(scene, cam.motionLength, cam.motionAngle);
    double vcx = kW * rng.Uniform(0.4, 0.6), vcy = kH * rng.Uniform(0.4, 0.6);
    // The square of half the frame diagonal, so cam.vignette is the loss of light at that distance
    // from the vignette centre.
    double rmax2 = Sq(0.5 * kW) + Sq(0.5 * kH);
    double sum = 0;
    for (int y = 0; y < kH; ++y) {
        float* row = scene.Row(y);
        for (int x = 0; x < kW; ++x) {
            double f = cam.gain * (1 - cam.vignette * (Sq(x - vcx) + Sq(y - vcy)) / rmax2);
            row[x] = float(std::max(0.0, row[x] * f));
            sum += row[x];
        }
    }
    double scale = 1;
    if (cam.dimMean > 0) {
        double mean = sum / (double(kW) * kH);
        // The scene gets what remains of the wanted mean after veil and black level. For a mean of
        // 55 with veil 22 and black 4 that is 29, so a scene with mean 145 is scaled by 0.2.
        scale = (cam.dimMean - cam.veil - cam.black) / std::max(1.0, mean);
    }
    std::vector<double> column(static_cast<size_t>(kW)), rowOff(static_cast<size_t>(kH));
    // One offset per column and one per row, fixed for the whole frame, which gives the stripes of
    // a sensor readout.
    for (double& c : column)
        c = rng.Normal() * cam.columnSigma;
    for (double& r : rowOff)
        r = rng.Normal() * cam.rowSigma;
    // The veil is not quite flat: a little brighter toward one side.
    double veilTilt = rng.Uniform(-0.3, 0.3);
    // The pixel noise uses its own small xorshift generator. Its state must not be 0, or it would
    // produce zeros for ever, hence the lowest bit is set.
    uint64_t noiseState = rng.Next() | 1;
    // Standard deviation of shot plus read noise against signal, tabulated every quarter grey level.
    const double invE = 1 / cam.electronsPerDn, read2 = cam.readNoise * cam.readNoise;
    constexpr int kSteps = 4, kTable = 2048 * kSteps;
    // Saves a square root per pixel. At signal 100, 10 electrons per level and read noise 2, the
    // deviation is the square root of 10 + 4, about 3.7.
    std::vector<float> sdTable(size_t(kTable) + 1);
    for (int i = 0; i <= kTable; ++i)
        sdTable[size_t(i)] = float(std::sqrt(double(i) / kSteps * invE + read2));
    still->pixels.resize(size_t(kW) * size_t(kH));
    for (int y = 0; y < kH; ++y) {
        const float* row = scene.Row(y);
        uint8_t* out = still->pixels.data() + size_t(y) * size_t(kW);
        double rowBase = cam.black + rowOff[size_t(y)];
        for (int x = 0; x < kW; ++x) {
            // One draw gives a pixel-gain deviate (uniform, 16 bits) and a noise deviate (four 12-bit uniforms).
            noiseState ^= noiseState >> 12;
            noiseState ^= noiseState << 25;
            noiseState ^= noiseState >> 27;
            uint64_t z = noiseState * 0x2545F4914F6CDD1Dull;
            // A uniform value of width 1 has variance 1/12; multiplying by the square root of 12
            // gives it a standard deviation of 1, so prnu is the relative spread.
            double gainDev = (double(z & 0xFFFF) * (1.0 / 65536.0) - 0.5) * 3.4641016151377544;
            // Four fields of 12 bits use up the remaining 48 bits. Their scaled sum has mean 2 and
            // variance 4/12, so subtracting 2 and multiplying by the square root of 3 gives nearly
            // normal noise limited to about 3.5 deviations.
            double sum = double((z >> 16) & 0xFFF) + double((z >> 28) & 0xFFF) + double((z >> 40) & 0xFFF) +
                         double((z >> 52) & 0xFFF);
            double normal = (sum * (1.0 / 4096.0) - 2.0) * 1.7320508075688772;
            double signal = std::max(0.0, row[x] * scale * (1 + cam.prnu * gainDev));
            double veil = cam.veil * (1 + veilTilt * (double(x) / kW - 0.5));
            // Rounds down to a quarter level: 100.3 gives index 401, the entry for 100.25.
            // Brighter signals than the table covers use its last entry.
            int idx = std::min(kTable, int((signal + veil) * kSteps));
            double v = rowBase + veil + signal + column[size_t(x)] + sdTable[size_t(idx)] * normal;
            // Adding 0.5 before the conversion rounds to the nearest level. The clamp must come
            // before the cast, because converting an out-of-range double to uint8_t is undefined.
            out[x] = uint8_t(std::clamp(v + 0.5, 0.0, 255.0));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Scenes.

SkinLook SkinFor(Rng& rng, double base, double pxPerMm)
{
    // Ordinary skin for a given grey and scale. SkinScene overwrites some of these values
    // afterwards to get a stronger texture.
    SkinLook s;
    s.base = base;
    s.pxPerMm = pxPerMm;
    s.mottle = rng.Uniform(0.04, 0.12);
    s.grain = rng.Uniform(0.01, 0.04);
    s.poreDepth = rng.Uniform(0.02, 0.08);
    s.poreSpacingMm = rng.Uniform(0.6, 1.2);
    s.creases = rng.Int(0, 4);
    s.creaseDepth = rng.Uniform(0.04, 0.12);
    return s;
}

double IrisRadiusFor(Rng& rng, ThirdCondition c)
{
    // Radii in pixels. Off-centre, dim, blurred and the other conditions not named here share the
    // ordinary range of 90 to 150.
    switch (c) {
        case ThirdSmallIris:
            return rng.Uniform(70, 90);
        case ThirdLargeIris:
            return rng.Uniform(150, 200);
        case ThirdTooFar:
            return rng.Uniform(20, 45);
        case ThirdTooNear:
            return rng.Uniform(280, 420);
        default:
            return rng.Uniform(90, 150);
    }
}

void LidCoverFor(Rng& rng, ThirdCondition c, double* upper, double* lower)
{
    // With the upper lid at 0.55 the lower one is limited to 0.8 - 0.55 = 0.25, so together they
    // never cover more than 0.8.
    if (c == ThirdHeavyLids) {
        // Both lids heavy, but leaving at least a fifth of the iris height open so that the pupil shows.
        *upper = rng.Uniform(0.30, 0.55);
        *lower = rng.Uniform(0.10, std::min(0.35, 0.8 - *upper));
        return;
    }
    *upper = rng.Chance(0.85) ? rng.Uniform(0.0, 0.22) : rng.Uniform(-0.1, 0.0);
    *lower = rng.Uniform(-0.12, 0.1);
}

// An open eye, for the conditions with an eye to be found and for too_far and too_near.
void EyeScene(ThirdCondition c, Rng& rng, Plane& scene, CameraLook& cam, ThirdStill* still)
{
    // Fixes the geometry before painting: the radius and lid cover come from the condition, then
    // the eye is moved or restyled where the condition asks for it. The camera settings and the
    // recorded truth are filled in at the end.
    double R = IrisRadiusFor(rng, c);
    double cx = kW / 2 + rng.Uniform(-180, 180), cy = kH / 2 + rng.Uniform(-110, 110);
    if (c == ThirdTooNear)
        cx = kW / 2 + rng.Uniform(-80, 80), cy = kH / 2 + rng.Uniform(-60, 60);
    double cu, cl;
    LidCoverFor(rng, c, &cu, &cl);
    std::vector<EyeLook> eyes;
    eyes.reserve(2);  // `e` below refers to the first
    eyes.push_back(MakeEye(rng, R, cx, cy, cu, cl));
    EyeLook& e = eyes[0];
    if (c == ThirdOffCentre) {
        // The iris stays wholly inside the frame: its extreme point lies 5-60 px from one border, or from
        // two borders at a corner; the other coordinate keeps well clear of the remaining borders.
        double ex = e.iris.ExtentX(), ey = e.iris.ExtentY();
        int side = rng.Int(0, 7);  // 0-3 a single border (left, right, top, bottom), 4-7 a corner
        // The gap is measured from the border to the outermost iris point. With gx = 20 and a
        // horizontal extent of 110, the centre goes to x = 130 on the left side.
        double gx = rng.Uniform(5, 60), gy = rng.Uniform(5, 60);
        double nx = e.iris.cx, ny = e.iris.cy;
        bool left = side == 0 || side == 4 || side == 6, right = side == 1 || side == 5 || side == 7;
        bool top = side == 2 || side == 4 || side == 5, bottom = side == 3 || side == 6 || side == 7;
        if (left)
            nx = gx + ex;
        if (right)
            nx = (kW - 1) - gx - ex;
        if (top)
            ny = gy + ey;
        if (bottom)
            ny = (kH - 1) - gy - ey;
        // A single border leaves the other coordinate free, but far enough from its own two
        // borders that the eye is off centre in one direction only.
        if (!left && !right)
            nx = rng.Uniform(ex + 150, kW - 1 - ex - 150);
        if (!top && !bottom)
            ny = rng.Uniform(ey + 110, kH - 1 - ey - 110);
        double mx = nx - e.iris.cx, my = ny - e.iris.cy;
        // Iris, pupil, fissure and corner line move together. The lid heights are relative to that
        // line, so the lid cover chosen earlier is kept.
        e.iris.cx += mx, e.iris.cy += my, e.pupil.cx += mx, e.pupil.cy += my;
        e.fissX += mx, e.baseLeft += my, e.baseRight += my;
    }
    if (c == ThirdHeavyLids) {
        e.upperLashes = rng.Int(60, 140);
        e.lashLengthMax = rng.Uniform(0.3, 0.5);
    }
    if (c == ThirdLashesReflections) {
        e.upperLashes = rng.Int(150, 280);
        e.lowerLashes = rng.Int(30, 60);
        e.lashLengthMin = 0.2, e.lashLengthMax = rng.Uniform(0.5, 0.8);
        e.lashWidth *= rng.Uniform(1.0, 1.4);
    }
    if (c == ThirdTooFar && rng.Chance(0.6)) {
        // The other eye, one interocular distance (about 63 mm, some ten iris radii) away.
        double sep = R * rng.Uniform(9.5, 11.5) * (cx > kW / 2 ? -1 : 1);
        double cu2, cl2;
        LidCoverFor(rng, c, &cu2, &cl2);
        EyeLook other = MakeEye(rng, R * rng.Uniform(0.97, 1.03), cx + sep, cy + rng.Uniform(-0.5, 0.5) * R, cu2, cl2);
        // The inner corners face each other.
        eyes[0].innerOnLeft = sep < 0;
        other.innerOnLeft = sep > 0;
        // Both eyes belong to one face, so they share the sclera and iris greys.
        other.sclera = e.sclera, other.irisGrey = e.irisGrey, other.lightIris = e.lightIris;
        eyes.push_back(other);
    }

    // The iris radius of about 6 mm sets the scale of the skin, brow and pores.
    double pxPerMm = R / 6.0;
    double skinBase = std::min(215.0, eyes[0].sclera * rng.Uniform(0.95, 1.22));
    PaintSkin(scene, rng, SkinFor(rng, skinBase, pxPerMm));
    Plane mask(kW, kH, 0.0f);
    for (const EyeLook& eye : eyes) {
        // The brow is painted before its eye, so hairs that reach into the fissure are covered by
        // the eyeball.
        if (rng.Chance(c == ThirdTooFar ? 0.7 : 0.25)) {
            double browY = eye.iris.cy - rng.Uniform(2.2, 3.2) * eye.iris.Mean();
            // Skips a brow whose centre lies more than an iris radius above the frame.
            if (browY > -eye.iris.Mean())
                PaintBrow(scene, rng, eye.fissX + rng.Uniform(-0.2, 0.3) * eye.iris.Mean(), browY,
                          eye.fissHalf * rng.Uniform(1.0, 1.25), eye.iris.Mean() * rng.Uniform(0.4, 0.8), pxPerMm);
        }
        PaintEye(scene, mask, rng, eye);
    }
    // Lights the skin and the eyeball. Glints, reflections and lashes come after it, so their
    // strength does not depend on the illumination.
    Illuminate(scene, rng, 0.15);
    for (const EyeLook& eye : eyes) {
        double u = rng.Uniform();
        // No glint in 15 % of the eyes, one in 45 % and two in 40 %.
        int glints = u < 0.15 ? 0 : (u < 0.6 ? 1 : 2);
        if (glints)
            PaintGlints(scene, mask, rng, eye, glints);
        if (c == ThirdLashesReflections)
            PaintCornealReflections(scene, mask, rng, eye);
        PaintLashes(scene, rng, eye);
    }
    if (c == ThirdLashesReflections && rng.Chance(0.7))
        PaintSpectacles(scene, rng, e.iris.cx, e.iris.cy, R);

    // Replaces the camera settings that define the condition. The others keep the ordinary values
    // from MakeCamera.
    switch (c) {
        case ThirdClean:
            cam.readNoise = rng.Uniform(1, 3);
            cam.electronsPerDn = rng.Uniform(10, 25);
            cam.columnSigma = rng.Uniform(0, 0.3);
            break;
        case ThirdBlur:
            if (rng.Chance(0.5)) {
                cam.defocus = rng.Uniform(2, 4);
            } else {
                // Switches off the slight defocus MakeCamera may have drawn, so this still has
                // motion blur alone.
                cam.defocus = 0;
                cam.motionLength = rng.Uniform(5, 14);
                cam.motionAngle = rng.Uniform(0, kPi);
            }
            break;
        case ThirdNoise:
            cam.readNoise = rng.Uniform(6, 12);
            cam.electronsPerDn = rng.Uniform(1.2, 2.5);
            cam.columnSigma = rng.Uniform(2, 5);
            cam.rowSigma = rng.Uniform(0, 1.5);
            cam.prnu = rng.Uniform(0.015, 0.03);
            break;
        case ThirdDim:
            cam.dimMean = rng.Uniform(43, 67);
            // The veil is at most 0.49 of the mean and the black level at most 5, so something
            // positive is left for the scene when Expose scales it.
            cam.veil = cam.dimMean * rng.Uniform(0.34, 0.49);
            cam.black = rng.Uniform(2, 5);
            break;
        case ThirdTooNear:
            cam.defocus = rng.Uniform(6, 14);
            break;
        default:
            break;
    }

    // The table is indexed by the condition, so its rows must be in the order of the enum. The
    // truth is recorded after the eye has been moved; its radii are means of the half axes. Eyes
    // that are too far or too near leave the fields as they were reset.
    if (ThirdConditions[c].eye) {
        still->eye = true;
        still->pupilX = e.pupil.cx, still->pupilY = e.pupil.cy, still->pupilRadius = e.pupil.Mean();
        still->irisX = e.iris.cx, still->irisY = e.iris.cy, still->irisRadius = e.iris.Mean();
    }
}

// Lids closed along a lash line, or open only a slit so narrow that no iris shows.
void ClosedEyeScene(Rng& rng, Plane& scene)
{
    // No iris is drawn; R just sets the scale, so that lids, brow and lashes have the size they
    // would have around an open eye.
    double R = rng.Uniform(85, 160);
    double pxPerMm = R / 6.0;
    double cx = kW / 2 + rng.Uniform(-180, 180), cy = kH / 2 + rng.Uniform(-120, 120);
    double skin = rng.Uniform(150, 215);
    PaintSkin(scene, rng, SkinFor(rng, skin, pxPerMm));
    if (rng.Chance(0.4))
        PaintBrow(scene, rng, cx + rng.Uniform(-0.2, 0.3) * R, cy - rng.Uniform(2.0, 2.8) * R,
                  R * rng.Uniform(2.3, 2.9), R * rng.Uniform(0.4, 0.8), pxPerMm);
    double half = R * rng.Uniform(2.0, 2.5);
    double sag = R * rng.Uniform(0.05, 0.35), k = rng.Uniform(0.8, 1.4), skew = rng.Uniform(-0.2, 0.2);
    double tilt = rng.Uniform(-0.12, 0.12) * R;
    bool slit = rng.Chance(0.4);
    double slitGap = rng.Uniform(2, 6);
    double lineDepth = rng.Uniform(0.4, 0.7), lineWidth = rng.Uniform(0.03, 0.07) * R;
    double bulge = rng.Uniform(0.03, 0.1), creaseGap = rng.Uniform(0.5, 1.1) * R, creaseDepth = rng.Uniform(0.08, 0.22);
    double slitGrey = rng.Uniform(0.12, 0.35);
    // The lash line joins the corners and sags downward between them, since y grows downward.
    // Skin, slit and lash roots all use it, so they stay in line.
    auto lidLine = [&](double x) {
        double s = (x - cx) / half;
        return cy + tilt * s + sag * LidShape(s, k, skew);
    };
    for (int x = std::max(0, int(cx - 1.15 * half)); x <= std::min(kW - 1, int(cx + 1.15 * half)); ++x) {
        double s = (x - cx) / half;
        double fade = 1 - SmoothStep(0.8, 1.0, std::abs(s));
        double yl = lidLine(x);
        double yCrease = yl - (sag + creaseGap) * LidShape(s / 1.12, 0.8, skew);
        double fadeC = 1 - SmoothStep(0.7, 1.0, std::abs(s / 1.12));
        // The slit is widest in the middle, 2 to 6 pixels, and closes at 0.9 of the half width.
        // Without a slit the gap is 0 and the test below skips it.
        double gapHere = slit ? slitGap * LidShape(s / 0.9, 0.5, 0) : 0;
        for (int y = std::max(0, int(yCrease - 0.2 * R)); y <= std::min(kH - 1, int(yl + 0.6 * R)); ++y) {
            // As in PaintEye, one factor collects the dark lash line, the rounded lid, its crease
            // and a fold below, and is applied to the skin once.
            double f = 1;
            f *= 1 - lineDepth * fade * ExpNeg(Sq((y - yl) / lineWidth));
            f *= 1 + bulge * fadeC * std::sin(kPi * Clamp01((yl - y) / std::max(1.0, yl - yCrease)));
            f *= 1 - creaseDepth * fadeC * ExpNeg(Sq((y - yCrease) / (0.05 * R)));
            f *= 1 - 0.08 * fadeC * ExpNeg(Sq((y - yl - 0.3 * R) / (0.12 * R)));
            if (gapHere > 0.3) {
                // Share of the pixel inside the slit, which lies just above the lash line. There
                // the shading is replaced by a dark value instead of being multiplied with it.
                double in = Clamp01(std::min(y - (yl - gapHere), yl - double(y)) + 0.5);
                f = f * (1 - in) + slitGrey * in;
            }
            float* p = scene.Row(y) + x;
            *p = float(*p * f);
        }
    }
    int lashes = rng.Int(50, 130);
    double lashOpacity = rng.Uniform(0.55, 0.85), lashWidth = std::max(0.9, rng.Uniform(0.011, 0.022) * R);
    for (int i = 0; i < lashes; ++i) {
        double s = rng.Uniform(-0.92, 0.92);
        double x0 = cx + s * half, y0 = lidLine(x0) + rng.Uniform(-0.5, 0.5) * lineWidth;
        double lean = s * rng.Uniform(0.5, 1.1) + rng.Normal() * 0.15;
        // The lashes hang down from the closed line, shorter toward the corners as on the open
        // eye.
        double len = R * rng.Uniform(0.12, 0.4) * (1 - 0.4 * s * s);
        double x2 = x0 + len * std::sin(lean), y2 = y0 + len * std::cos(lean);
        double bend = (rng.Normal() * 0.15 + 0.15 * (s < 0 ? -1 : 1)) * len;
        Stroke(scene,
               Bezier(x0, y0, 0.5 * (x0 + x2) - bend * std::cos(lean), 0.5 * (y0 + y2) + bend * std::sin(lean), x2, y2,
                      0.5 * lashWidth * rng.Uniform(0.6, 1.3), 0.15, 10),
               lashOpacity * rng.Uniform(0.7, 1.0), false);
    }
    Illuminate(scene, rng, 0.15);
}

// A skin close-up: pores, creases, perhaps a brow, and moles or blemishes, some touching, some on darker
// patches.
void SkinScene(Rng& rng, Plane& scene)
{
    double pxPerMm = rng.Uniform(10, 15);
    SkinLook s = SkinFor(rng, rng.Uniform(140, 215), pxPerMm);
    // These replace the values from SkinFor with more creases, deeper pores and stronger mottling.
    s.creases = rng.Int(3, 14);
    s.creaseDepth = rng.Uniform(0.06, 0.18);
    s.mottle = rng.Uniform(0.06, 0.16);
    s.poreDepth = rng.Uniform(0.06, 0.15);
    PaintSkin(scene, rng, s);
    if (rng.Chance(0.45))
        PaintBrow(scene, rng, rng.Uniform(0.3, 0.7) * kW, rng.Uniform(60, 260), rng.Uniform(300, 550),
                  rng.Uniform(50, 110), pxPerMm);
    int moles = rng.Int(1, 4);
    double px = 0, py = 0, pr = 0;
    for (int i = 0; i < moles; ++i) {
        double r = rng.Uniform(8, 50);
        double x, y;
        if (i > 0 && rng.Chance(0.4)) {
            // The distance is 0.5 to 1 times the sum of the two radii, so the moles touch or
            // overlap: for radii 20 and 30 it is 25 to 50. The last mole is remembered at the end
            // of the loop for this.
            double a = rng.Uniform(0, 2 * kPi), d = rng.Uniform(0.5, 1.0) * (r + pr);
            x = px + d * std::cos(a), y = py + d * std::sin(a);
        } else {
            x = rng.Uniform(80, kW - 80), y = rng.Uniform(80, kH - 80);
        }
        if (rng.Chance(0.4)) {
            // A darker patch of skin under the mole.
            double pr2 = r * rng.Uniform(1.6, 3.5), pd = rng.Uniform(0.1, 0.3);
            double ox = x + rng.Uniform(-0.5, 0.5) * r, oy = y + rng.Uniform(-0.5, 0.5) * r;
            int reach = int(2.5 * pr2);
            for (int yy = std::max(0, int(oy) - reach); yy <= std::min(kH - 1, int(oy) + reach); ++yy) {
                float* row = scene.Row(yy);
                for (int xx = std::max(0, int(ox) - reach); xx <= std::min(kW - 1, int(ox) + reach); ++xx)
                    row[xx] = float(row[xx] * (1 - pd * ExpNeg((Sq(xx - ox) + Sq(yy - oy)) / (pr2 * pr2))));
            }
        }
        double a2 = rng.Uniform(0, 0.12), a3 = rng.Uniform(0, 0.08), p2 = rng.Uniform(0, 2 * kPi),
               p3 = rng.Uniform(0, 2 * kPi);
        double soft = rng.Uniform(1, 5), dark = rng.Uniform(0.3, 0.7);
        Lattice grain(rng, 8, 8, false);
        // The two waves in the outline add at most 0.2 of the radius, so 1.3 radii plus the soft
        // edge contain the whole mole.
        int reach = int(r * 1.3 + 3 * soft);
        for (int yy = std::max(0, int(y) - reach); yy <= std::min(kH - 1, int(y) + reach); ++yy) {
            float* row = scene.Row(yy);
            for (int xx = std::max(0, int(x) - reach); xx <= std::min(kW - 1, int(x) + reach); ++xx) {
                double dx = xx - x, dy = yy - y, d = std::sqrt(dx * dx + dy * dy), th = std::atan2(dy, dx);
                // The second wave makes the outline oval and the third makes it lopsided, so the
                // mole is not a perfect disc.
                double rr = r * (1 + a2 * std::cos(2 * th + p2) + a3 * std::cos(3 * th + p3));
                double cov = Smooth01(0.5 - (d - rr) / soft);
                if (cov <= 0)
                    continue;
                // The offset of 1.3 radii keeps the lattice coordinates from going negative inside
                // the outline. The grain changes the darkness by at most 15 %, so even at 0.7 the
                // factor below stays positive.
                double g = 1 + 0.15 * grain.At((dx / r + 1.3) * 3, (dy / r + 1.3) * 3);
                row[xx] = float(row[xx] * (1 - dark * cov * g));
            }
        }
        if (rng.Chance(0.25)) {
            // A small specular spot on a raised mole.
            double hx = x + rng.Uniform(-0.4, 0.4) * r, hy = y + rng.Uniform(-0.4, 0.4) * r, hr = rng.Uniform(1.5, 4);
            // Added, not multiplied, so it shows on a dark mole. At 12 pixels the widest spot has
            // faded to about 0.0001 of its peak.
            for (int yy = std::max(0, int(hy) - 12); yy <= std::min(kH - 1, int(hy) + 12); ++yy)
                for (int xx = std::max(0, int(hx) - 12); xx <= std::min(kW - 1, int(hx) + 12); ++xx)
                    scene.Row(yy)[xx] += float(300 * ExpNeg((Sq(xx - hx) + Sq(yy - hy)) / (hr * hr)));
        }
        px = x, py = y, pr = r;
    }
    Illuminate(scene, rng, 0.2);
}

// Surfaces without an eye: flat grey with gradients, woven cloth or blotches; the camera may add heavy noise.
void FlatScene(Rng& rng, Plane& scene, CameraLook& cam)
{
    // 0 is a plain gradient, 1 woven cloth, 2 blotches and 3 a plain gradient that always gets
    // heavy noise. The parameters and noise fields are drawn for all four kinds, so they use the
    // same number of draws before the loop.
    int kind = rng.Int(0, 3);
    double base = rng.Uniform(40, 200);
    double gx = rng.Uniform(-0.4, 0.4), gy = rng.Uniform(-0.4, 0.4);
    double period = rng.Uniform(6, 30), ang = rng.Uniform(0, kPi), c = std::cos(ang), s = std::sin(ang);
    double weave = rng.Uniform(0.1, 0.35);
    double blotchCell = rng.Uniform(15, 120), blotchAmp = rng.Uniform(0.2, 0.5);
    bool threshold = rng.Chance(0.5);
    FrameField b1(rng, blotchCell, kW, kH), b2(rng, blotchCell / 3, kW, kH);
    FrameField wobU(rng, 60, kW, kH), wobW(rng, 60, kW, kH);
    for (int y = 0; y < kH; ++y) {
        float* row = scene.Row(y);
        const float *n1 = b1.Row(y), *n2 = b2.Row(y), *wu = wobU.Row(y), *ww = wobW.Row(y);
        for (int x = 0; x < kW; ++x) {
            double v = 1 + gx * (double(x) / kW - 0.5) + gy * (double(y) / kH - 0.5);
            if (kind == 1) {
                // u and w count threads in the two directions of the cloth. The noise shifts them
                // by up to 0.3 of a thread, so the weave is not perfectly regular.
                double u = (x * c + y * s) / period + 0.3 * wu[x];
                double w = (-x * s + y * c) / period + 0.3 * ww[x];
                // A chessboard pattern of threads: on odd cells the one direction lies on top, on
                // even cells the other. The squared sine gives the upper thread a rounded profile.
                double over = (int(std::floor(u)) + int(std::floor(w))) & 1;
                double warp = Sq(std::sin(kPi * u)), weft = Sq(std::sin(kPi * w));
                v *= 1 + weave * ((over ? warp : weft) - 0.5);
            } else if (kind == 2) {
                double n = 0.7 * n1[x] + 0.3 * n2[x];
                if (threshold)
                    n = 2 * SmoothStep(-0.1, 0.1, n) - 1;
                v *= 1 + blotchAmp * n;
            }
            row[x] = float(base * std::max(0.05, v));
        }
    }
    if (kind == 3 || rng.Chance(0.5)) {
        cam.readNoise = rng.Uniform(6, 16);
        cam.electronsPerDn = rng.Uniform(1, 3);
        cam.columnSigma = rng.Uniform(1, 5);
    }
}

}  // namespace

void MakeThirdStill(ThirdCondition condition, int number, ThirdStill* still)
{
    *still = ThirdStill();
    // The result is reset before this, so the caller can reuse one ThirdStill without values from
    // the last call showing through.
    still->width = kW, still->height = kH;
    // Condition and number are scrambled separately before they are combined, so a still depends
    // on these two alone and can be made again without making the others.
    Rng rng(Mix64(0x7468697264657965ull ^ (uint64_t(uint32_t(condition)) << 40)) ^ Mix64(uint64_t(uint32_t(number))));
    Plane scene(kW, kH, 0.0f);
    // The camera is drawn before the scene, because the scene functions overwrite parts of it.
    CameraLook cam = MakeCamera(rng);
    switch (condition) {
        case ThirdClosedEye:
            ClosedEyeScene(rng, scene);
            break;
        case ThirdSkin:
            SkinScene(rng, scene);
            break;
        case ThirdFlatTexture:
            FlatScene(rng, scene, cam);
            break;
        // The conditions not listed, including too far and too near, are open eyes.
        default:
            EyeScene(condition, rng, scene, cam, still);
            break;
    }
    Expose(scene, cam, rng, still);
}
