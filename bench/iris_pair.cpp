// Two iris finders on the same stills, built natively in one program, for weighing a change: every
// still is made once and given to the finder before the change (FindIrisBefore, the finder of an
// earlier commit that bench/run_iris_pair.sh builds under that name) and to the one in the working
// tree (FindIris). Prints each still whose answers differ (every still with --all), then per
// condition how many each finder got right.
//
//   iris_pair [--third] [--held-out] [--all] [--first N] [--count N] [--condition NAME]...
//     stills N .. N + count - 1 of each condition (default 0 and 200) of the eye model, or of the
//     third source with --third; numbers of the held-out part only with --held-out, for the one run
//     that measures a change there.
//
// Per still printed: condition, number, then for each finder "found" or "refused", "right" or
// "WRONG", and for a found eye its errors of the pupil centre and radius and the iris centre and
// radius in pixels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/tuning_stills.h"
#include "simcam/iris_finder.h"

bool FindIrisBefore(const uint8_t* bits, int32_t width, int32_t height, IrisFinding* finding);

namespace {

struct Job {
    ModelCondition condition;
    int number;
    std::string before, after;
    bool rightBefore = false, rightAfter = false;
};

bool Third = false;

using Finder = bool (*)(const uint8_t*, int32_t, int32_t, IrisFinding*);

std::string Answer(Finder find, const ModelStill& s, const std::vector<uint8_t>& bits, bool* right)
{
    IrisFinding f{};
    const bool found = find(bits.data(), s.width, s.height, &f);
    *right = found == s.eye;
    char text[160];
    int used = snprintf(text, sizeof text, "%s %s", found ? "found" : "refused", *right ? "right" : "WRONG");
    if (found && s.eye && used > 0)
        snprintf(text + used, sizeof text - used, " %.2f %.2f %.2f %.2f",
                 std::hypot(f.pupilX - s.pupilX, f.pupilY - s.pupilY), std::fabs(f.pupilRadius - s.pupilRadius),
                 std::hypot(f.irisX - s.irisX, f.irisY - s.irisY), std::fabs(f.irisRadius - s.irisRadius));
    return text;
}

void Run(Job* job)
{
    ModelStill s;
    MakeTuningStill(Third, job->condition, job->number, &s);
    const std::vector<uint8_t> bits = BottomUpRows(s.pixels, s.width, s.height);
    job->before = Answer(FindIrisBefore, s, bits, &job->rightBefore);
    job->after = Answer(FindIris, s, bits, &job->rightAfter);
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 0, count = 200;
    bool heldOut = false, all = false;
    std::vector<ModelCondition> conditions;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--third") == 0) {
            Third = true;
        } else if (strcmp(argv[i], "--held-out") == 0) {
            heldOut = true;
        } else if (strcmp(argv[i], "--all") == 0) {
            all = true;
        } else if (strcmp(argv[i], "--first") == 0 && i + 1 < argc) {
            first = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--condition") == 0 && i + 1 < argc) {
            ModelCondition condition;
            if (!ConditionNamed(argv[++i], &condition)) {
                fprintf(stderr, "no condition %s\n", argv[i]);
                return 2;
            }
            conditions.push_back(condition);
        } else {
            fprintf(stderr,
                    "usage: iris_pair [--third] [--held-out] [--all] [--first N] [--count N] [--condition NAME]...\n");
            return 2;
        }
    }
    const int heldOutFirst = HeldOutFirstOf(Third);
    if (first < 0 || count < 1 || count > 1000000 || first > 100000000 - count ||
        (!heldOut && first > heldOutFirst - count) || (heldOut && first < heldOutFirst)) {
        fprintf(stderr, "the stills must lie in the %s part (numbers %s %d)\n", heldOut ? "held-out" : "tuning",
                heldOut ? "from" : "below", heldOutFirst);
        return 2;
    }
    if (conditions.empty())
        for (const ModelConditionRow& row : ModelConditions)
            conditions.push_back(row.condition);

    std::vector<Job> jobs;
    for (ModelCondition c : conditions)
        for (int n = first; n < first + count; ++n)
            jobs.push_back({c, n, {}, {}});
    RunOnEveryCore(jobs, Run);

    for (const Job& job : jobs)
        if (all || job.before != job.after)
            printf("%s %d before %s after %s\n", ModelConditions[job.condition].name, job.number, job.before.c_str(),
                   job.after.c_str());
    printf("\n");
    for (ModelCondition c : conditions) {
        auto rightOf = [&jobs, c](bool Job::*right) {
            return std::count_if(jobs.begin(), jobs.end(), [c, right](const Job& j) { return j.condition == c && j.*right; });
        };
        printf("%s: %ld before, %ld after, of %d %s\n", ModelConditions[c].name, rightOf(&Job::rightBefore),
               rightOf(&Job::rightAfter), count, ModelConditions[c].eye ? "found" : "refused");
    }
    return 0;
}
