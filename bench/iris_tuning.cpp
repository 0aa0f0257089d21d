// The iris finder on the tuning part of the eye model (or of the third source), still by still, built
// natively so that a change to the finder can be weighed in minutes: one line per still with what the
// finder answered and its errors against the truth, then a count per condition. Two runs, before and
// after a change, compare with diff. Only numbers below ModelHeldOutFirst (ThirdHeldOutFirst) are
// made: the held-out parts are for bench/run_iris_benchmark.sh alone, which measures them as the
// program calls the library.
//
//   iris_tuning [--third] [--first N] [--count N] [--condition NAME]...
//     stills N .. N + count - 1 of each condition (default 0 and 200), or of the named ones only; of
//     the third source with --third (its conditions are named as the eye model's).
//
// Per still: condition, number, "found" or "refused", "right" or "WRONG" (an eye found, an eye-free
// still refused), then for a found eye the errors of the pupil centre, pupil radius, iris centre and
// iris radius in pixels against the truth.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/tuning_stills.h"
#include "simcam/iris_finder.h"

namespace {

struct Job {
    ModelCondition condition;
    int number;
    std::string line;
    bool right = false;
};

bool Third = false;

void Run(Job* job)
{
    ModelStill s;
    MakeTuningStill(Third, job->condition, job->number, &s);
    const std::vector<uint8_t> bits = BottomUpRows(s.pixels, s.width, s.height);
    IrisFinding f{};
    const bool found = FindIris(bits.data(), s.width, s.height, &f);
    job->right = found == s.eye;
    char text[256];
    int used = snprintf(text, sizeof text, "%s %d %s %s", ModelConditions[job->condition].name, job->number,
                        found ? "found" : "refused", job->right ? "right" : "WRONG");
    if (found && s.eye && used > 0)
        snprintf(text + used, sizeof text - used, " %.2f %.2f %.2f %.2f",
                 std::hypot(f.pupilX - s.pupilX, f.pupilY - s.pupilY), std::fabs(f.pupilRadius - s.pupilRadius),
                 std::hypot(f.irisX - s.irisX, f.irisY - s.irisY), std::fabs(f.irisRadius - s.irisRadius));
    job->line = text;
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 0, count = 200;
    std::vector<ModelCondition> conditions;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--third") == 0) {
            Third = true;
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
            fprintf(stderr, "usage: iris_tuning [--third] [--first N] [--count N] [--condition NAME]...\n");
            return 2;
        }
    }
    const int heldOutFirst = HeldOutFirstOf(Third);
    if (first < 0 || count < 1 || first > heldOutFirst - count) {
        fprintf(stderr, "the stills must lie in the tuning part, 0 .. %d\n", heldOutFirst - 1);
        return 2;
    }
    if (conditions.empty())
        for (const ModelConditionRow& row : ModelConditions)
            conditions.push_back(row.condition);

    std::vector<Job> jobs;
    for (ModelCondition c : conditions)
        for (int n = first; n < first + count; ++n)
            jobs.push_back({c, n, {}});
    RunOnEveryCore(jobs, Run);

    for (const Job& job : jobs)
        printf("%s\n", job.line.c_str());
    printf("\n");
    for (ModelCondition c : conditions) {
        const long right = std::count_if(jobs.begin(), jobs.end(),
                                         [c](const Job& j) { return j.condition == c && j.right; });
        printf("%s: %ld of %d %s\n", ModelConditions[c].name, right, count,
               ModelConditions[c].eye ? "found" : "refused");
    }
    return 0;
}
