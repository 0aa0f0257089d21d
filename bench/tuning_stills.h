// What the native runs of the iris finder on stills share (bench/iris_tuning.cpp, bench/iris_pair.cpp):
// a still of the eye model or of the third source, a condition by its name, and work spread over
// every core.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "bench/eye_third.h"
#include "simcam/eye_model.h"

static_assert(int(ThirdConditionCount) == int(ModelConditionCount), "the third source's conditions are the eye model's");

// Still `number` of a condition of the eye model, or of the third source (whose conditions are the
// eye model's, in its order).
inline void MakeTuningStill(bool third, ModelCondition condition, int number, ModelStill* still)
{
    if (!third) {
        MakeModelStill(condition, number, still);
        return;
    }
    ThirdStill t;
    MakeThirdStill(static_cast<ThirdCondition>(condition), number, &t);
    *still = {t.width, t.height, std::move(t.pixels), t.eye, t.pupilX, t.pupilY, t.pupilRadius, t.irisX, t.irisY, t.irisRadius};
}

// The first number of the held-out part of the eye model, or of the third source.
inline int HeldOutFirstOf(bool third) { return third ? ThirdHeldOutFirst : ModelHeldOutFirst; }

// The condition named `name`; false where none is.
inline bool ConditionNamed(const char* name, ModelCondition* condition)
{
    const auto row = std::find_if(std::begin(ModelConditions), std::end(ModelConditions),
                                  [name](const ModelConditionRow& r) { return strcmp(r.name, name) == 0; });
    if (row == std::end(ModelConditions))
        return false;
    *condition = row->condition;
    return true;
}

// `run` on every job, the jobs shared out over every core.
template <typename Job, typename Run>
void RunOnEveryCore(std::vector<Job>& jobs, Run run)
{
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0, threads = std::max(1u, std::thread::hardware_concurrency()); t < threads; ++t)
        workers.emplace_back([&jobs, &next, &run] {
            for (size_t k; (k = next++) < jobs.size();)
                run(&jobs[k]);
        });
    for (std::thread& w : workers)
        w.join();
}
