// The frame clock of a streaming camera: frames complete one period apart from the start of streaming,
// a fetch gets the newest complete frame or waits for the next one.
#include <algorithm>
#include <cmath>

#include "simcam/platform.h"
#include "simcam/simcam.h"

namespace {

// USB 2 bulk payload the camera sustains, bytes per second.
constexpr double LinkBytesPerSecond = 40.0e6;
// Frame rate ceiling of the sensors.
constexpr double MaxNaturalFps = 30.0;

struct ClockState {
    double start = 0;        // time of frame 0 of the current grid
    double period = 0;       // period of the grid
    int64_t lastIndex = 0;   // frame last delivered on the grid
    bool running = false;
};
ClockState Clock;

// A clock set by tests stands still between settings and jumps to the end of every wait.
bool ClockIsSet = false;
double SetSeconds = 0;

}  // namespace

double ClockSeconds()
{
    return ClockIsSet ? SetSeconds : SystemSeconds();
}

void SetClockSeconds(double seconds)
{
    ClockIsSet = true;
    SetSeconds = seconds;
}

void UseSystemClock()
{
    ClockIsSet = false;
}

void StartFrameClock()
{
    Clock.start = ClockSeconds();
    Clock.period = 0;
    Clock.lastIndex = 0;
    Clock.running = true;
}

double FramePeriod(uint32_t transferBytes)
{
    const double usbFps = LinkBytesPerSecond / std::max<double>(transferBytes, 1.0);
    const double cap = Outside.fps > 0 ? static_cast<double>(Outside.fps) : MaxNaturalFps;
    return 1.0 / std::min(usbFps, cap);
}

double NextFrameDue(double period)
{
    const double now = ClockSeconds();
    if (!Clock.running)
        StartFrameClock();
    if (Clock.period != period) {
        // A new frame size or rate: the grid continues from the last delivered frame.
        if (Clock.period > 0)
            Clock.start += static_cast<double>(Clock.lastIndex) * Clock.period;
        Clock.lastIndex = 0;
        Clock.period = period;
    }
    const int64_t complete = static_cast<int64_t>(std::floor((now - Clock.start) / period));
    // The camera buffers the newest complete frame; otherwise the fetch waits for the next one.
    const int64_t index = complete > Clock.lastIndex ? complete : Clock.lastIndex + 1;
    Clock.lastIndex = index;
    return Clock.start + static_cast<double>(index) * period;
}

void WaitUntil(double seconds)
{
    if (ClockIsSet) {
        SetSeconds = std::max(SetSeconds, seconds);
        return;
    }
    for (;;) {
        const double remaining = seconds - ClockSeconds();
        if (remaining <= 0)
            return;
        // Short of the end, give the processor away only for a moment, so as not to oversleep.
        SleepSeconds(remaining > 0.002 ? remaining - 0.001 : 0);
    }
}
