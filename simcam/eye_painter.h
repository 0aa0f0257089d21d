// The simulated eye as a picture of its own: the painter behind the iris sensor's scene, which also
// paints stills of any size with chosen geometry and looks, finishes them as a camera would (corneal
// reflections, defocus, veiling light, sensor noise) and tells where pupil and iris are. The iris
// finder never uses it; the evaluation set, its benchmark and the tests do.
#pragma once

#include <cstdint>
#include <vector>

// Geometry and look of the eye. Geometry is in eye units: one unit is one texel of the scene's eye
// texture, and the defaults are that texture (1920 x 1440, the eye a little below its middle).
struct EyeParams {
    int32_t width = 1920;        // picture painted, pixels
    int32_t height = 1440;
    double scale = 1.0;          // picture pixels per eye unit
    double originX = 0.0;        // picture position of the eye-unit origin
    double originY = 0.0;

    double irisX = 962.0, irisY = 736.0, irisRadius = 118.0;
    double pupilX = 964.0, pupilY = 737.0, pupilRadius = 44.0;
    // Opening between the lids: centre, half width and the heights of the upper and lower lid arcs
    // (both near 0: a closed eye).
    double lidCentreX = 968.0, lidCentreY = 752.0, lidHalfWidth = 300.0;
    double upperLidHeight = 124.0, lowerLidHeight = 98.0;
    bool eyeShown = true;        // false: skin, crease and brow only, no opening and no lashes
    bool browShown = true;
    int upperLashes = 90;        // lashes rising from the upper lid
    int lowerLashes = 45;
    int hangingLashes = 0;       // upper lashes that hang down over the opening
    double lashLength = 1.0;     // factor on the lashes' lengths
    double lashDarkness = 1.0;   // factor on their darkness (at most 1 / 0.85)

    double skinLevel = 138.0;    // grey levels of the parts (before falloff and texture)
    double scleraLevel = 186.0;
    double irisLevel = 112.0;
    double pupilLevel = 14.0;
    double fibreContrast = 1.0;  // factor on the iris texture
    int seed = 0;                // 0: the scene's own textures; others move every texture elsewhere
};

// A corneal reflection of an illuminator: a bright disc, in picture pixels.
struct Reflection {
    double x, y, radius;
    double level;                // grey level before the camera clips at 255
};

// What the camera adds to the painted scene, in the order light meets it.
struct StillFinish {
    std::vector<Reflection> reflections;
    double blurSigma = 0.0;      // defocus: Gaussian of this standard deviation, pixels
    double contrast = 1.0;       // grey = veil + contrast * scene grey (veiling light, weak exposure)
    double veil = 0.0;
    double noiseSigma = 0.0;     // sensor noise, grey levels
    uint32_t noiseSeed = 1;
};

// Where pupil and iris appear in a painted picture (pixel (x, y) of the picture sits at x, y).
struct EyeTruth {
    bool eye = false;            // a pupil and iris are there to be found
    double pupilX = 0, pupilY = 0, pupilRadius = 0;
    double irisX = 0, irisY = 0, irisRadius = 0;
};

// Paints the scene's grey levels: width * height values, top-down rows, not yet clipped.
void PaintEyeTone(const EyeParams& params, std::vector<double>& tone);
// Finishes a painted scene in place (reflections, blur, veil and contrast, noise) and clips it to
// 8-bit grey: pixels receives width * height bytes, top-down rows.
void FinishStill(std::vector<double>& tone, int32_t width, int32_t height, const StillFinish& finish,
                 std::vector<uint8_t>& pixels);
// The truth of a painting: circles in picture pixels; eye is false when the lids hide the pupil.
EyeTruth TruthOf(const EyeParams& params);

// ---------------------------------------------------------------------------------------------------
// The evaluation set: pictures of 1280 x 960 drawn from the painter with parameters that depend only
// on the condition and the index, so every run and machine sees the same pictures.

enum EyeCondition : int {
    ConditionClean,
    ConditionNoise,
    ConditionBlur,
    ConditionLids,
    ConditionSpecular,
    ConditionOffCentre,
    ConditionSmallIris,
    ConditionLargeIris,
    ConditionLowContrast,
    ConditionHardest,
    ConditionClosedEye,
    ConditionEmptyScene,
    ConditionOutOfRange,
    ConditionCount
};

struct EyeConditionRow {
    EyeCondition condition;
    const char* name;
    bool eye;                    // the pictures hold an eye to be found (else: to be refused)
    const char* description;
};
extern const EyeConditionRow EyeConditions[ConditionCount];

constexpr int32_t SampleWidth = 1280;
constexpr int32_t SampleHeight = 960;

struct EyeSample {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // top-down rows of 8-bit grey
    EyeTruth truth;
    EyeParams params;
    StillFinish finish;
};

// Picture `index` of a condition.
void MakeEyeSample(EyeCondition condition, int index, EyeSample* sample);
