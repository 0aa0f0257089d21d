// DuoGetIrisImage on stills whose pupil and iris are known: hand-picked pictures of the painter's
// evaluation set (clean, lids, blur, off-centre, the hardest, and pictures without an eye) and of the
// eye model (dark irides, large pupils, heavy lids, noise, dim exposures, and stills without an eye) and
// of the benchmark's third source (pupils cut by lids, pupils under spectacle light), eyes cut by the
// border of stills of odd sizes, and buffers that end against inaccessible pages so that any
// read or write beyond them ends the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

#include "bench/eye_third.h"
#include "simcam/eye_model.h"
#include "simcam/eye_painter.h"
#include "simcam/iris_finder.h"
#include "tests/simcam/simcam_support.h"

namespace {

constexpr int32_t IrisWidth = IrisRequestWidth;
constexpr int32_t IrisHeight = IrisRequestHeight;

struct Tolerance {
    double pupilCentre, pupilRadius, irisCentre, irisRadius;
};

// Circles of the answer (relative to the crop corner) against the truth (still pixels).
void ExpectCircles(const IrisImageRequest& r, const EyeTruth& t, const Tolerance& tol, double shiftX = 0,
                   double shiftY = 0)
{
    EXPECT_LE(std::hypot(r.CropX + r.Circle1X - (t.pupilX - shiftX), r.CropY + r.Circle1Y - (t.pupilY - shiftY)),
              tol.pupilCentre)
        << "pupil found at " << r.CropX + r.Circle1X << ", " << r.CropY + r.Circle1Y << ", painted at "
        << t.pupilX - shiftX << ", " << t.pupilY - shiftY;
    EXPECT_NEAR(r.Circle1Radius, t.pupilRadius, tol.pupilRadius);
    EXPECT_LE(std::hypot(r.CropX + r.Circle2X - (t.irisX - shiftX), r.CropY + r.Circle2Y - (t.irisY - shiftY)),
              tol.irisCentre)
        << "iris found at " << r.CropX + r.Circle2X << ", " << r.CropY + r.Circle2Y << ", painted at "
        << t.irisX - shiftX << ", " << t.irisY - shiftY;
    EXPECT_NEAR(r.Circle2Radius, t.irisRadius, tol.irisRadius);
}

struct PickedEye {
    const char* name;
    EyeCondition condition;
    int index;
    Tolerance tolerance;
};

// Answers are whole pixels, so half a pixel of every tolerance is rounding. The lids hide the top and
// bottom of the limbus, which leaves its centre less certain.
constexpr PickedEye PickedEyes[] = {
    {"clean", ConditionClean, 1, {1.5, 1.5, 1.5, 1.5}},
    {"clean_small_pupil", ConditionClean, 3, {1.5, 1.5, 1.5, 1.5}},
    {"lids", ConditionLids, 0, {1.5, 1.5, 3.5, 2.0}},
    {"lids_and_lashes", ConditionLids, 3, {1.5, 1.5, 3.5, 2.0}},
    {"blur", ConditionBlur, 2, {1.5, 2.0, 1.5, 1.5}},
    {"blur_strong", ConditionBlur, 4, {1.5, 2.0, 1.5, 1.5}},
    {"bottom_right_corner", ConditionOffCentre, 1, {1.5, 1.5, 1.5, 1.5}},
    {"left_border", ConditionOffCentre, 0, {1.5, 1.5, 1.5, 1.5}},
    {"hardest", ConditionHardest, 2, {2.0, 2.0, 2.5, 2.0}},
};

void PrintTo(const PickedEye& c, std::ostream* out) { *out << c.name; }

class PaintedEye : public ::testing::TestWithParam<PickedEye> {};

// A picture (top-down) with an eye goes through DuoGetIrisImage as the program hands it over; the eye
// is found where it is, the iris image is the crop and the still is left as it was.
void ExpectEyeFound(const std::vector<uint8_t>& topDown, int32_t width, int32_t height, const EyeTruth& truth,
                    const Tolerance& tolerance)
{
    ASSERT_TRUE(truth.eye);
    std::vector<uint8_t> still = BottomUpRows(topDown, width, height);
    const std::vector<uint8_t> original = still;
    std::vector<uint8_t> iris(static_cast<size_t>(IrisWidth) * IrisHeight, 0x5a);
    IrisImageRequest r = IrisRequestFor(still.data(), width, height, iris.data());
    ASSERT_EQ(DuoGetIrisImage(&r), 0);
    ASSERT_EQ(r.Result, 0);
    ExpectCircles(r, truth, tolerance);
    EXPECT_CROP_OF_STILL(still.data(), width, height, r, iris.data());
    EXPECT_TRUE(still == original) << "the still was changed";
}

// A picture (top-down) without an eye is refused and the iris image is left as it was.
void ExpectRefused(const std::vector<uint8_t>& topDown, int32_t width, int32_t height)
{
    std::vector<uint8_t> still = BottomUpRows(topDown, width, height);
    std::vector<uint8_t> iris(static_cast<size_t>(IrisWidth) * IrisHeight, 0x77);
    IrisImageRequest r = IrisRequestFor(still.data(), width, height, iris.data());
    r.Result = 0;
    EXPECT_EQ(DuoGetIrisImage(&r), 0);
    EXPECT_NE(r.Result, 0);
    EXPECT_EQ(std::count(iris.begin(), iris.end(), 0x77), IrisWidth * IrisHeight);
}

TEST_P(PaintedEye, IsFoundWhereItWasPainted)
{
    const PickedEye& c = GetParam();
    EyeSample sample;
    MakeEyeSample(c.condition, c.index, &sample);
    ExpectEyeFound(sample.pixels, sample.width, sample.height, sample.truth, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Picked, PaintedEye, ::testing::ValuesIn(PickedEyes),
                         [](const ::testing::TestParamInfo<PickedEye>& info) { return std::string(info.param.name); });

TEST(PaintedEye, CropOfAnEyeInTheCornerIsPulledInsideTheStill)
{
    // The eye of this picture sits 10-60 px from the bottom and right borders: the crop cannot be
    // centred on it, and the circles say where the eye lies in the crop.
    EyeSample sample;
    MakeEyeSample(ConditionOffCentre, 1, &sample);
    ASSERT_GT(sample.truth.irisX, SampleWidth - IrisWidth / 2);
    ASSERT_GT(sample.truth.irisY, SampleHeight - IrisHeight / 2);
    std::vector<uint8_t> still = BottomUpRows(sample.pixels, sample.width, sample.height);
    std::vector<uint8_t> iris(static_cast<size_t>(IrisWidth) * IrisHeight);
    IrisImageRequest r = IrisRequestFor(still.data(), sample.width, sample.height, iris.data());
    ASSERT_EQ(DuoGetIrisImage(&r), 0);
    ASSERT_EQ(r.Result, 0);
    EXPECT_EQ(r.CropX, SampleWidth - IrisWidth);
    EXPECT_EQ(r.CropY, SampleHeight - IrisHeight);
    EXPECT_NEAR(r.Circle2X, sample.truth.irisX - (SampleWidth - IrisWidth), 1.5);
    EXPECT_NEAR(r.Circle2Y, sample.truth.irisY - (SampleHeight - IrisHeight), 1.5);
}

struct PickedNoEye {
    const char* name;
    EyeCondition condition;
    int index;
};

constexpr PickedNoEye PickedNoEyes[] = {
    {"closed", ConditionClosedEye, 0},
    {"closed_to_a_slit", ConditionClosedEye, 2},
    {"skin", ConditionEmptyScene, 0},
    {"flat", ConditionEmptyScene, 1},
    {"blotches", ConditionEmptyScene, 2},
    {"mole", ConditionEmptyScene, 3},
    {"too_far", ConditionOutOfRange, 0},
    {"too_near", ConditionOutOfRange, 1},
};

void PrintTo(const PickedNoEye& c, std::ostream* out) { *out << c.name; }

class PaintedNoEye : public ::testing::TestWithParam<PickedNoEye> {};

TEST_P(PaintedNoEye, IsRefusedAndNothingIsWritten)
{
    const PickedNoEye& c = GetParam();
    EyeSample sample;
    MakeEyeSample(c.condition, c.index, &sample);
    ExpectRefused(sample.pixels, sample.width, sample.height);
}

INSTANTIATE_TEST_SUITE_P(Picked, PaintedNoEye, ::testing::ValuesIn(PickedNoEyes),
                         [](const ::testing::TestParamInfo<PickedNoEye>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Stills of the eye model (simcam/eye_model.cpp, its tuning part): another eye and camera than the
// painter's, in the kinds the finder once refused or misread: a small pupil in a dark iris (the iris
// looked like the pupil), a pupil of two thirds of its iris, lids over half the iris (the limbus
// followed a lid), strong sensor noise and a dim exposure under veiling light (plain eyes refused).

struct ModelledEye {
    const char* name;
    ModelCondition condition;
    int number;
    Tolerance tolerance;
    bool eye;
};

constexpr ModelledEye ModelledEyes[] = {
    {"small_pupil_dark_iris", ModelClean, 1, {1.5, 1.5, 1.5, 1.5}, true},
    {"large_pupil", ModelClean, 3, {1.5, 1.5, 1.5, 1.5}, true},
    {"heavy_lids", ModelHeavyLids, 2, {1.5, 1.5, 3.0, 2.0}, true},
    {"heavy_lids_large_pupil", ModelHeavyLids, 4, {1.5, 1.5, 3.0, 2.0}, true},
    {"lashes_and_reflections", ModelLashesReflections, 3, {1.5, 1.5, 2.0, 2.0}, true},
    {"noise", ModelNoise, 3, {1.5, 1.5, 2.0, 2.0}, true},
    {"dim", ModelDim, 0, {1.5, 1.5, 2.0, 2.0}, true},
    // A faint pupil in a dark iris under strong noise, a limbus the lids hide above and below so that
    // no circle fits the dark spot of the iris, a glasses reflection veiling part of the pupil, a light
    // iris blurred against a sclera little lighter: all refused before.
    {"faint_pupil_in_noise", ModelNoise, 10, {1.5, 1.5, 2.0, 2.0}, true},
    {"iris_rim_hidden_by_lids", ModelHeavyLids, 10, {1.5, 1.5, 3.0, 2.0}, true},
    {"glasses_reflection_over_pupil", ModelLashesReflections, 84, {1.5, 1.5, 4.0, 3.0}, true},
    {"light_iris_blurred", ModelBlur, 18, {1.5, 1.5, 2.0, 2.0}, true},
    // A pupil whose unveiled half lies well below the grey of the rest (a glasses reflection) and one
    // darkening toward its rim: both refused while the pupil's own darkest part counted as something
    // darker in its iris. Lids over the top and bottom of a limbus whose centre, from its sides
    // alone, lay 5 px off while the points where a lid meets the iris counted in it.
    {"pupil_half_veiled_by_glasses", ModelLashesReflections, 27, {2.0, 1.5, 1.5, 1.5}, true},
    {"pupil_darker_at_its_rim", ModelLashesReflections, 170, {1.5, 1.5, 1.5, 1.5}, true},
    {"limbus_seen_at_its_sides_only", ModelHeavyLids, 51, {1.5, 1.5, 4.0, 2.0}, true},
    // Pupils under a broad band of light from glasses, each lighter in its median than the unveiled
    // iris beside it (nearly all of it veiled, a band across its middle, the same under strong noise):
    // refused while a pupil had to be darker than its iris in the median.
    {"pupil_under_a_band_of_light", ModelClean, 115, {1.5, 1.5, 2.0, 2.0}, true},
    {"pupil_nearly_all_veiled", ModelLashesReflections, 184, {1.5, 1.5, 2.0, 2.0}, true},
    {"veiled_pupil_in_noise", ModelNoise, 97, {1.5, 1.5, 2.0, 2.0}, true},
    // A veil over most of a pupil, refused while its veiled median counted as its grey: its darkest
    // part, unveiled, lay below the unveiled iris beside it, which then passed for something darker
    // within its iris; and pupils in a dark iris (one veiled, one blurred) whose rim only the levels
    // of the median grey inside the iris trace, not looked for with them because the disc of that
    // grey lay where the disc of the lighter grey had given no circle.
    {"veiled_pupil_above_an_unveiled_rim", ModelLashesReflections, 52, {3.0, 2.0, 1.5, 1.5}, true},
    {"veiled_pupil_in_a_dark_iris", ModelLashesReflections, 19, {1.5, 1.5, 4.0, 2.5}, true},
    {"blurred_pupil_in_a_dark_iris", ModelBlur, 57, {1.5, 1.5, 1.5, 1.5}, true},
    // Pupils filling two thirds of a dark iris, sharp and blurred: the ring around the dark spot is
    // the sclera, and the pupil's rim rises to a grey far below the levels it sets. Refused while the
    // rim was looked for with those levels alone.
    {"large_pupil_in_a_dark_iris", ModelClean, 154, {1.5, 1.5, 1.5, 1.5}, true},
    {"blurred_large_pupil_in_a_dark_iris", ModelBlur, 84, {1.5, 1.5, 1.5, 1.5}, true},
    // Lids over the top and bottom of the iris, whose limbus centre lay 4.8 and 6.2 px off (toward the
    // pupil's) while the weak rises where lids and lashes cross the iris counted in the circle handed on.
    {"limbus_height_from_its_strong_sides", ModelHeavyLids, 384, {1.5, 1.5, 2.5, 2.0}, true},
    {"limbus_below_its_pupil_between_heavy_lids", ModelHeavyLids, 364, {2.5, 1.5, 3.0, 2.0}, true},
    // Pupils that never led a dark spot of their own: the best dark square held the iris with the lid
    // and lashes above it, and nothing inside its circle stood out from it (a large pupil under
    // lashes, the same blurred, a pupil beside a band of light from glasses). Found from the best
    // square inside that one.
    {"large_pupil_below_lashes", ModelClean, 335, {1.5, 1.5, 1.5, 1.5}, true},
    {"blurred_large_pupil_in_a_light_iris", ModelBlur, 297, {1.5, 2.0, 2.0, 1.5}, true},
    {"pupil_beside_a_band_of_light", ModelLashesReflections, 854, {1.5, 1.5, 2.0, 1.5}, true},
    // Pupils with a band of light from glasses over a part of them (a corner, the lower half): their
    // median grey stays dark and their rim is well seen, but they are not dark all over, so they were
    // refused like an iris taken for a pupil. Their rim is now traced once more as a veiled pupil's;
    // the half-veiled one comes out a few pixels off rather than refused.
    {"pupil_with_a_corner_under_a_band_of_light", ModelLashesReflections, 933, {1.5, 1.5, 1.5, 1.5}, true},
    {"pupil_half_under_a_band_of_light", ModelLashesReflections, 912, {4.0, 3.0, 1.5, 1.5}, true},
    // Dark irides taken for a pupil, with a band of light from glasses over the real pupil (wholly,
    // the same in strong noise): the unveiled part of the iris is the darkest thing inside the circle,
    // so no darker disc in it led to the pupil. Found by the rim's rises alone, from the circle's centre.
    {"pupil_under_a_band_across_a_dark_iris", ModelLashesReflections, 241, {1.5, 1.5, 1.5, 1.5}, true},
    {"pupil_under_a_band_across_a_dark_iris_in_noise", ModelNoise, 62, {2.0, 1.5, 1.5, 1.5}, true},
    // A pupil wholly under a band of light from glasses, lifted above the unveiled part of its iris by
    // more than half its step: refused while nothing in the iris could lie more than half a pupil
    // step below the pupil's grey.
    {"pupil_under_a_band_above_its_unveiled_iris", ModelLashesReflections, 155, {1.5, 1.5, 1.5, 1.5}, true},
    // Heavy lids leaving a slit about as high as the pupil: its limbus is seen by a fifth of the rays
    // of a side (8 or 9 of 39), and the eyes were refused while every limbus had to be seen by a
    // quarter of them.
    {"light_iris_through_a_slit_between_heavy_lids", ModelHeavyLids, 802, {1.5, 1.5, 3.0, 2.0}, true},
    {"dark_iris_through_a_slit_between_heavy_lids", ModelHeavyLids, 706, {1.5, 1.5, 3.0, 3.0}, true},
    // The same slit, where a ring of the iris's texture inside the limbus won the vote: seen by too
    // few rays of its sides, it was refused, and the limbus beyond it was never looked for.
    {"limbus_beyond_a_ring_of_the_iris_between_heavy_lids", ModelHeavyLids, 795, {1.5, 1.5, 2.0, 2.0}, true},
    {"dark_iris_beyond_a_ring_between_heavy_lids", ModelHeavyLids, 684, {1.5, 1.5, 2.0, 2.0}, true},
    // The same slit, where a ring of the iris's texture little wider than the smallest iris won the
    // vote: it was refused, and the limbus beyond it was looked for only beyond a ring refused for
    // its sides.
    {"limbus_beyond_a_small_ring_between_heavy_lids", ModelHeavyLids, 433, {1.5, 1.5, 2.0, 2.5}, true},
    // Lashes crossing the pupil, whose rim 41-44 % of its rays see, inside a limbus seen all round:
    // refused while every pupil's rim had to be seen by 45 % of its rays.
    {"pupil_crossed_by_lashes", ModelLashesReflections, 57, {1.5, 1.5, 1.5, 1.5}, true},
    {"small_pupil_crossed_by_lashes", ModelLashesReflections, 234, {1.5, 1.5, 2.0, 1.5}, true},
    // Light irides against a sclera little lighter, their limbus seen by 38-46 % of all rays and
    // rising by less than a fifth of the step of a black pupil (sharp, blurred): refused while only a
    // limbus seen by half of all rays and of each side's could rise by less.
    {"light_iris_whose_limbus_half_of_its_rays_see", ModelLashesReflections, 765, {1.5, 1.5, 1.5, 2.5}, true},
    {"blurred_light_iris_whose_limbus_half_of_its_rays_see", ModelBlur, 410, {1.5, 1.5, 1.5, 2.5}, true},
    // Eyes whose iris was fitted only as a circle around a disc inside or beside a dark spot, never
    // as a spot's own circle: its inside was not searched for the pupil's rim by its rises alone.
    {"iris_fitted_around_a_disc_inside_a_spot", ModelClean, 49, {1.5, 1.5, 1.5, 1.5}, true},
    {"off_centre_iris_fitted_around_a_disc", ModelOffCentre, 342, {1.5, 1.5, 1.5, 1.5}, true},
    // Pupils inside a dark iris taken for a pupil, under a band of light from glasses: the band's
    // edges, far stronger than the rim's, won the vote of the rim's rises (a band across the pupil's
    // middle); a band over the pupil's rim on half of its rays, whose grey falls there, passed for a
    // darker core (an iris holding its pupil); and rims whose rises found them but the levels of their
    // medians saw on few rays or none (a large pupil in strong noise, a small iris's veiled pupil).
    {"pupil_whose_rim_a_band_of_light_outvoted", ModelLashesReflections, 746, {1.5, 1.5, 1.5, 1.5}, true},
    {"pupil_with_its_rim_half_under_a_band_of_light", ModelLashesReflections, 864, {1.5, 1.5, 1.5, 1.5}, true},
    {"large_pupil_in_a_dark_iris_in_strong_noise", ModelNoise, 470, {1.5, 1.5, 1.5, 1.5}, true},
    {"veiled_pupil_of_a_small_iris", ModelSmallIris, 147, {1.5, 1.5, 1.5, 1.5}, true},
    // Black pupils between heavy lids, their limbus seen by 23 % of the rays of its worse seen side,
    // or by half of them but only 37 % of all rays and rising by 0.17 of the pupil's step (a light
    // iris): refused while only a limbus seen through a slit, far from its pupil, could be seen by
    // fewer than a quarter of a side's rays, and while the rise asked followed all rays.
    {"black_pupil_whose_limbus_few_side_rays_see", ModelHeavyLids, 5563, {1.5, 1.5, 1.5, 1.5}, true},
    {"light_iris_between_heavy_lids_rising_weakly", ModelHeavyLids, 2555, {1.5, 1.5, 1.5, 1.5}, true},
    // A band of light from glasses over most of the pupil, or over a third of it, between heavy lids:
    // the dark part it leaves was fitted by a small circle off the pupil's centre that few of its rays
    // see, and refused, while no wider rim was looked for around such a part.
    {"band_of_light_leaving_a_crescent_of_pupil", ModelHeavyLids, 2510, {1.5, 1.5, 1.5, 1.5}, true},
    {"band_of_light_across_a_third_of_the_pupil", ModelHeavyLids, 3716, {1.5, 1.5, 1.5, 1.5}, true},
    // Heavy lids over an eye whose pupil fills nearly half its iris: the limbus found beyond a ring
    // inside it was refused while it had to lie two and a half pupil radii out.
    {"limbus_beyond_a_ring_around_a_wide_pupil", ModelHeavyLids, 170, {1.5, 1.5, 1.5, 1.5}, true},
    {"limbus_beyond_a_ring_around_a_half_iris_pupil", ModelHeavyLids, 1206, {1.5, 1.5, 1.5, 1.5}, true},
    // Heavy lids over a black pupil, its limbus beyond a ring seen by fewer than a fifth of the rays
    // of a side.
    {"limbus_beyond_a_ring_seen_by_few_side_rays", ModelHeavyLids, 1800, {1.5, 1.5, 2.0, 1.5}, true},
    // Heavy lids over a dark iris with a black pupil: the best dark squares held the ends of the band
    // of iris between the lids, and the disc looked for beside their circles was the whole band, as
    // the skin around it set the level.
    {"black_pupil_in_a_band_of_dark_iris", ModelHeavyLids, 1111, {2.0, 1.5, 1.5, 1.5}, true},
    // Heavy lids over a light iris around a black pupil, its limbus rising to the sclera by less than
    // a fifth of the pupil's step and seen by fewer than a third of a side's rays: refused while every
    // such limbus had to rise by a fifth of the step.
    {"black_pupil_whose_light_iris_rises_little", ModelHeavyLids, 3729, {1.5, 1.5, 1.5, 1.5}, true},
    // A band of light from glasses over the upper part of the pupil hides its rim from nearly two
    // thirds of its rays; the limbus, seen by nearly a third of all rays and of each side's nearly
    // half, rises by 18 times the noise. Refused while a pupil so crossed asked a limbus seen all round.
    {"pupil_under_a_band_of_light_with_a_plain_limbus", ModelHeavyLids, 810, {2.0, 2.0, 2.0, 2.0}, true},
    // Once taken for eyes while the finder was reworked: a mole by a brow, a dark patch beside the
    // tiny eye of a far subject.
    {"skin_with_moles", ModelSkin, 5, {}, false},
    {"too_far", ModelTooFar, 8, {}, false},
    {"closed", ModelClosedEye, 0, {}, false},
    {"too_near", ModelTooNear, 1, {}, false},
    // The iris of a far subject around its own small pupil, taken for a pupil with the lid opening
    // for its limbus until a circle that holds a pupil was no longer taken for one.
    {"too_far_iris_around_its_pupil", ModelTooFar, 69, {}, false},
    {"too_far_iris_around_its_small_pupil", ModelTooFar, 86, {}, false},
    // Dark patches with a faint ring around them, seen from a quarter of the limbus rays like the
    // limbus of heavy-lidded eyes but far less bright against their "pupil": a mole by a brow, the
    // iris of a far subject whose pupil a reflection hides, a clump of lashes by a too-near eye.
    {"mole_by_a_brow", ModelSkin, 45, {}, false},
    {"too_far_iris_with_its_pupil_hidden", ModelTooFar, 180, {}, false},
    {"lash_clump_by_a_too_near_eye", ModelTooNear, 42, {}, false},
    // The iris of a far subject taken for a pupil, with the lid opening round it for a limbus whose
    // centre, from its rim points, lay a fifth of its radius or more off the "pupil's".
    {"too_far_iris_in_its_lid_opening", ModelTooFar, 512, {}, false},
    {"too_far_iris_under_lashes_in_its_lid_opening", ModelTooFar, 567, {}, false},
    // Crossing lashes by a too-near eye, a dark spot not dark all over whose rim only a third of its
    // rays see: taken for a veiled pupil while any spot not dark all over was traced once more as one.
    {"crossing_lashes_by_a_too_near_eye", ModelTooNear, 24, {}, false},
    // Crossing lashes on the lid margin of a too-near eye, seen by half their rays, with the lid's edge
    // around them for a limbus seen by a fifth of each side's rays: taken for an eye seen through a
    // slit while such a limbus asked no well-seen pupil.
    {"lashes_on_the_lid_margin_of_a_too_near_eye", ModelTooNear, 3033, {}, false},
    // Lashes by a too-near eye, their rim seen by half their rays, and the lid margin beyond a ring
    // refused for its sides: taken for an eye while the limbus was looked for beyond such a ring
    // around any pupil.
    {"lashes_with_the_lid_margin_beyond_a_ring", ModelTooNear, 5896, {}, false},
    // The iris of a far subject taken for a pupil, its rim seen all round, and a faint "limbus"
    // beyond a ring refused for its sides, 1.9 of its radii out: taken for an eye while the limbus
    // looked for beyond a ring could lie as close to its pupil as any.
    {"too_far_iris_with_a_faint_ring_beyond_a_ring", ModelTooFar, 4709, {}, false},
    // A too-near eye's lashes with a faint ring around them, seen by 41 % of the rays and rising by
    // 0.16 of their step, their rim seen by half their rays: taken for an eye while a limbus so seen
    // could rise by less than a fifth of any pupil's step, not only around a clearly seen pupil.
    {"lashes_with_a_faint_ring_by_a_too_near_eye", ModelTooNear, 378, {}, false},
    // Rings little wider than the smallest iris, seen by a third of their rays or more but fewer than
    // half: a mole whose dark core was taken for a pupil, the iris of a far subject taken for a pupil
    // with its lid opening for a limbus, a clump of lashes in a defocused too-near face. Taken for
    // eyes while a ring of any size passed with 15 % of its rays.
    {"mole_with_a_ring_little_wider_than_the_smallest_iris", ModelSkin, 918, {}, false},
    {"too_far_iris_with_its_lid_opening_for_a_small_ring", ModelTooFar, 2488, {}, false},
    {"lashes_with_a_small_ring_by_a_too_near_eye", ModelTooNear, 3999, {}, false},
    // Moles whose rings of 78 and 88 px, seen by 31 % and 30 % of their rays, were taken for irides
    // while a ring of that size passed with 15 % of them.
    {"large_mole_with_a_ring_of_78_px", ModelSkin, 8894, {}, false},
    {"large_mole_with_a_ring_of_88_px", ModelSkin, 5345, {}, false},
    // A too-near eye's own pupil (181 px) inside a ring of its iris (239 px), seen by a quarter of the
    // rays: taken for an eye while a pupil could fill four fifths of its iris.
    {"too_near_pupil_filling_most_of_a_ring_of_its_iris", ModelTooNear, 2665, {}, false},
    // A mole crossed by a band of shadow, the skin's edges along the band making a "limbus" seen by
    // a fifth of each side's rays: taken for an eye by a trial rule that let any limbus be seen by so
    // few, not only one around a pupil many times darker than its sclera.
    {"mole_across_a_band_of_shadow", ModelSkin, 3746, {}, false},
    // The dark root of lashes on the lid of a too-near eye, which a trial rule grew into a pupil with
    // a wider rim around it: its inside is dark all over, as a pupil that a band of light hides in part
    // is not.
    {"lash_root_grown_into_a_pupil", ModelTooNear, 9690, {}, false},
    // The blurred tips of lashes far from the pupil of a too-near eye, with a faint ring of the lid
    // around them: the pupil, seen all round, is wider than that ring and much darker than the tips.
    {"lash_tips_beside_the_pupil_of_a_too_near_eye", ModelTooNear, 14908, {}, false},
    // A mole with a paler shadow on one side: the mole is the "pupil", the rim of mole and shadow
    // together the "limbus", its centre 0.19 of its radius off the mole's.
    {"mole_doubled_by_its_shadow", ModelSkin, 10608, {}, false},
    // A black mole on a brow, the brow's dark band around it its "iris" and a faint shading of the skin
    // its "limbus", rising by 0.16 of its step: taken for an eye while any limbus around a black pupil
    // could rise by 0.15 of it, its sclera only four times the mole's grey.
    {"black_mole_on_a_brow", ModelSkin, 34828, {}, false},
    // Moles on a brow inside a "limbus" that no edge draws: the texture of the skin gives it edges on
    // a fifth of the rays, here and there round it, most of them with no neighbour ray seeing it too.
    // Taken for eyes while how the rays that see a limbus lie together went unasked.
    {"mole_whose_ring_the_skin_gives_here_and_there", ModelSkin, 37645, {}, false},
    {"mole_by_a_brow_whose_ring_few_neighbour_rays_see", ModelSkin, 12729, {}, false},
    // Two overlapping moles, the one taken for a pupil, with a faint "limbus" of 103 px around them
    // seen by a fifth of the rays, its sclera 2.3 times the mole's grey: along the sides the skin
    // within that ring is as light as beyond it. Taken for an eye while a faint limbus around a pupil
    // not black asked nothing of what lies beyond it.
    {"moles_whose_faint_ring_has_skin_on_both_sides", ModelSkin, 49768, {}, false},
};

void PrintTo(const ModelledEye& c, std::ostream* out) { *out << c.name; }

class ModelStills : public ::testing::TestWithParam<ModelledEye> {};

// Where the eye model (or the third source) painted pupil and iris.
template <typename Drawn>
EyeTruth TruthOf(const Drawn& still)
{
    EyeTruth truth;
    truth.eye = still.eye;
    truth.pupilX = still.pupilX;
    truth.pupilY = still.pupilY;
    truth.pupilRadius = still.pupilRadius;
    truth.irisX = still.irisX;
    truth.irisY = still.irisY;
    truth.irisRadius = still.irisRadius;
    return truth;
}

TEST_P(ModelStills, AreFoundOrRefusedAsTheyShould)
{
    const ModelledEye& c = GetParam();
    ModelStill still;
    MakeModelStill(c.condition, c.number, &still);
    ASSERT_LT(c.number, ModelHeldOutFirst) << "tests take their stills from the tuning part";
    ASSERT_EQ(still.eye, c.eye);
    if (!c.eye) {
        ExpectRefused(still.pixels, still.width, still.height);
        return;
    }
    ExpectEyeFound(still.pixels, still.width, still.height, TruthOf(still), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Picked, ModelStills, ::testing::ValuesIn(ModelledEyes),
                         [](const ::testing::TestParamInfo<ModelledEye>& info) { return std::string(info.param.name); });

// Stills of the benchmark's third source of eyes (another eye and camera than the eye model's), from
// its tuning part: the hardest kinds it showed the finder.
struct ThirdEye {
    const char* name;
    ThirdCondition condition;
    int number;
    Tolerance tolerance;
};

constexpr ThirdEye ThirdEyes[] = {
    // Lids straight across the pupil, the upper one through its middle over a light iris, or both
    // leaving a band of it in a dark iris: the circle fitted to the dark part was inscribed in it, rim
    // and lid edge together, seen by few of its rays, and refused. Where that circle was seen by 45 %
    // of its rays (the first), it made the whole pupil's circle an iris holding a pupil. The second
    // band's limbus, seen by 28 % of each side's rays, was refused as well while a pupil whose lids
    // hide most of its rim counted as one that lashes cross.
    {"pupil_cut_through_its_middle_by_the_upper_lid", ThirdHeavyLids, 56, {2.0, 1.5, 2.0, 2.0}},
    {"pupil_cut_by_both_lids_in_a_dark_iris", ThirdHeavyLids, 66, {1.5, 1.5, 2.5, 1.5}},
    {"pupil_cut_by_both_lids_with_a_limbus_half_hidden", ThirdHeavyLids, 161, {1.5, 1.5, 1.5, 1.5}},
    // Lids leaving a wide iris only a band as high as its pupil, the upper one across the pupil: the
    // limbus is seen at the band's two ends alone, by 14-15 % of all rays and 20-23 % of each side's,
    // and was refused as seen by too few (the first, in the g++ build, was found with an iris 3 px
    // off).
    {"wide_iris_seen_only_at_the_ends_of_a_band", ThirdHeavyLids, 761, {2.5, 1.5, 1.5, 1.5}},
    {"wide_iris_seen_only_at_the_ends_of_a_band_with_reflections", ThirdHeavyLids, 291, {3.0, 2.0, 2.0, 1.5}},
    // The same with an iris of 92 px, little wider than the largest moles' rings, seen by 23-27 % of
    // its rays where a ring that wide needed 26-28 %. Since that grade falls away sooner around a
    // black pupil, a second answer near the first, its pupil 1.7-1.9 px off, wins by a hair.
    {"narrower_iris_seen_only_at_the_ends_of_a_band", ThirdHeavyLids, 614, {2.0, 1.5, 2.0, 1.5}},
    // Spectacle light over the pupil alone, leaving it lighter than the lashes over the top of its
    // iris, or than the dark iris itself: pupil and limbus well seen all round, but refused while
    // nothing in an iris could lie more than two pupil steps below its pupil's grey.
    {"veiled_pupil_lighter_than_the_lashes_over_its_iris", ThirdLashesReflections, 18, {1.5, 1.5, 2.5, 1.5}},
    {"veiled_pupil_lighter_than_its_dark_iris", ThirdLashesReflections, 847, {1.5, 1.5, 1.5, 1.5}},
    // A veil whose edge crosses the pupil, in a dark iris: the pupil was found by its rises inside its
    // iris and seen by most of its rays, but refused as the part beyond the veil's edge lies well
    // below the grey of the rim's least veiled rays (the first), or as that part is darker than the
    // rim on 46 % of the rays, taken for the pupil inside an iris (the second).
    {"pupil_darker_beyond_the_edge_of_its_veil", ThirdLashesReflections, 264, {1.5, 1.5, 2.0, 1.5}},
    {"pupil_darker_beyond_the_edge_of_its_veil_on_half_its_rays", ThirdLashesReflections, 341, {1.5, 1.5, 2.0, 1.5}},
    // A ring around the dark spot darker than what lies just beyond its rim (lashes and a lid margin in
    // the ring): the reflections' level the ring set lay below the grey of a light iris around a grey
    // pupil (the first), of the sclera around a dark iris whose square held the whole iris (the
    // second), and of the iris or sclera beside a black pupil that the lids leave a band of (the last
    // two). No rise out of the spot counted as a rim, so no circle was fitted to it.
    {"light_iris_above_the_reflections_level_of_its_ring", ThirdLashesReflections, 85, {1.5, 1.5, 1.5, 1.5}},
    {"sclera_above_the_reflections_level_of_the_ring_around_a_dark_iris", ThirdLashesReflections, 811,
     {1.5, 1.5, 1.5, 1.5}},
    {"band_of_a_wide_pupil_beside_an_iris_above_its_rings_reflections_level", ThirdHeavyLids, 627,
     {2.5, 2.5, 2.0, 1.5}},
    {"band_of_a_pupil_beside_a_sclera_above_its_rings_reflections_level", ThirdHeavyLids, 417, {1.5, 1.5, 1.5, 2.0}},
    // A wide pupil little wider than the band two lids leave of it: the circle widened from the part
    // in the band reached beyond the lids' edges only near its own rim, where the grey beyond the
    // edges was not looked at, so nothing showed the lids light and it was refused.
    {"pupil_little_wider_than_the_band_two_lids_leave", ThirdHeavyLids, 901, {1.5, 1.5, 1.5, 1.5}},
    {"pupil_little_wider_than_the_band_two_lids_leave_in_a_dark_iris", ThirdHeavyLids, 251, {1.5, 1.5, 1.5, 2.0}},
    // The upper lid across a pupil whose own circle its spot gave: the rays toward the lid saw no rim,
    // too few saw it for a pupil, and the looks at a part under a lid only widened it.
    {"pupil_whose_own_circle_the_upper_lid_crosses", ThirdHeavyLids, 318, {2.0, 1.5, 1.5, 1.5}},
    {"pupil_whose_own_circle_the_upper_lid_crosses_in_a_dark_iris", ThirdHeavyLids, 611, {2.0, 1.5, 2.0, 1.5}},
    // A small iris (90 px) between heavy lids, its limbus seen at its sides alone by 22-27 % of its rays
    // around a black pupil: refused by the grade that rings as wide as the largest moles' must meet.
    {"small_iris_seen_at_its_sides_between_heavy_lids", ThirdHeavyLids, 123, {1.5, 1.5, 1.5, 1.5}},
    {"small_iris_with_a_wide_pupil_seen_at_its_sides_between_heavy_lids", ThirdHeavyLids, 672, {1.5, 1.5, 1.5, 2.0}},
    // A pupil much wider than the band two lids leave of it: the spots gave parts at the band's two
    // ends, too far from the pupil's middle for the circle widened from either to reach it.
    {"pupil_wider_than_the_band_found_between_its_ends", ThirdHeavyLids, 157, {1.5, 1.5, 1.5, 1.5}},
    {"pupil_wider_than_the_band_found_between_its_ends_in_a_dark_iris", ThirdHeavyLids, 645, {1.5, 1.5, 1.5, 2.0}},
};

void PrintTo(const ThirdEye& c, std::ostream* out) { *out << c.name; }

class ThirdStills : public ::testing::TestWithParam<ThirdEye> {};

TEST_P(ThirdStills, AreFoundWhereTheyWereDrawn)
{
    const ThirdEye& c = GetParam();
    ASSERT_LT(c.number, ThirdHeldOutFirst) << "tests take their stills from the tuning part";
    ThirdStill still;
    MakeThirdStill(c.condition, c.number, &still);
    ASSERT_TRUE(still.eye);
    ExpectEyeFound(still.pixels, still.width, still.height, TruthOf(still), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Picked, ThirdStills, ::testing::ValuesIn(ThirdEyes),
                         [](const ::testing::TestParamInfo<ThirdEye>& info) { return std::string(info.param.name); });

// Crossing lashes at the lid margin beside an eye the finder does not make out (a pupil of two thirds
// of a dark iris), which passed for a pupil under a band of light while any spot not dark all over
// whose rim was well seen was taken for one. The eye may be refused; the lashes are never the answer.
TEST(ModelStill, LashesBesideAnEyeAreNotTakenForItsPupil)
{
    constexpr int Number = 8525;
    static_assert(Number < ModelHeldOutFirst, "tests take their stills from the tuning part");
    ModelStill model;
    MakeModelStill(ModelClean, Number, &model);
    ASSERT_TRUE(model.eye);
    std::vector<uint8_t> still = BottomUpRows(model.pixels, model.width, model.height);
    std::vector<uint8_t> iris(static_cast<size_t>(IrisWidth) * IrisHeight, 0);
    IrisImageRequest r = IrisRequestFor(still.data(), model.width, model.height, iris.data());
    ASSERT_EQ(DuoGetIrisImage(&r), 0);
    if (r.Result != 0)
        return;
    ExpectCircles(r, TruthOf(model), {1.5, 1.5, 1.5, 1.5});
}

// ---------------------------------------------------------------------------------------------------
// Stills of odd sizes, eyes cut by the border, and buffers against inaccessible pages.

// `size` bytes placed right after an inaccessible page (`atEnd` false) or right before one (true).
struct GuardedBuffer {
    uint8_t* base = nullptr;
    uint8_t* data = nullptr;

    GuardedBuffer(size_t size, bool atEnd)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        const size_t span = (size + page - 1) / page * page;
        base = static_cast<uint8_t*>(VirtualAlloc(nullptr, span + 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!base)
            return;
        DWORD old = 0;
        VirtualProtect(base, page, PAGE_NOACCESS, &old);
        VirtualProtect(base + page + span, page, PAGE_NOACCESS, &old);
        data = atEnd ? base + page + span - size : base + page;
    }
    ~GuardedBuffer()
    {
        if (base)
            VirtualFree(base, 0, MEM_RELEASE);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
};

// An eye of iris radius 110 with its iris centre at (x, y) of a still of the given size, painted and
// finished like a clean sample of the evaluation set.
EyeTruth PaintEyeAt(int32_t width, int32_t height, double x, double y, std::vector<uint8_t>& topDown)
{
    EyeParams p;
    p.width = width;
    p.height = height;
    p.scale = 110.0 / p.irisRadius;
    p.originX = x - p.scale * p.irisX;
    p.originY = y - p.scale * p.irisY;
    p.seed = 7;
    std::vector<double> tone;
    PaintEyeTone(p, tone);
    StillFinish finish;
    finish.noiseSigma = 2.0;
    finish.blurSigma = 0.5;
    FinishStill(tone, width, height, finish, topDown);
    return TruthOf(p);
}

struct OddStill {
    const char* name;
    int32_t width, height;
    double eyeX, eyeY;   // iris centre as a share of the still's size
    bool eyeWhole;       // the whole iris lies inside the still
};

constexpr OddStill OddStills[] = {
    {"smallest_still_middle", 640, 480, 0.5, 0.5, true},
    {"odd_width_middle", 641, 481, 0.5, 0.5, true},
    {"odd_width_top_left", 643, 483, 0.22, 0.3, true},
    {"wide_bottom_right", 1283, 721, 0.9, 0.8, true},
    {"eye_cut_by_left_border", 1280, 960, 0.02, 0.5, false},
    {"eye_cut_by_top_left_corner", 1280, 960, 0.0, 0.0, false},
    {"eye_cut_by_bottom_right_corner", 1281, 963, 1.0, 1.0, false},
};

void PrintTo(const OddStill& c, std::ostream* out) { *out << c.name; }

class OddSizes : public ::testing::TestWithParam<OddStill> {};

TEST_P(OddSizes, StayWithinTheBuffersAndFindWholeEyes)
{
    const OddStill& c = GetParam();
    std::vector<uint8_t> topDown;
    const EyeTruth truth = PaintEyeAt(c.width, c.height, c.eyeX * c.width, c.eyeY * c.height, topDown);
    const std::vector<uint8_t> still = BottomUpRows(topDown, c.width, c.height);
    const size_t stillBytes = still.size();
    const size_t irisBytes = static_cast<size_t>(IrisWidth) * IrisHeight;
    for (bool atEnd : {false, true}) {
        GuardedBuffer source(stillBytes, atEnd);
        GuardedBuffer dest(irisBytes, !atEnd);
        ASSERT_NE(source.data, nullptr);
        ASSERT_NE(dest.data, nullptr);
        memcpy(source.data, still.data(), stillBytes);
        memset(dest.data, 0x21, irisBytes);
        IrisImageRequest r = IrisRequestFor(source.data, c.width, c.height, dest.data);
        ASSERT_EQ(DuoGetIrisImage(&r), 0);
        EXPECT_EQ(memcmp(source.data, still.data(), stillBytes), 0) << "the still was changed";
        if (!c.eyeWhole)
            continue;  // a cut eye may be found or refused; the buffers are what counts
        ASSERT_EQ(r.Result, 0) << (atEnd ? "still against the page after it" : "still against the page before it");
        ExpectCircles(r, truth, {1.5, 1.5, 1.5, 1.5});
        const std::vector<uint8_t> iris(dest.data, dest.data + irisBytes);
        EXPECT_CROP_OF_STILL(still.data(), c.width, c.height, r, iris.data());
    }
}

INSTANTIATE_TEST_SUITE_P(Stills, OddSizes, ::testing::ValuesIn(OddStills),
                         [](const ::testing::TestParamInfo<OddStill>& info) { return std::string(info.param.name); });

TEST(NoisyStills, AreRefusedWithinTheBuffers)
{
    // White noise and hard black-and-white checks: many edges, no eye.
    const int32_t width = 1280, height = 960;
    uint32_t state = 12345;
    for (int kind = 0; kind < 2; ++kind) {
        GuardedBuffer source(static_cast<size_t>(width) * height, kind == 0);
        GuardedBuffer dest(static_cast<size_t>(IrisWidth) * IrisHeight, kind != 0);
        ASSERT_NE(source.data, nullptr);
        for (int32_t i = 0; i < width * height; ++i) {
            state = state * 1664525u + 1013904223u;
            source.data[i] = kind == 0 ? static_cast<uint8_t>(state >> 24)
                                       : static_cast<uint8_t>((((i % width) / 37) + ((i / width) / 29)) % 2 * 255);
        }
        IrisImageRequest r = IrisRequestFor(source.data, width, height, dest.data);
        EXPECT_EQ(DuoGetIrisImage(&r), 0);
        EXPECT_NE(r.Result, 0) << (kind == 0 ? "noise" : "checks");
    }
}

}  // namespace
