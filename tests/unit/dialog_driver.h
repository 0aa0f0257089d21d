// Drives a real dialog of the program in-process the way the user's clicks, drags and timer ticks reach
// it, and reads its controls back: the base of the fixtures of the dialog tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

class DialogDriver : public ::testing::Test {
protected:
    // A fresh program state and a hidden main window to own the dialog.
    void SetUp() override;
    // Destroys the dialog and the main window and leaves the program state fresh.
    void TearDown() override;

    // Creates the dialog of a template as a modeless child of the main window (fails the test if it cannot).
    void OpenDialog(int templateId, DLGPROC procedure);
    // EndDialog only hides a dialog made with CreateDialogParamW, so closing destroys it.
    void CloseDialog();

    // What a click on a push button tells the dialog.
    void Command(int id);
    // What a click does to an automatic check box: flip it, then tell the dialog.
    void Toggle(int box);
    // What a click does to an automatic radio button: check it alone in its group, then tell the dialog.
    void Choose(int first, int last, int button);
    // Picks an item of a drop-down list and tells the dialog that the selection changed.
    void Select(int list, int item);
    // Puts a trackbar at a position and lets the dialog see the scroll.
    void Move(int trackbar, int32_t position, WORD code = TB_THUMBTRACK);
    // One click on an arrow of an up-down control; returns the dialog's answer (nonzero refuses the step).
    LRESULT Step(int spinner, int delta);
    // One tick of the dialog's timer.
    void Tick();

    std::wstring Text(int id) const;
    std::wstring Caption() const;
    bool Enabled(int id) const;
    bool Checked(int id) const;
    LRESULT Position(int trackbar) const;
    std::vector<std::wstring> Items(int list) const;
    LRESULT Selection(int list) const;

    HWND parent = nullptr;
    HWND dialog = nullptr;
};
