// Benchmark of the iris finder on three sets of stills of 1280 x 960 with known pupil and iris: the
// third source's (bench/eye_third.cpp, made apart from the other two; by default its held-out part)
// and the eye model's (simcam/eye_model.cpp, made apart from the painter; by default its held-out
// part), on neither of which the finder was tuned, and the eye painter's evaluation set
// (simcam/eye_samples.cpp).
// Every still goes through DuoGetIrisImage of DUOCAPI.dll as the program calls it, and the answers are
// compared with the truth. Prints one Markdown table per set, the third source's first: per condition
// the share of stills answered as they should be, the median and 95th percentile of the errors of
// both centres and radii (in whole pixels, as the program gets them), and the time per still on one
// thread, the fastest of five calls (the answers must agree), so that other work on the machine
// counts as little as it can.
//
//   iris_benchmark [--count N] [--first I] [--model-first M] [--third-first T]
//     N stills per condition of each set (default 100); the painter's stills I .. I + N - 1 (default
//     0), the eye model's stills M .. M + N - 1 and the third source's T .. T + N - 1 (default: the
//     first held-out number of each).
//
// Exit status 0 when every target is met, 1 otherwise. On the third source's and on the eye model's
// sets: at least 97 % of the eyes found in every condition with an eye, median errors at most 1 px on
// clean stills and 2 px elsewhere, 95th percentile of the iris centre error at most 4 px under heavy
// lids, no still without an eye accepted, 95th percentile of the time under 50 ms. On the painter's
// set: median errors at most 1 px on clean stills and 2 px on the hardest, no still without an eye
// accepted, every still under 50 ms. On every set: the same answer on every call.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "camera/duocapi.h"
#include "bench/eye_third.h"
#include "simcam/eye_model.h"
#include "simcam/eye_painter.h"
#include "simcam/iris_finder.h"

namespace {

constexpr int32_t IrisWidth = IrisRequestWidth;
constexpr int32_t IrisHeight = IrisRequestHeight;
constexpr double CleanTarget = 1.0;     // largest median error on clean stills, px
constexpr double OtherTarget = 2.0;     // largest median error in every other condition, px
constexpr double FoundTarget = 97.0;    // share of eyes found in each condition, %
constexpr double LidCentreTarget = 4.0; // 95th percentile of the iris centre error under heavy lids, px
constexpr double TimeTarget = 50.0;     // ms per still

// A still of either set as the benchmark sees it.
struct Still {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // top-down
    bool eye = false;
    double pupilX = 0, pupilY = 0, pupilRadius = 0, irisX = 0, irisY = 0, irisRadius = 0;
};

struct Condition {
    const char* name;
    bool eye;
    std::function<void(int number, Still*)> make;
};

// A still of either set with its truth.
void Make(EyeCondition condition, int number, Still* still)
{
    EyeSample s;
    MakeEyeSample(condition, number, &s);
    const EyeTruth& t = s.truth;
    *still = {s.width, s.height, std::move(s.pixels), t.eye, t.pupilX, t.pupilY, t.pupilRadius, t.irisX, t.irisY, t.irisRadius};
}

void Make(ModelCondition condition, int number, Still* still)
{
    ModelStill s;
    MakeModelStill(condition, number, &s);
    *still = {s.width, s.height, std::move(s.pixels), s.eye, s.pupilX, s.pupilY, s.pupilRadius, s.irisX, s.irisY, s.irisRadius};
}

void Make(ThirdCondition condition, int number, Still* still)
{
    ThirdStill s;
    MakeThirdStill(condition, number, &s);
    *still = {s.width, s.height, std::move(s.pixels), s.eye, s.pupilX, s.pupilY, s.pupilRadius, s.irisX, s.irisY, s.irisRadius};
}

template <typename Row, size_t N>
std::vector<Condition> ConditionsOf(const Row (&rows)[N])
{
    std::vector<Condition> list;
    for (const Row& row : rows)
        list.push_back({row.name, row.eye, [c = row.condition](int number, Still* still) { Make(c, number, still); }});
    return list;
}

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

// Makes the stills of one condition on every core.
std::vector<Still> MakeStills(const Condition& condition, int first, int count)
{
    std::vector<Still> stills(static_cast<size_t>(count));
    const unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 16));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t)
        threads.emplace_back([&stills, &condition, first, count, t, workers] {
            for (int i = static_cast<int>(t); i < count; i += static_cast<int>(workers))
                condition.make(first + i, &stills[static_cast<size_t>(i)]);
        });
    for (std::thread& thread : threads)
        thread.join();
    return stills;
}

void Measure(const Condition& condition, const std::vector<Still>& stills, ConditionResult& result)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<uint8_t> iris(static_cast<size_t>(IrisWidth) * IrisHeight);
    for (const Still& s : stills) {
        std::vector<uint8_t> still = BottomUpRows(s.pixels, s.width, s.height);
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
        if (!condition.eye) {
            result.right += found ? 0 : 1;
            continue;
        }
        if (!found)
            continue;
        ++result.right;
        result.errors.pupilCentre.push_back(std::hypot(r.CropX + r.Circle1X - s.pupilX, r.CropY + r.Circle1Y - s.pupilY));
        result.errors.pupilRadius.push_back(std::fabs(r.Circle1Radius - s.pupilRadius));
        result.errors.irisCentre.push_back(std::hypot(r.CropX + r.Circle2X - s.irisX, r.CropY + r.Circle2Y - s.irisY));
        result.errors.irisRadius.push_back(std::fabs(r.Circle2Radius - s.irisRadius));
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

double WorstMedian(const ConditionResult& r)
{
    const Errors& e = r.errors;
    if (e.pupilCentre.empty())
        return HUGE_VAL;
    return std::max({Percentile(e.pupilCentre, 0.5), Percentile(e.pupilRadius, 0.5), Percentile(e.irisCentre, 0.5),
                     Percentile(e.irisRadius, 0.5)});
}

struct SetResult {
    std::vector<ConditionResult> conditions;
    std::vector<double> times;
    double slowestCall = 0;
    int unsteady = 0;
    int accepted = 0, eyeFree = 0;  // stills without an eye, and those of them accepted
};

// Runs one set and prints its table; false when the painter made a still that contradicts its condition.
bool RunSet(const char* title, const std::vector<Condition>& conditions, int first, int count, SetResult& set)
{
    set.conditions.assign(conditions.size(), ConditionResult{});
    for (size_t c = 0; c < conditions.size(); ++c) {
        const Condition& condition = conditions[c];
        fprintf(stderr, "%s, %s: making %d stills\n", title, condition.name, count);
        const std::vector<Still> stills = MakeStills(condition, first, count);
        for (const Still& s : stills)
            if (s.eye != condition.eye) {
                fprintf(stderr, "a still of %s %s an eye\n", condition.name, condition.eye ? "lacks" : "has");
                return false;
            }
        ConditionResult& r = set.conditions[c];
        Measure(condition, stills, r);
        set.times.insert(set.times.end(), r.milliseconds.begin(), r.milliseconds.end());
        set.slowestCall = std::max(set.slowestCall, r.slowestCall);
        set.unsteady += r.unsteady;
        if (!condition.eye) {
            set.accepted += r.stills - r.right;
            set.eyeFree += r.stills;
        }
        fprintf(stderr, "%s, %s: %d of %d right\n", title, condition.name, r.right, r.stills);
    }
    printf("#### %s\n\n", title);
    printf("Stills of 1280 x 960, numbers %d to %d of each condition; %s, finder on one thread.\n\n", first,
           first + count - 1, ProcessorName().c_str());
    printf("Errors in pixels, median / 95th percentile, over the stills whose eye was found; centres as "
           "distances, radii as differences.\n\n");
    printf("| Condition | Stills | Right | Pupil centre | Pupil radius | Iris centre | Iris radius | ms median / p95 |\n");
    printf("|---|---|---|---|---|---|---|---|\n");
    for (size_t c = 0; c < conditions.size(); ++c) {
        const ConditionResult& r = set.conditions[c];
        char right[64];
        snprintf(right, sizeof right, "%.1f %% %s", 100.0 * r.right / r.stills, conditions[c].eye ? "found" : "refused");
        printf("| %s | %d | %s | %s | %s | %s | %s | %.1f / %.1f |\n", conditions[c].name, r.stills, right,
               Cell(r.errors.pupilCentre).c_str(), Cell(r.errors.pupilRadius).c_str(),
               Cell(r.errors.irisCentre).c_str(), Cell(r.errors.irisRadius).c_str(),
               Percentile(r.milliseconds, 0.5), Percentile(r.milliseconds, 0.95));
    }
    printf("\nTime per still (the fastest of %d calls) over all %zu stills: median %.1f ms, 95th percentile %.1f ms, "
           "slowest %.1f ms. Slowest single call: %.1f ms.%s\n\n",
           CallsPerStill, set.times.size(), Percentile(set.times, 0.5), Percentile(set.times, 0.95),
           *std::max_element(set.times.begin(), set.times.end()), set.slowestCall,
           set.unsteady ? " SOME REPEATED CALLS GAVE DIFFERENT ANSWERS." : "");
    return true;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// Targets on the eye model's stills, or the third source's (whose conditions are the model's, in its
// order); true when all are met.
bool ModelTargets(const std::vector<Condition>& conditions, const SetResult& set)
{
    static_assert(int(ThirdClean) == int(ModelClean) && int(ThirdHeavyLids) == int(ModelHeavyLids) &&
                      int(ThirdConditionCount) == int(ModelConditionCount),
                  "the third source's conditions are the eye model's");
    bool met = true;
    printf("Targets:\n\n");
    for (size_t c = 0; c < conditions.size(); ++c) {
        if (!conditions[c].eye)
            continue;
        const ConditionResult& r = set.conditions[c];
        const double found = 100.0 * r.right / r.stills;
        const double limit = c == ModelClean ? CleanTarget : OtherTarget;
        const double median = WorstMedian(r);
        printf("- %s: %.1f %% found (target at least %.0f %%): %s; largest median error %.2f px (target at most %.0f): %s\n",
               conditions[c].name, found, FoundTarget, Verdict(found >= FoundTarget), median, limit,
               Verdict(median <= limit));
        met = met && found >= FoundTarget && median <= limit;
    }
    const double lids = Percentile(set.conditions[ModelHeavyLids].errors.irisCentre, 0.95);
    printf("- heavy_lids: iris centre error 95th percentile %.2f px (target at most %.0f): %s\n", lids, LidCentreTarget,
           Verdict(lids <= LidCentreTarget));
    const double p95 = Percentile(set.times, 0.95);
    printf("- stills without an eye accepted: %d of %d (target 0): %s\n", set.accepted, set.eyeFree,
           Verdict(set.accepted == 0));
    printf("- time per still, 95th percentile %.1f ms (target under %.0f): %s\n\n", p95, TimeTarget,
           Verdict(p95 < TimeTarget));
    return met && lids <= LidCentreTarget && set.accepted == 0 && p95 < TimeTarget && set.unsteady == 0;
}

// Targets on the painter's stills; true when all are met.
bool PainterTargets(const SetResult& set)
{
    const double clean = WorstMedian(set.conditions[ConditionClean]);
    const double hardest = WorstMedian(set.conditions[ConditionHardest]);
    const double slowest = *std::max_element(set.times.begin(), set.times.end());
    printf("Targets:\n\n");
    printf("- clean: largest median error %.2f px (target at most %.0f): %s\n", clean, CleanTarget,
           Verdict(clean <= CleanTarget));
    printf("- hardest: largest median error %.2f px (target at most %.0f): %s\n", hardest, OtherTarget,
           Verdict(hardest <= OtherTarget));
    printf("- stills without an eye accepted: %d of %d (target 0): %s\n", set.accepted, set.eyeFree,
           Verdict(set.accepted == 0));
    printf("- slowest still %.1f ms (target under %.0f): %s\n\n", slowest, TimeTarget, Verdict(slowest < TimeTarget));
    return clean <= CleanTarget && hardest <= OtherTarget && set.accepted == 0 && slowest < TimeTarget &&
           set.unsteady == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 100;
    int first = 0;
    int modelFirst = ModelHeldOutFirst;
    int thirdFirst = ThirdHeldOutFirst;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--first") == 0 && i + 1 < argc) {
            first = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--model-first") == 0 && i + 1 < argc) {
            modelFirst = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--third-first") == 0 && i + 1 < argc) {
            thirdFirst = atoi(argv[++i]);
        } else {
            fprintf(stderr, "usage: iris_benchmark [--count N] [--first I] [--model-first M] [--third-first T]\n");
            return 2;
        }
    }
    if (count < 1 || count > 100000 || first < 0 || first > 100000000 || modelFirst < 0 || modelFirst > 100000000 ||
        thirdFirst < 0 || thirdFirst > 100000000) {
        fprintf(stderr, "the count must be 1 .. 100000 and the first stills 0 .. 100000000\n");
        return 2;
    }
    // Nothing from outside may change the answers: no control file (fail_iris), no trace.
    SetEnvironmentVariableW(L"SIMCAM_CONTROL", nullptr);
    SetEnvironmentVariableW(L"SIMCAM_TRACE", nullptr);
    // The finder runs on this one thread, after the stills of a condition have been made on every
    // core. The thread is not tied to a core: on a busy machine it would then wait for that one.

    const std::vector<Condition> third = ConditionsOf(ThirdConditions);
    const std::vector<Condition> model = ConditionsOf(ModelConditions);
    const std::vector<Condition> painter = ConditionsOf(EyeConditions);
    auto titleOf = [](const char* set, int from, int heldOutFirst) {
        return std::string(set) + (from >= heldOutFirst ? ", held-out part" : ", tuning part");
    };
    // A block of stills lies wholly in the tuning part or wholly in the held-out part.
    auto mixes = [count](const char* set, int from, int heldOutFirst) {
        if (from >= heldOutFirst || from + count <= heldOutFirst)
            return false;
        fprintf(stderr, "the %s stills %d .. %d would mix the tuning and the held-out part (from %d)\n", set, from,
                from + count - 1, heldOutFirst);
        return true;
    };
    if (mixes("third source's", thirdFirst, ThirdHeldOutFirst) || mixes("eye model's", modelFirst, ModelHeldOutFirst))
        return 2;
    SetResult thirdResult, modelResult, painterResult;
    if (!RunSet(titleOf("Third source", thirdFirst, ThirdHeldOutFirst).c_str(), third, thirdFirst, count, thirdResult))
        return 2;
    const bool thirdMet = ModelTargets(third, thirdResult);
    if (!RunSet(titleOf("Eye model", modelFirst, ModelHeldOutFirst).c_str(), model, modelFirst, count, modelResult))
        return 2;
    const bool modelMet = ModelTargets(model, modelResult);
    if (!RunSet("Eye painter's evaluation set", painter, first, count, painterResult))
        return 2;
    const bool painterMet = PainterTargets(painterResult);
    return thirdMet && modelMet && painterMet ? 0 : 1;
}
