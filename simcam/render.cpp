// One frame of a sensor: where the source area lies on the sensor, what the scene (or a recorded still)
// looks like at that moment, and how exposure, illumination and the image controls turn it into the
// working picture. The automatic controls are in auto_controls.cpp, the delivered formats and the
// preview guide in frame_output.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "simcam/pi.h"
#include "simcam/simcam.h"

namespace {

// Reference frame of each scene: sensor coordinates are scaled to these sizes before the scene is
// looked up, so a sensor with other limits sees the same picture.
constexpr double ReferenceWidth[SensorCount] = {1280.0, 2048.0};
constexpr double ReferenceHeight[SensorCount] = {960.0, 1536.0};

// The face scene is painted with its colours as seen by eye; the sensor's linear response is that
// raised to this power, under warm room light that the white balance has to correct.
constexpr double FaceSceneGamma = 1.75;
constexpr double RoomLightRed = 1.14;
constexpr double RoomLightBlue = 0.80;

struct Motion {
    double offsetX;   // scene shift in reference pixels
    double offsetY;
    double scale;     // magnification against the painted texture
};

Motion SceneMotion(int sensor, double seconds)
{
    Motion m{0, 0, 1};
    const bool still = Outside.distanceFixed;
    if (sensor == IrisSensor) {
        m.scale = EyeReferenceDistance / SubjectDistance(seconds);
        if (!still) {
            m.offsetX = 14.0 * std::sin(TwoPi * seconds / 7.3) + 5.0 * std::sin(TwoPi * seconds / 2.3 + 0.7);
            m.offsetY = 9.0 * std::sin(TwoPi * seconds / 9.1 + 1.3) + 4.0 * std::sin(TwoPi * seconds / 3.1);
        }
    } else if (!still) {
        m.offsetX = 18.0 * std::sin(TwoPi * seconds / 8.7) + 6.0 * std::sin(TwoPi * seconds / 3.3);
        m.offsetY = 8.0 * std::sin(TwoPi * seconds / 6.1 + 0.4);
        m.scale = 1.0 + 0.02 * std::sin(TwoPi * seconds / 10.3);
    }
    return m;
}

struct ToneParams {
    double gamma;
    double contrast;
    double brightness;
    bool invert;
};

ToneParams ToneOf(int sensor)
{
    const int32_t* v = Device.sensors[sensor].values;
    return {1.0 + v[CtlGamma] / 100.0, v[CtlContrast] / 128.0, (v[CtlBrightness] - 125) / 250.0, v[CtlInvert] != 0};
}

uint8_t Tone(double linear, const ToneParams& t)
{
    linear = std::min(std::max(linear, 0.0), 1.0);
    double v = std::pow(linear, 1.0 / t.gamma);
    v = (v - 0.5) * t.contrast + 0.5 + t.brightness;
    v = std::min(std::max(v, 0.0), 1.0) * 255.0;
    const int out = static_cast<int>(v + 0.5);
    return static_cast<uint8_t>(t.invert ? 255 - out : out);
}

// Sensor read noise: a table of small offsets walked from a random place on every row.
const int8_t* NoiseTable()
{
    static int8_t* table = [] {
        int8_t* t = new int8_t[65536];
        uint32_t state = 0x2545f491u;
        for (int i = 0; i < 65536; ++i) {
            int sum = 0;
            for (int k = 0; k < 4; ++k) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                sum += static_cast<int>(state & 255);
            }
            // Sum of four uniforms: about normal, standard deviation proximity 1.7 grey levels.
            t[i] = static_cast<int8_t>((sum - 510) / 86);
        }
        return t;
    }();
    return table;
}

uint32_t NextRandom()
{
    static uint32_t state = 0x12345678u;
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Where each delivered column and row falls in the texture: index of the left/top texel and the
// weight (0..256) of the right/bottom one.
struct SampleAxis {
    std::vector<int32_t> index;
    std::vector<int32_t> weight;
};

void BuildAxis(SampleAxis& axis, int32_t count, bool mirror, int32_t aoi, int32_t srcSize, double reference,
               double textureCentre, double offset, double scale, int32_t textureSize)
{
    axis.index.resize(static_cast<size_t>(count));
    axis.weight.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Centre of the delivered pixel in the resampled field, then in reference units.
        double normal = (aoi + i + 0.5) * reference / srcSize;
        if (mirror)
            normal = reference - normal;
        const double texel = textureCentre + (normal - reference / 2 - offset) / scale - 0.5;
        double f = std::floor(texel);
        double w = texel - f;
        if (f < 0) {
            f = 0;
            w = 0;
        }
        if (f > textureSize - 2) {
            f = textureSize - 2;
            w = 1;
        }
        axis.index[static_cast<size_t>(i)] = static_cast<int32_t>(f);
        axis.weight[static_cast<size_t>(i)] = static_cast<int32_t>(w * 256.0 + 0.5);
    }
}

void SamplePattern(int sensor, const FrameGeometry& g, WorkImage& image)
{
    std::vector<int32_t> columns(static_cast<size_t>(g.destWidth));
    for (int32_t x = 0; x < g.destWidth; ++x)
        columns[static_cast<size_t>(x)] = SourceColumn(g, x);
    for (int32_t y = 0; y < g.destHeight; ++y) {
        const int32_t sy = SourceRow(g, y);
        uint8_t* row = &image.pixels[static_cast<size_t>(y) * g.destWidth * image.channels];
        for (int32_t x = 0; x < g.destWidth; ++x) {
            const int32_t sx = columns[static_cast<size_t>(x)];
            if (sensor == IrisSensor) {
                row[x] = static_cast<uint8_t>((sx ^ sy) & 255);
            } else {
                row[3 * x + 0] = static_cast<uint8_t>(sx & 255);
                row[3 * x + 1] = static_cast<uint8_t>(sy & 255);
                row[3 * x + 2] = static_cast<uint8_t>((((sx >> 8) << 4) | (sy >> 8)) & 255);
            }
        }
    }
}

void SampleScene(int sensor, const FrameGeometry& g, const Motion& motion, WorkImage& image)
{
    const SceneTexture& texture = sensor == IrisSensor ? EyeTexture() : FaceTexture();
    SampleAxis ax, ay;
    BuildAxis(ax, g.destWidth, g.mirror, g.aoiX, g.srcWidth, ReferenceWidth[sensor], texture.width / 2.0,
              motion.offsetX, motion.scale, texture.width);
    BuildAxis(ay, g.destHeight, false, g.aoiY, g.srcHeight, ReferenceHeight[sensor], texture.height / 2.0,
              motion.offsetY, motion.scale, texture.height);
    const int channels = texture.channels;
    const size_t stride = static_cast<size_t>(texture.width) * channels;
    for (int32_t y = 0; y < g.destHeight; ++y) {
        const uint8_t* top = &texture.pixels[static_cast<size_t>(ay.index[static_cast<size_t>(y)]) * stride];
        const uint8_t* bottom = top + stride;
        const int32_t wy = ay.weight[static_cast<size_t>(y)];
        uint8_t* out = &image.pixels[static_cast<size_t>(y) * g.destWidth * channels];
        for (int32_t x = 0; x < g.destWidth; ++x) {
            const size_t at = static_cast<size_t>(ax.index[static_cast<size_t>(x)]) * channels;
            const int32_t wx = ax.weight[static_cast<size_t>(x)];
            for (int c = 0; c < channels; ++c) {
                const int32_t upper = top[at + c] * (256 - wx) + top[at + channels + c] * wx;
                const int32_t lower = bottom[at + c] * (256 - wx) + bottom[at + channels + c] * wx;
                out[x * channels + c] = static_cast<uint8_t>((upper * (256 - wy) + lower * wy + 32768) >> 16);
            }
        }
    }
}

// A recorded still as the whole sensor field, through the same geometry as the scene; grey is repeated
// in B, G and R for the colour sensor.
void SampleRecorded(const FrameGeometry& g, const RecordedPicture& picture, WorkImage& image)
{
    SampleAxis ax, ay;
    BuildAxis(ax, g.destWidth, g.mirror, g.aoiX, g.srcWidth, picture.width, picture.width / 2.0, 0.0, 1.0,
              picture.width);
    BuildAxis(ay, g.destHeight, false, g.aoiY, g.srcHeight, picture.height, picture.height / 2.0, 0.0, 1.0,
              picture.height);
    const int channels = image.channels;
    const size_t stride = static_cast<size_t>(picture.width);
    for (int32_t y = 0; y < g.destHeight; ++y) {
        const uint8_t* top = &picture.grey[static_cast<size_t>(ay.index[static_cast<size_t>(y)]) * stride];
        const uint8_t* bottom = top + stride;
        const int32_t wy = ay.weight[static_cast<size_t>(y)];
        uint8_t* out = &image.pixels[static_cast<size_t>(y) * g.destWidth * channels];
        for (int32_t x = 0; x < g.destWidth; ++x) {
            const size_t at = static_cast<size_t>(ax.index[static_cast<size_t>(x)]);
            const int32_t wx = ax.weight[static_cast<size_t>(x)];
            const int32_t upper = top[at] * (256 - wx) + top[at + 1] * wx;
            const int32_t lower = bottom[at] * (256 - wx) + bottom[at + 1] * wx;
            const uint8_t v = static_cast<uint8_t>((upper * (256 - wy) + lower * wy + 32768) >> 16);
            for (int c = 0; c < channels; ++c)
                out[x * channels + c] = v;
        }
    }
}

// The picture controls on a recorded still: with the sensor's power-on settings the still comes out as
// recorded; brightness, contrast, gamma and invert change it from there. Exposure, illumination and
// white balance were the recording camera's affair.
void ApplyRecordedTone(int sensor, WorkImage& image)
{
    const ControlRow* gammaRow = FindControl(CtlGamma);
    const double recordedGamma = 1.0 + (sensor == IrisSensor ? gammaRow->irisPowerOn : gammaRow->facePowerOn) / 100.0;
    const ToneParams tone = ToneOf(sensor);
    uint8_t lut[256];
    for (int v = 0; v < 256; ++v)
        lut[v] = Tone(std::pow(v / 255.0, recordedGamma), tone);
    for (uint8_t& p : image.pixels)
        p = lut[p];
}

void ApplyGreyTone(WorkImage& image, double gain, const ToneParams& tone)
{
    uint8_t lut[256];
    for (int v = 0; v < 256; ++v)
        lut[v] = Tone(v / 255.0 * gain, tone);
    const int8_t* noise = NoiseTable();
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width];
        const int8_t* n = noise + (NextRandom() & 0x7fff);
        // Read noise enters before the gain, as on a real sensor.
        for (int32_t x = 0; x < image.width; ++x)
            row[x] = lut[ClampByte(row[x] + n[x & 0x7fff])];
    }
}

void ApplyColourTone(int sensor, WorkImage& image, double gain, const ToneParams& tone)
{
    const double balance[3] = {EffectiveBlueGain(sensor), 1.0, EffectiveRedGain(sensor)};
    int32_t linear[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            linear[c][v] = static_cast<int32_t>(
                std::min(4095.0, SceneLinear(sensor, c, v) * gain * balance[c] * 4095.0 + 0.5));
    const int32_t saturation = Device.sensors[sensor].values[CtlSaturation] * 256 / 125;
    const int8_t* noise = NoiseTable();
    if (saturation == 256) {
        // At the power-on saturation every channel keeps its own value, so each channel goes through
        // one table from the noisy sensor value straight to the delivered grey level (as in
        // ApplyGreyTone), and only the 768 tones the channels can reach are worked out.
        uint8_t direct[3][256];
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                direct[c][v] = Tone(linear[c][v] / 4095.0, tone);
        for (int32_t y = 0; y < image.height; ++y) {
            uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width * 3];
            const int8_t* n = noise + (NextRandom() & 0x7fff);
            for (int32_t x = 0; x < image.width; ++x) {
                uint8_t* p = row + 3 * x;
                for (int c = 0; c < 3; ++c)
                    p[c] = direct[c][ClampByte(p[c] + n[(3 * x + c) & 0x7fff])];
            }
        }
        return;
    }
    static uint8_t toneLut[4096];
    for (int v = 0; v < 4096; ++v)
        toneLut[v] = Tone(v / 4095.0, tone);
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width * 3];
        const int8_t* n = noise + (NextRandom() & 0x7fff);
        for (int32_t x = 0; x < image.width; ++x) {
            uint8_t* p = row + 3 * x;
            const int32_t b = linear[0][ClampByte(p[0] + n[(3 * x) & 0x7fff])];
            const int32_t gch = linear[1][ClampByte(p[1] + n[(3 * x + 1) & 0x7fff])];
            const int32_t r = linear[2][ClampByte(p[2] + n[(3 * x + 2) & 0x7fff])];
            const int32_t luma = (77 * r + 150 * gch + 29 * b) >> 8;
            const int32_t channels[3] = {b, gch, r};
            for (int c = 0; c < 3; ++c) {
                int32_t v = luma + (((channels[c] - luma) * saturation) >> 8);
                v = v < 0 ? 0 : (v > 4095 ? 4095 : v);
                p[c] = toneLut[v];
            }
        }
    }
}

// Sharpness: 125 leaves the picture alone, less blurs it, more sharpens it (unsharp mask).
void ApplySharpness(int sensor, WorkImage& image)
{
    const int32_t value = Device.sensors[sensor].values[CtlSharpness];
    if (value == 125 || image.width < 3 || image.height < 3)
        return;
    const double k = value < 125 ? (value - 125) / 125.0 : 1.6 * (value - 125) / 125.0;
    const int32_t k256 = static_cast<int32_t>(std::lround(k * 256.0));
    const int ch = image.channels;
    const size_t stride = static_cast<size_t>(image.width) * ch;
    std::vector<uint8_t> source(image.pixels);
    for (int32_t y = 1; y < image.height - 1; ++y) {
        const uint8_t* above = &source[(y - 1) * stride];
        const uint8_t* here = &source[y * stride];
        const uint8_t* below = &source[(y + 1) * stride];
        uint8_t* out = &image.pixels[y * stride];
        for (size_t i = ch; i < stride - ch; ++i) {
            const int32_t blur = (4 * here[i] + 2 * (here[i - ch] + here[i + ch] + above[i] + below[i]) +
                                  above[i - ch] + above[i + ch] + below[i - ch] + below[i + ch] + 8) >> 4;
            out[i] = ClampByte(here[i] + (((here[i] - blur) * k256) >> 8));
        }
    }
}

// Delivered pixel position of a texture point.
struct FramePoint {
    double x, y;
    double scale;  // delivered pixels per texel
};

FramePoint TextureToFrame(int sensor, const FrameGeometry& g, const Motion& motion, double tx, double ty)
{
    const SceneTexture& texture = sensor == IrisSensor ? EyeTexture() : FaceTexture();
    const double nx = ReferenceWidth[sensor] / 2 + motion.offsetX + (tx - texture.width / 2.0) * motion.scale;
    const double ny = ReferenceHeight[sensor] / 2 + motion.offsetY + (ty - texture.height / 2.0) * motion.scale;
    FramePoint p;
    NormalToFrame(sensor, g, nx, ny, &p.x, &p.y);
    p.scale = motion.scale * g.srcWidth / ReferenceWidth[sensor];
    return p;
}

// The corneal reflections of the two illuminators, bright discs beside the middle of the pupil.
void DrawReflections(int sensor, const FrameGeometry& g, const Motion& motion, WorkImage& image, double exposure,
                     int32_t ir, double distance, const ToneParams& tone)
{
    const EyeLayout eye = EyeGeometry();
    const double proximity = EyeReferenceDistance / std::max(distance, 50.0);
    const double strength = 5.0 * (ir / 26.0) * proximity * proximity * exposure;
    const uint8_t value = Tone(strength + 0.05 * exposure, tone);
    for (double side : {-1.0, 1.0}) {
        const FramePoint c = TextureToFrame(sensor, g, motion, eye.pupilX + side * 15.0, eye.pupilY - 11.0);
        const double radius = 5.5 * c.scale;
        const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(c.x - radius - 2)));
        const int32_t x1 = std::min(image.width - 1, static_cast<int32_t>(std::ceil(c.x + radius + 2)));
        const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(c.y - radius - 2)));
        const int32_t y1 = std::min(image.height - 1, static_cast<int32_t>(std::ceil(c.y + radius + 2)));
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                const double d = std::hypot(x + 0.5 - c.x, y + 0.5 - c.y);
                double cover = (radius - d) / 1.2 + 0.5;
                cover = cover < 0 ? 0 : (cover > 1 ? 1 : cover);
                if (cover <= 0)
                    continue;
                uint8_t& p = image.pixels[static_cast<size_t>(y) * image.width + x];
                p = static_cast<uint8_t>(p * (1 - cover) + value * cover + 0.5);
            }
        }
    }
}

}  // namespace

// Light on the subject relative to the nominal light.
double Illumination(int sensor, int32_t ir, double distance)
{
    if (sensor == IrisSensor) {
        // Ambient proximity-infrared is weak; the illuminators fall off with the square of the distance.
        const double proximity = EyeReferenceDistance / std::max(distance, 50.0);
        return 0.06 + 0.94 * (ir / 26.0) * proximity * proximity;
    }
    return 1.0 + 0.6 * Device.sensors[sensor].values[CtlWhiteIllumination] / 255.0;
}

// Linear response of the sensor to a texel value at unit gain, per channel (0 B, 1 G, 2 R).
double SceneLinear(int sensor, int channel, int texel)
{
    if (sensor == IrisSensor)
        return texel / 255.0;
    const double cast = channel == 2 ? RoomLightRed : (channel == 0 ? RoomLightBlue : 1.0);
    return std::pow(texel / 255.0, FaceSceneGamma) * cast;
}

// Delivered pixel position of a point given in reference units of the sensor field.
void NormalToFrame(int sensor, const FrameGeometry& g, double nx, double ny, double* x, double* y)
{
    if (g.mirror)
        nx = ReferenceWidth[sensor] - nx;
    *x = nx * g.srcWidth / ReferenceWidth[sensor] - g.aoiX;
    *y = ny * g.srcHeight / ReferenceHeight[sensor] - g.aoiY;
}

bool ResolveGeometry(int sensor, FrameGeometry* geometry)
{
    const SensorRecord& record = Device.sensors[sensor];
    const int32_t* v = record.values;
    int64_t destW = 0, destH = 0, srcW = 0, srcH = 0;
    if (record.customGeometry) {
        destW = v[CtlDestWidth];
        destH = v[CtlDestHeight];
        srcW = v[CtlSrcWidth];
        srcH = v[CtlSrcHeight];
    } else {
        int32_t w = 0, h = 0;
        if (!ResolutionOf(v[CtlResolution], &w, &h))
            return false;
        destW = w;
        destH = h;
        srcW = static_cast<int64_t>(w) * v[CtlZoom];
        srcH = static_cast<int64_t>(h) * v[CtlZoom];
    }
    if (destW < 1 || destH < 1 || destW > MaxFrameSide || destH > MaxFrameSide || destW * destH > MaxFramePixels)
        return false;
    // A custom source smaller than the destination is taken as the destination size: the window
    // never reaches beyond the field.
    srcW = std::max(srcW, destW);
    srcH = std::max(srcH, destH);
    SensorArea(sensor, &geometry->areaWidth, &geometry->areaHeight);
    geometry->destWidth = static_cast<int32_t>(destW);
    geometry->destHeight = static_cast<int32_t>(destH);
    geometry->srcWidth = static_cast<int32_t>(srcW);
    geometry->srcHeight = static_cast<int32_t>(srcH);
    geometry->aoiX = static_cast<int32_t>(std::min<int64_t>(v[CtlAoiX], srcW - destW));
    geometry->aoiY = static_cast<int32_t>(std::min<int64_t>(v[CtlAoiY], srcH - destH));
    geometry->mirror = v[CtlMirror] != 0;
    return true;
}

int32_t SourceColumn(const FrameGeometry& g, int32_t x)
{
    const int64_t c = static_cast<int64_t>(g.aoiX) + x;
    int64_t column = ((2 * c + 1) * g.areaWidth) / (2 * static_cast<int64_t>(g.srcWidth));
    column = std::min<int64_t>(std::max<int64_t>(column, 0), g.areaWidth - 1);
    return static_cast<int32_t>(g.mirror ? g.areaWidth - 1 - column : column);
}

int32_t SourceRow(const FrameGeometry& g, int32_t y)
{
    const int64_t r = static_cast<int64_t>(g.aoiY) + y;
    const int64_t row = ((2 * r + 1) * g.areaHeight) / (2 * static_cast<int64_t>(g.srcHeight));
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(row, 0), g.areaHeight - 1));
}

void RenderFrame(int sensor, const FrameGeometry& g, double seconds, WorkImage& image)
{
    image.width = g.destWidth;
    image.height = g.destHeight;
    image.channels = SensorModels[sensor].colour ? 3 : 1;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * image.channels);
    if (Outside.pattern) {
        SamplePattern(sensor, g, image);
        return;
    }
    if (const RecordedPicture* recorded = NextRecordedPicture()) {
        SampleRecorded(g, *recorded, image);
        ApplyRecordedTone(sensor, image);
        ApplySharpness(sensor, image);
        return;
    }

    const Motion motion = SceneMotion(sensor, seconds);
    const double distance = SubjectDistance(seconds);
    SampleScene(sensor, g, motion, image);

    const double exposure = EffectiveShutter(sensor) / NominalShutter(sensor);
    const int32_t ir = EffectiveIr(sensor);
    const double gain = exposure * Illumination(sensor, ir, distance);

    RunAutomaticControls(sensor, image, gain, distance);

    const ToneParams tone = ToneOf(sensor);
    if (image.channels == 1) {
        ApplyGreyTone(image, gain, tone);
        DrawReflections(sensor, g, motion, image, exposure, ir, distance, tone);
    } else {
        ApplyColourTone(sensor, image, gain, tone);
    }
    ApplySharpness(sensor, image);
}
