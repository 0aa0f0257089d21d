// The circle constant, defined once for every part of the simulated camera.
#pragma once

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 2 * Pi;
