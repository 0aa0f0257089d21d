// Settings of both sensors in the per-user registry, and the factory defaults.
#pragma once

#include <cstdint>

void LoadSettings();
void SaveSettings();
void LoadDefaults(int32_t sensor);
