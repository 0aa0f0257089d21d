// Smooth noise, grain and edge coverage for the painted scenes (scene.cpp) and the eye painter
// (eye_painter.cpp); header-only so that the painter's static library and the camera library share it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace procedural {

// Value noise on a 256 x 256 lattice of random numbers, smooth in between.
struct Lattice {
    float values[256 * 256];
};

inline const Lattice& NoiseLattice()
{
    static const Lattice* lattice = [] {
        Lattice* l = new Lattice;
        uint32_t state = 0x9e3779b9u;
        for (float& v : l->values) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            v = static_cast<float>(state & 0xffffff) / static_cast<float>(0xffffff);
        }
        return l;
    }();
    return *lattice;
}

// The runtime's floor and hypot are slow, and the painters call them millions of times.
inline int FastFloor(double v)
{
    const int i = static_cast<int>(v);
    return v < i ? i - 1 : i;
}

inline double Distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Smooth noise in 0..1 with one lattice cell per unit; seed moves to another part of the lattice.
inline float Noise(double x, double y, int seed)
{
    const Lattice& l = NoiseLattice();
    const int fx = FastFloor(x);
    const int fy = FastFloor(y);
    const int ix = fx + seed * 71;
    const int iy = fy + seed * 113;
    double tx = x - fx;
    double ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = l.values[(iy & 255) * 256 + (ix & 255)];
    const float b = l.values[(iy & 255) * 256 + ((ix + 1) & 255)];
    const float c = l.values[((iy + 1) & 255) * 256 + (ix & 255)];
    const float d = l.values[((iy + 1) & 255) * 256 + ((ix + 1) & 255)];
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return static_cast<float>(top + (bottom - top) * ty);
}

// Sum of octaves, roughly 0..1.
inline float Fractal(double x, double y, int octaves, int seed)
{
    double sum = 0;
    double weight = 0.5;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * Noise(x, y, seed + i);
        total += weight;
        x *= 2.03;
        y *= 2.03;
        weight *= 0.5;
    }
    return static_cast<float>(sum / total);
}

// Per-pixel grain: a cheap hash, -0.5 .. 0.5.
inline float Grain(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffff) / 65535.0f - 0.5f;
}

inline double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Coverage of a shape edge at signed distance d (pixels, negative inside), anti-aliased over a pixel.
inline double Coverage(double d) { return Clamp01(0.5 - d); }

// Approximate signed distance to an axis-aligned ellipse, in pixels.
inline double EllipseDistance(double x, double y, double cx, double cy, double a, double b)
{
    const double nx = (x - cx) / a;
    const double ny = (y - cy) / b;
    return (std::sqrt(nx * nx + ny * ny) - 1.0) * (a < b ? a : b);
}

#if defined(__i386__)
// The 32-bit C library computes exp with x87 instructions, which the emulation that runs the 32-bit
// tests here executes in software, many times slower than anything else; painting a scene calls it
// millions of times. This one is SSE2 arithmetic only: Cody-Waite reduction to |r| <= ln2/2 and the
// Taylor series to r^13, within 2 ulp of the exact value (tests/simcam/exp_test.cpp).
inline double Exp(double x)
{
    if (x != x)
        return x;
    if (x < -745.2)
        return 0.0;
    if (x > 709.79)
        return HUGE_VAL;
    constexpr double Log2e = 1.4426950408889634074;
    constexpr double Ln2Hi = 6.93147180369123816490e-01;  // ln 2 split so that n * Ln2Hi is exact
    constexpr double Ln2Lo = 1.90821492927058770002e-10;
    constexpr double InverseFactorials[] = {
        1.0,           1.0,            1.0 / 2,         1.0 / 6,          1.0 / 24,
        1.0 / 120,     1.0 / 720,      1.0 / 5040,      1.0 / 40320,      1.0 / 362880,
        1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800.0,
    };
    int n = static_cast<int>(x * Log2e + (x < 0 ? -0.5 : 0.5));
    const double r = (x - n * Ln2Hi) - n * Ln2Lo;
    double p = InverseFactorials[13];
    for (int i = 12; i >= 0; --i)
        p = p * r + InverseFactorials[i];
    // p x 2^n, the power built from its bits; beyond the normal exponents in two steps.
    if (n > 1023) {
        p *= 2.0;
        --n;
    } else if (n < -1022) {
        p *= 0x1p-54;
        n += 54;
    }
    const uint64_t bits = static_cast<uint64_t>(n + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}
#else
inline double Exp(double x) { return std::exp(x); }
#endif

inline double Gauss(double x, double sigma) { return Exp(-0.5 * (x * x) / (sigma * sigma)); }

inline uint8_t Byte(double v) { return static_cast<uint8_t>(v <= 0 ? 0 : (v >= 255 ? 255 : v + 0.5)); }

}  // namespace procedural
