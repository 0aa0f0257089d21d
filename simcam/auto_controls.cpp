// The camera's own automatic controls: while one of them is on, it meters every rendered frame and moves
// its exposure (AGC, and on the iris sensor the illuminator level) and its white balance part of the way
// to their targets.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "simcam/simcam.h"

namespace {

// Longest exposure the AGC chooses: four times the nominal 1/60 s.
constexpr double AgcLongestExposure = 4.0;
// Grey level the AGC aims at (Average and Center), and for the brightest percent (Peak).
constexpr double AgcTargetMean = 118.0;
constexpr double AgcTargetPeak = 235.0;

// Histogram of texel values on a sparse grid, over the whole frame and its centre.
struct Meter {
    uint32_t all[3][256];
    uint32_t centre[3][256];
    uint32_t allCount;
    uint32_t centreCount;
};

void MeterFrame(const WorkImage& image, Meter& m)
{
    memset(&m, 0, sizeof(m));
    const int ch = image.channels;
    const int32_t step = std::max(1, std::min(image.width, image.height) / 120);
    for (int32_t y = step / 2; y < image.height; y += step) {
        const bool centreRow = y >= image.height / 4 && y < image.height * 3 / 4;
        const uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width * ch];
        for (int32_t x = step / 2; x < image.width; x += step) {
            const bool centre = centreRow && x >= image.width / 4 && x < image.width * 3 / 4;
            for (int c = 0; c < ch; ++c) {
                ++m.all[c][row[x * ch + c]];
                if (centre)
                    ++m.centre[c][row[x * ch + c]];
            }
            ++m.allCount;
            if (centre)
                ++m.centreCount;
        }
    }
}

double MeanLinear(int sensor, const uint32_t hist[256], uint32_t count, int channel)
{
    if (count == 0)
        return 0;
    double sum = 0;
    for (int v = 0; v < 256; ++v)
        sum += hist[v] * SceneLinear(sensor, channel, v);
    return sum / count;
}

double PercentileLinear(int sensor, const uint32_t hist[256], uint32_t count, int channel, double fraction)
{
    const double wanted = count * fraction;
    double seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += hist[v];
        if (seen >= wanted)
            return SceneLinear(sensor, channel, v);
    }
    return SceneLinear(sensor, channel, 255);
}

// The camera's AGC: meters this frame and moves the exposure for the next ones part of the way to
// the level that meets its target; on the iris sensor it also picks the illuminator level.
void RunAgc(int sensor, const Meter& m, double gain, double distance)
{
    SensorRecord& record = Device.sensors[sensor];
    const int32_t mode = record.values[CtlAgc];
    const int ch = sensor == IrisSensor ? 0 : 1;  // the green channel stands for brightness
    const double gamma = 1.0 + record.values[CtlGamma] / 100.0;
    double metered = 0;
    double target = 0;
    switch (mode) {
    case 2:
        metered = MeanLinear(sensor, m.centre[ch], m.centreCount, ch);
        target = std::pow(AgcTargetMean / 255.0, gamma);
        break;
    case 3:
        metered = PercentileLinear(sensor, m.all[ch], m.allCount, ch, 0.99);
        target = std::pow(AgcTargetPeak / 255.0, gamma);
        break;
    default:
        metered = MeanLinear(sensor, m.all[ch], m.allCount, ch);
        target = std::pow(AgcTargetMean / 255.0, gamma);
        break;
    }
    double wanted = metered > 1e-4 ? target / metered : 40.0;
    wanted = std::min(std::max(wanted, 0.02), 40.0);
    // Damped in the logarithm, as exposure loops of real cameras are.
    const double next = gain * std::pow(wanted / gain, 0.6);

    const double nominal = NominalShutter(sensor);
    const double longest = nominal * AgcLongestExposure;
    int32_t ir = record.values[CtlIrIllumination];
    if (sensor == IrisSensor) {
        const double remoteness = distance / EyeReferenceDistance;
        ir = static_cast<int32_t>(std::lround(std::min(31.0, std::max(4.0, 26.0 * remoteness * remoteness))));
    }
    double shutter = next * nominal / Illumination(sensor, ir, distance);
    if (shutter > longest && sensor == IrisSensor) {
        ir = 31;
        shutter = next * nominal / Illumination(sensor, ir, distance);
    }
    shutter = std::min(std::max(shutter, 1.0), longest);
    record.automatic.agcShutter = std::floor(shutter + 0.5);
    record.automatic.agcIr = ir;
    record.automatic.agcGain = next;
    record.automatic.agcValid = true;
}

// The camera's automatic white balance: grey world, damped like the AGC.
void RunAwb(int sensor, const Meter& m)
{
    SensorRecord& record = Device.sensors[sensor];
    const double blue = MeanLinear(sensor, m.all[0], m.allCount, 0);
    const double green = MeanLinear(sensor, m.all[1], m.allCount, 1);
    const double red = MeanLinear(sensor, m.all[2], m.allCount, 2);
    if (blue < 1e-4 || green < 1e-4 || red < 1e-4)
        return;
    const double redNow = EffectiveRedGain(sensor);
    const double blueNow = EffectiveBlueGain(sensor);
    auto approach = [](double now, double wanted) {
        wanted = std::min(std::max(wanted, 0.0), 2.0);
        if (now <= 0.01)
            return wanted;
        return now * std::pow(wanted / now, 0.6);
    };
    record.automatic.awbRed = approach(redNow, green / red);
    record.automatic.awbBlue = approach(blueNow, green / blue);
    record.automatic.awbValid = true;
}

}  // namespace

void RunAutomaticControls(int sensor, const WorkImage& image, double gain, double distance)
{
    const SensorRecord& record = Device.sensors[sensor];
    const bool agc = record.values[CtlAgc] != 0;
    const bool awb = SensorModels[sensor].colour && record.values[CtlWhiteBalance] != 0;
    // With both controls off nothing reads the meter: a frame in manual exposure is not metered.
    if (!agc && !awb)
        return;
    Meter meter;
    MeterFrame(image, meter);
    if (agc)
        RunAgc(sensor, meter, gain, distance);
    if (awb)
        RunAwb(sensor, meter);
}
