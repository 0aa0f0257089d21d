// A first eye finder for the iris image: looks at the pixels of an 8-bit still only. The pupil is the
// darkest compact blob, traced by rays and fitted with a circle; the iris boundary is the strongest
// rise in brightness on both sides of the pupil, where the lids do not cover it.
#include <algorithm>
#include <cmath>

#include "simcam/simcam.h"

namespace {

constexpr double Pi = 3.141592653589793;
// Downsampling of the coarse search.
constexpr int Coarse = 4;
// Plausible sizes in still pixels: a pupil smaller than this is not an iris still's pupil.
constexpr double SmallestPupil = 18.0;
constexpr double LargestPupil = 260.0;
constexpr double SmallestIris = 60.0;

struct Still {
    const uint8_t* bits;
    int32_t width, height;

    // Pixel at x right, y down (the still is stored bottom-up).
    int At(int x, int y) const { return bits[static_cast<size_t>(height - 1 - y) * width + x]; }

    // Mean of the 3 x 3 neighbourhood; -1 outside the picture.
    int Smooth(double fx, double fy) const
    {
        const int x = static_cast<int>(std::lround(fx));
        const int y = static_cast<int>(std::lround(fy));
        if (x < 1 || y < 1 || x >= width - 1 || y >= height - 1)
            return -1;
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum += At(x + dx, y + dy);
        return (sum + 4) / 9;
    }
};

struct Blob {
    double x, y;        // centre in still pixels
    double inner;       // mean grey inside
    double ring;        // mean grey around it
    double size;        // side of the inner box, still pixels
};

// Darkest compact spot against its surroundings, on a coarse copy of the still.
bool FindDarkBlob(const Still& still, Blob* blob)
{
    const int w = still.width / Coarse;
    const int h = still.height / Coarse;
    if (w < 16 || h < 16)
        return false;
    // Integral image of the coarse copy.
    std::vector<int64_t> sum(static_cast<size_t>(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        int64_t rowSum = 0;
        for (int x = 0; x < w; ++x) {
            int cell = 0;
            for (int dy = 0; dy < Coarse; ++dy)
                for (int dx = 0; dx < Coarse; ++dx)
                    cell += still.At(x * Coarse + dx, y * Coarse + dy);
            rowSum += cell;
            sum[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = sum[static_cast<size_t>(y) * (w + 1) + x + 1] + rowSum;
        }
    }
    auto boxSum = [&](int x0, int y0, int x1, int y1) {  // [x0, x1) x [y0, y1)
        return sum[static_cast<size_t>(y1) * (w + 1) + x1] - sum[static_cast<size_t>(y0) * (w + 1) + x1] -
               sum[static_cast<size_t>(y1) * (w + 1) + x0] + sum[static_cast<size_t>(y0) * (w + 1) + x0];
    };
    const double cellArea = Coarse * Coarse;
    double best = 0;
    bool found = false;
    for (int s : {6, 8, 11, 15, 20, 27}) {
        const int margin = s / 2;
        for (int y = margin; y + s + margin <= h; ++y) {
            for (int x = margin; x + s + margin <= w; ++x) {
                const double inner = static_cast<double>(boxSum(x, y, x + s, y + s)) / (s * s * cellArea);
                const int64_t outerSum = boxSum(x - margin, y - margin, x + s + margin, y + s + margin);
                const double outerArea = static_cast<double>((s + 2 * margin) * (s + 2 * margin) - s * s);
                const double ring =
                    static_cast<double>(outerSum - boxSum(x, y, x + s, y + s)) / (outerArea * cellArea);
                const double score = ring - inner;
                if (score > best) {
                    best = score;
                    blob->x = (x + s / 2.0) * Coarse;
                    blob->y = (y + s / 2.0) * Coarse;
                    blob->inner = inner;
                    blob->ring = ring;
                    blob->size = s * Coarse;
                    found = true;
                }
            }
        }
    }
    return found;
}

struct Circle {
    double x, y, r;
};

// Least-squares circle through points (algebraic fit).
bool FitCircle(const std::vector<double>& xs, const std::vector<double>& ys, Circle* circle)
{
    const size_t n = xs.size();
    if (n < 8)
        return false;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= n;
    my /= n;
    double suu = 0, svv = 0, suv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
    for (size_t i = 0; i < n; ++i) {
        const double u = xs[i] - mx, v = ys[i] - my;
        suu += u * u;
        svv += v * v;
        suv += u * v;
        suuu += u * u * u;
        svvv += v * v * v;
        suvv += u * v * v;
        svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    if (std::fabs(det) < 1e-9)
        return false;
    const double bu = 0.5 * (suuu + suvv);
    const double bv = 0.5 * (svvv + svuu);
    const double uc = (bu * svv - bv * suv) / det;
    const double vc = (suu * bv - suv * bu) / det;
    circle->x = uc + mx;
    circle->y = vc + my;
    circle->r = std::sqrt(uc * uc + vc * vc + (suu + svv) / n);
    return std::isfinite(circle->r);
}

// Traces the pupil edge along rays from a point inside it. Corneal reflections (very bright) count
// as pupil so that they do not stop a ray.
bool TracePupil(const Still& still, double cx, double cy, double dark, double light, double reach, Circle* circle)
{
    const double threshold = (dark + light) / 2;
    const double glare = std::max(light + 0.5 * (255 - light), 170.0);
    std::vector<double> xs, ys;
    constexpr int Rays = 48;
    for (int k = 0; k < Rays; ++k) {
        const double a = 2 * Pi * k / Rays;
        const double dx = std::cos(a), dy = std::sin(a);
        int outside = 0;
        for (double r = 1; r < reach; r += 1) {
            const int v = still.Smooth(cx + r * dx, cy + r * dy);
            if (v < 0)
                break;
            if (v > threshold && v < glare) {
                if (++outside == 3) {
                    const double edge = r - 2.5;
                    xs.push_back(cx + edge * dx);
                    ys.push_back(cy + edge * dy);
                    break;
                }
            } else {
                outside = 0;
            }
        }
    }
    if (xs.size() < Rays * 2 / 3)
        return false;
    Circle fit{};
    if (!FitCircle(xs, ys, &fit))
        return false;
    // Once more without the rays that went astray (through a reflection, into a lash).
    std::vector<double> keptX, keptY;
    for (size_t i = 0; i < xs.size(); ++i)
        if (std::fabs(std::hypot(xs[i] - fit.x, ys[i] - fit.y) - fit.r) <= std::max(2.0, 0.12 * fit.r)) {
            keptX.push_back(xs[i]);
            keptY.push_back(ys[i]);
        }
    if (keptX.size() < Rays / 2 || !FitCircle(keptX, keptY, &fit))
        return false;
    double residual = 0;
    for (size_t i = 0; i < keptX.size(); ++i) {
        const double e = std::hypot(keptX[i] - fit.x, keptY[i] - fit.y) - fit.r;
        residual += e * e;
    }
    if (std::sqrt(residual / keptX.size()) > 0.08 * fit.r)
        return false;  // not round: no pupil
    *circle = fit;
    return true;
}

// Radius where brightness rises most along a sector of directions (angles in radians).
bool SectorEdge(const Still& still, const Circle& pupil, double from, double to, double rMin, double rMax,
                double* radius, double* strength)
{
    const int steps = static_cast<int>(rMax - rMin) + 1;
    if (steps < 8)
        return false;
    std::vector<double> profile(static_cast<size_t>(steps), -1);
    for (int i = 0; i < steps; ++i) {
        const double r = rMin + i;
        double total = 0;
        int n = 0;
        for (double a = from; a <= to; a += 2.0 * Pi / 180.0) {
            const int v = still.Smooth(pupil.x + r * std::cos(a), pupil.y + r * std::sin(a));
            if (v < 0 || v > 250)
                continue;
            total += v;
            ++n;
        }
        if (n >= 5)
            profile[static_cast<size_t>(i)] = total / n;
    }
    constexpr int Span = 3;
    double best = 0;
    bool found = false;
    for (int i = Span; i + Span < steps; ++i) {
        const double before = profile[static_cast<size_t>(i - Span)];
        const double after = profile[static_cast<size_t>(i + Span)];
        if (before < 0 || after < 0)
            continue;
        if (after - before > best) {
            best = after - before;
            *radius = rMin + i;
            found = true;
        }
    }
    *strength = best;
    return found;
}

}  // namespace

bool FindIris(const uint8_t* bits, int32_t width, int32_t height, IrisFinding* finding)
{
    if (!bits || width < 64 || height < 64)
        return false;
    const Still still{bits, width, height};
    Blob blob{};
    if (!FindDarkBlob(still, &blob))
        return false;
    if (blob.ring - blob.inner < 35 || blob.inner > 0.6 * blob.ring)
        return false;

    Circle pupil{};
    const double reach = std::min(3.0 * blob.size, LargestPupil * 1.5);
    if (!TracePupil(still, blob.x, blob.y, blob.inner, blob.ring, reach, &pupil))
        return false;
    // Trace again from the fitted centre, which lies better inside the pupil than the coarse spot.
    if (!TracePupil(still, pupil.x, pupil.y, blob.inner, blob.ring, std::max(reach, 2.0 * pupil.r), &pupil))
        return false;
    if (pupil.r < SmallestPupil || pupil.r > LargestPupil)
        return false;

    // The iris edge, left and right of the pupil where the lids leave it free.
    const double rMin = 1.3 * pupil.r;
    const double rMax = std::min(5.0 * pupil.r, 450.0);
    double right = 0, left = 0, rightStrength = 0, leftStrength = 0;
    if (!SectorEdge(still, pupil, -35.0 * Pi / 180, 35.0 * Pi / 180, rMin, rMax, &right, &rightStrength) ||
        !SectorEdge(still, pupil, 145.0 * Pi / 180, 215.0 * Pi / 180, rMin, rMax, &left, &leftStrength))
        return false;
    if (rightStrength < 15 || leftStrength < 15)
        return false;
    const double irisRadius = (right + left) / 2;
    if (irisRadius < SmallestIris || irisRadius < 1.5 * pupil.r || irisRadius > 6.0 * pupil.r ||
        std::fabs(right - left) > 0.35 * irisRadius)
        return false;

    finding->pupilX = pupil.x;
    finding->pupilY = pupil.y;
    finding->pupilRadius = pupil.r;
    finding->irisX = pupil.x + (right - left) / 2;
    finding->irisY = pupil.y;
    finding->irisRadius = irisRadius;
    return true;
}
