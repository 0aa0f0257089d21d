// The iris finder: pupil and limbus of one eye in an 8-bit still, from its pixels alone.
//
// 1. A coarse copy of the still, opened (a minimum then a maximum filter) so that the illuminators'
//    reflections do not brighten a pupil, is searched for dark compact spots against their
//    surroundings: the pupil candidates. Where none of them gives an eye, the best square inside the
//    best one is tried as well (a pupil little darker than its iris).
// 2. From each candidate, rays look for the rise from pupil to iris; the edge points vote for circles
//    (centres near the candidate, any radius), and the best circle is refined by a robust least-squares
//    fit and traced once more from its own centre. Points that a reflection, a lash or a lid spoils are
//    outvoted by the rest of the rim. A clearly darker disc inside the circle is the real pupil (a
//    small pupil in a dark iris leaves the iris as the darkest spot of its size; such a circle is
//    never taken for a pupil, whichever spot led to it), and a darker disc beside it may be one too
//    (heavy lids over a dark iris leave a dark band). A spot no circle fits (an iris whose rim the
//    lids hide) is searched for such a disc as well.
// 3. From the pupil, rays look for the rise from iris to sclera; the same vote, with the iris centre
//    free to lie a little apart from the pupil's, finds the limbus among lid edges, lashes and iris
//    texture. Only the rays towards the sides vote, where lids seldom reach, and the circle handed on
//    is settled on the strong rises alone (not where lids and lashes cross the iris).
// 4. What is found must look like an eye (the rules are gathered in `Accept`): a dark, round pupil
//    with a rim seen from most directions and nothing much darker in its iris, a limbus seen on both
//    sides that rises clearly, and sizes in the accepted range. Every level is relative to what the
//    still shows: the measured noise and the steps between pupil, iris and what lies around.
#include "simcam/iris_finder.h"
#include "simcam/pi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Largest pupil accepted: the pupil of the largest iris at its widest.
constexpr double LargestPupilRadius = 0.8 * LargestIrisRadius;
// Rays cast for the pupil and for the limbus.
constexpr int PupilRays = 96;
constexpr int LimbusRays = 128;
// Dark spots looked at, best first.
constexpr int Candidates = 4;

struct Still {
    const uint8_t* bits;
    int32_t width, height;

    // Row y from the top: the still is stored bottom-up.
    const uint8_t* Row(int32_t y) const { return bits + static_cast<size_t>(height - 1 - y) * width; }

    // Interpolated grey at (x, y), x right, y down; false outside the picture (and for NaN).
    bool Sample(double x, double y, double* value) const
    {
        if (!(x >= 0.0 && y >= 0.0 && x <= width - 1.0 && y <= height - 1.0))
            return false;
        int32_t ix = static_cast<int32_t>(x);
        int32_t iy = static_cast<int32_t>(y);
        if (ix > width - 2)
            ix = width - 2;
        if (iy > height - 2)
            iy = height - 2;
        *value = Interpolate(x, y, ix, iy);
        return true;
    }

    // Whether every point of the segment from (x0, y0) to (x1, y1) lies at least half a pixel inside
    // the picture's last interpolation cell, so that `Inside` may sample it unchecked.
    bool HoldsSegment(double x0, double y0, double x1, double y1) const
    {
        return std::min(x0, x1) >= 0.5 && std::min(y0, y1) >= 0.5 && std::max(x0, x1) <= width - 1.5 &&
               std::max(y0, y1) <= height - 1.5;
    }

    // Interpolated grey at a point `HoldsSegment` vouched for: the same value `Sample` gives.
    double Inside(double x, double y) const
    {
        return Interpolate(x, y, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }

#if defined(__SSE2__)
    // `Inside` at two points at once, one in each lane, each lane computed as `Inside` computes it.
    __m128d InsideTwo(__m128d x, __m128d y) const
    {
        const __m128i ix = _mm_cvttpd_epi32(x), iy = _mm_cvttpd_epi32(y);
        const __m128d fx = _mm_sub_pd(x, _mm_cvtepi32_pd(ix)), fy = _mm_sub_pd(y, _mm_cvtepi32_pd(iy));
        const uint8_t* top0 = Row(_mm_cvtsi128_si32(iy)) + _mm_cvtsi128_si32(ix);
        const uint8_t* top1 = Row(_mm_cvtsi128_si32(_mm_srli_si128(iy, 4))) + _mm_cvtsi128_si32(_mm_srli_si128(ix, 4));
        const uint8_t* bottom0 = top0 - width;
        const uint8_t* bottom1 = top1 - width;
        const __m128d top = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, top1[0], top0[0]));
        const __m128d topRise = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, top1[1] - top1[0], top0[1] - top0[0]));
        const __m128d bottom = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, bottom1[0], bottom0[0]));
        const __m128d bottomRise =
            _mm_cvtepi32_pd(_mm_set_epi32(0, 0, bottom1[1] - bottom1[0], bottom0[1] - bottom0[0]));
        const __m128d upper = _mm_add_pd(top, _mm_mul_pd(topRise, fx));
        const __m128d lower = _mm_add_pd(bottom, _mm_mul_pd(bottomRise, fx));
        return _mm_add_pd(upper, _mm_mul_pd(_mm_sub_pd(lower, upper), fy));
    }
#endif

private:
    double Interpolate(double x, double y, int32_t ix, int32_t iy) const
    {
        const double fx = x - ix;
        const double fy = y - iy;
        const uint8_t* top = Row(iy) + ix;
        const uint8_t* bottom = top - width;  // row iy + 1
        const double upper = top[0] + (top[1] - top[0]) * fx;
        const double lower = bottom[0] + (bottom[1] - bottom[0]) * fx;
        return upper + (lower - upper) * fy;
    }
};

struct Circle {
    double x, y, r;
};

// Whether circle `a` lies within `share` of the radius of circle `b` from it, in centre and in radius.
bool Alike(const Circle& a, const Circle& b, double share)
{
    return std::hypot(a.x - b.x, a.y - b.y) < share * b.r && std::fabs(a.r - b.r) < share * b.r;
}

// ---------------------------------------------------------------------------------------------------
// Coarse search for dark spots.

struct Coarse {
    int32_t factor = 1;
    int32_t width = 0, height = 0;
    std::vector<float> cells;  // mean grey of factor x factor pixels, top-down
};

void BuildCoarse(const Still& still, Coarse& coarse)
{
    const int32_t f = std::max<int32_t>({4, (still.width + 399) / 400, (still.height + 299) / 300});
    coarse.factor = f;
    coarse.width = still.width / f;
    coarse.height = still.height / f;
    coarse.cells.assign(static_cast<size_t>(coarse.width) * coarse.height, 0.0f);
    // Each band of f rows is summed down its columns first, then across f columns at a time.
    const size_t used = static_cast<size_t>(coarse.width) * f;
    std::vector<uint32_t> columns(used);
    const float area = static_cast<float>(f * f);
    for (int32_t cy = 0; cy < coarse.height; ++cy) {
        std::fill(columns.begin(), columns.end(), 0u);
        for (int32_t dy = 0; dy < f; ++dy) {
            const uint8_t* row = still.Row(cy * f + dy);
            for (size_t x = 0; x < used; ++x)
                columns[x] += row[x];
        }
        for (int32_t cx = 0; cx < coarse.width; ++cx) {
            uint32_t sum = 0;
            for (int32_t dx = 0; dx < f; ++dx)
                sum += columns[static_cast<size_t>(cx) * f + dx];
            coarse.cells[static_cast<size_t>(cy) * coarse.width + cx] = sum / area;
        }
    }
}

// Minimum (or maximum) over a (2 radius + 1) square, separably, the border cells repeated; both
// passes walk along rows.
template <typename Pick>
void RankFilterBy(std::vector<float>& cells, int32_t width, int32_t height, int32_t radius, Pick pick)
{
    std::vector<float> out(cells.size());
    for (int32_t y = 0; y < height; ++y) {
        const float* row = &cells[static_cast<size_t>(y) * width];
        float* to = &out[static_cast<size_t>(y) * width];
        std::copy(row, row + width, to);
        for (int32_t d = 1; d <= radius; ++d) {
            for (int32_t x = 0; x + d < width; ++x)
                to[x] = pick(to[x], row[x + d]);
            for (int32_t x = d; x < width; ++x)
                to[x] = pick(to[x], row[x - d]);
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        float* to = &cells[static_cast<size_t>(y) * width];
        std::copy(&out[static_cast<size_t>(y) * width], &out[static_cast<size_t>(y) * width] + width, to);
        for (int32_t j = std::max(0, y - radius); j <= std::min(height - 1, y + radius); ++j) {
            const float* row = &out[static_cast<size_t>(j) * width];
            for (int32_t x = 0; x < width; ++x)
                to[x] = pick(to[x], row[x]);
        }
    }
}

void RankFilter(std::vector<float>& cells, int32_t width, int32_t height, int32_t radius, bool minimum)
{
    if (minimum)
        RankFilterBy(cells, width, height, radius, [](float a, float b) { return std::min(a, b); });
    else
        RankFilterBy(cells, width, height, radius, [](float a, float b) { return std::max(a, b); });
}

struct Spot {
    double x, y;     // centre, still pixels
    double size;     // side of the dark square, still pixels
    double inner;    // mean grey inside
    double ring;     // mean grey of the frame around it
    double dark;     // grey of the darkest tenth inside: the pupil's, also when the square holds the iris
    double pixels;   // pixels averaged into each grey it was judged on
};

// Pupil candidates from a dark square: the darkest tenth of its cells gives the pupil's grey (also
// when the square holds the whole iris). The square's centre is one candidate; the compact region of
// dark cells around it (or around its darkest cell) gives another, better centred one when the square
// is not on the pupil.
void AddSpots(const Coarse& coarse, int32_t cx, int32_t cy, int32_t side, double inner, double ring,
              std::vector<Spot>& spots)
{
    const int32_t w = coarse.width, h = coarse.height, f = coarse.factor;
    std::vector<float> inside;
    size_t darkest = static_cast<size_t>(cy) * w + cx;
    for (int32_t y = std::max(0, cy - side / 2); y <= std::min(h - 1, cy + side / 2); ++y)
        for (int32_t x = std::max(0, cx - side / 2); x <= std::min(w - 1, cx + side / 2); ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            inside.push_back(coarse.cells[i]);
            if (coarse.cells[i] < coarse.cells[darkest])
                darkest = i;
        }
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 10, inside.end());
    const double dark = inside[inside.size() / 10];
    const Spot square{(cx + 0.5) * f - 0.5, (cy + 0.5) * f - 0.5, static_cast<double>(side) * f, inner, ring, dark,
                      static_cast<double>(f) * f};
    spots.push_back(square);

    // Flood fill, within twice the square, of the cells darker than a quarter of the way up to the frame.
    const float level = static_cast<float>(dark + 0.25 * (ring - dark));
    const size_t centre = static_cast<size_t>(cy) * w + cx;
    const size_t seed = coarse.cells[centre] <= level ? centre : darkest;
    const int32_t x0 = std::max(0, cx - side), y0 = std::max(0, cy - side);
    const int32_t x1 = std::min(w - 1, cx + side), y1 = std::min(h - 1, cy + side);
    const int32_t rw = x1 - x0 + 1, rh = y1 - y0 + 1;
    std::vector<int32_t> depth(static_cast<size_t>(rw) * rh, 0);  // 0 outside the region
    std::vector<size_t> stack{seed};
    int count = 0;
    while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        const int32_t x = static_cast<int32_t>(i % w), y = static_cast<int32_t>(i / w);
        if (x < x0 || x > x1 || y < y0 || y > y1)
            continue;
        int32_t& d = depth[static_cast<size_t>(y - y0) * rw + (x - x0)];
        if (d || coarse.cells[i] > level)
            continue;
        d = 1 << 20;
        ++count;
        if (x > 0)
            stack.push_back(i - 1);
        if (x + 1 < w)
            stack.push_back(i + 1);
        if (y > 0)
            stack.push_back(i - w);
        if (y + 1 < h)
            stack.push_back(i + w);
    }
    if (count == 0)
        return;
    // Chamfer distance (3 across, 4 diagonal) from the region's border: its deepest cell is the middle
    // of the widest dark part, which lashes or a lid margin joined to the pupil do not move.
    auto at = [&](int32_t x, int32_t y) -> int32_t {
        return x < 0 || y < 0 || x >= rw || y >= rh ? 0 : depth[static_cast<size_t>(y) * rw + x];
    };
    for (int32_t y = 0; y < rh; ++y)
        for (int32_t x = 0; x < rw; ++x) {
            int32_t& d = depth[static_cast<size_t>(y) * rw + x];
            if (d)
                d = std::min({d, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4, at(x + 1, y - 1) + 4});
        }
    int32_t deepest = 0;
    for (int32_t y = rh - 1; y >= 0; --y)
        for (int32_t x = rw - 1; x >= 0; --x) {
            int32_t& d = depth[static_cast<size_t>(y) * rw + x];
            if (d)
                d = std::min({d, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4, at(x - 1, y + 1) + 4});
            deepest = std::max(deepest, d);
        }
    double sumX = 0, sumY = 0;
    int top = 0;
    for (int32_t y = 0; y < rh; ++y)
        for (int32_t x = 0; x < rw; ++x)
            if (depth[static_cast<size_t>(y) * rw + x] == deepest) {
                sumX += x;
                sumY += y;
                ++top;
            }
    Spot region = square;
    region.x = (x0 + sumX / top + 0.5) * f - 0.5;
    region.y = (y0 + sumY / top + 0.5) * f - 0.5;
    region.size = std::max(2.0, 2.0 * deepest / 3.0) * f;
    if (std::hypot(region.x - square.x, region.y - square.y) > 0.15 * region.size + f)
        spots.push_back(region);
}

// A dark square's side is at least this many still pixels for the best spot to be searched for a
// smaller one inside it (an iris, with a pupil little darker than the iris around it).
constexpr double NestedSmallestSide = 100.0;

// Dark squares against their frames on the opened coarse copy, the most contrasting first and none
// inside another's square. `nested` gets the best square of at most half the side inside the best
// square, where that is iris-sized (NestedSmallestSide): a pupil little darker than its iris, or one
// that lashes over its iris darken the iris around, does not stand out against the iris's frame.
std::vector<Spot> DarkSpots(const Coarse& coarse, std::vector<Spot>* nested)
{
    std::vector<Spot> spots;
    nested->clear();
    const int32_t w = coarse.width;
    const int32_t h = coarse.height;
    if (w < 8 || h < 8)
        return spots;
    // Summed-area table: sum[y * (w + 1) + x] is the total of the cells [0, x) x [0, y).
    std::vector<double> sum(static_cast<size_t>(w + 1) * (h + 1), 0.0);
    for (int32_t y = 0; y < h; ++y) {
        double rowSum = 0;
        for (int32_t x = 0; x < w; ++x) {
            rowSum += coarse.cells[static_cast<size_t>(y) * w + x];
            sum[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = sum[static_cast<size_t>(y) * (w + 1) + x + 1] + rowSum;
        }
    }
    // Best square at every centre cell.
    struct Best {
        float score = 0;
        int32_t size = 0;
        float inner = 0, ring = 0;
    };
    const int32_t f = coarse.factor;
    constexpr int SidesInPixels[] = {12, 16, 21, 28, 37, 49, 64, 84, 110, 145, 190, 250};
    // Room for one row of squares' levels.
    std::vector<float> rowScore(static_cast<size_t>(w)), rowInner(static_cast<size_t>(w));
    std::vector<float> rowRing(static_cast<size_t>(w));
    // Every square of the sides up to `largest` cells whose corner lies in [x0, x1] x [y0, y1], with
    // a frame half its side wide all round inside the copy, the darker inside than the frame the
    // higher its score; `take` gets the square's corner, side and levels.
    auto squares = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t largest, auto&& take) {
        int32_t previous = 0;
        for (int side : SidesInPixels) {
            const int32_t s = std::max<int32_t>(2, (side + f / 2) / f);
            if (s == previous || s > largest)
                continue;
            previous = s;
            const int32_t m = std::max<int32_t>(1, s / 2);
            const double innerArea = static_cast<double>(s) * s;
            const double ringArea = static_cast<double>(s + 2 * m) * (s + 2 * m) - innerArea;
            // Larger squares move in larger steps; the spot's centre is found again from its dark cells.
            const int32_t stride = std::max<int32_t>(1, s / 6);
            const int32_t left = std::max(m, x0), right = std::min(w - s - m, x1);
            if (right < left)
                continue;
            const int32_t across = (right - left) / stride + 1;
            for (int32_t y = std::max(m, y0); y <= std::min(h - s - m, y1); y += stride) {
                // One row of squares at a time, their levels first (in one sweep), then their scores.
                const double* top = &sum[static_cast<size_t>(y) * (w + 1) + left];
                const double* bottom = top + static_cast<size_t>(s) * (w + 1);
                const double* outerTop = top - static_cast<size_t>(m) * (w + 1) - m;
                const double* outerBottom = bottom + static_cast<size_t>(m) * (w + 1) - m;
                for (int32_t i = 0; i < across; ++i) {
                    const size_t at = static_cast<size_t>(i) * stride;
                    const double in = bottom[at + s] - top[at + s] - bottom[at] + top[at];
                    const double outer = outerBottom[at + s + 2 * m] - outerTop[at + s + 2 * m] - outerBottom[at] +
                                         outerTop[at];
                    const double inner = in / innerArea;
                    const double ring = (outer - in) / ringArea;
                    rowInner[static_cast<size_t>(i)] = static_cast<float>(inner);
                    rowRing[static_cast<size_t>(i)] = static_cast<float>(ring);
                    rowScore[static_cast<size_t>(i)] = static_cast<float>(ring - inner);
                }
                for (int32_t i = 0; i < across; ++i)
                    take(left + i * stride, y, s,
                         Best{rowScore[static_cast<size_t>(i)], s, rowInner[static_cast<size_t>(i)],
                              rowRing[static_cast<size_t>(i)]});
            }
        }
    };
    std::vector<Best> best(static_cast<size_t>(w) * h);
    squares(0, 0, w, h, w + h, [&](int32_t x, int32_t y, int32_t s, const Best& square) {
        Best& b = best[static_cast<size_t>(y + s / 2) * w + x + s / 2];
        if (square.score > b.score)
            b = square;
    });
    int32_t firstX = 0, firstY = 0, firstSize = 0;
    for (int n = 0; n < Candidates; ++n) {
        size_t top = 0;
        float topScore = best[0].score;
        for (size_t i = 1; i < best.size(); ++i)
            if (best[i].score > topScore) {
                top = i;
                topScore = best[i].score;
            }
        const Best b = best[top];
        if (b.score <= 0)
            break;
        const int32_t cx = static_cast<int32_t>(top % w);
        const int32_t cy = static_cast<int32_t>(top / w);
        AddSpots(coarse, cx, cy, b.size, b.inner, b.ring, spots);
        if (n == 0) {
            firstX = cx;
            firstY = cy;
            firstSize = b.size;
        }
        const int32_t reach = std::max<int32_t>(3, b.size);
        for (int32_t y = std::max(0, cy - reach); y <= std::min(h - 1, cy + reach); ++y)
            for (int32_t x = std::max(0, cx - reach); x <= std::min(w - 1, cx + reach); ++x)
                best[static_cast<size_t>(y) * w + x].score = 0;
    }
    if (firstSize * f < NestedSmallestSide)
        return spots;
    // The best square centred inside the first, of at most half its side (the corners looked at reach
    // as far out as the centres of the largest of them need).
    const int32_t half = firstSize / 2;
    Best inside{};
    int32_t ix = 0, iy = 0;
    squares(firstX - firstSize, firstY - firstSize, firstX + half, firstY + half, half,
            [&](int32_t x, int32_t y, int32_t s, const Best& square) {
                const int32_t mx = x + s / 2, my = y + s / 2;
                if (square.score > inside.score && std::abs(mx - firstX) <= half && std::abs(my - firstY) <= half) {
                    inside = square;
                    ix = mx;
                    iy = my;
                }
            });
    if (inside.score > 0)
        AddSpots(coarse, ix, iy, inside.size, inside.inner, inside.ring, *nested);
    return spots;
}

// ---------------------------------------------------------------------------------------------------
// Edges along rays and the circles they vote for.

// Ray `ray` of `rays` cast evenly all round, the first along x: its cosine and sine. Each count of
// rays the finder casts has its table, made once.
struct Direction {
    double dx, dy;
};
template <int Rays>
const Direction* DirectionsOf()
{
    static const std::array<Direction, Rays> table = [] {
        std::array<Direction, Rays> t{};
        for (int ray = 0; ray < Rays; ++ray) {
            const double angle = 2 * Pi * ray / Rays;
            t[static_cast<size_t>(ray)] = {std::cos(angle), std::sin(angle)};
        }
        return t;
    }();
    return table.data();
}
Direction RayDirection(int ray, int rays)
{
    switch (rays) {
    case PupilRays:
        return DirectionsOf<PupilRays>()[ray];
    case LimbusRays:
        return DirectionsOf<LimbusRays>()[ray];
    default: {
        const double angle = 2 * Pi * ray / rays;
        return {std::cos(angle), std::sin(angle)};
    }
    }
}

struct EdgePoint {
    double x, y;
    double strength; // the rise: grey after the edge less grey before it
    double weight;   // its vote
    int ray;
    int order;       // 0 for the first edge of its ray found under a `first` rule, 1 for the next
};

// Grey levels along a ray in direction `d`, one per pixel from `from` on, each the mean of
// 2 * across + 1 samples side by side across the ray; ends where the ray leaves the picture.
void RayProfile(const Still& still, double cx, double cy, Direction d, double from, int count, int across,
                std::vector<double>& profile)
{
    profile.clear();
    if (count <= 0)
        return;
    const double dx = d.dx, dy = d.dy;
    const int samples = 2 * across + 1;
    // Where the whole band of samples lies inside the picture (its corners do: the band is convex),
    // the samples need no checks.
    const double near = from, far = from + (count - 1);
    const double sideX = across * dy, sideY = across * dx;
    const double nearX = cx + near * dx, nearY = cy + near * dy, farX = cx + far * dx, farY = cy + far * dy;
    if (!still.HoldsSegment(nearX - sideX, nearY + sideY, farX + sideX, farY - sideY) ||
        !still.HoldsSegment(nearX + sideX, nearY - sideY, farX - sideX, farY + sideY)) {
        profile.reserve(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            const double r = from + k;
            const double x = cx + r * dx, y = cy + r * dy;
            double sum = 0;
            for (int t = -across; t <= across; ++t) {
                double v = 0;
                if (!still.Sample(x - t * dy, y + t * dx, &v))
                    return;
                sum += v;
            }
            profile.push_back(sum / samples);
        }
        return;
    }
    profile.resize(static_cast<size_t>(count));
    double* out = profile.data();
    int k = 0;
#if defined(__SSE2__)
    // Two points of the ray at a time, one in each lane; each lane does what the loop below does for
    // its point, in the same order, so that the profile is the same to the last bit.
    const __m128d vdx = _mm_set1_pd(dx), vdy = _mm_set1_pd(dy), vcx = _mm_set1_pd(cx), vcy = _mm_set1_pd(cy);
    for (; k + 1 < count; k += 2) {
        const __m128d r = _mm_add_pd(_mm_set1_pd(from), _mm_set_pd(k + 1, k));
        const __m128d x = _mm_add_pd(vcx, _mm_mul_pd(r, vdx)), y = _mm_add_pd(vcy, _mm_mul_pd(r, vdy));
        __m128d sum = _mm_setzero_pd();
        for (int t = -across; t <= across; ++t)
            sum = _mm_add_pd(sum, still.InsideTwo(_mm_sub_pd(x, _mm_set1_pd(t * dy)), _mm_add_pd(y, _mm_set1_pd(t * dx))));
        _mm_storeu_pd(out + k, _mm_div_pd(sum, _mm_set1_pd(samples)));
    }
#endif
    for (; k < count; ++k) {
        const double r = from + k;
        const double x = cx + r * dx, y = cy + r * dy;
        double sum = 0;
        for (int t = -across; t <= across; ++t)
            sum += still.Inside(x - t * dy, y + t * dx);
        out[k] = sum / samples;
    }
}

// What makes a rise along a ray an edge of the kind looked for.
struct EdgeRule {
    int across;         // samples averaged across the ray on each side of it
    int half;           // samples averaged on each side
    double least;       // smallest rise (difference of the side means)
    double darkBelow;   // the inner side must be darker than this (pupil rim), or any
    double lightAbove;  // the outer side must get lighter than this within twice `half` samples
    double glareAbove;  // the outer side must stay below this (not a reflection)
    int keep;           // edges kept per ray, 1 to 4
    bool first;         // keep the innermost edges (a rim seen from inside), else the strongest
};

// Rising edges of one ray, sub-pixel, as points in the still; `rise` is room for the rises.
void RayEdges(const std::vector<double>& p, double cx, double cy, Direction d, double from, const EdgeRule& rule,
              int ray, std::vector<EdgePoint>& points, std::vector<double>& rise)
{
    const int n = static_cast<int>(p.size());
    const int h = rule.half;
    const int keep = std::min(rule.keep, 4);
    if (n < 2 * h + 3 || h < 1 || keep < 1)
        return;
    rise.assign(static_cast<size_t>(n), 0.0);
    for (int k = h; k + h < n; ++k) {
        double inside = 0, outside = 0;
        for (int j = 1; j <= h; ++j) {
            inside += p[static_cast<size_t>(k - j)];
            outside += p[static_cast<size_t>(k + j)];
        }
        rise[static_cast<size_t>(k)] = (outside - inside) / h;
    }
    struct Found {
        double r, strength;
    };
    Found found[4];
    int kept = 0;
    for (int k = h + 1; k + h + 1 < n; ++k) {
        const double g = rise[static_cast<size_t>(k)];
        if (g < rule.least || g < rise[static_cast<size_t>(k - 1)] || g <= rise[static_cast<size_t>(k + 1)])
            continue;
        double inside = 0, outside = 0;
        for (int j = 1; j <= h; ++j)
            inside += p[static_cast<size_t>(k - j)];
        for (int j = 1; j <= 2 * h && k + j < n; ++j)
            outside = std::max(outside, p[static_cast<size_t>(k + j)]);
        inside /= h;
        if (inside > rule.darkBelow || outside < rule.lightAbove || outside > rule.glareAbove)
            continue;
        // Vertex of the parabola through the rise at k - 1, k, k + 1.
        const double a = rise[static_cast<size_t>(k - 1)], b = g, c = rise[static_cast<size_t>(k + 1)];
        const double curvature = a - 2 * b + c;
        const double shift = curvature < 0 ? std::max(-0.5, std::min(0.5, 0.5 * (a - c) / curvature)) : 0.0;
        const Found e{from + k + shift, g};
        if (rule.first) {
            found[kept++] = e;
            if (kept == keep)
                break;
            k += h;
            continue;
        }
        if (kept < keep) {
            found[kept++] = e;
        } else {
            int weakest = 0;
            for (int i = 1; i < kept; ++i)
                if (found[i].strength < found[weakest].strength)
                    weakest = i;
            if (found[weakest].strength < g)
                found[weakest] = e;
        }
    }
    for (int i = 0; i < kept; ++i)
        points.push_back({cx + found[i].r * d.dx, cy + found[i].r * d.dy, found[i].strength, found[i].strength, ray,
                          rule.first ? i : 0});
}

// Caps the weights at a multiple of their median, so that a few very strong edges (reflections, the
// rim of a lid) cannot outvote a whole rim.
void CapWeights(std::vector<EdgePoint>& points, double multiple)
{
    if (points.empty())
        return;
    std::vector<double> weights;
    weights.reserve(points.size());
    for (const EdgePoint& e : points)
        weights.push_back(e.strength);
    std::nth_element(weights.begin(), weights.begin() + weights.size() / 2, weights.end());
    const double cap = multiple * weights[weights.size() / 2];
    // An edge behind the first of its ray counts less: the rim seen from inside comes first.
    for (EdgePoint& e : points)
        e.weight = std::min(e.strength, cap) * (e.order == 0 ? 1.0 : 0.35);
}

// The edge points as the vote reads them, one array per field (so that the distances of all points
// to a centre are taken in one sweep), and room for those distances.
struct Voters {
    std::vector<double> x, y, weight, at;
};

// Votes of the edge points for the circles centred at (x, y) with radii in [rMin, rMax): the best
// radius and its votes, counting the points within about one and a half `width` of the circle.
double VoteAt(Voters& voters, double x, double y, double rMin, double rMax, double width,
              std::vector<double>& histogram, double* radius)
{
    const int bins = static_cast<int>(std::ceil((rMax - rMin) / width)) + 2;
    histogram.assign(static_cast<size_t>(bins), 0.0);
    const size_t n = voters.x.size();
    const double* __restrict px = voters.x.data();
    const double* __restrict py = voters.y.data();
    double* __restrict at = voters.at.data();
    // The fine steps count votes in bins one pixel wide, where the quotient is the difference itself.
    if (width == 1.0)
        for (size_t i = 0; i < n; ++i)
            at[i] = std::sqrt((px[i] - x) * (px[i] - x) + (py[i] - y) * (py[i] - y)) - rMin;
    else
        for (size_t i = 0; i < n; ++i)
            at[i] = (std::sqrt((px[i] - x) * (px[i] - x) + (py[i] - y) * (py[i] - y)) - rMin) / width;
    for (size_t i = 0; i < n; ++i) {
        const double d = at[i];
        if (d < 0 || d >= bins - 1)
            continue;
        const int b = static_cast<int>(d);
        const double frac = d - b;
        histogram[static_cast<size_t>(b)] += voters.weight[i] * (1 - frac);
        histogram[static_cast<size_t>(b + 1)] += voters.weight[i] * frac;
    }
    double best = 0;
    for (int b = 1; b + 1 < bins; ++b) {
        const double v = histogram[static_cast<size_t>(b - 1)] + histogram[static_cast<size_t>(b)] +
                         histogram[static_cast<size_t>(b + 1)];
        if (v > best) {
            best = v;
            *radius = rMin + b * width;
        }
    }
    return best;
}

// The circle the edge points vote for most: centres within `reach` of (cx, cy), radii between rMin
// and rMax. The grid of centres starts coarse, with votes counted over a ring as wide as its step, and
// narrows around the best centre down to half a pixel.
bool VoteCircle(const std::vector<EdgePoint>& points, double cx, double cy, double reach, double rMin, double rMax,
                Circle* circle)
{
    if (points.empty() || rMax <= rMin)
        return false;
    Voters voters;
    for (const EdgePoint& e : points) {
        voters.x.push_back(e.x);
        voters.y.push_back(e.y);
        voters.weight.push_back(e.weight);
    }
    voters.at.resize(points.size());
    std::vector<double> histogram;
    double step = std::max(0.5, reach / 6.0);
    double x0 = cx, y0 = cy;
    bool found = false;
    for (;;) {
        const int span = static_cast<int>(std::ceil(reach / step));
        double bestVotes = 0;
        Circle best{};
        for (int j = -span; j <= span; ++j) {
            for (int i = -span; i <= span; ++i) {
                const double x = x0 + i * step, y = y0 + j * step;
                double r = 0;
                const double v = VoteAt(voters, x, y, rMin, rMax, std::max(1.0, step * 0.75), histogram, &r);
                if (v > bestVotes) {
                    bestVotes = v;
                    best = {x, y, r};
                }
            }
        }
        if (bestVotes <= 0)
            return found;
        *circle = best;
        found = true;
        if (step <= 0.5)
            return true;
        x0 = best.x;
        y0 = best.y;
        reach = step;
        step = std::max(0.5, step / 3.0);
    }
}

struct FitQuality {
    double support;   // share of the rays with an edge point on the circle
    double rise;      // median rise of those points
    double weaker;    // the smaller of the shares of the left and of the right side's rays that see it
    double linked;    // share of the rays that see it whose neighbour ray sees it too
};

// Rays within 55 degrees of the horizontal: the sides of an eye, which lids seldom cover.
constexpr double SideSlope = 0.82;

// Least-squares circle (geometric distances) through the points near `circle`, each ray's nearest
// point only, with weights that fall for points far from the circle (Tukey). Tells how many rays see
// the result within `tolerance`, and how strongly. With an `anchor`, the centre is also drawn toward
// the anchor's, as strongly as `pull` rim points lying that far off the circle would draw it.
FitQuality RefineCircle(const std::vector<EdgePoint>& points, int rays, double tolerance, Circle* circle,
                        const Circle* anchor = nullptr, double pull = 0)
{
    const FitQuality none{0, 0, 0, 0};
    Circle c = *circle;
    std::vector<int> nearest(static_cast<size_t>(rays), -1);
    for (int iteration = 0; iteration < 8; ++iteration) {
        std::fill(nearest.begin(), nearest.end(), -1);
        std::vector<double> error(static_cast<size_t>(rays), 1e9);
        for (size_t i = 0; i < points.size(); ++i) {
            const EdgePoint& e = points[i];
            const double d = std::fabs(std::hypot(e.x - c.x, e.y - c.y) - c.r);
            if (e.ray >= 0 && e.ray < rays && d < error[static_cast<size_t>(e.ray)]) {
                error[static_cast<size_t>(e.ray)] = d;
                nearest[static_cast<size_t>(e.ray)] = static_cast<int>(i);
            }
        }
        // Gauss-Newton step on sum w (|p - c| - r)^2.
        const double limit = 3.0 * tolerance;
        double a[3][3] = {}, b[3] = {};
        int used = 0;
        for (int ray = 0; ray < rays; ++ray) {
            const int i = nearest[static_cast<size_t>(ray)];
            if (i < 0)
                continue;
            const EdgePoint& e = points[static_cast<size_t>(i)];
            const double dx = e.x - c.x, dy = e.y - c.y;
            const double d = std::hypot(dx, dy);
            if (d < 1e-6)
                continue;
            const double residual = d - c.r;
            if (std::fabs(residual) >= limit)
                continue;
            const double t = residual / limit;
            const double w = (1 - t * t) * (1 - t * t);
            const double j[3] = {-dx / d, -dy / d, -1.0};
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k)
                    a[r][k] += w * j[r] * j[k];
                b[r] -= w * j[r] * residual;
            }
            ++used;
        }
        if (used < 6)
            return none;
        if (anchor) {
            a[0][0] += pull;
            a[1][1] += pull;
            b[0] -= pull * (c.x - anchor->x);
            b[1] -= pull * (c.y - anchor->y);
        }
        // Solve the 3 x 3 system (Cramer).
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        if (!(std::fabs(det) > 1e-12))
            return none;
        double delta[3];
        for (int col = 0; col < 3; ++col) {
            double m[3][3];
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    m[r][k] = k == col ? b[r] : a[r][k];
            delta[col] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                          m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                          m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) / det;
        }
        // A step longer than the tolerance is a fit running off; keep it short.
        const double length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        const double shrink = length > tolerance ? tolerance / length : 1.0;
        c.x += delta[0] * shrink;
        c.y += delta[1] * shrink;
        c.r += delta[2] * shrink;
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.r) || c.r <= 1)
            return none;
        if (length < 0.01)
            break;
    }
    // The strongest point of each ray on the circle.
    std::vector<double> rise(static_cast<size_t>(rays), -1.0);
    for (const EdgePoint& e : points)
        if (e.ray >= 0 && e.ray < rays && std::fabs(std::hypot(e.x - c.x, e.y - c.y) - c.r) <= tolerance)
            rise[static_cast<size_t>(e.ray)] = std::max(rise[static_cast<size_t>(e.ray)], e.strength);
    // Whether a ray, counted round the circle, sees it.
    auto sees = [&rise, rays](int ray) { return rise[static_cast<size_t>((ray + rays) % rays)] >= 0; };
    int seen[2] = {0, 0}, side[2] = {0, 0}, linked = 0;
    for (int ray = 0; ray < rays; ++ray) {
        if (sees(ray) && (sees(ray - 1) || sees(ray + 1)))
            ++linked;
        const Direction d = RayDirection(ray, rays);
        if (std::fabs(d.dy) > SideSlope)
            continue;
        const int right = d.dx > 0 ? 1 : 0;
        ++side[right];
        seen[right] += sees(ray) ? 1 : 0;
    }
    rise.erase(std::remove(rise.begin(), rise.end(), -1.0), rise.end());
    *circle = c;
    if (rise.empty())
        return none;
    std::nth_element(rise.begin(), rise.begin() + rise.size() / 2, rise.end());
    return {static_cast<double>(rise.size()) / rays, rise[rise.size() / 2],
            std::min(static_cast<double>(seen[0]) / std::max(1, side[0]), static_cast<double>(seen[1]) / std::max(1, side[1])),
            static_cast<double>(linked) / static_cast<double>(rise.size())};
}

// Greys above this, over a grey lying around them, are a reflection's.
double GlareOver(double grey) { return grey + 0.4 * (255.0 - grey); }

// Mean grey of the 5 x 5 pixels around (x, y); false where they are not all inside the still.
constexpr int BoxReach = 2;
constexpr double BoxPixels = (2 * BoxReach + 1) * (2 * BoxReach + 1);
bool BoxMean(const Still& still, double x, double y, double* mean)
{
    if (!(x >= BoxReach && y >= BoxReach && x <= still.width - BoxReach - 1.0 && y <= still.height - BoxReach - 1.0))
        return false;
    const int32_t cx = static_cast<int32_t>(std::lround(x)), cy = static_cast<int32_t>(std::lround(y));
    int sum = 0;
    for (int32_t j = cy - BoxReach; j <= cy + BoxReach; ++j) {
        const uint8_t* row = still.Row(j);
        for (int32_t i = cx - BoxReach; i <= cx + BoxReach; ++i)
            sum += row[i];
    }
    *mean = sum / BoxPixels;
    return true;
}

// Median grey over a ring between two radii, sampled evenly over its area (parts outside the still
// and samples brighter than `glare` are left out); -1 when too little of it is left.
double RingMedian(const Still& still, const Circle& c, double from, double to, double glare)
{
    std::vector<double> values;
    int tried = 0;
    const int steps = std::max(4, std::min(24, static_cast<int>(to - from)));
    for (int k = 0; k < 64; ++k) {
        const double a = 2 * Pi * k / 64;
        for (int s = 0; s <= steps; ++s) {
            // Evenly over the area: a ring's middle counts no more than its rim.
            const double r = std::sqrt(from * from + (to * to - from * from) * (s + 0.5) / (steps + 1));
            double v = 0;
            ++tried;
            if (still.Sample(c.x + r * std::cos(a), c.y + r * std::sin(a), &v) && v <= glare)
                values.push_back(v);
        }
    }
    if (values.empty() || static_cast<int>(values.size()) * 3 < tried)
        return -1;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct PupilFit {
    Circle circle;
    double support;   // share of rays that see the rim
    double dark;      // grey inside
    double light;     // grey of the iris just outside
    bool faint;       // the rim showed only with the levels of a step a third as high
    bool beyondLid = false;  // found beyond the edge of a lid across it (RimBeyondLid): its rim is
                             // seen where the lid leaves it, by fewer rays than a pupil's must be
    bool unevenlyVeiled = false;  // taken though part of it lies well below the grey of its least
                                  // veiled rays (TracePupil)
};

// The grey along the rays of one cast from a centre, kept so that a second look along the same rays
// with other levels (a fainter rim) need not sample them again.
struct RayBundle {
    double cx = 0, cy = 0, from = 0;
    int count = -1, across = -1;
    std::vector<std::vector<double>> profiles;
    std::vector<double> rise;  // room for RayEdges
};

// Casts rays from (cx, cy) and collects rising edges of a pupil rim between the radii; the rays of
// the last cast in `rays` are used again where they are the same.
void PupilEdges(const Still& still, double cx, double cy, double from, double to, const EdgeRule& rule,
                std::vector<EdgePoint>& points, RayBundle& rays)
{
    points.clear();
    const int count = static_cast<int>(to - from) + 1;
    const bool cast =
        !(rays.cx == cx && rays.cy == cy && rays.from == from && rays.count == count && rays.across == rule.across);
    if (cast) {
        rays.cx = cx;
        rays.cy = cy;
        rays.from = from;
        rays.count = count;
        rays.across = rule.across;
        rays.profiles.resize(PupilRays);
    }
    for (int ray = 0; ray < PupilRays; ++ray) {
        const Direction d = DirectionsOf<PupilRays>()[ray];
        std::vector<double>& profile = rays.profiles[static_cast<size_t>(ray)];
        if (cast)
            RayProfile(still, cx, cy, d, from, count, rule.across, profile);
        RayEdges(profile, cx, cy, d, from, rule, ray, points, rays.rise);
    }
}

// Share of the samples inside a circle (within `within` of its radius) that are lighter than `level`:
// a pupil is dark all over, an iris taken for one is not. Reflections and the blur around them (within
// a few pixels of a sample brighter than `glare`) are left out.
double LightShare(const Still& still, const Circle& c, double within, double level, double glare)
{
    struct Sample {
        double x, y, v;
    };
    std::vector<Sample> samples, glints;
    for (int k = 0; k < 48; ++k) {
        const double a = 2 * Pi * k / 48;
        for (int s = 0; s < 12; ++s) {
            const double r = within * c.r * s / 12;
            Sample p{c.x + r * std::cos(a), c.y + r * std::sin(a), 0};
            if (!still.Sample(p.x, p.y, &p.v))
                continue;
            (p.v > glare ? glints : samples).push_back(p);
        }
    }
    const double near = std::max(6.0, 0.2 * c.r);
    int light = 0, n = 0;
    for (const Sample& p : samples) {
        bool spoiled = false;
        for (const Sample& g : glints)
            if (std::fabs(g.x - p.x) < near && std::fabs(g.y - p.y) < near) {
                spoiled = true;
                break;
            }
        if (spoiled)
            continue;
        ++n;
        light += p.v > level ? 1 : 0;
    }
    return n > 0 ? static_cast<double>(light) / n : 1.0;
}

// The acceptance rules of the finder, in the order of the README's list of what makes an eye (the
// sizes, in still pixels, are SmallestPupilRadius, SmallestIrisRadius and LargestIrisRadius of the
// header). Every level is relative to what the still shows: the measured noise, the step from pupil
// to iris.
struct AcceptanceRules {
    double spotStepOfNoise;     // a dark spot's step to its surroundings, in units of the noise of its
                                // averaged grey
    double stepOfNoise;         // a pupil's step (median grey of the iris less the pupil's), in units of
                                // the still's noise
    double veiledRimRises;      // a pupil whose median grey does not lie below its iris's (a glasses
                                // reflection over it): least share of rays on which its rim rises ...
    double veiledDarkerCore;    // ... and largest share of those rays that find a darker core inside it
    double unevenVeilCore;      // ... or this share, for a rim found by its rises inside a circle
                                // that may be its iris: a veil whose edge crosses a pupil leaves the
                                // part beyond the edge darker than the rim on the rays toward it, an
                                // iris taken for a pupil holds one darker on nearly every ray
    double pupilSupport;        // share of the pupil's rays that see its rim ...
    double crossedPupilSupport; // ... or this share, for a pupil that lashes cross, inside a limbus
                                // seen by `limbusWellSeen` of all rays and of each side's
    double pupilLightShare;     // largest share of the pupil's inside lighter than half-way to the iris
    double partVeiledDarkest;   // a pupil not dark all over, traced once more as a veiled one: how far
                                // (in pupil steps) the grey of its least veiled rays may lie above its
                                // darkest 2 %: a band of light leaves the rest of a pupil dark all along
    double grownPupilVeiled;    // a pupil's rim found around a part of it that few of its rays saw:
                                // least share of its inside lighter than half-way to the iris (the
                                // band of light that hid the rest of it)
    double darkerWithin;        // how far (in pupil steps) the darkest 2 % of the iris around the pupil
                                // may lie below the pupil's grey: a pupil is the darkest thing in its
                                // iris, but a band of light over it may lift it above the unveiled iris
    double limbusSupport;       // share of the limbus rays that see it
    double limbusSideSupport;   // share of the rays of the left and of the right side that see it
    double slitSideSupport;     // ... or this share, for a limbus seen through the slit heavy lids
                                // leave open: one lying at least `slitIrisOfPupil` pupil radii out
                                // (not a faint ring close around a dark spot) ...
    double slitIrisOfPupil;
    double slitRiseOfNoise;     // ... whose median rise is this many times the still's noise, around
    double clearPupilSupport;   // a pupil whose rim this share of its rays see (crossing lashes, and
                                // lashes by a too-near eye, are seen by few); or for a limbus around
                                // a black pupil, one with ...
    double blackScleraOverPupil;  // ... a sclera (the pupil's grey plus pupil step and limbus rise)
                                  // this many times the pupil's grey; the rise such a limbus must show
                                  // follows its sides alone, as lids hide its top and bottom
    double outerBeyond;         // a limbus refused for its sides is looked for once more beyond this
                                // multiple of its radius, as one seen through a slit (far out,
                                // around a pupil seen as a slit's is) ...
    double outerRiseOfNoise;    // ... whose median rise is this many times the still's noise, and
    double outerIrisOfPupil;    // ... which lies at least this many pupil radii out (a pupil may
                                // fill half its iris: the slit's own rule, `slitIrisOfPupil`, would
                                // leave such an eye no limbus beyond its ring)
    double outerSideSupport;    // ... and, around a black pupil (`blackScleraOverPupil`), is seen by
                                // this share of the rays of each side: the look is made only around
                                // a clearly seen pupil, and the lids may leave its iris a slit
    double bandEndsSupport;     // share of the limbus rays that see a limbus at the two ends of the
                                // band heavy lids leave open, in place of `limbusSupport` (and as
                                // the floor of the ring grades): a ring wider than the largest
                                // moles' (`middleRingOfSmallest`) around a pupil far darker than
                                // its sclera (`blackRiseScleraOverPupil`) that rises by ...
    double bandEndsRiseOfStep;  // ... this share of the pupil's step; of each side's rays, such a
                                // limbus needs `outerSideSupport` only
    double limbusLinked;        // share of the rays that see a limbus whose neighbour sees it too: a
                                // limbus is an edge all along, the texture of skin gives edges here
                                // and there, which a ring around a mole gathers from rays apart
    double limbusRiseOfStep;    // median limbus rise, as a share of the pupil's step
    double limbusRiseOfNoise;   // median limbus rise, in units of the spread of a rise
    double limbusWellSeen;      // a limbus seen by this share of all rays and of each side's ...
    double limbusRiseOfStepWellSeen;  // ... may rise by this share of the pupil's step only (a light
                                      // iris against a sclera little lighter)
    double limbusPartSeen;      // around a pupil seen as `clearPupilSupport` asks, a limbus seen by
                                // more than this share (and less than `limbusWellSeen`) by a share
                                // between the two, the better seen the lower
    double crossedSideSupport;  // a pupil whose rim fewer rays see than `pupilSupport` asks, with a
                                // limbus not well seen, is taken where that limbus is seen by this
                                // share of each side's rays ...
    double crossedRiseOfNoise;  // ... and rises by this many times the noise: a band of light from
                                // glasses over part of the pupil hides its rim, not the limbus
    double blackRiseOfStep;     // around a clearly seen black pupil (`blackScleraOverPupil`), at most
                                // this share, however few rays see the limbus: a black pupil's step
                                // is large against any iris, and a light iris between heavy lids
                                // may rise to its sclera by as little as a sixth of it
    double blackRiseScleraOverPupil;  // ... where the sclera is at least this many times the pupil's
                                      // grey: a mole on a brow, whose dark band it takes for an
                                      // iris, may show a sclera only four times its grey
    double scleraOverPupil;     // the sclera's grey (the pupil's plus pupil step and limbus rise), as
                                // a multiple of the pupil's: a pupil sends back almost no light
    double limbusFaint;         // a limbus seen by fewer than this share of all rays ...
    double scleraOverPupilFaint;  // ... needs a sclera this much brighter than the pupil: a dark patch
                                  // of skin or lashes with a faint ring of something lighter around
                                  // it is not an eye
    double faintSidesStepOfRise;  // ... and, around a pupil not black (`blackScleraOverPupil`), an iris
                                  // darker than what lies beyond it along the sides by this share of
                                  // the limbus rise (`SidesStep`): the skin around a mole is as light
                                  // within a faint ring (whose edges its pores gave) as beyond it
    double eyeStepOfNoise;      // pupil step and limbus rise together (pupil to sclera), in units
                                // of the still's noise
    double centreOffset;        // limbus centre from the pupil's, in pupil radii, plus `centreSlack` px
    double centreSlack;
    double centreOffsetOfIris;  // ... and in iris radii: a pupil sits close to the middle of its iris
                                // (off it by a tenth of its radius at most), a dark spot inside a mole
                                // anywhere in it, and the darker part of a mole that its shadow
                                // doubles toward one side
    double smallestPupilShare;  // pupil radius as a share of the iris radius
    double largestPupilShare;   // (a too-near eye's own pupil, found inside a ring of its iris,
                                // fills more of that ring than three quarters)
    double smallRingSupport;    // share of the limbus rays that see a limbus little wider than the
                                // smallest iris: up to this multiple of it ...
    double smallRingOfSmallest;
    double smallRingGradedTo;   // ... and falling to `limbusSupport` by this multiple
    double middleRingSupport;   // likewise for a ring somewhat wider, as wide as the largest moles
    double middleRingOfSmallest;
    double middleRingGradedTo;
    double middleRingBlackScleraOverPupil;  // around a pupil whose sclera is at least this many times
                                            // its grey, the middle-ring grade runs from
                                            // `smallRingGradedTo` to `middleRingOfSmallest` instead:
                                            // a mole's dark spot is a few times darker than the skin
                                            // around it, a pupil many times, and heavy lids leave the
                                            // limbus of a small iris seen at its sides alone
    double dwarfingSupport;     // a dark disc apart from the eye that this share of its rays see, wider
                                // than the eye's iris ...
    double dwarfingDarker;      // ... and darker than its pupil by this share of the pupil's step: the
                                // pupil of an eye too near, beside which the eye found is a lash or a
                                // fold of its lid
};
constexpr AcceptanceRules Accept{
    4.0,   // spotStepOfNoise
    0.5,   // stepOfNoise
    0.5,   // veiledRimRises
    0.4,   // veiledDarkerCore
    0.55,  // unevenVeilCore
    0.45,  // pupilSupport
    0.36,  // crossedPupilSupport
    0.45,  // pupilLightShare
    0.2,   // partVeiledDarkest
    0.25,  // grownPupilVeiled
    2.0,   // darkerWithin
    0.15,  // limbusSupport
    0.25,  // limbusSideSupport
    0.2,   // slitSideSupport
    2.5,   // slitIrisOfPupil
    5.0,   // slitRiseOfNoise
    0.7,   // clearPupilSupport
    4.0,   // blackScleraOverPupil
    1.25,  // outerBeyond
    2.5,   // outerRiseOfNoise
    2.0,   // outerIrisOfPupil
    0.15,  // outerSideSupport
    0.1,   // bandEndsSupport
    1.0 / 3,  // bandEndsRiseOfStep
    0.5,   // limbusLinked
    0.2,   // limbusRiseOfStep
    3.0,   // limbusRiseOfNoise
    0.5,   // limbusWellSeen
    0.1,   // limbusRiseOfStepWellSeen
    1.0 / 3,  // limbusPartSeen
    0.3,   // crossedSideSupport
    8.0,   // crossedRiseOfNoise
    0.15,  // blackRiseOfStep
    6.0,   // blackRiseScleraOverPupil
    1.5,   // scleraOverPupil
    0.3,   // limbusFaint
    2.2,   // scleraOverPupilFaint
    0.25,  // faintSidesStepOfRise
    4.0,   // eyeStepOfNoise
    0.5,   // centreOffset
    4.0,   // centreSlack
    0.15,  // centreOffsetOfIris
    0.12,  // smallestPupilShare
    0.75,  // largestPupilShare
    0.5,   // smallRingSupport
    1.2,   // smallRingOfSmallest
    1.45,  // smallRingGradedTo
    0.35,  // middleRingSupport
    1.6,   // middleRingOfSmallest
    1.7,   // middleRingGradedTo
    8.0,   // middleRingBlackScleraOverPupil
    0.9,   // dwarfingSupport
    0.5,   // dwarfingDarker
};
static_assert(Accept.outerSideSupport < Accept.slitSideSupport && Accept.slitSideSupport < Accept.limbusSideSupport,
              "each looser side rule asks for fewer rays");
static_assert(Accept.limbusRiseOfStepWellSeen < Accept.blackRiseOfStep && Accept.blackRiseOfStep < Accept.limbusRiseOfStep,
              "a black pupil's limbus is let rise less than another's, but no less than a well-seen one's");
static_assert(Accept.blackRiseScleraOverPupil > Accept.blackScleraOverPupil,
              "the lower rise is let only around a pupil blacker than a black one");
static_assert(Accept.smallRingGradedTo > Accept.smallRingOfSmallest, "the small-ring grade needs a range");
static_assert(Accept.middleRingGradedTo > Accept.middleRingOfSmallest, "the middle-ring grade needs a range");
static_assert(Accept.middleRingOfSmallest > Accept.smallRingGradedTo &&
                  Accept.middleRingBlackScleraOverPupil > Accept.blackRiseScleraOverPupil,
              "the sooner middle-ring grade needs a range, and a pupil blacker than the lower rise asks for");

// Noise below a grey level is the 8-bit rounding's.
double NoiseFloor(double noise) { return std::max(1.0, noise); }

// Samples averaged across a ray: more on noisier stills.
int Across(double noise) { return noise > 8.0 ? 3 : noise > 3.0 ? 2 : 1; }

// Spread of a rise along a ray (difference of two means of half * (2 across + 1) samples) from noise.
double RiseNoise(double noise, const EdgeRule& rule)
{
    return NoiseFloor(noise) * std::sqrt(2.0 / (rule.half * (2.0 * rule.across + 1.0)));
}

// Smallest rise taken for an edge, in units of the spread of a rise.
constexpr double EdgeOfNoise = 3.0;

// Rises from iris to sclera along rays from the pupil: the strongest three of each ray.
EdgeRule LimbusRule(double noise, double pupilStep)
{
    EdgeRule rule{Across(noise), 3, 0, 1e9, -1e9, 1e9, 3, false};
    rule.least = std::max(0.08 * pupilStep, EdgeOfNoise * RiseNoise(noise, rule));
    return rule;
}

// A faint rim in a noisy still is looked for with wider and longer means, as far as the pupil's size
// allows, until the spread of a rise is well below the step looked for.
void WidenForStep(double noise, double step, double radius, EdgeRule& rule)
{
    while (EdgeOfNoise * RiseNoise(noise, rule) > 0.5 * step && (rule.across < 3 || rule.half < 0.2 * radius)) {
        if (rule.across < 3)
            ++rule.across;
        else
            ++rule.half;
    }
}

// Median grey along a ray from a circle's centre between two radii, one sample per pixel, greys above
// `glare` left out; -1 for fewer than `least` samples (the ray leaves the still, or glare covers it).
double RayMedian(const Still& still, const Circle& c, Direction d, double from, double to, double glare,
                 size_t least, std::vector<double>& values)
{
    if (!(to >= from))
        return -1.0;
    RayProfile(still, c.x, c.y, d, from, static_cast<int>(to - from) + 1, 0, values);
    values.erase(std::remove_if(values.begin(), values.end(), [glare](double v) { return v > glare; }), values.end());
    if (values.size() < least)
        return -1.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Grey levels of a pupil under a glasses reflection. Such a reflection is a broad band of light over
// pupil and iris alike, which may leave the pupil's median grey above the iris's; but the veil changes
// little across the rim, so the grey still rises there on most rays. Each ray gives the median grey
// just inside the rim (from `RimInside` radii on) and just outside it: the pupil's grey is that of the
// darkest fifth of the rays (its least veiled part), its step the median of the rays' rises. An iris
// taken for a pupil holds the real pupil, darker than its own rim on nearly every ray that rises: a
// core darker by half the ray's rise within half the radius. A ray whose grey falls across the rim
// (the band lies over the pupil's rim there, not over the iris beyond) tells nothing of a core.
// `cores` is the share of the rising rays that find one. False when too few rays rise, or when too
// little of the rim lies in the still.
constexpr int VeilRays = 48;
constexpr double RimInside = 0.55;
bool VeiledLevels(const Still& still, const Circle& c, double glare, double* dark, double* step, double* cores)
{
    std::vector<double> inside, rises, values;
    int rising = 0, cored = 0;
    for (int ray = 0; ray < VeilRays; ++ray) {
        const Direction d = DirectionsOf<VeilRays>()[ray];
        const double dx = d.dx, dy = d.dy;
        const double in = RayMedian(still, c, d, std::max(1.0, RimInside * c.r), c.r - 2.0, glare, 3, values);
        const double out = RayMedian(still, c, d, c.r + 2.0, 1.3 * c.r + 4.0, glare, 3, values);
        if (in < 0 || out < 0)
            continue;
        inside.push_back(in);
        rises.push_back(out - in);
        rising += out > in ? 1 : 0;
        double core = 255.0;
        for (double r = 0; r <= 0.5 * c.r; r += std::max(2.0, 0.1 * c.r)) {
            double v = 0;
            if (BoxMean(still, c.x + r * dx, c.y + r * dy, &v))
                core = std::min(core, v);
        }
        cored += out > in && core < in - 0.5 * (out - in) ? 1 : 0;
    }
    const double rays = static_cast<double>(inside.size());
    if (inside.size() * 3 < VeilRays * 2 || rising < Accept.veiledRimRises * rays)
        return false;
    *cores = static_cast<double>(cored) / rising;
    std::nth_element(rises.begin(), rises.begin() + rises.size() / 2, rises.end());
    *step = rises[rises.size() / 2];
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 5, inside.end());
    *dark = inside[inside.size() / 5];
    return true;
}

// Darkest grey inside a circle, a hole left out (below, with the eye's judging).
double DarkestWithin(const Still& still, const Circle& c, const Circle& hole);

// A pupil's rim traced again from a circle found for it (`found`, with the rule that found it): from
// its own centre, with the levels it shows. `byRises` tells that the circle was found by the rim's
// rises alone, inside a circle that may be its iris.
bool TracePupil(const Still& still, const Circle& found, const EdgeRule& foundRule, double noise, bool faint,
                bool byRises, RayBundle& rays, PupilFit* fit)
{
    std::vector<EdgePoint> points;
    EdgeRule rule = foundRule;
    // A pupil whose median is not clearly below its iris's may be veiled by a glasses reflection: its
    // levels then come from its rim, and the rim is traced without levels of grey (the veil shifts
    // them from ray to ray) and it need not be dark all over. A band of light over part of a pupil
    // leaves its median dark but the pupil not dark all over: its rim is traced once more as a veiled
    // pupil's, however well its levels saw it.
    const double foundDark = RingMedian(still, found, 0.0, 0.7 * found.r, rule.glareAbove);
    const double foundLight = RingMedian(still, found, found.r + 2.0, 1.3 * found.r + 4.0, rule.glareAbove);
    if (foundDark < 0 || foundLight < 0)
        return false;
    // The last trace: its circle, how many rays see it, and its levels.
    PupilFit t{found, 0, 0, 0, faint};
    enum class Traced { Fitted, NotDarkAllOver, Failed };
    auto trace = [&](bool veiled) {
        t.circle = found;
        rule = foundRule;
        t.dark = foundDark;
        t.light = foundLight;
        t.unevenlyVeiled = false;
        if (veiled) {
            double rise = 0, cores = 0;
            if (!VeiledLevels(still, t.circle, rule.glareAbove, &t.dark, &rise, &cores) ||
                cores > (byRises ? Accept.unevenVeilCore : Accept.veiledDarkerCore))
                return Traced::Failed;
            t.unevenlyVeiled = cores > Accept.veiledDarkerCore;
            t.light = t.dark + rise;
            if (t.light - t.dark < Accept.stepOfNoise * NoiseFloor(noise))
                return Traced::Failed;
        }
        Circle& c = t.circle;
        const double step = t.light - t.dark;
        WidenForStep(noise, step, c.r, rule);
        rule.least = std::max(0.12 * step, EdgeOfNoise * RiseNoise(noise, rule));
        rule.darkBelow = veiled ? 255.0 : t.dark + 0.5 * step;
        rule.lightAbove = veiled ? 0.0 : t.dark + 0.5 * step;
        rule.glareAbove = GlareOver(t.light);
        PupilEdges(still, c.x, c.y, std::max(1.0, 0.5 * c.r - 2.0), 1.5 * c.r + 6.0, rule, points, rays);
        CapWeights(points, 2.0);
        if (!VoteCircle(points, c.x, c.y, 3.0, std::max(SmallestPupilRadius - 2.0, 0.5 * c.r), 1.5 * c.r + 6.0, &c))
            return Traced::Failed;
        t.support = RefineCircle(points, PupilRays, std::max(1.5, 0.04 * c.r), &c).support;
        if (!veiled && LightShare(still, c, 0.85, t.dark + 0.5 * step, rule.glareAbove) > Accept.pupilLightShare)
            return Traced::NotDarkAllOver;
        return Traced::Fitted;
    };
    const bool veiledFirst = foundLight - foundDark < Accept.stepOfNoise * NoiseFloor(noise);
    const Traced traced = trace(veiledFirst);
    if (traced == Traced::Failed)
        return false;
    // A band of light over much of a pupil, or over much of the iris around it, leaves its medians a
    // poor guide to its levels: a rim found by its rises that the medians' levels see on few rays is
    // traced once more as a veiled pupil's, and the better seen of the two is kept.
    if (byRises && !veiledFirst && traced == Traced::Fitted && t.support < Accept.pupilSupport) {
        const PupilFit plain = t;
        if (trace(true) != Traced::Fitted || t.support <= plain.support)
            t = plain;
    }
    // Crossing lashes are not dark all over either, and their least veiled rays still cross skin
    // between the lashes: lighter than the lashes' own darkest grey, where a pupil's are not. But the
    // edge of a veil across a pupil leaves the part beyond it darker than any of its rim's rays: a rim
    // found by its rises inside a circle that may be its iris, and seen by `clearPupilSupport` of its
    // rays, is taken (a tangle of lashes has no rim that most rays see).
    if (traced == Traced::NotDarkAllOver) {
        if (trace(true) != Traced::Fitted)
            return false;
        if (t.dark - DarkestWithin(still, t.circle, Circle{t.circle.x, t.circle.y, -1.0}) >
            Accept.partVeiledDarkest * (t.light - t.dark)) {
            if (!byRises || t.support < Accept.clearPupilSupport)
                return false;
            t.unevenlyVeiled = true;
        }
    }
    *fit = t;
    return true;
}

// The lightest grey that half the rays of `rays` reach (the median of their largest greys): the iris or
// sclera around a pupil, which a reflection on a few rays does not raise; 0 where fewer than half the
// rays were cast inside the still.
double LightestOnRays(const RayBundle& rays)
{
    std::vector<double> lightest;
    for (const std::vector<double>& p : rays.profiles)
        if (!p.empty())
            lightest.push_back(*std::max_element(p.begin(), p.end()));
    if (lightest.empty() || lightest.size() * 2 < rays.profiles.size())
        return 0;
    std::nth_element(lightest.begin(), lightest.begin() + lightest.size() / 2, lightest.end());
    return lightest[lightest.size() / 2];
}

// Share of a dark spot's step from its grey to the ring around it that a pupil's rim is looked for
// with when the whole step gave no circle.
constexpr double FaintRimShare = 1.0 / 3.0;
bool FitPupil(const Still& still, const Spot& spot, double noise, PupilFit* fit)
{
    const double contrast = spot.ring - spot.dark;
    if (contrast < Accept.spotStepOfNoise * NoiseFloor(noise) / std::sqrt(spot.pixels))
        return false;
    // The rim is the first rise on each ray out of the pupil's grey; a rise into something much
    // brighter than the iris is a reflection. The levels come from the spot's grey and the ring around
    // it, which for a pupil filling most of its iris is the sclera or a lid: where the iris is dark,
    // close to the pupil's grey, the rim never rises that far and no circle fits. The rim is then
    // looked for once more with the levels of a step a third as high. Where the ring is darker than
    // the iris (lashes and the lid margin around a light iris), the iris itself passes for a reflection
    // beside the rim; the whole step is then tried once more with the reflections' level set over the
    // lightest grey that half the rays reach.
    EdgeRule rule{};
    std::vector<EdgePoint> points;
    RayBundle rays;
    Circle c{};
    const double reach = std::min(spot.size * 1.5 + 12.0, LargestPupilRadius * 1.2);
    auto firstLook = [&](double share, double glare) {
        const double step = share * contrast;
        rule = {Across(noise), noise > 3.0 ? 3 : 2, 0, spot.dark + 0.45 * step, spot.dark + 0.3 * step, glare, 2,
                true};
        WidenForStep(noise, step, 0.5 * spot.size, rule);
        rule.least = std::max(0.1 * step, EdgeOfNoise * RiseNoise(noise, rule));
        PupilEdges(still, spot.x, spot.y, 2.0, reach, rule, points, rays);
        CapWeights(points, 2.0);
        return VoteCircle(points, spot.x, spot.y, std::max(6.0, 0.45 * spot.size), SmallestPupilRadius - 2.0, reach,
                          &c) &&
               RefineCircle(points, PupilRays, 2.0, &c).support >= 0.3;
    };
    bool faint = !firstLook(1.0, GlareOver(spot.ring));
    if (faint && !firstLook(FaintRimShare, GlareOver(spot.ring))) {
        const double light = LightestOnRays(rays);
        if (!(light > spot.ring) || !firstLook(1.0, GlareOver(light)))
            return false;
        faint = false;
    }
    return TracePupil(still, c, rule, noise, faint, false, rays, fit);
}

// The circle handed on is settled on the strong rim points alone: those rising by at least this share
// of the median rise on the circle. Where the lids hide its top and bottom, the sides of the limbus
// fix its centre left to right but only weakly up and down, and the weak rises where a lid or its
// lashes cross the iris, lying on the circle by chance, would otherwise decide it.
constexpr double LimbusStrongShare = 0.6;
// How strongly the settled circle leans toward the pupil's centre, against the weight of one
// well-fitting rim point: a little, for a limbus seen at its sides only, whose strong points may
// still leave its height open.
constexpr double LimbusPull = 0.1;
// Below this share of rays that see it, a limbus is taken to be seen at its sides only.
constexpr double LimbusSidesOnly = 0.35;
// Limbus around a pupil: rays from the pupil centre, rising edges between iris and sclera. `limbus`
// is the circle the rim points alone give, which the acceptance rules judge; `settled` the one handed
// on, from its strong points (LimbusStrongShare) and drawn a little toward the pupil's centre. Only
// circles wider than `beyond` px are voted for.
bool FitLimbus(const Still& still, const PupilFit& pupil, double noise, Circle* limbus, FitQuality* quality,
               Circle* settled, double beyond)
{
    const Circle& p = pupil.circle;
    // The rays start just outside the pupil's rim, so that the rise of a limbus close around a large
    // pupil is seen, and vote from a fifth of the pupil's radius further out (at least 6 px).
    const double from = p.r + 2.0;
    const double rMin = std::max({1.2 * p.r, p.r + 6.0, beyond});
    const double rMax = std::min(5.5 * p.r, LargestIrisRadius * 1.25);
    if (rMax <= rMin + 8)
        return false;
    const double step = pupil.light - pupil.dark;
    const EdgeRule rule = LimbusRule(noise, step);
    std::vector<EdgePoint> points;
    std::vector<double> profile, rise;
    const int count = static_cast<int>(rMax - from) + 1;
    for (int ray = 0; ray < LimbusRays; ++ray) {
        const Direction d = DirectionsOf<LimbusRays>()[ray];
        RayProfile(still, p.x, p.y, d, from, count, rule.across, profile);
        RayEdges(profile, p.x, p.y, d, from, rule, ray, points, rise);
    }
    CapWeights(points, 2.0);
    // Only the sides vote: lids and their lashes cross the rays above and below the pupil, where a
    // lid line close to the pupil would otherwise outvote a limbus seen only at its sides. The fit
    // then takes every ray's points near the circle.
    std::vector<EdgePoint> sides;
    for (const EdgePoint& e : points)
        if (std::fabs(e.y - p.y) <= SideSlope * std::hypot(e.x - p.x, e.y - p.y))
            sides.push_back(e);
    Circle c{};
    if (!VoteCircle(sides, p.x, p.y, std::max(5.0, 0.3 * p.r), rMin, rMax - 2.0, &c))
        return false;
    *quality = RefineCircle(points, LimbusRays, 2.0, &c);
    *limbus = c;
    // A limbus seen from few rays is mostly its two sides, where the points just inside it may be
    // where a lid meets the iris; those are left out of the circle handed on, with every weak rise.
    *settled = c;
    std::vector<EdgePoint> strong;
    for (const EdgePoint& e : points)
        if (e.strength >= LimbusStrongShare * quality->rise)
            strong.push_back(e);
    Circle leaning = c;
    const double tolerance = quality->support < LimbusSidesOnly ? 1.0 : 2.0;
    if (RefineCircle(strong, LimbusRays, tolerance, &leaning, &p, LimbusPull).support > 0)
        *settled = leaning;
    return true;
}

// Spread of the still's grey from pixel to pixel where it is flat: the sensor noise, roughly.
double NoiseLevel(const Still& still)
{
    std::vector<int> differences;
    const int32_t rows = std::min<int32_t>(48, still.height);
    for (int32_t k = 0; k < rows; ++k) {
        const uint8_t* row = still.Row(static_cast<int32_t>(static_cast<int64_t>(k) * still.height / rows));
        for (int32_t x = 0; x + 2 < still.width; x += 3)
            differences.push_back(std::abs(2 * row[x + 1] - row[x] - row[x + 2]));
    }
    if (differences.empty())
        return 0;
    std::nth_element(differences.begin(), differences.begin() + differences.size() / 2, differences.end());
    // Median absolute second difference of white noise: 0.6745 * sqrt(6) sigma.
    return differences[differences.size() / 2] / (0.6745 * std::sqrt(6.0));
}

struct Eye {
    Circle pupil, iris;
    double score;
    // Taken by a loosened rule: its pupil's rim seen by fewer rays than `Accept.pupilSupport`, found
    // beyond a lid's edge or taken though unevenly veiled (`PupilFit`), or its limbus seen only at the
    // ends of a band or rising by less than the share of the pupil's step that a limbus seen as well
    // must (JudgeLimbus).
    bool doubtful;
    double pupilDark, pupilStep;  // the pupil's grey, and its step to the iris
};

// Means of 5 x 5 pixels on a grid over the disc of radius `reach` around (x, y), its spacing
// `DiscStep(reach)`; those not wholly inside the still are left out.
struct BoxSample {
    double x, y, v;
};
double DiscStep(double reach) { return std::max(1.0, reach / 20.0); }
std::vector<BoxSample> DiscSamples(const Still& still, double x, double y, double reach)
{
    std::vector<BoxSample> samples;
    const double step = DiscStep(reach);
    for (double dy = -reach; dy <= reach; dy += step)
        for (double dx = -reach; dx <= reach; dx += step) {
            BoxSample s{x + dx, y + dy, 0};
            if (dx * dx + dy * dy <= reach * reach && BoxMean(still, s.x, s.y, &s.v))
                samples.push_back(s);
        }
    return samples;
}

// Grey of the darkest 2 % of box means (at least one); reorders them.
double DarkestFiftieth(std::vector<double>& grey)
{
    std::nth_element(grey.begin(), grey.begin() + grey.size() / 50, grey.end());
    return grey[grey.size() / 50];
}

// Grey of the darkest 2 % of a circle's inside outside a hole, in means of 5 x 5 pixels so that
// neither noise nor a thin lash counts; 255 when nothing of it outside the hole lies in the still.
double DarkestWithin(const Still& still, const Circle& c, const Circle& hole)
{
    std::vector<double> grey;
    for (const BoxSample& s : DiscSamples(still, c.x, c.y, c.r))
        if (std::hypot(s.x - hole.x, s.y - hole.y) > hole.r)
            grey.push_back(s.v);
    return grey.empty() ? 255.0 : DarkestFiftieth(grey);
}

// How much of a grade by ring size applies to a ring of radius `r`: all of it up to `fullTo` times
// the smallest iris, falling linearly to none by `goneBy` times it.
double RingGrade(double r, double fullTo, double goneBy)
{
    return std::clamp((goneBy * SmallestIrisRadius - r) / ((goneBy - fullTo) * SmallestIrisRadius), 0.0, 1.0);
}

// Rays within 30 degrees of the horizontal: the middle of an eye's sides, which even heavy lids leave
// open.
constexpr double MiddleSlope = 0.5;

// How much lighter the still is just outside a circle than just inside it, along its sides: for each
// ray within `MiddleSlope` of the horizontal, the median grey from 1.07 to 1.2 radii less the median
// from 0.8 to 0.93 (a reflection or a lash on a ray moves neither median far); for each side, the
// median of its rays; the smaller of the two sides. A side with no ray inside the still is left out;
// with neither side inside, nothing tells against the circle.
double SidesStep(const Still& still, const Circle& c)
{
    std::vector<double> steps[2], values;
    for (int ray = 0; ray < LimbusRays; ++ray) {
        const Direction d = RayDirection(ray, LimbusRays);
        if (std::fabs(d.dy) > MiddleSlope)
            continue;
        const double in = RayMedian(still, c, d, 0.8 * c.r, 0.93 * c.r, 255.0, 4, values);
        const double out = RayMedian(still, c, d, 1.07 * c.r, 1.2 * c.r, 255.0, 4, values);
        if (in >= 0 && out >= 0)
            steps[d.dx > 0 ? 1 : 0].push_back(out - in);
    }
    double weaker = std::numeric_limits<double>::infinity();
    for (std::vector<double>& side : steps) {
        if (side.empty())
            continue;
        std::nth_element(side.begin(), side.begin() + side.size() / 2, side.end());
        weaker = std::min(weaker, side[side.size() / 2]);
    }
    return weaker;
}

// The limbus beyond `beyond` px from a pupil, and whether the two look like an eye. A limbus refused
// because too few rays of a side see it, or too few of all for a ring so small, may be a ring inside
// the real one: it leaves its radius in `lookBeyond` (0 otherwise).
bool JudgeLimbus(const Still& still, const PupilFit& pupil, double noise, double beyond, Eye* eye,
                 double* lookBeyond)
{
    const Circle& p = pupil.circle;
    *lookBeyond = 0;
    Circle iris{}, settled{};
    FitQuality limbus{};
    if (!FitLimbus(still, pupil, noise, &iris, &limbus, &settled, beyond))
        return false;
    // The pupil's step (from its grey to its iris's), and the sclera's grey: the iris's plus the
    // limbus rise.
    const double step = pupil.light - pupil.dark;
    const double sclera = pupil.light + limbus.rise;
    const bool black = sclera >= Accept.blackScleraOverPupil * pupil.dark;
    const bool blacker = sclera >= Accept.blackRiseScleraOverPupil * pupil.dark;
    // Lids that leave a wide iris only a band as high as its pupil leave its limbus seen at the two
    // ends of that band alone: by fewer rays than `limbusSupport`, and by fewer of each side than
    // a slit's. Around a pupil far darker than its sclera, a ring wider than the largest moles' that
    // rises by a good share of the pupil's step is taken for such a limbus.
    const bool bandEnds = iris.r >= Accept.middleRingOfSmallest * SmallestIrisRadius && blacker &&
                          limbus.rise >= Accept.bandEndsRiseOfStep * step;
    const double leastSupport = bandEnds ? Accept.bandEndsSupport : Accept.limbusSupport;
    if (limbus.support < leastSupport)
        return false;
    // Heavy lids may leave the iris a slit as high as its pupil, through which a few rays of each side
    // see its limbus, the wider apart from the pupil the fewer. A pupil sends back almost no light: a
    // sclera many times brighter vouches for a limbus seen by as few (a shadow across a mole, whose
    // dark spot is only a few times darker than the skin around it, gives edges at the sides too).
    // Beyond a refused ring, around such a pupil, fewer rays of a side still may see it.
    const bool farOut = iris.r >= Accept.slitIrisOfPupil * p.r;
    const bool slit = farOut && limbus.rise >= Accept.slitRiseOfNoise * NoiseFloor(noise) &&
                      pupil.support >= Accept.clearPupilSupport;
    const double sideSupport = (beyond > 0 && black) || bandEnds ? Accept.outerSideSupport
                               : slit || black     ? Accept.slitSideSupport
                                                   : Accept.limbusSideSupport;
    if (limbus.weaker < sideSupport) {
        *lookBeyond = iris.r;
        return false;
    }
    // A limbus looked for beyond a ring is one seen through a slit, well apart from its pupil.
    if (beyond > 0 &&
        (iris.r < Accept.outerIrisOfPupil * p.r || limbus.rise < Accept.outerRiseOfNoise * NoiseFloor(noise)))
        return false;
    // A ring little wider than the smallest iris is as wide as a mole, the lid opening of a far
    // subject or a blot in a defocused face: the smaller it is, the more of its rays must see it.
    // A ring up to about one and a half times the smallest iris may still be a large mole's, whose
    // rim only part of the rays see; around a pupil far darker than its sclera, whose dark spot no
    // mole has, that grade falls away sooner (`middleRingBlackScleraOverPupil`), but not where the
    // sclera would be lighter than white: the rise then started from something darker than the iris
    // (the black squares of a pattern around a black one). For a limbus seen at a band's ends the
    // grades fall to that rule's share.
    auto graded = [&iris, leastSupport](double support, double fullTo, double goneBy) {
        return leastSupport + RingGrade(iris.r, fullTo, goneBy) * (support - leastSupport);
    };
    const bool farDarker = sclera >= Accept.middleRingBlackScleraOverPupil * pupil.dark && sclera <= 255.0;
    const double middleFullTo = farDarker ? Accept.smallRingGradedTo : Accept.middleRingOfSmallest;
    const double middleGoneBy = farDarker ? Accept.middleRingOfSmallest : Accept.middleRingGradedTo;
    if (limbus.support < std::max(graded(Accept.smallRingSupport, Accept.smallRingOfSmallest, Accept.smallRingGradedTo),
                                  graded(Accept.middleRingSupport, middleFullTo, middleGoneBy))) {
        *lookBeyond = iris.r;
        return false;
    }
    // A limbus is an edge all along: the rays that see it lie together, not here and there round it.
    if (limbus.linked < Accept.limbusLinked)
        return false;
    const bool wellSeen = limbus.support >= Accept.limbusWellSeen && limbus.weaker >= Accept.limbusWellSeen;
    // Lashes or a band of light crossing a pupil hide its rim from many rays; a limbus seen all round
    // vouches for it, and so does one seen on both sides that rises far above the noise.
    const bool crossed = pupil.support < Accept.pupilSupport && !pupil.beyondLid;
    const bool plain = limbus.weaker >= Accept.crossedSideSupport &&
                       limbus.rise >= Accept.crossedRiseOfNoise * NoiseFloor(noise);
    if (crossed && !wellSeen && !plain)
        return false;
    // Around a clearly seen pupil, the share of the pupil's step that the limbus must rise by falls
    // from `limbusRiseOfStep` to `limbusRiseOfStepWellSeen` as the limbus is seen by more of the rays
    // of its worse seen side (or of all rays, but around a black pupil): a light iris against a
    // sclera little lighter rises weakly wherever it is seen. Around a pupil far darker than its
    // sclera (`blackRiseScleraOverPupil`) it is at most `blackRiseOfStep`. Elsewhere it is the one
    // or the other.
    const double strictRiseOfStep = wellSeen ? Accept.limbusRiseOfStepWellSeen : Accept.limbusRiseOfStep;
    const double seenBy = black ? limbus.weaker : std::min(limbus.support, limbus.weaker);
    const double seen = std::clamp((seenBy - Accept.limbusPartSeen) /
                                       (Accept.limbusWellSeen - Accept.limbusPartSeen),
                                   0.0, 1.0);
    const double ofSeen = Accept.limbusRiseOfStep - seen * (Accept.limbusRiseOfStep - Accept.limbusRiseOfStepWellSeen);
    const double riseOfStep = pupil.support < Accept.clearPupilSupport ? strictRiseOfStep
                              : blacker ? std::min(ofSeen, Accept.blackRiseOfStep)
                                        : ofSeen;
    if (limbus.rise < std::max(Accept.limbusRiseOfNoise * RiseNoise(noise, LimbusRule(noise, 0)),
                               riseOfStep * step))
        return false;
    // A limbus that only its band's ends let pass is a loosened rule's.
    const bool byBandEnds =
        bandEnds && (limbus.support < Accept.limbusSupport || limbus.weaker < Accept.slitSideSupport);
    const bool doubtful = crossed || pupil.beyondLid || pupil.unevenlyVeiled || byBandEnds ||
                          limbus.rise < strictRiseOfStep * step;
    const bool faint = limbus.support < Accept.limbusFaint;
    if (sclera < (faint ? Accept.scleraOverPupilFaint : Accept.scleraOverPupil) * pupil.dark)
        return false;
    // A faint limbus around a pupil not black is taken for one only where the iris inside it is darker
    // than what lies beyond it, along the middle of its sides.
    if (faint && !black &&
        SidesStep(still, iris) < Accept.faintSidesStepOfRise * limbus.rise)
        return false;
    if (step + limbus.rise < Accept.eyeStepOfNoise * NoiseFloor(noise))
        return false;
    if (iris.r < SmallestIrisRadius || iris.r > LargestIrisRadius || p.r > Accept.largestPupilShare * iris.r ||
        p.r < Accept.smallestPupilShare * iris.r)
        return false;
    const double offset = std::hypot(iris.x - p.x, iris.y - p.y);
    if (offset > Accept.centreOffset * p.r + Accept.centreSlack || offset > Accept.centreOffsetOfIris * iris.r)
        return false;
    // The pupil itself is left out: part of it may lie well below its median grey, where a glasses
    // reflection veils only the rest of it or where it darkens toward its rim. A veil over most of the
    // pupil lifts its median (and its least veiled rays) above an unveiled part of the iris beside it,
    // so the pupil's own darkest 2 %, measured as the iris's, counts as its grey where it is lower.
    // Spectacle light over the pupil alone may leave it lighter than a dark iris, or than the lashes
    // and the lid's shadow over the iris's top: a pupil seen by `pupilSupport` of its rays inside a
    // limbus seen well all round is not asked this.
    if (!(wellSeen && pupil.support >= Accept.pupilSupport)) {
        const double pupilGrey = std::min(pupil.dark, DarkestWithin(still, p, Circle{p.x, p.y, -1.0}));
        if (DarkestWithin(still, iris, Circle{p.x, p.y, p.r + 2.0}) <
            pupilGrey - Accept.darkerWithin * step)
            return false;
    }
    *eye = {p, settled, pupil.support + limbus.support, doubtful, pupil.dark, step};
    return true;
}

// Limbus around a pupil, and whether the two look like an eye. Where lids hide all of a limbus but
// the slit between them, a ring of the iris's texture inside it may win the vote, seen by too few
// rays of its sides, or too few of all for a ring little wider than the smallest iris; the limbus is
// then looked for once more, beyond that ring.
bool JudgeEye(const Still& still, const PupilFit& pupil, double noise, Eye* eye)
{
    const Circle& p = pupil.circle;
    if ((pupil.support < Accept.crossedPupilSupport && !pupil.beyondLid) || p.r < SmallestPupilRadius ||
        p.r > LargestPupilRadius)
        return false;
    double lookBeyond = 0;
    if (JudgeLimbus(still, pupil, noise, 0, eye, &lookBeyond))
        return true;
    return lookBeyond > 0 && pupil.support >= Accept.clearPupilSupport &&
           JudgeLimbus(still, pupil, noise, Accept.outerBeyond * lookBeyond, eye, &lookBeyond);
}

// A dark disc among the box means of a disc of radius `reach` (DiscSamples): the darkest few per cent
// give its grey, the grey with the share `around` of the means darker than it the grey around the
// disc, and the means nearer the first than the second its place and size. False when nothing inside
// is clearly darker than the rest.
bool InnerSpot(const std::vector<BoxSample>& samples, double reach, double noise, double around, Spot* spot)
{
    if (samples.size() < 50)
        return false;
    std::vector<double> grey;
    for (const BoxSample& s : samples)
        grey.push_back(s.v);
    const double dark = DarkestFiftieth(grey);
    const size_t at = static_cast<size_t>(around * static_cast<double>(grey.size() - 1));
    std::nth_element(grey.begin(), grey.begin() + at, grey.end());
    const double middle = grey[at];
    if (middle - dark < Accept.spotStepOfNoise * NoiseFloor(noise) / std::sqrt(BoxPixels))
        return false;
    const double level = dark + 0.4 * (middle - dark);
    double sumX = 0, sumY = 0;
    int count = 0;
    for (const BoxSample& s : samples)
        if (s.v <= level) {
            sumX += s.x;
            sumY += s.y;
            ++count;
        }
    if (count < 4)
        return false;
    const double step = DiscStep(reach);
    const double size = 2.0 * std::sqrt(count * step * step / Pi);
    *spot = {sumX / count, sumY / count, std::max(8.0, size), dark, middle, dark, BoxPixels};
    return true;
}

// A pupil's rim found by its rises alone, looked for without levels of grey: the strongest `keep`
// rises on each of the rays from (x, y) between `from` and `to`, their weights capped (the edges of a
// reflection or of a band of light, far stronger than the rim's, cannot outvote it), vote for a circle
// of radius `rMin` to `rMax` centred within `reach`; that circle, seen by 30 % of the rays, is traced
// as a pupil's.
bool RimByRises(const Still& still, double x, double y, double from, double to, int keep, double reach,
                double rMin, double rMax, double noise, PupilFit* fit)
{
    EdgeRule rule{Across(noise), noise > 3.0 ? 3 : 2, 0, 255.0, 0.0, 255.0, keep, false};
    rule.least = EdgeOfNoise * RiseNoise(noise, rule);
    std::vector<EdgePoint> points;
    RayBundle rays;
    PupilEdges(still, x, y, from, to, rule, points, rays);
    CapWeights(points, 2.0);
    Circle p{};
    if (!VoteCircle(points, x, y, reach, rMin, rMax, &p) || RefineCircle(points, PupilRays, 2.0, &p).support < 0.3)
        return false;
    return TracePupil(still, p, rule, noise, false, true, rays, fit);
}

// A pupil's rim inside a circle that may be its iris: rises along rays from the circle's centre (a
// pupil lies close to the middle of its iris), as a glasses reflection over part of the iris may
// leave its unveiled part darker than the pupil.
bool InnerRim(const Still& still, const Circle& c, double noise, PupilFit* fit)
{
    return RimByRises(still, c.x, c.y, std::max(2.0, 0.1 * c.r), 0.8 * c.r, 2, std::max(6.0, 0.15 * c.r),
                      std::max(SmallestPupilRadius - 2.0, 0.15 * c.r), 0.75 * c.r, noise, fit);
}

// A circle fitted to a dark spot that fewer of its rays see than a pupil's must, but at least this
// share, may be the part of a pupil that a band of light from glasses leaves dark.
constexpr double PartSupport = 0.2;
// Such a part gives a circle smaller than the pupil and off its centre, seen only along the pupil's
// rim that lies outside the band. But it lies inside the pupil, whose rim every ray from it crosses,
// veiled or not: the strongest rises along those rays, looked for without levels of grey, vote for a
// wider circle around it, which is traced as a pupil's. It must hold the part and be veiled over a
// good share of its inside, as a pupil under a band is.
bool RimAroundPart(const Still& still, const Circle& part, double noise, PupilFit* fit)
{
    const double reach = std::min(LargestPupilRadius * 1.2, 3.0 * part.r + 6.0);
    if (!RimByRises(still, part.x, part.y, 2.0, reach, 3, std::max(6.0, 1.5 * part.r),
                    std::max(SmallestPupilRadius - 2.0, part.r), reach, noise, fit))
        return false;
    const Circle& c = fit->circle;
    if (std::hypot(c.x - part.x, c.y - part.y) + part.r > c.r + 2.0)
        return false;
    const double step = fit->light - fit->dark;
    return LightShare(still, c, 0.85, fit->dark + 0.5 * step, GlareOver(fit->light)) >= Accept.grownPupilVeiled;
}

// The levels a part of a pupil under a lid is traced with: its rim rises half-way from its grey to
// its iris's, and a rise into something far lighter than the iris is a reflection.
EdgeRule PartRule(const PupilFit& part, double noise)
{
    const double step = part.light - part.dark;
    EdgeRule rule{Across(noise), noise > 3.0 ? 3 : 2, 0, part.dark + 0.5 * step, part.dark + 0.5 * step,
                  GlareOver(part.light), 2, true};
    WidenForStep(noise, step, part.circle.r, rule);
    rule.least = std::max(0.12 * step, EdgeOfNoise * RiseNoise(noise, rule));
    return rule;
}

// Which of the pupil's rays see circle `c`: those with an edge point within `tolerance` px of it.
std::vector<char> RaysSeeing(const std::vector<EdgePoint>& points, const Circle& c, double tolerance)
{
    std::vector<char> sees(PupilRays, 0);
    for (const EdgePoint& e : points)
        if (std::fabs(std::hypot(e.x - c.x, e.y - c.y) - c.r) <= tolerance)
            sees[static_cast<size_t>(e.ray)] = 1;
    return sees;
}

// The grey all over a circle that a lid may cross, on 48 spokes of 13 points each out to 2 px inside
// its rim: `take` gets each point's height, its distance from the centre and its grey. The pupil's
// own grey is taken within 0.85 of the radius, clear of its rim; the lid's beyond its edge out to
// near the rim, as a pupil little wider than the band two lids leave reaches beyond their edges only
// there.
template <typename Take>
void LidSamples(const Still& still, const Circle& c, Take take)
{
    for (int k = 0; k < 48; ++k) {
        const double a = 2 * Pi * k / 48;
        for (int s = 1; s < 14; ++s) {
            const double rr = (c.r - 2.0) * s / 13;
            const double y = c.y + rr * std::sin(a);
            double v = 0;
            if (still.Sample(c.x + rr * std::cos(a), y, &v))
                take(y, rr, v);
        }
    }
}

// Whether a circle a lid crosses is a pupil's by its grey: dark all over short of the lid's edge
// (`dark` points, `darkLight` of them above the level half-way to the iris) and light beyond it
// (`beyond` points, `beyondLight` of them above that level).
bool DarkShortOfLid(int dark, int darkLight, int beyond, int beyondLight)
{
    return dark > 0 && beyond > 0 && darkLight <= Accept.pupilLightShare * dark && 2 * beyondLight >= beyond;
}

// A lid's edge straight across a pupil leaves of it the part on the far side of the edge, and the
// circle fitted to that part is inscribed in it: rim and lid edge together, seen by few of its rays.
// Two lids across it leave a band, whose circle touches both edges. The pupil's own rim is the arc
// that the part shows away from the lids. Each case is tried: the upper lid, the lower lid, or both.
// The rises along rays from the part's centre that lie in the part vote for a wider circle, centred
// toward the lid; it is taken where, from its own centre, most of its rays whose rim lies in the part
// see it, the part inside it is dark all over and its inside beyond the lid's edge light (the lid).
// Its levels are the part's. Each circle taken is handed on, to be judged with its limbus.
constexpr double BeyondLidSeen = 0.8;
// How far toward the lid's edge, in radii of the part, a rim point still lies in the part.
constexpr double PartReach = 0.8;
template <typename Take>
void RimBeyondLid(const Still& still, const PupilFit& part, double noise, Take take)
{
    const Circle& c = part.circle;
    const double step = part.light - part.dark;
    const EdgeRule rule = PartRule(part, noise);
    const double reach = std::min(LargestPupilRadius * 1.2, 2.5 * c.r + 6.0);
    std::vector<EdgePoint> points, inPart, traced;
    RayBundle rays, own;
    PupilEdges(still, c.x, c.y, std::max(1.0, 0.5 * c.r - 2.0), reach, rule, points, rays);
    CapWeights(points, 2.0);
    const double level = part.dark + 0.5 * step, glare = GlareOver(part.light);
    // `lid`: the upper lid (-1), the lower (+1) or both (0). How far a point lies from the part's
    // centre toward the lid's edge, in radii of the part: 1 at the edge.
    for (const int lid : {-1, 1, 0}) {
        auto toward = [&c, lid](double y) { return (lid == 0 ? std::fabs(y - c.y) : lid * (y - c.y)) / c.r; };
        inPart.clear();
        for (const EdgePoint& e : points)
            if (toward(e.y) <= PartReach)
                inPart.push_back(e);
        Circle r{};
        if (!VoteCircle(inPart, c.x, c.y + lid * 0.6 * c.r, lid == 0 ? 0.5 * c.r : 0.7 * c.r, 1.15 * c.r, reach, &r) ||
            RefineCircle(inPart, PupilRays, std::max(1.5, 0.04 * r.r), &r).support <= 0 ||
            (lid != 0 && lid * (r.y - c.y) < 0.2 * c.r) || std::hypot(r.x - c.x, r.y - c.y) + c.r > r.r + 2.0 ||
            r.r > LargestPupilRadius)
            continue;
        // From its own centre: its rays whose rim lies in the part must see it.
        PupilEdges(still, r.x, r.y, std::max(1.0, 0.5 * r.r - 2.0), 1.5 * r.r + 6.0, rule, traced, own);
        const double tolerance = std::max(1.5, 0.04 * r.r);
        // Settled on the rim its own rays see in the part.
        inPart.clear();
        for (const EdgePoint& e : traced)
            if (toward(e.y) <= PartReach)
                inPart.push_back(e);
        Circle settled = r;
        if (RefineCircle(inPart, PupilRays, tolerance, &settled).support > 0 &&
            std::hypot(settled.x - r.x, settled.y - r.y) < 0.2 * r.r && std::fabs(settled.r - r.r) < 0.2 * r.r)
            r = settled;
        const std::vector<char> sees = RaysSeeing(traced, r, tolerance);
        int expected = 0, seen = 0;
        for (int ray = 0; ray < PupilRays; ++ray)
            if (toward(r.y + r.r * DirectionsOf<PupilRays>()[ray].dy) <= PartReach) {
                ++expected;
                seen += sees[static_cast<size_t>(ray)];
            }
        const double share = static_cast<double>(seen) / std::max(1, expected);
        if (expected < PupilRays / 5 || share < BeyondLidSeen)
            continue;
        // The part dark all over, beyond the lid's edge light.
        int dark = 0, darkLight = 0, beyond = 0, beyondLight = 0;
        LidSamples(still, r, [&](double y, double rr, double v) {
            // A reflection is left out of the pupil; the lid may be as light.
            if (toward(y) < 0.6) {
                if (rr <= 0.85 * r.r && v <= glare) {
                    ++dark;
                    darkLight += v > level ? 1 : 0;
                }
            } else if (toward(y) > 1.3) {
                ++beyond;
                beyondLight += v > level ? 1 : 0;
            }
        });
        if (!DarkShortOfLid(dark, darkLight, beyond, beyondLight))
            continue;
        take(PupilFit{r, static_cast<double>(std::count(sees.begin(), sees.end(), 1)) / PupilRays, part.dark,
                      part.light, part.faint, true});
    }
}

// A lid's edge may cross a pupil whose own circle the spot gave: the rays toward the lid see no rim,
// and too few rays see it for a pupil. Toward each lid, the lid's edge is taken at the farthest rim
// its rays see (the second farthest, so that one stray rise does not move it). The circle is taken
// where nearly all its rays short of both edges see it, an edge hides at least `CutByLidHidden` of
// the radius toward its lid, the inside short of the edges is dark all over and what lies beyond a
// hiding edge light (the lid). Its levels are the part's; the circle taken is handed on, to be judged
// with its limbus.
constexpr double CutByLidHidden = 0.3;
// How far, in radii, the samples of the inside and of the lid keep from the lid's edge.
constexpr double CutByLidMargin = 0.15;
template <typename Take>
void PupilCutByLids(const Still& still, const PupilFit& part, double noise, Take take)
{
    const Circle& c = part.circle;
    const double step = part.light - part.dark;
    const EdgeRule rule = PartRule(part, noise);
    std::vector<EdgePoint> points;
    RayBundle rays;
    PupilEdges(still, c.x, c.y, std::max(1.0, 0.5 * c.r - 2.0), 1.5 * c.r + 6.0, rule, points, rays);
    const double tolerance = std::max(1.5, 0.04 * c.r);
    const std::vector<char> sees = RaysSeeing(points, c, tolerance);
    // How far up (toward the upper lid) and down each seen rim lies, in radii.
    std::vector<double> up, down;
    for (int ray = 0; ray < PupilRays; ++ray)
        if (sees[static_cast<size_t>(ray)]) {
            up.push_back(-DirectionsOf<PupilRays>()[ray].dy);
            down.push_back(DirectionsOf<PupilRays>()[ray].dy);
        }
    if (up.size() < 3)
        return;
    auto secondFarthest = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + 1, v.end(), std::greater<double>());
        return v[1];
    };
    const double upEdge = secondFarthest(up), downEdge = secondFarthest(down);
    const bool upperHides = upEdge <= 1.0 - CutByLidHidden, lowerHides = downEdge <= 1.0 - CutByLidHidden;
    if (!upperHides && !lowerHides)
        return;
    int expected = 0, seen = 0;
    for (int ray = 0; ray < PupilRays; ++ray) {
        const double dy = DirectionsOf<PupilRays>()[ray].dy;
        if (-dy <= upEdge && dy <= downEdge) {
            ++expected;
            seen += sees[static_cast<size_t>(ray)];
        }
    }
    if (expected < PupilRays / 5 || seen < BeyondLidSeen * expected)
        return;
    const double level = part.dark + 0.5 * step, glare = GlareOver(part.light);
    int dark = 0, darkLight = 0, beyond = 0, beyondLight = 0;
    LidSamples(still, c, [&](double y, double rr, double v) {
        const double down = (y - c.y) / c.r;
        if (-down < upEdge - CutByLidMargin && down < downEdge - CutByLidMargin) {
            // A reflection is left out of the pupil; the lid may be as light.
            if (rr <= 0.85 * c.r && v <= glare) {
                ++dark;
                darkLight += v > level ? 1 : 0;
            }
        } else if ((upperHides && -down > upEdge + CutByLidMargin) ||
                   (lowerHides && down > downEdge + CutByLidMargin)) {
            ++beyond;
            beyondLight += v > level ? 1 : 0;
        }
    });
    if (DarkShortOfLid(dark, darkLight, beyond, beyondLight))
        take(PupilFit{c, static_cast<double>(seen) / PupilRays, part.dark, part.light, part.faint, true});
}

// Two parts count as the ends of one band where their heights differ by at most `BandEndsLevel` of
// their mean radius, they lie between one and `BandEndsApart` radii apart across, the wider is at most
// 1.6 times the narrower and their greys differ by at most `BandEndsGrey` of the smaller step.
constexpr double BandEndsLevel = 0.3;
constexpr double BandEndsApart = 5.0;
constexpr double BandEndsGrey = 0.2;

// How far out from its centre a pupil held by an iris may reach, in radii of the iris.
constexpr double HeldPupilInside = 0.9;

}  // namespace

bool FindIris(const uint8_t* bits, int32_t width, int32_t height, IrisFinding* finding)
{
    if (!bits || !finding || width < 64 || height < 64)
        return false;
    const Still still{bits, width, height};
    const double noise = NoiseLevel(still);
    Coarse coarse;
    BuildCoarse(still, coarse);
    // Opening: reflections up to a few cells across vanish, dark spots keep their size.
    RankFilter(coarse.cells, coarse.width, coarse.height, 2, true);
    RankFilter(coarse.cells, coarse.width, coarse.height, 2, false);

    // Every eye judged good, and every circle that turned out to hold a pupil of its own: such a
    // circle is an iris, whichever candidate it came from, and never a pupil.
    std::vector<Eye> eyes;
    std::vector<Circle> irides;
    // Circles fitted to a spot, or to a disc inside or beside one, that are wide enough to be an iris,
    // each once: the disc inside a spot no circle fits may lead to the iris's own rim.
    std::vector<Circle> wide;
    // A pupil found inside a circle, well seen and near its middle, makes the circle an iris. A disc
    // that reaches the circle's rim is not such a pupil: it is the part of a pupil that a lid across
    // it leaves, inscribed between the lid's edge and the rim.
    auto holdsPupil = [](const Circle& c, const PupilFit& within) {
        const double offset = std::hypot(within.circle.x - c.x, within.circle.y - c.y);
        return within.support >= Accept.pupilSupport && within.circle.r < Accept.largestPupilShare * c.r &&
               offset < 0.5 * c.r && offset + within.circle.r < HeldPupilInside * c.r;
    };
    // Pupils fitted to a spot that too few of their rays see to be a pupil's, each circle once: the
    // part of a pupil that a band of light leaves dark may lead to its whole rim, and so may the part
    // that a lid across it leaves.
    std::vector<PupilFit> parts;
    auto addOnce = [](std::vector<Circle>& circles, const Circle& c) {
        if (std::none_of(circles.begin(), circles.end(), [&c](const Circle& w) { return Alike(w, c, 0.1); }))
            circles.push_back(c);
    };
    // Pupil fits that nearly all their rays see, kept before they are judged: the pupil of an eye too
    // near is too wide to pass as one, but still tells what lies beside it (`dwarfed`).
    std::vector<PupilFit> discs;
    auto tryEye = [&](const PupilFit& pupil) {
        if (pupil.support >= Accept.dwarfingSupport)
            discs.push_back(pupil);
        if (pupil.support >= PartSupport && pupil.support < Accept.pupilSupport &&
            std::none_of(parts.begin(), parts.end(),
                         [&pupil](const PupilFit& p) { return Alike(p.circle, pupil.circle, 0.1); }))
            parts.push_back(pupil);
        Eye eye{};
        if (JudgeEye(still, pupil, noise, &eye))
            eyes.push_back(eye);
    };
    auto addWide = [&](const Circle& c) {
        if (c.r >= SmallestIrisRadius)
            addOnce(wide, c);
    };
    // An eye found beside a disc that is wider than its iris and darker than its pupil is a lash or a
    // fold of the lid of an eye too near, whose pupil the disc is.
    auto dwarfed = [&discs](const Eye& eye) {
        return std::any_of(discs.begin(), discs.end(), [&eye](const PupilFit& d) {
            return d.circle.r > eye.iris.r &&
                   std::hypot(d.circle.x - eye.iris.x, d.circle.y - eye.iris.y) > d.circle.r + eye.iris.r &&
                   eye.pupilDark - d.dark > Accept.dwarfingDarker * eye.pupilStep;
        });
    };
    auto isIris = [&](const Circle& p) {
        return std::any_of(irides.begin(), irides.end(), [&p](const Circle& c) { return Alike(p, c, 0.15); });
    };
    // The eye seen best, one taken by a loosened rule only where no other was seen; the first of
    // equals.
    auto seenBest = [&] {
        const Eye* best = nullptr;
        for (const Eye& eye : eyes)
            if (!isIris(eye.pupil) && !dwarfed(eye) &&
                (!best || (eye.doubtful == best->doubtful ? eye.score > best->score : best->doubtful)))
                best = &eye;
        return best;
    };
    // Whether an eye was seen that no loosened rule took: the costlier looks below are spared then.
    auto seenClearly = [&] {
        const Eye* best = seenBest();
        return best && !best->doubtful;
    };
    auto look = [&](const Spot& spot) {
        PupilFit pupil{};
        const bool fitted = FitPupil(still, spot, noise, &pupil);
        // A small pupil in a dark iris leaves the iris as the darkest spot of its size: a clearly darker
        // disc inside the circle found is the pupil, and the circle its iris. When no circle fits the
        // spot (an iris whose rim the lids hide), the disc is looked for inside the spot itself.
        const Circle c = fitted ? pupil.circle : Circle{spot.x, spot.y, 0.6 * spot.size};
        auto tryInside = [&](const Spot& disc) {
            PupilFit within{};
            if (!FitPupil(still, disc, noise, &within))
                return false;
            tryEye(within);
            addWide(within.circle);
            if (fitted && holdsPupil(c, within))
                irides.push_back(c);
            return !within.faint;
        };
        // The grey around a pupil is that of the lightest fifth of the inside, as a pupil may fill two
        // thirds of its iris, or else that of the median, as a glasses reflection may veil the rest.
        // The second disc is tried where it lies apart from the first, or where the first gave no
        // circle from its own levels: its rim is then traced with the levels of the median grey, which
        // may fit where those of the lighter grey did not (a veil over the pupil, a dark iris close to
        // the pupil's grey), and more closely than a circle found only with a smaller step.
        const double reach = 0.85 * c.r;
        const std::vector<BoxSample> inside = DiscSamples(still, c.x, c.y, reach);
        Spot inner{}, veiled{};
        const bool innerFitted = InnerSpot(inside, reach, noise, 0.8, &inner) && tryInside(inner);
        if (InnerSpot(inside, reach, noise, 0.5, &veiled) &&
            (!innerFitted || std::hypot(veiled.x - inner.x, veiled.y - inner.y) >= 0.1 * c.r))
            tryInside(veiled);
        if (!fitted)
            return;
        addWide(c);
        tryEye(pupil);
        // Heavy lids over a dark iris leave a dark band whose ends outrank the pupil between them: a
        // darker disc beside the circle found may be the pupil. The grey around it is first that of the
        // lightest fifth of a disc wider than the circle; where that disc takes in the skin above and
        // below the band, the whole band lies below the level this grey sets, and the disc found is as
        // wide as the band. The median grey then sets a level that the pupil alone lies below. That
        // second look is made only while no eye has been seen clearly.
        const double wider = 1.7 * c.r;
        const std::vector<BoxSample> around = DiscSamples(still, c.x, c.y, wider);
        auto apart = [&c](const Spot& a, const Spot& b) { return std::hypot(a.x - b.x, a.y - b.y) > 0.25 * c.r; };
        auto tryBeside = [&](const Spot& disc) {
            PupilFit near{};
            if (apart(disc, inner) && FitPupil(still, disc, noise, &near)) {
                tryEye(near);
                addWide(near.circle);
            }
        };
        Spot beside{}, besideOfMedian{};
        const bool besideFound = InnerSpot(around, wider, noise, 0.8, &beside);
        if (besideFound)
            tryBeside(beside);
        if ((!besideFound || beside.size > 2.0 * c.r) && !seenClearly() &&
            InnerSpot(around, wider, noise, 0.5, &besideOfMedian) &&
            (!besideFound || apart(besideOfMedian, beside)))
            tryBeside(besideOfMedian);
    };
    std::vector<Spot> nested;
    for (const Spot& spot : DarkSpots(coarse, &nested))
        look(spot);
    // The smaller dark square inside the best one only where no eye was seen: it costs time.
    if (!seenClearly())
        for (const Spot& spot : nested)
            look(spot);
    // Where still no eye was seen, a circle wide enough to be an iris is searched for a pupil's rim
    // by its rises alone (a glasses reflection over the iris, a pupil little darker than a dark iris).
    if (!seenClearly())
        for (const Circle& c : wide) {
            PupilFit rim{};
            if (!InnerRim(still, c, noise, &rim))
                continue;
            tryEye(rim);
            if (holdsPupil(c, rim))
                irides.push_back(c);
        }
    // Where still none was seen, the rim of a pupil is looked for around each part of one found so far
    // (not around the parts these looks add).
    if (!seenClearly())
        for (size_t i = 0, n = parts.size(); i < n; ++i) {
            PupilFit rim{};
            if (RimAroundPart(still, parts[i].circle, noise, &rim))
                tryEye(rim);
        }
    // Where none yet, each part (these looks' own too) may be what a lid across a pupil leaves of it.
    // The part is copied: the eyes tried add parts of their own.
    if (!seenClearly())
        for (size_t i = 0, n = parts.size(); i < n; ++i) {
            const PupilFit part = parts[i];
            RimBeyondLid(still, part, noise, tryEye);
            PupilCutByLids(still, part, noise, tryEye);
        }
    // Where none yet, two parts on one level, alike in size and grey, may be the two ends of the band
    // that two lids leave of a pupil wider than the band: the circle inscribed in the band midway
    // between them is looked at as a part of its own. The parts are copied, as above.
    if (!seenClearly())
        for (size_t i = 0, n = parts.size(); i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                const PupilFit a = parts[i], b = parts[j];
                const double r = 0.5 * (a.circle.r + b.circle.r);
                const double apart = std::fabs(a.circle.x - b.circle.x);
                const double step = std::min(a.light - a.dark, b.light - b.dark);
                if (std::fabs(a.circle.y - b.circle.y) > BandEndsLevel * r || apart < r || apart > BandEndsApart * r ||
                    std::max(a.circle.r, b.circle.r) > 1.6 * std::min(a.circle.r, b.circle.r) ||
                    std::fabs(a.dark - b.dark) > BandEndsGrey * step)
                    continue;
                const PupilFit between{Circle{0.5 * (a.circle.x + b.circle.x), 0.5 * (a.circle.y + b.circle.y), r},
                                       0.5 * (a.support + b.support), 0.5 * (a.dark + b.dark),
                                       0.5 * (a.light + b.light), a.faint || b.faint};
                RimBeyondLid(still, between, noise, tryEye);
            }
    const Eye* best = seenBest();
    if (!best)
        return false;
    *finding = {best->pupil.x, best->pupil.y, best->pupil.r, best->iris.x, best->iris.y, best->iris.r};
    return true;
}
