// A second source of eye stills with exact truth, made apart from the eye painter so that the iris
// finder can be judged on eyes it was not shaped on: its own eye (elliptical pupils off the iris
// centre, dark and light irides, lids of several shapes, lashes over iris and pupil) and its own camera
// (shot noise growing with the signal, read and fixed-pattern noise, gain, dim exposures, vignetting,
// veiling light, defocus and motion blur, reflections of illuminators, on the iris and from glasses).
// Every still is fixed by its condition and number.
#pragma once

#include <cstdint>
#include <vector>

// Numbers below this are the tuning part of the set; numbers from it on are held out: the finder is
// never tuned on them, only measured.
constexpr int ModelHeldOutFirst = 100000;

enum ModelCondition : int {
    ModelClean,
    ModelHeavyLids,
    ModelLashesReflections,
    ModelBlur,
    ModelNoise,
    ModelSmallIris,
    ModelLargeIris,
    ModelOffCentre,
    ModelDim,
    ModelClosedEye,
    ModelSkin,
    ModelFlatTexture,
    ModelTooFar,
    ModelTooNear,
    ModelConditionCount
};

struct ModelConditionRow {
    ModelCondition condition;
    const char* name;
    bool eye;                    // the stills hold an eye to be found (else: to be refused)
    const char* description;
};
extern const ModelConditionRow ModelConditions[ModelConditionCount];

struct ModelStill {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // top-down rows of 8-bit grey
    bool eye = false;             // a pupil and iris are there to be found
    // Circles of the truth in still pixels (pixel (x, y) sits at x, y); an elliptical boundary is
    // given as the circle of its centre and the mean of its half axes.
    double pupilX = 0, pupilY = 0, pupilRadius = 0;
    double irisX = 0, irisY = 0, irisRadius = 0;
};

constexpr int32_t ModelWidth = 1280;
constexpr int32_t ModelHeight = 960;

// Still `number` of a condition, 1280 x 960.
void MakeModelStill(ModelCondition condition, int number, ModelStill* still);
