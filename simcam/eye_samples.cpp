// The evaluation set of the iris finder: for each condition, pictures of 1280 x 960 painted by the eye
// painter with parameters drawn from a generator seeded by the condition and the index alone.
#include <algorithm>
#include <cmath>

#include "simcam/eye_painter.h"
#include "simcam/pi.h"
#include "simcam/procedural.h"

using namespace procedural;

// Turns a condition and an index into one finished picture together with its truth. MakeEyeSample
// seeds a Draw from the two, fills the eye's parameters, a Recipe for its size and place and the
// camera's finish with ordinary values, then lets the condition override some of them. Place turns
// the recipe into scale and origin, which the painter, the reflection helpers and TruthOf all rely
// on, so it runs before them. All randomness comes from the one Draw passed by reference, so
// adding, removing or reordering a draw changes everything drawn after it. The numbers in this
// table are text only; the ranges in force are in the switch and the branches after it.
const EyeConditionRow EyeConditions[ConditionCount] = {
    {ConditionClean, "clean", true, "iris radius 100-140 px near the middle, sensor noise, two small reflections"},
    {ConditionNoise, "noise", true, "as clean, sensor noise of 6-10 grey levels"},
    {ConditionBlur, "blur", true, "as clean, defocus blur of 2-3.5 px"},
    {ConditionLids, "lids", true, "lids over much of the iris, long lashes hanging over it"},
    {ConditionSpecular, "specular", true, "2-4 reflections of 5-12 px in the pupil, on its edge and on the iris"},
    {ConditionOffCentre, "off_centre", true, "iris 10-60 px from a border or a corner of the still"},
    {ConditionSmallIris, "small_iris", true, "iris radius 62-85 px"},
    {ConditionLargeIris, "large_iris", true, "iris radius 170-230 px"},
    {ConditionLowContrast, "low_contrast", true, "veiling light: 30-42 % of the contrast on a grey of 60-90"},
    {ConditionHardest, "hardest", true,
     "radius 75-190 px, noise 5-8, blur 1.5-2.5, heavy lids and lashes, 2-3 reflections, half off-centre, "
     "50-65 % contrast"},
    {ConditionClosedEye, "closed_eye", false, "the lids closed or all but closed"},
    {ConditionEmptyScene, "empty_scene", false,
     "skin without an eye, flat grey, gradients with blotches, skin with a dark mole, blurred skin"},
    {ConditionOutOfRange, "out_of_range", false,
     "subject too far (iris radius 22-42 px, dim) or too near (radius 300-420 px, defocused)"},
};

namespace {

// Draws of the generator: splitmix64, the same numbers on every machine.
struct Draw {
    uint64_t state;

    // Steps the state by a fixed amount and mixes a copy of it, so a draw depends only on the seed
    // and on how many draws came before.
    double Uniform()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // The top 53 bits over 2^53 fit a double exactly and give a value from 0 up to but not
        // including 1.
        return static_cast<double>(z >> 11) / 9007199254740992.0;
    }
    double Between(double low, double high) { return low + (high - low) * Uniform(); }
    // A whole number from 0 to n - 1: a draw of 0.5 with n = 8 gives 4. The min holds the top end
    // even if the product were rounded up to n; n must be at least 1.
    int Below(int n) { return std::min(n - 1, static_cast<int>(Uniform() * n)); }
};

// What a sample is made of before the painter places it.
struct Recipe {
    double irisRadius;          // pixels
    double centreX, centreY;    // iris centre, pixels
};

// The iris of the eye-unit layout at the recipe's size and place.
void Place(EyeParams& p, const Recipe& r)
{
    // The layout's iris radius is 118 units, so a recipe of 59 px gives a scale of 0.5, and pupil,
    // lids and lashes shrink with it.
    p.scale = r.irisRadius / p.irisRadius;
    // Solves centre = origin + scale * iris for the origin, which may well be negative: at scale 1
    // a centre of 640 gives 640 - 962 = -322.
    p.originX = r.centreX - p.scale * p.irisX;
    p.originY = r.centreY - p.scale * p.irisY;
}

// The two illuminators' reflections beside the middle of the pupil, as in the live scene.
void AddIlluminatorReflections(const EyeParams& p, StillFinish& f, Draw& draw)
{
    const double cx = p.originX + p.scale * p.pupilX;
    const double cy = p.originY + p.scale * p.pupilY;
    // Offsets and radius are in eye units times the scale, so the discs keep their place at any
    // iris size. The farthest edge lies about 22.8 + 6 = 28.8 units from the pupil's centre,
    // inside the smallest pupil drawn here, 0.28 * 118 = 33 units.
    const double apart = draw.Between(12.0, 18.0) * p.scale;
    const double up = draw.Between(6.0, 14.0) * p.scale;
    const double radius = draw.Between(4.0, 6.0) * p.scale;
    // Level 320 is above white, so at a contrast near 1 the disc still clips to 255; under veiling
    // light it comes out grey.
    for (double side : {-1.0, 1.0})
        f.reflections.push_back({cx + side * apart, cy - up, radius, 320.0});
}

// Reflections anywhere over the pupil and iris: inside the pupil, across its edge, on the iris.
void AddStrayReflections(const EyeParams& p, StillFinish& f, Draw& draw, int count, double minRadius,
                         double maxRadius)
{
    const double px = p.originX + p.scale * p.pupilX;
    const double py = p.originY + p.scale * p.pupilY;
    const double rp = p.scale * p.pupilRadius;
    const double ri = p.scale * p.irisRadius;
    for (int i = 0; i < count; ++i) {
        const double radius = draw.Between(minRadius, maxRadius);
        const double angle = draw.Between(0, 2 * Pi);
        double distance = 0;
        // One of three zones with equal chance. Each case takes exactly one draw, so the zone
        // chosen does not shift the numbers that follow.
        switch (draw.Below(3)) {
        // The max keeps the range from turning negative when a reflection is larger than the
        // pupil; it then sits at the centre.
        case 0: distance = draw.Between(0, std::max(0.0, rp - radius)); break;
        case 1: distance = rp + draw.Between(-2.0, 2.0); break;
        // From just outside the pupil to just inside the iris edge, measured from the pupil's
        // centre. If the ring is too narrow for the disc, the range shrinks to its inner end.
        default: distance = draw.Between(rp + radius, std::max(rp + radius, ri - radius)); break;
        }
        f.reflections.push_back({px + distance * std::cos(angle), py + distance * std::sin(angle), radius,
                                 draw.Between(260.0, 380.0)});
    }
}

// Centre of an iris of radius r at 10-60 px from a border (or two, in a corner) of the still.
void NearBorder(Recipe& r, Draw& draw)
{
    // 0 to 3 are the left, right, top and bottom borders; 4 to 7 are the corners left-top,
    // left-bottom, right-top and right-bottom.
    const int side = draw.Below(8);
    // The gap is from the border to the iris centre: a radius of 120 and a draw of 10 put the
    // centre at 130 and the iris edge 10 px inside. The radius must therefore be final before this
    // call.
    const double gapX = r.irisRadius + draw.Between(10.0, 60.0);
    const double gapY = r.irisRadius + draw.Between(10.0, 60.0);
    // Both coordinates are drawn first and the chosen side then overwrites one or two, so a single
    // border leaves the other coordinate free along it.
    r.centreX = draw.Between(gapX, SampleWidth - gapX);
    r.centreY = draw.Between(gapY, SampleHeight - gapY);
    if (side == 0 || side == 4 || side == 5)
        r.centreX = gapX;
    if (side == 1 || side == 6 || side == 7)
        r.centreX = SampleWidth - gapX;
    if (side == 2 || side == 4 || side == 6)
        r.centreY = gapY;
    if (side == 3 || side == 5 || side == 7)
        r.centreY = SampleHeight - gapY;
}

// A scene without an eye painted directly: flat grey, or a gradient with soft blotches.
void PaintPlain(std::vector<double>& tone, Draw& draw, bool blotches)
{
    // Base and slopes alone can reach from 30 - 120 = -90 to 200 + 120 = 320; FinishStill does the
    // clipping.
    const double base = draw.Between(30.0, 200.0);
    const double slopeX = blotches ? draw.Between(-60.0, 60.0) : 0.0;
    const double slopeY = blotches ? draw.Between(-60.0, 60.0) : 0.0;
    const double blotch = blotches ? draw.Between(20.0, 70.0) : 0.0;
    const double size = draw.Between(40.0, 200.0);
    const int seed = draw.Below(200);
    tone.resize(static_cast<size_t>(SampleWidth) * SampleHeight);
    for (int32_t y = 0; y < SampleHeight; ++y)
        for (int32_t x = 0; x < SampleWidth; ++x)
            tone[static_cast<size_t>(y) * SampleWidth + x] =
                base + slopeX * x / SampleWidth + slopeY * y / SampleHeight +
                (blotch > 0 ? blotch * (Fractal(x / size, y / size, 3, seed) - 0.5) : 0.0);
}

// A dark round spot on the skin (a mole), which has no iris around it.
void PaintMole(std::vector<double>& tone, Draw& draw)
{
    const double radius = draw.Between(15.0, 45.0);
    // With at least 200 px to each border and a radius of at most 45, the whole spot lies in the
    // picture. The tone must already be painted at sample size.
    const double cx = draw.Between(200.0, SampleWidth - 200.0);
    const double cy = draw.Between(200.0, SampleHeight - 200.0);
    // Overlaps the range of pupil levels, so darkness alone does not tell the spot from a pupil.
    const double level = draw.Between(15.0, 45.0);
    for (int32_t y = 0; y < SampleHeight; ++y)
        for (int32_t x = 0; x < SampleWidth; ++x) {
            const double cover = Coverage(Distance(x - cx, y - cy) - radius);
            double& v = tone[static_cast<size_t>(y) * SampleWidth + x];
            v = v * (1 - cover) + level * cover;
        }
}

}  // namespace

void MakeEyeSample(EyeCondition condition, int index, EyeSample* sample)
{
    // The index is an int and the condition starts at bit 40, so for indices from 0 up no two
    // pairs share a seed.
    Draw draw{0x51ed270b27a3c0d5ull ^ (static_cast<uint64_t>(condition) << 40) ^ static_cast<uint64_t>(index)};
    // These draws are thrown away, but they count: without them every picture of the set would
    // change.
    for (int i = 0; i < 4; ++i)
        draw.Uniform();
    EyeParams p;
    p.width = SampleWidth;
    p.height = SampleHeight;
    // Starts at 1 because seed 0 would give the scene's own textures.
    p.seed = 1 + draw.Below(5000);
    StillFinish f;
    f.noiseSeed = static_cast<uint32_t>(1 + draw.Below(1 << 30));

    // The ordinary eye, before a condition makes it harder.
    Recipe r{draw.Between(100.0, 140.0), SampleWidth / 2.0 + draw.Between(-60.0, 60.0),
             SampleHeight / 2.0 + draw.Between(-50.0, 50.0)};
    // Pupil and lids are set in eye units relative to the iris, so they stay in proportion when a
    // condition later changes the radius in pixels. Here the pupil gets 33 to 59 units.
    p.pupilRadius = p.irisRadius * draw.Between(0.28, 0.5);
    p.pupilX = p.irisX + draw.Between(-4.0, 4.0);
    p.pupilY = p.irisY + draw.Between(-4.0, 4.0);
    p.irisLevel = draw.Between(95.0, 125.0);
    p.scleraLevel = draw.Between(170.0, 200.0);
    p.skinLevel = draw.Between(125.0, 150.0);
    p.pupilLevel = draw.Between(8.0, 20.0);
    p.lidCentreX = p.irisX + draw.Between(-10.0, 14.0);
    p.lidCentreY = p.irisY + draw.Between(10.0, 22.0);
    // Near the middle the upper lid's edge falls between about y = 606 and 640, with the iris top
    // at 618, so an ordinary lid runs from just clear of the iris to about 22 units over it.
    p.upperLidHeight = draw.Between(118.0, 140.0);
    p.lowerLidHeight = draw.Between(92.0, 112.0);
    p.upperLashes = 70 + draw.Below(41);
    p.lowerLashes = 30 + draw.Below(31);
    f.noiseSigma = draw.Between(1.5, 2.5);
    f.blurSigma = draw.Between(0.3, 0.7);
    f.contrast = draw.Between(0.9, 1.1);
    bool illuminators = true;
    bool eye = true;

    switch (condition) {
    case ConditionClean:
        break;
    case ConditionNoise:
        f.noiseSigma = draw.Between(6.0, 10.0);
        break;
    case ConditionBlur:
        f.blurSigma = draw.Between(2.0, 3.5);
        break;
    case ConditionLids:
        p.pupilRadius = p.irisRadius * draw.Between(0.28, 0.4);
        // The lid's edge now falls at about y = 661 to 696, well below the iris top at 618 and at
        // times over the top of the pupil, yet more than half of the pupil's height stays open, so
        // the truth remains an eye.
        p.upperLidHeight = draw.Between(62.0, 85.0);
        p.lowerLidHeight = draw.Between(55.0, 75.0);
        p.hangingLashes = 15 + draw.Below(16);
        p.lashLength = draw.Between(1.1, 1.4);
        p.lashDarkness = 1.1;
        break;
    case ConditionSpecular:
        illuminators = false;
        break;
    case ConditionOffCentre:
        NearBorder(r, draw);
        break;
    case ConditionSmallIris:
        r.irisRadius = draw.Between(62.0, 85.0);
        p.pupilRadius = p.irisRadius * draw.Between(0.3, 0.5);
        break;
    case ConditionLargeIris:
        r.irisRadius = draw.Between(170.0, 230.0);
        r.centreY = SampleHeight / 2.0 + draw.Between(-30.0, 30.0);
        break;
    case ConditionLowContrast:
        // Sclera at 186 and pupil at 14 become about 116 and 64 with contrast 0.3 and veil 60.
        // Noise is added after this step, so it keeps its full strength against the weaker edges.
        f.contrast = draw.Between(0.3, 0.42);
        f.veil = draw.Between(60.0, 90.0);
        break;
    case ConditionHardest:
        // Set before NearBorder below, which works out its gaps from this radius.
        r.irisRadius = draw.Between(75.0, 190.0);
        p.pupilRadius = p.irisRadius * draw.Between(0.3, 0.42);
        p.upperLidHeight = draw.Between(75.0, 95.0);
        p.lowerLidHeight = draw.Between(60.0, 80.0);
        p.hangingLashes = 12 + draw.Below(14);
        p.lashLength = draw.Between(1.0, 1.3);
        f.noiseSigma = draw.Between(5.0, 8.0);
        f.blurSigma = draw.Between(1.5, 2.5);
        f.contrast = draw.Between(0.5, 0.65);
        f.veil = draw.Between(40.0, 60.0);
        if (draw.Uniform() < 0.5)
            NearBorder(r, draw);
        break;
    case ConditionClosedEye:
        // The opening is at most about 11 units high, less than the smallest pupil radius of 33,
        // so TruthOf finds no eye either.
        p.upperLidHeight = draw.Between(0.0, 6.0);
        p.lowerLidHeight = draw.Between(0.0, 5.0);
        eye = false;
        break;
    case ConditionEmptyScene:
    case ConditionOutOfRange:
        eye = false;
        break;
    default:
        break;
    }

    std::vector<double> tone;
    if (condition == ConditionEmptyScene) {
        illuminators = false;
        // The index picks the kind in turn: 0 plain skin, 1 flat grey, 2 gradient with blotches, 3
        // skin with a mole, 4 blurred skin of low contrast.
        const int kind = index % 5;
        if (kind == 1 || kind == 2) {
            PaintPlain(tone, draw, kind == 2);
            f.noiseSigma = draw.Between(1.5, 8.0);
        } else {
            p.eyeShown = false;
            p.browShown = draw.Uniform() < 0.5;
            // No iris is painted here; radius and centre only set the scale of the skin texture
            // and where the brow and crease fall.
            r.irisRadius *= draw.Between(0.6, 1.6);
            r.centreX += draw.Between(-300.0, 300.0);
            r.centreY += draw.Between(-200.0, 200.0);
            Place(p, r);
            PaintEyeTone(p, tone);
            if (kind == 3)
                PaintMole(tone, draw);
            if (kind == 4) {
                f.blurSigma = draw.Between(2.0, 4.0);
                f.contrast = 0.5;
                f.veil = 60.0;
            }
        }
    } else {
        if (condition == ConditionOutOfRange) {
            // Even indices are too far, odd ones too near, so a run of indices holds both in equal
            // share.
            if (index % 2 == 0) {
                // Too far: small, and dim because the illuminators fall off with the distance.
                r.irisRadius = draw.Between(22.0, 42.0);
                f.contrast = draw.Between(0.35, 0.6);
                f.blurSigma = draw.Between(0.8, 1.8);
                f.noiseSigma = draw.Between(2.0, 4.0);
            } else {
                // Too near: large and out of focus.
                r.irisRadius = draw.Between(300.0, 420.0);
                r.centreX = SampleWidth / 2.0 + draw.Between(-40.0, 40.0);
                // Even the largest iris stays within the picture's height: 480 + 40 + 420 = 940 of
                // 960.
                r.centreY = SampleHeight / 2.0 + draw.Between(-40.0, 40.0);
                f.blurSigma = draw.Between(5.0, 9.0);
            }
        }
        Place(p, r);
        PaintEyeTone(p, tone);
    }
    // Needs the scale and origin from Place, and must come before FinishStill, which paints the
    // reflections first so that they are blurred with the scene.
    if (illuminators)
        AddIlluminatorReflections(p, f, draw);
    if (condition == ConditionSpecular)
        AddStrayReflections(p, f, draw, 2 + draw.Below(3), 5.0, 12.0);
    // These come on top of the two illuminator reflections, which this condition keeps.
    if (condition == ConditionHardest)
        AddStrayReflections(p, f, draw, 2 + draw.Below(2), 5.0, 9.0);

    sample->width = SampleWidth;
    sample->height = SampleHeight;
    FinishStill(tone, SampleWidth, SampleHeight, f, sample->pixels);
    sample->truth = TruthOf(p);
    // TruthOf judges only by the lids and would report an eye for the out-of-range subjects and
    // the plain scenes, so the flag is cleared here. The circles stay filled in and mean nothing
    // when the flag is false.
    if (!eye || condition == ConditionEmptyScene)
        sample->truth.eye = false;
    // For flat and gradient scenes these still hold the drawn eye, though it was never painted.
    sample->params = p;
    sample->finish = f;
}
