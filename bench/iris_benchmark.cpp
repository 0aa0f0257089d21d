// Benchmark of the iris finder: the evaluation set of the eye painter (stills of 1280 x 960 with known
// pupil and iris, per condition) goes through DuoGetIrisImage of DUOCAPI.dll as the program calls it,
// and the answers are compared with the truth. Prints one Markdown table: per condition the share of
// stills answered as they should be, the median and 95th percentile of the errors of both centres and
// radii (in whole pixels, as the program gets them), and the time per still on one thread, the fastest
// of five calls (the answers must agree), so that other work on the machine counts as little as it can.
//
//   iris_benchmark [--count N] [--first I]
//     N stills per condition (default 100), the set's stills I .. I + N - 1 of each (default 0); the
//     finder was tuned on the first stills, so other ranges show how it does on pictures it never saw.
//
// Exit status 0 when every target is met (median errors at most 1 px on clean stills and 2 px on the
// hardest, no still without an eye accepted, every still under 50 ms, the same answer on every call),
// 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "camera/duocapi.h"
#include "simcam/eye_painter.h"

namespace {

constexpr int32_t IrisWidth = IrisRequestWidth;
constexpr int32_t IrisHeight = IrisRequestHeight;
constexpr double CleanTarget = 1.0;
constexpr double HardestTarget = 2.0;
constexpr double TimeTarget = 50.0;

struct Errors {
    std::vector<double> pupilCentre, pupilRadius, irisCentre, irisRadius;
};

struct ConditionResult {
    int stills = 0;
    int right = 0;   // eye found (eye conditions) or refused (the others)
    int unsteady = 0;  // stills whose repeated calls gave different answers
    Errors errors;
    std::vector<double> milliseconds;  // per still, the fastest of its calls
    double slowestCall = 0;
};

// Calls per still: the fastest is its time, so that other work on the machine does not count.
constexpr int CallsPerStill = 5;

// Nearest-rank percentile; NaN for no values.
double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(share * values.size()));
    return values[std::min(values.size() - 1, rank > 0 ? rank - 1 : 0)];
}

std::string Cell(const std::vector<double>& values)
{
    if (values.empty())
        return "-";
    char text[64];
    snprintf(text, sizeof text, "%.2f / %.2f", Percentile(values, 0.5), Percentile(values, 0.95));
    return text;
}

std::vector<uint8_t> BottomUp(const EyeSample& s)
{
    std::vector<uint8_t> rows(s.pixels.size());
    for (int32_t y = 0; y < s.height; ++y)
        memcpy(&rows[static_cast<size_t>(s.height - 1 - y) * s.width], &s.pixels[static_cast<size_t>(y) * s.width],
               static_cast<size_t>(s.width));
    return rows;
}

// Paints the stills of one condition on every core.
std::vector<EyeSample> PaintCondition(EyeCondition condition, int first, int count)
{
    std::vector<EyeSample> samples(static_cast<size_t>(count));
    const unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 16));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t)
        threads.emplace_back([&samples, condition, first, count, t, workers] {
            for (int i = static_cast<int>(t); i < count; i += static_cast<int>(workers))
                MakeEyeSample(condition, first + i, &samples[static_cast<size_t>(i)]);
        });
    for (std::thread& thread : threads)
        thread.join();
    return samples;
}

void Measure(const EyeConditionRow& row, const std::vector<EyeSample>& samples, ConditionResult& result)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<uint8_t> iris(static_cast<size_t>(IrisWidth) * IrisHeight);
    for (const EyeSample& s : samples) {
        std::vector<uint8_t> still = BottomUp(s);
        IrisImageRequest r = IrisRequestFor(still.data(), s.width, s.height, iris.data());
        int32_t status = 0;
        double fastest = HUGE_VAL;
        IrisImageRequest first{};
        for (int call = 0; call < CallsPerStill; ++call) {
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            status = DuoGetIrisImage(&r);
            QueryPerformanceCounter(&end);
            const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                              static_cast<double>(frequency.QuadPart);
            fastest = std::min(fastest, ms);
            result.slowestCall = std::max(result.slowestCall, ms);
            if (call == 0)
                first = r;
            else if (memcmp(&first.Result, &r.Result, 9 * sizeof(int32_t)) != 0)
                ++result.unsteady;
        }
        result.milliseconds.push_back(fastest);
        ++result.stills;
        const bool found = status == 0 && r.Result == 0;
        if (!row.eye) {
            result.right += found ? 0 : 1;
            continue;
        }
        if (!found)
            continue;
        ++result.right;
        const EyeTruth& t = s.truth;
        result.errors.pupilCentre.push_back(std::hypot(r.CropX + r.Circle1X - t.pupilX, r.CropY + r.Circle1Y - t.pupilY));
        result.errors.pupilRadius.push_back(std::fabs(r.Circle1Radius - t.pupilRadius));
        result.errors.irisCentre.push_back(std::hypot(r.CropX + r.Circle2X - t.irisX, r.CropY + r.Circle2Y - t.irisY));
        result.errors.irisRadius.push_back(std::fabs(r.Circle2Radius - t.irisRadius));
    }
}

std::string ProcessorName()
{
    wchar_t name[128] = L"";
    DWORD bytes = sizeof(name) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &bytes) != ERROR_SUCCESS)
        return "unknown processor";
    std::string narrow;
    for (const wchar_t* c = name; *c; ++c)
        narrow += static_cast<char>(*c < 128 ? *c : '?');
    const size_t first = narrow.find_first_not_of(' ');
    return first == std::string::npos ? narrow : narrow.substr(first);
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 100;
    int first = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--first") == 0 && i + 1 < argc) {
            first = atoi(argv[++i]);
        } else {
            fprintf(stderr, "usage: iris_benchmark [--count N] [--first I]\n");
            return 2;
        }
    }
    if (count < 1 || count > 100000 || first < 0 || first > 100000000) {
        fprintf(stderr, "the count must be 1 .. 100000 and the first still 0 .. 100000000\n");
        return 2;
    }
    // Nothing from outside may change the answers: no control file (fail_iris), no trace.
    SetEnvironmentVariableW(L"SIMCAM_CONTROL", nullptr);
    SetEnvironmentVariableW(L"SIMCAM_TRACE", nullptr);
    // The finder runs on this one thread, after the stills of a condition have been painted on every
    // core. The thread is not tied to a core: on a busy machine it would then wait for that one.

    std::vector<ConditionResult> results(ConditionCount);
    std::vector<double> allTimes;
    double slowestCall = 0;
    int unsteady = 0;
    for (const EyeConditionRow& row : EyeConditions) {
        fprintf(stderr, "%s: painting %d stills\n", row.name, count);
        const std::vector<EyeSample> samples = PaintCondition(row.condition, first, count);
        for (const EyeSample& s : samples)
            if (s.truth.eye != row.eye) {
                fprintf(stderr, "the painter made a still of %s that %s an eye\n", row.name,
                        row.eye ? "lacks" : "has");
                return 2;
            }
        Measure(row, samples, results[row.condition]);
        const ConditionResult& r = results[row.condition];
        allTimes.insert(allTimes.end(), r.milliseconds.begin(), r.milliseconds.end());
        slowestCall = std::max(slowestCall, r.slowestCall);
        unsteady += r.unsteady;
        fprintf(stderr, "%s: %d of %d right\n", row.name, r.right, r.stills);
    }

    printf("Stills of %d x %d, numbers %d to %d of each condition; %s, finder on one thread.\n\n", SampleWidth,
           SampleHeight, first, first + count - 1, ProcessorName().c_str());
    printf("Errors in pixels, median / 95th percentile, over the stills whose eye was found; centres as "
           "distances, radii as differences.\n\n");
    printf("| Condition | Stills | Right | Pupil centre | Pupil radius | Iris centre | Iris radius | ms median / p95 |\n");
    printf("|---|---|---|---|---|---|---|---|\n");
    for (const EyeConditionRow& row : EyeConditions) {
        const ConditionResult& r = results[row.condition];
        char right[64];
        snprintf(right, sizeof right, "%.1f %% %s", 100.0 * r.right / r.stills, row.eye ? "found" : "refused");
        printf("| %s | %d | %s | %s | %s | %s | %s | %.1f / %.1f |\n", row.name, r.stills, right,
               Cell(r.errors.pupilCentre).c_str(), Cell(r.errors.pupilRadius).c_str(),
               Cell(r.errors.irisCentre).c_str(), Cell(r.errors.irisRadius).c_str(),
               Percentile(r.milliseconds, 0.5), Percentile(r.milliseconds, 0.95));
    }
    const double slowest = *std::max_element(allTimes.begin(), allTimes.end());
    printf("\nTime per still (the fastest of %d calls) over all %zu stills: median %.1f ms, 95th percentile %.1f ms, "
           "slowest %.1f ms. Slowest single call: %.1f ms.%s\n\n",
           CallsPerStill, allTimes.size(), Percentile(allTimes, 0.5), Percentile(allTimes, 0.95), slowest, slowestCall,
           unsteady ? " SOME REPEATED CALLS GAVE DIFFERENT ANSWERS." : "");

    // The targets.
    auto worstMedian = [](const ConditionResult& r) -> double {
        const Errors& e = r.errors;
        if (e.pupilCentre.empty())
            return HUGE_VAL;
        return std::max({Percentile(e.pupilCentre, 0.5), Percentile(e.pupilRadius, 0.5),
                         Percentile(e.irisCentre, 0.5), Percentile(e.irisRadius, 0.5)});
    };
    bool met = true;
    const double clean = worstMedian(results[ConditionClean]);
    const double hardest = worstMedian(results[ConditionHardest]);
    printf("Targets:\n\n");
    printf("- clean: largest median error %.2f px (target at most %.0f): %s\n", clean, CleanTarget,
           clean <= CleanTarget ? "met" : "MISSED");
    printf("- hardest: largest median error %.2f px (target at most %.0f): %s\n", hardest, HardestTarget,
           hardest <= HardestTarget ? "met" : "MISSED");
    met = met && clean <= CleanTarget && hardest <= HardestTarget;
    int accepted = 0, eyeFree = 0;
    for (const EyeConditionRow& row : EyeConditions)
        if (!row.eye) {
            accepted += results[row.condition].stills - results[row.condition].right;
            eyeFree += results[row.condition].stills;
        }
    printf("- stills without an eye accepted: %d of %d (target 0): %s\n", accepted, eyeFree, accepted == 0 ? "met" : "MISSED");
    printf("- slowest still %.1f ms (target under %.0f): %s\n", slowest, TimeTarget, slowest < TimeTarget ? "met" : "MISSED");
    met = met && accepted == 0 && slowest < TimeTarget && unsteady == 0;
    return met ? 0 : 1;
}
