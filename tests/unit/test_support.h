// Shared fixture pieces for the in-process tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "settings/camera_settings.h"

// Puts every process-wide record, flag and buffer of the program back to its start-up value and clears
// the recording camera.
void ResetProgramState();

// Creates a hidden main window with its status bar and image view, as the program's start-up does
// (without loading settings or starting the timer). Destroyed by DestroyTestMainWindow.
HWND CreateTestMainWindow();
void DestroyTestMainWindow();

// Whether two settings records hold the same 51 fields; a failure names every field that differs.
::testing::AssertionResult SameRecord(const CameraSettings& actual, const CameraSettings& expected);

// Lines of expected calls, joined for readable failure output.
std::string JoinLines(const std::vector<std::string>& lines);
