// The frame clock of a streaming camera: frames complete one period apart from the start of streaming,
// a fetch gets the newest complete frame or waits for the next one.
#include <algorithm>
#include <cmath>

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

double CounterFrequency()
{
    static double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return frequency;
}

LONGLONG LoadTime()
{
    static LONGLONG origin = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }();
    return origin;
}

}  // namespace

double ClockSeconds()
{
    const LONGLONG origin = LoadTime();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - origin) / CounterFrequency();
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
    for (;;) {
        const double remaining = seconds - ClockSeconds();
        if (remaining <= 0)
            return;
        if (remaining > 0.002)
            Sleep(static_cast<DWORD>((remaining - 0.001) * 1000.0));
        else
            Sleep(0);
    }
}
