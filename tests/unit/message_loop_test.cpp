// The program's message loop: it hands posted messages to their windows, turns accelerator keys into
// commands, and ends with the exit code that WM_QUIT carries.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "app/main_window.h"

namespace {

constexpr UINT Probe = WM_APP + 7;
constexpr WORD AcceleratorCommand = 4321;

// Messages of interest that reached the test window, in order: (message, wParam).
std::vector<std::pair<UINT, WPARAM>> Received;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == Probe || message == WM_COMMAND || message == WM_KEYDOWN)
        Received.emplace_back(message, wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MessageLoopTestWindow";
        RegisterClassW(&windowClass);
        window = CreateWindowW(L"MessageLoopTestWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(window != nullptr);
        Received.clear();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        // Nothing of this test may wait in the queue for the next one.
        MSG left;
        while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND window = nullptr;
};

TEST_F(MessageLoop, DispatchesPostedMessagesThenReturnsTheQuitCode)
{
    for (int exitCode : {0, 7, -3}) {
        SCOPED_TRACE(exitCode);
        Received.clear();
        PostMessageW(window, Probe, 11, 0);
        PostMessageW(window, Probe, 12, 0);
        PostQuitMessage(exitCode);

        EXPECT_EQ(exitCode, RunMessageLoop(nullptr));
        std::vector<std::pair<UINT, WPARAM>> expected = {{Probe, 11}, {Probe, 12}};
        EXPECT_EQ(expected, Received);
    }
}

TEST_F(MessageLoop, AcceleratorKeysBecomeCommandsInsteadOfKeys)
{
    ACCEL entry = {FVIRTKEY, VK_F7, AcceleratorCommand};
    HACCEL table = CreateAcceleratorTableW(&entry, 1);
    ASSERT_TRUE(table != nullptr);
    PostMessageW(window, WM_KEYDOWN, VK_F7, 1);
    PostMessageW(window, WM_KEYDOWN, VK_F8, 1);
    PostQuitMessage(0);

    EXPECT_EQ(0, RunMessageLoop(table));
    // F7 is the table's: a command (menu/accelerator notification 1 in the high word), no key.
    std::vector<std::pair<UINT, WPARAM>> expected = {{WM_COMMAND, MAKEWPARAM(AcceleratorCommand, 1)},
                                                     {WM_KEYDOWN, VK_F8}};
    EXPECT_EQ(expected, Received);
    DestroyAcceleratorTable(table);
}

}  // namespace
