// A third source of eye stills, made apart from the eye painter and the eye model, to measure the iris
// finder on pictures of a kind it was not tuned on. Each still is a near-infrared eye (or an eye-free
// scene) as an iris camera at about 10-15 px per mm sees it, rendered from a small physical model of
// the eye, the lids and lashes, the illumination and the sensor. Everything is drawn from a
// pseudo-random generator seeded by (condition, number), so every machine makes the same stills.
#pragma once

#include <cstdint>
#include <vector>

// Numbers below this are the tuning part of the set; numbers from it on are held out: the finder is
// never tuned on them, only measured.
constexpr int ThirdHeldOutFirst = 100000;

enum ThirdCondition : int {
    // an eye to be found
    ThirdClean,
    ThirdHeavyLids,
    ThirdLashesReflections,
    ThirdBlur,
    ThirdNoise,
    ThirdSmallIris,
    ThirdLargeIris,
    ThirdOffCentre,
    ThirdDim,
    // nothing to be found
    ThirdClosedEye,
    ThirdSkin,
    ThirdFlatTexture,
    ThirdTooFar,
    ThirdTooNear,
    ThirdConditionCount
};

struct ThirdConditionRow {
    ThirdCondition condition;
    const char* name;
    bool eye;  // the stills hold an eye to be found (else: to be refused)
    const char* description;
};
extern const ThirdConditionRow ThirdConditions[ThirdConditionCount];

struct ThirdStill {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // top-down rows of 8-bit grey, width * height
    bool eye = false;
    // Circles of the truth in still pixels (pixel (x, y) sits at x, y); an elliptical boundary is
    // given as the circle of its centre and the mean of its half axes.
    double pupilX = 0, pupilY = 0, pupilRadius = 0, irisX = 0, irisY = 0, irisRadius = 0;
};

constexpr int32_t ThirdWidth = 1280, ThirdHeight = 960;

// Still `number` of a condition, 1280 x 960; the same bytes for the same condition and number.
void MakeThirdStill(ThirdCondition condition, int number, ThirdStill* still);
