// Checks the third eye-still generator itself (no finder is involved): sizes, the eye flag, truth within
// the ranges each condition promises, the order of grey levels across the truth circles on clean stills,
// determinism, and the mean grey of dim stills. Prints one line per failed check and a summary; the exit
// status is 1 on any failure.
//
//   eye_third_check [N]                          N stills per condition (default 20)
//   eye_third_check --write DIR CONDITION NUMBER  writes one still as DIR/third_<name>_<number>.pgm
#include "bench/eye_third.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Indexed by condition value, in the order of the enum. The list is kept apart from
// ThirdConditions so that a renamed or moved row there shows up as a failed check.
const char* const ExpectedNames[ThirdConditionCount] = {
    "clean",      "heavy_lids", "lashes_reflections", "blur", "noise",        "small_iris", "large_iris",
    "off_centre", "dim",        "closed_eye",         "skin", "flat_texture", "too_far",    "too_near"};

// Tallies over the whole run, raised by Check alone; main prints both and takes its exit status
// from Failures.
int Checks = 0, Failures = 0;

// Counts every call but prints only on failure. A number of -1 marks a check on the table or on a
// whole condition instead of one still. The text in `what` is built by the caller even when the
// check passes.
void Check(bool ok, const char* condition, int number, const std::string& what)
{
    ++Checks;
    if (ok)
        return;
    ++Failures;
    std::printf("FAIL %s #%d: %s\n", condition, number, what.c_str());
}

// All arguments travel as double, so counts and flags must be printed with %.0f, not %d. Arguments
// the format does not use are ignored, and text beyond 255 characters is cut off.
std::string Format(const char* fmt, double a = 0, double b = 0, double c = 0)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

constexpr double Pi = 3.14159265358979323846;

// Median grey of the pixels whose distance from (cx, cy) lies in [r0, r1] and whose direction lies within
// `halfAngle` radians of the horizontal (either side); a negative halfAngle takes every direction.
double BandMedian(const ThirdStill& s, double cx, double cy, double r0, double r1, double halfAngle, int* count)
{
    std::vector<uint8_t> v;
    // The box around the outer circle is clipped to the still, so a band that runs past a border
    // is measured on the pixels that exist.
    int x0 = std::max(0, int(std::floor(cx - r1))), x1 = std::min(s.width - 1, int(std::ceil(cx + r1)));
    int y0 = std::max(0, int(std::floor(cy - r1))), y1 = std::min(s.height - 1, int(std::ceil(cy + r1)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            if (d < r0 || d > r1)
                continue;
            // The absolute values fold all four quadrants into 0 to 90 degrees, so one comparison
            // admits the wedges on both the left and the right. The centre itself has angle 0 and
            // passes.
            if (halfAngle >= 0 && std::atan2(std::abs(dy), std::abs(dx)) > halfAngle)
                continue;
            v.push_back(s.pixels[size_t(y) * size_t(s.width) + size_t(x)]);
        }
    }
    *count = int(v.size());
    // An empty band gives -1, which no grey level can be; the caller also sees it as a count of 0.
    if (v.empty())
        return -1;
    // A full sort is not needed for the middle value. With an even number of pixels this is the
    // upper of the two middle ones: 10, 20, 30, 40 gives 30.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A robust estimate of the pixel noise: the median absolute difference of horizontal neighbours, scaled
// to a standard deviation; texture edges are few enough not to move the median much.
double NoiseEstimate(const ThirdStill& s)
{
    // Every second row and pairs that share no pixel give a quarter as many differences as pixels:
    // 640 x 480 = 307200 for a still of 1280 x 960. The still must be at least two pixels wide, or
    // there is no median to take.
    std::vector<int> d;
    d.reserve(size_t(s.width) * size_t(s.height) / 4);
    for (int y = 0; y < s.height; y += 2) {
        const uint8_t* row = s.pixels.data() + size_t(y) * size_t(s.width);
        for (int x = 0; x + 1 < s.width; x += 2)
            d.push_back(std::abs(int(row[x + 1]) - int(row[x])));
    }
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    // 1.4826 turns a median absolute deviation into a standard deviation for normal noise, and the
    // difference of two independent pixels spreads sqrt(2) times as wide as one. A median
    // difference of 2 thus gives 1.4826 * 2 / 1.414 = 2.10 grey levels.
    return 1.4826 * d[d.size() / 2] / std::sqrt(2.0);
}

bool WritePgm(const std::string& path, const ThirdStill& s)
{
    // Binary mode keeps Windows from turning bytes of value 10 in the pixels into two bytes.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P5\n%d %d\n255\n", s.width, s.height);
    bool ok = std::fwrite(s.pixels.data(), 1, s.pixels.size(), f) == s.pixels.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered bytes may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

int WriteOne(const char* dir, const char* conditionText, const char* numberText)
{
    int condition = -1;
    for (int c = 0; c < ThirdConditionCount; ++c)
        if (std::strcmp(conditionText, ThirdConditions[c].name) == 0)
            condition = c;
    char* end = nullptr;
    // The condition may also be given by its enum value, tried only when no name matched. The
    // whole text must be a number in range; the test of the first character rejects an empty text,
    // which strtol would otherwise leave at its end with value 0.
    if (condition < 0) {
        long v = std::strtol(conditionText, &end, 10);
        if (*conditionText && end && *end == 0 && v >= 0 && v < ThirdConditionCount)
            condition = int(v);
    }
    long number = std::strtol(numberText, &end, 10);
    if (condition < 0 || !end || *end != 0) {
        std::fprintf(stderr, "unknown condition or bad number: %s %s\n", conditionText, numberText);
        return 2;
    }
    ThirdStill s;
    MakeThirdStill(ThirdCondition(condition), int(number), &s);
    std::string path =
        std::string(dir) + "/third_" + ThirdConditions[condition].name + "_" + std::to_string(number) + ".pgm";
    if (!WritePgm(path, s)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 2;
    }
    std::printf("%s eye=%d pupil (%.2f, %.2f) r %.2f iris (%.2f, %.2f) r %.2f\n", path.c_str(), s.eye ? 1 : 0, s.pupilX,
                s.pupilY, s.pupilRadius, s.irisX, s.irisY, s.irisRadius);
    return 0;
}

// Inclusive bounds of the true iris radius in pixels. They restate what the generator promises, so
// a change of range there must be made here as well.
void IrisRange(ThirdCondition c, double* lo, double* hi)
{
    *lo = 90, *hi = 150;
    if (c == ThirdSmallIris)
        *lo = 70, *hi = 90;
    if (c == ThirdLargeIris)
        *lo = 150, *hi = 200;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the count is parsed, because atoi would read "--write" as 0 and end in the
    // usage message.
    if (argc >= 2 && std::strcmp(argv[1], "--write") == 0) {
        if (argc != 5) {
            std::fprintf(stderr, "usage: %s --write DIR CONDITION NUMBER\n", argv[0]);
            return 2;
        }
        return WriteOne(argv[2], argv[3], argv[4]);
    }
    int n = 20;
    if (argc >= 2) {
        n = std::atoi(argv[1]);
        if (n < 1) {
            std::fprintf(stderr, "usage: %s [N] | --write DIR CONDITION NUMBER\n", argv[0]);
            return 2;
        }
    }

    double noiseClean = 0, noiseNoisy = 0;
    double totalMs = 0;
    int made = 0;
    for (int ci = 0; ci < ThirdConditionCount; ++ci) {
        const ThirdConditionRow& row = ThirdConditions[ci];
        ThirdCondition c = ThirdCondition(ci);
        const char* name = row.name ? row.name : "?";
        // Code that indexes the table by condition value, as WriteOne does, relies on row i
        // describing condition i.
        Check(row.condition == c, name, -1, "table row out of order");
        Check(row.name && std::strcmp(row.name, ExpectedNames[ci]) == 0, name, -1,
              std::string("condition name should be ") + ExpectedNames[ci]);
        // The enum lists the conditions with an eye first, ThirdDim being the last of them.
        Check(row.eye == (ci <= ThirdDim), name, -1, "eye flag in the table");
        double ms = 0, minGrey = 1e9, maxGrey = -1e9;
        std::vector<uint8_t> first;
        for (int k = 0; k < n; ++k) {
            ThirdStill s;
            // The clock covers this first making alone; the second one, for the determinism check,
            // is left out of the time.
            auto t0 = std::chrono::steady_clock::now();
            MakeThirdStill(c, k, &s);
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++made;
            bool sized = s.width == ThirdWidth && s.height == ThirdHeight &&
                         s.pixels.size() == size_t(ThirdWidth) * size_t(ThirdHeight);
            Check(sized, name, k,
                  Format("size %.0f x %.0f with %.0f bytes", s.width, s.height, double(s.pixels.size())));
            // The checks below address pixels by width and height, so a still of the wrong size
            // must not reach them.
            if (!sized)
                continue;
            Check(s.eye == row.eye, name, k, Format("eye flag %.0f", s.eye));

            double mean = 0;
            for (uint8_t p : s.pixels)
                mean += p;
            mean /= double(s.pixels.size());
            minGrey = std::min(minGrey, mean), maxGrey = std::max(maxGrey, mean);
            Check(mean > 5 && mean < 250, name, k, Format("mean grey %.1f: blank still", mean));

            if (row.eye) {
                double lo, hi;
                IrisRange(c, &lo, &hi);
                double R = s.irisRadius;
                Check(R >= lo && R <= hi, name, k, Format("iris radius %.2f outside %.0f-%.0f", R, lo, hi));
                // A radius of zero yields ratio 0, which fails the range below instead of dividing
                // by zero.
                double ratio = R > 0 ? s.pupilRadius / R : 0;
                Check(ratio >= 0.2 && ratio <= 0.65, name, k, Format("pupil/iris radius ratio %.3f", ratio));
                double off = std::hypot(s.pupilX - s.irisX, s.pupilY - s.irisY);
                Check(off <= 0.08 * R + 1e-9, name, k, Format("pupil %.2f px off the iris centre (R %.2f)", off, R));
                // Distance from the iris circle to the nearest border, the last pixel centre being
                // at size - 1. An iris at (640, 480) with R 120 has 520, 519, 360 and 359 px to
                // the four sides, so the gap is 359.
                double gap = std::min(
                    {s.irisX - R, (ThirdWidth - 1) - s.irisX - R, s.irisY - R, (ThirdHeight - 1) - s.irisY - R});
                if (c == ThirdOffCentre) {
                    // The extreme point of the slightly elliptical iris is 5-60 px from a border; its mean
                    // circle may sit up to 2.6 % of R nearer or farther.
                    Check(gap >= 5 - 0.026 * R && gap <= 60 + 0.026 * R, name, k,
                          Format("nearest border %.2f px from the iris circle, not 5-60", gap));
                } else {
                    Check(gap > 60, name, k, Format("iris only %.2f px from a border", gap));
                }
                if (c == ThirdClean) {
                    double rp = s.pupilRadius;
                    int np, ni, ns;
                    double pupil = BandMedian(s, s.pupilX, s.pupilY, 0, 0.7 * rp, -1, &np);
                    // The middle 30 % of the ring between the two radii: for rp 48 and R 120, from
                    // 73.2 to 94.8 px. The band is centred on the iris, yet a pupil shifted by the
                    // permitted 0.08 R (9.6 px) reaches only 57.6 px and stays out of it.
                    double iris =
                        BandMedian(s, s.irisX, s.irisY, rp + 0.35 * (R - rp), rp + 0.65 * (R - rp), 35 * Pi / 180, &ni);
                    // Starts a little outside the iris edge, at 132.6 to 147 px for R 120, and
                    // keeps to a narrow wedge at either side.
                    double sclera = BandMedian(s, s.irisX, s.irisY, 1.08 * R + 3, 1.2 * R + 3, 12 * Pi / 180, &ns);
                    Check(np > 50 && ni > 50 && ns > 50, name, k,
                          Format("bands too small: %.0f %.0f %.0f", np, ni, ns));
                    Check(pupil + 2 <= iris, name, k,
                          Format("pupil median %.0f not darker than iris median %.0f", pupil, iris));
                    Check(iris + 2 <= sclera, name, k,
                          Format("iris median %.0f not darker than sclera median %.0f", iris, sclera));
                    noiseClean += NoiseEstimate(s);
                }
                if (c == ThirdNoise)
                    noiseNoisy += NoiseEstimate(s);
                if (c == ThirdDim)
                    Check(mean >= 40 && mean <= 70, name, k, Format("dim mean grey %.2f outside 40-70", mean));
            } else {
                // The truth fields of an eye-free still must keep the zeros ThirdStill starts
                // with.
                Check(s.pupilX == 0 && s.pupilY == 0 && s.pupilRadius == 0 && s.irisX == 0 && s.irisY == 0 &&
                          s.irisRadius == 0,
                      name, k, "eye-free still carries truth");
            }

            // Made into a fresh still so nothing carries over. The truth is compared exactly,
            // without tolerance, because the same condition and number must repeat the same
            // arithmetic.
            ThirdStill again;
            MakeThirdStill(c, k, &again);
            Check(again.pixels == s.pixels && again.eye == s.eye && again.pupilX == s.pupilX &&
                      again.pupilY == s.pupilY && again.pupilRadius == s.pupilRadius && again.irisX == s.irisX &&
                      again.irisY == s.irisY && again.irisRadius == s.irisRadius,
                  name, k, "not deterministic: the same still made twice differs");
            if (k == 0)
                first = s.pixels;
            // Shows that the number really changes the picture; a run with N = 1 never gets here.
            if (k == 1)
                Check(s.pixels != first, name, k, "stills 0 and 1 are identical");
        }
        totalMs += ms;
        std::printf("%-20s %3d stills, mean grey %5.1f-%5.1f, %6.1f ms per still\n", name, n, minGrey, maxGrey, ms / n);
    }
    // The sums gathered over the n stills of each of the two conditions become means, which the
    // next check compares.
    noiseClean /= n, noiseNoisy /= n;
    Check(noiseNoisy > 2 * noiseClean, "noise", -1,
          Format("noise stills (%.2f) not clearly noisier than clean ones (%.2f)", noiseNoisy, noiseClean));
    std::printf("pixel noise estimate: clean %.2f, noise %.2f grey levels\n", noiseClean, noiseNoisy);
    std::printf("%d stills, %.1f ms per still on average; %d checks, %d failed\n", made, totalMs / made, Checks,
                Failures);
    return Failures ? 1 : 0;
}
