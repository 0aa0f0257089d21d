// The exponential of the 32-bit painters (simcam/procedural.h) against the C library's x87 one
// computed in extended precision: within 2 ulp everywhere, and the edges (overflow, underflow into
// subnormals, zero, NaN) as the C library has them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "simcam/procedural.h"

namespace {

int64_t Ordered(double v)
{
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < 0 ? INT64_MIN - bits : bits;
}

// Distance in representable doubles between a and b.
int64_t Ulps(double a, double b)
{
    const int64_t d = Ordered(a) - Ordered(b);
    return d < 0 ? -d : d;
}

double Reference(double x)
{
    return static_cast<double>(std::exp(static_cast<long double>(x)));
}

TEST(Exp, WithinTwoUlpOfTheExtendedPrecisionResult)
{
    const double edges[] = {
        0.0, -0.0, 1.0, -1.0, 0.34657359027997264, -0.34657359027997264, 0.6931471805599453,
        -0.6931471805599453, 1e-300, -1e-300, 1e-17, -1e-17, 0.5, -0.5, 10.0, -10.0, 100.0, -100.0,
        700.0, 709.0, 709.78, -700.0, -708.39,  // the last normal results
        -710.0, -730.0, -744.0, -745.0,         // subnormal results
    };
    for (double x : edges)
        EXPECT_LE(Ulps(procedural::Exp(x), Reference(x)), 2) << "x = " << x;
    // A sweep over the whole finite range, and one finer where the painters live.
    int worst = 0;
    double worstAt = 0;
    const auto sweep = [&](double from, double width) {
        for (int i = 0; i <= 400000; ++i) {
            const double x = from + width * i / 400000.0;
            const int64_t u = Ulps(procedural::Exp(x), Reference(x));
            if (u > worst) {
                worst = static_cast<int>(u);
                worstAt = x;
            }
        }
    };
    sweep(-745.0, 709.78 + 745.0);
    sweep(-40.0, 41.0);
    EXPECT_LE(worst, 2) << "at x = " << worstAt;
}

TEST(Exp, EdgesAsTheCLibraryHasThem)
{
    EXPECT_EQ(procedural::Exp(0.0), 1.0);
    EXPECT_EQ(procedural::Exp(-800.0), 0.0);
    EXPECT_EQ(procedural::Exp(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(procedural::Exp(710.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(procedural::Exp(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(procedural::Exp(std::numeric_limits<double>::quiet_NaN())));
    // Just below the largest argument, the result is finite and close to DBL_MAX.
    EXPECT_TRUE(std::isfinite(procedural::Exp(709.78)));
    EXPECT_GT(procedural::Exp(709.78), DBL_MAX / 2);
    // The smallest subnormal results are still there, not flushed to zero.
    EXPECT_GT(procedural::Exp(-744.0), 0.0);
    EXPECT_LT(procedural::Exp(-744.0), DBL_MIN);
}

}  // namespace
