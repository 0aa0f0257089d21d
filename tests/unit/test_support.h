// Shared fixture pieces for the in-process tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Puts every process-wide record, flag and buffer of the program back to its start-up value and clears
// the recording camera.
void ResetProgramState();

// Creates a hidden main window with its status bar and image view, as the program's start-up does
// (without loading settings or starting the timer). Destroyed by DestroyTestMainWindow.
HWND CreateTestMainWindow();
void DestroyTestMainWindow();

// Lines of expected calls, joined for readable failure output.
std::string JoinLines(const std::vector<std::string>& lines);
