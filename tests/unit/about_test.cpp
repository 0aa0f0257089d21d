// About box, created in-process from the linked template: its controls, its texts from the string table and
// from the identity of the camera last opened, the cutting of long names, and how it ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camera/session.h"
#include "dialogs/dialogs.h"
#include "resources/resource.h"
#include "tests/unit/test_support.h"


namespace {

// Checks the About box through real windows. WithAbout creates a modeless box, passes it to a
// check and destroys it; since no message loop runs in between, all texts must be in place when
// creation returns. Tests therefore fill the global DeviceInfo first, and the fixture resets it
// around each test. The modal cases instead start a timer whose callback finds the open box and
// sends it the message that should end it.
HWND CreateAbout()
{
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), nullptr, AboutDialogProc, 0);
}

std::wstring TextOf(HWND window)
{
    // The extra element holds the terminator and keeps the buffer non-empty for a window without
    // text, which then reads as an empty string.
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

std::wstring TextOf(HWND dialog, int control)
{
    return TextOf(GetDlgItem(dialog, control));
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    // Used for failure messages and traces only; the comparisons themselves stay on the wide text,
    // so a replaced character cannot hide a difference.
    for (wchar_t c : text)
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// Opens the box on the current DeviceInfo, hands it to the check and destroys it.
template <typename Check>
void WithAbout(Check check)
{
    HWND dialog = CreateAbout();
    // A failed ASSERT returns from this function only, so the check does not run on a null handle
    // but the calling test carries on. Likewise an ASSERT inside the check leaves just the check,
    // and the box is still destroyed.
    ASSERT_TRUE(dialog != nullptr) << "template 103 must be linked into the test program";
    check(dialog);
    DestroyWindow(dialog);
}

class About : public ::testing::Test {
protected:
    // DeviceInfo and the other program state are global to the process. Resetting on both sides
    // keeps an earlier test from changing the texts here and this one from changing later tests.
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

// --- the template ------------------------------------------------------------------------------------------

struct ControlCase {
    int id;
    const wchar_t* className;
    DWORD required;   // style bits the control must have
    DWORD forbidden;  // style bits it must not have
};

TEST_F(About, TemplateHoldsItsControlsWithTheirStyles)
{
    constexpr DWORD ReadOnlyBox = ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP | WS_CHILD | WS_VISIBLE;
    // These twelve controls are looked up by id. The other eight of the template are labels, which
    // the next test finds by their text.
    const ControlCase cases[] = {
        {IDC_ABOUT_ICON, L"Static", SS_ICON | WS_CHILD | WS_VISIBLE, 0},
        {IDC_ABOUT_TITLE, L"Static", SS_NOPREFIX | WS_GROUP | WS_CHILD | WS_VISIBLE, 0},
        {IDC_ABOUT_COPYRIGHT, L"Static", WS_GROUP | WS_CHILD | WS_VISIBLE, 0},
        {IDC_ABOUT_VERSION, L"Static", WS_GROUP | WS_CHILD | WS_VISIBLE, 0},
        {IDOK, L"Button", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 0},
        {IDC_ABOUT_MANUFACTURER, L"Edit", ReadOnlyBox, WS_BORDER},
        {IDC_ABOUT_PRODUCT, L"Edit", ReadOnlyBox, WS_BORDER},
        {IDC_ABOUT_SERIAL, L"Edit", ReadOnlyBox, WS_BORDER},
        {IDC_ABOUT_HARDWARE, L"Edit", ReadOnlyBox, WS_BORDER},
        {IDC_ABOUT_FIRMWARE, L"Edit", ReadOnlyBox, WS_BORDER},
        {IDC_ABOUT_DRIVER, L"Edit", ReadOnlyBox, WS_BORDER},
        {IDC_ABOUT_LIBRARY, L"Edit", ReadOnlyBox, WS_BORDER},
    };
    WithAbout([&](HWND dialog) {
        EXPECT_EQ(L"About", TextOf(dialog));
        for (const ControlCase& c : cases) {
            SCOPED_TRACE("control " + std::to_string(c.id));
            HWND control = GetDlgItem(dialog, c.id);
            // Stops at the first missing control, because the class and style queries below need a
            // valid window.
            ASSERT_TRUE(control != nullptr);
            wchar_t className[32] = {};
            GetClassNameW(control, className, 32);
            // Window class names are not case-sensitive, so the comparison ignores case; zero
            // means equal.
            EXPECT_EQ(0, lstrcmpiW(c.className, className)) << Narrow(className);
            DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
            // Masking with the required bits lets a control carry further styles. A child that is
            // visible and also a tab stop still passes a row that asks only for WS_CHILD and
            // WS_VISIBLE.
            EXPECT_EQ(c.required, style & c.required);
            EXPECT_EQ(0u, style & c.forbidden);
        }
        EXPECT_TRUE(SendDlgItemMessageW(dialog, IDC_ABOUT_ICON, STM_GETICON, 0, 0) != 0) << "icon 107 is shown";
        EXPECT_EQ(L"OK", TextOf(dialog, IDOK));
    });
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    // The parameter carries a pointer to the caller's vector, which is still alive because the
    // enumeration finishes before EnumChildWindows returns. Returning FALSE would end it after the
    // first child.
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(TextOf(child));
    return TRUE;
}

TEST_F(About, TemplateCarriesTheFieldLabelsAndWebAddress)
{
    WithAbout([](HWND dialog) {
        std::vector<std::wstring> texts;
        EnumChildWindows(dialog, CollectText, reinterpret_cast<LPARAM>(&texts));
        // Labels are matched by whole text and in any order, so moving them in the template does
        // not matter but changing a colon does.
        for (const wchar_t* label : {L"Hardware Version:", L"Firmware Version:", L"Driver Version:",
                                     L"Manufacturer:", L"Product:", L"Serial Number:", L"Library Version:",
                                     L"www.ocuvant.example"}) {
            EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), std::wstring(label))) << Narrow(label);
        }
        // Twelve controls checked by id in the test above plus the eight texts here. A control
        // added to the template has to be counted here as well.
        EXPECT_EQ(20u, texts.size()) << "twenty controls";
    });
}

// --- the texts ----------------------------------------------------------------------------------------------

TEST_F(About, NamesTheProgramItsVersionAndCopyright)
{
    WithAbout([](HWND dialog) {
        EXPECT_EQ(L"Ocuvant - Duocam Demo Application", TextOf(dialog, IDC_ABOUT_TITLE));
        EXPECT_EQ(L"Version: 1.0.0.12", TextOf(dialog, IDC_ABOUT_VERSION));
        EXPECT_EQ(L"Copyright (C) 2026 Tessaly Zuvedar", TextOf(dialog, IDC_ABOUT_COPYRIGHT));
    });
}

TEST_F(About, BeforeAnyCameraWasOpenedShowsZeros)
{
    WithAbout([](HWND dialog) {
        // Number and name are joined by a fixed separator, so an empty name leaves the trailing
        // space. The serial number has no number part and is simply empty.
        EXPECT_EQ(L"0000 - ", TextOf(dialog, IDC_ABOUT_MANUFACTURER));
        EXPECT_EQ(L"0000 - ", TextOf(dialog, IDC_ABOUT_PRODUCT));
        EXPECT_EQ(L"", TextOf(dialog, IDC_ABOUT_SERIAL));
        for (int control : {IDC_ABOUT_HARDWARE, IDC_ABOUT_FIRMWARE, IDC_ABOUT_DRIVER, IDC_ABOUT_LIBRARY})
            EXPECT_EQ(L"0.00", TextOf(dialog, control)) << "control " << control;
    });
}

struct IdentityCase {
    uint32_t id;
    const wchar_t* shown;
};

TEST_F(About, IdentityNumbersAreUpperCaseHexOfAtLeastFourDigits)
{
    // Four digits is a minimum width, not a limit: 0x12 is padded to 0012, while 0x10000 keeps its
    // five digits and the largest value its eight.
    const IdentityCase cases[] = {
        {0x12, L"0012"}, {0xab, L"00AB"}, {0xFFFF, L"FFFF"}, {0x10000, L"10000"}, {0xFFFFFFFF, L"FFFFFFFF"},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(Narrow(c.shown));
        // A fresh identity in each round keeps the names empty, so the expected text ends right
        // after the separator.
        DeviceInfo = DeviceIdentity{};
        DeviceInfo.ManufacturerId = c.id;
        DeviceInfo.ProductId = c.id;
        WithAbout([&](HWND dialog) {
            EXPECT_EQ(std::wstring(c.shown) + L" - ", TextOf(dialog, IDC_ABOUT_MANUFACTURER));
            EXPECT_EQ(std::wstring(c.shown) + L" - ", TextOf(dialog, IDC_ABOUT_PRODUCT));
        });
    }
}

TEST_F(About, EachBoxShowsItsOwnField)
{
    // Every field gets a different value, so a box filled from its neighbour's field fails. With
    // equal values a swap would go unnoticed.
    DeviceInfo.ManufacturerId = 0x1A2B;
    lstrcpyW(DeviceInfo.ManufacturerName, L"Maker Ltd");
    DeviceInfo.ProductId = 0x0C0D;
    lstrcpyW(DeviceInfo.ProductName, L"Dual Camera");
    lstrcpyW(DeviceInfo.SerialNumber, L"SN-0042");
    DeviceInfo.HardwareVersion = 0x0101;
    DeviceInfo.FirmwareVersion = 0x0202;
    DeviceInfo.DriverVersion = 0x0303;
    DeviceInfo.LibraryVersion = 0x0404;
    WithAbout([](HWND dialog) {
        EXPECT_EQ(L"1A2B - Maker Ltd", TextOf(dialog, IDC_ABOUT_MANUFACTURER));
        EXPECT_EQ(L"0C0D - Dual Camera", TextOf(dialog, IDC_ABOUT_PRODUCT));
        EXPECT_EQ(L"SN-0042", TextOf(dialog, IDC_ABOUT_SERIAL));
        EXPECT_EQ(L"1.01", TextOf(dialog, IDC_ABOUT_HARDWARE));
        EXPECT_EQ(L"2.02", TextOf(dialog, IDC_ABOUT_FIRMWARE));
        EXPECT_EQ(L"3.03", TextOf(dialog, IDC_ABOUT_DRIVER));
        EXPECT_EQ(L"4.04", TextOf(dialog, IDC_ABOUT_LIBRARY));
    });
}

struct VersionCase {
    uint32_t value;
    const wchar_t* shown;
};

TEST_F(About, VersionsShowMajorAboveTheLowByteAndTwoDigitMinor)
{
    // The value above the low byte is the major number and the low byte the minor, both in
    // decimal: 0x010C splits into 1 and 12. Two digits is again a minimum, so a low byte of 0xFF
    // shows as 255, and the major part is not held to one byte: 0x10000 gives 256.
    const VersionCase cases[] = {
        {0x0105, L"1.05"}, {0x010C, L"1.12"}, {0x0A00, L"10.00"}, {0x10000, L"256.00"},
        {0x00FF, L"0.255"}, {0xFFFFFFFF, L"16777215.255"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(Narrow(c.shown));
        DeviceInfo = DeviceIdentity{};
        // All four version fields get the same value, so one expected text serves the four boxes.
        DeviceInfo.HardwareVersion = DeviceInfo.FirmwareVersion = c.value;
        DeviceInfo.DriverVersion = DeviceInfo.LibraryVersion = c.value;
        WithAbout([&](HWND dialog) {
            for (int control : {IDC_ABOUT_HARDWARE, IDC_ABOUT_FIRMWARE, IDC_ABOUT_DRIVER, IDC_ABOUT_LIBRARY})
                EXPECT_EQ(c.shown, TextOf(dialog, control)) << "control " << control;
        });
    }
}

// --- long and unterminated camera texts -------------------------------------------------------------------

void Fill(wchar_t (&text)[256], wchar_t c, size_t count)
{
    // The rest of the array is zeroed. A count of 255 therefore leaves one terminator, and 256
    // leaves none. The parameter type accepts only arrays of exactly 256 characters.
    for (size_t i = 0; i < 256; ++i)
        text[i] = i < count ? c : 0;
}

TEST_F(About, LongNamesAreCutToTheBufferAndTheBoxStillOpens)
{
    DeviceInfo.ManufacturerId = 0x12;
    DeviceInfo.ProductId = 0xab;
    Fill(DeviceInfo.ManufacturerName, L'M', 255);
    Fill(DeviceInfo.ProductName, L'P', 255);
    Fill(DeviceInfo.SerialNumber, L'S', 255);
    WithAbout([](HWND dialog) {
        // The prefix "0012 - " takes 7 characters, and 7 + 92 = 99 leaves room for the terminator
        // in a buffer of 100.
        EXPECT_EQ(L"0012 - " + std::wstring(92, L'M'), TextOf(dialog, IDC_ABOUT_MANUFACTURER)) << "99 characters";
        EXPECT_EQ(L"00AB - " + std::wstring(92, L'P'), TextOf(dialog, IDC_ABOUT_PRODUCT));
        EXPECT_EQ(std::wstring(255, L'S'), TextOf(dialog, IDC_ABOUT_SERIAL)) << "the serial number is shown whole";
        EXPECT_EQ(L"0.00", TextOf(dialog, IDC_ABOUT_HARDWARE)) << "the texts after the cut ones are still set";
    });
}

TEST_F(About, UnterminatedCameraTextsAreNotReadPastTheirField)
{
    // With all 256 elements used, a reader that looks for a terminator would run on into whatever
    // follows the field. The ids stay 0 from the reset, hence the 0000 prefix.
    Fill(DeviceInfo.ManufacturerName, L'M', 256);
    Fill(DeviceInfo.ProductName, L'P', 256);
    Fill(DeviceInfo.SerialNumber, L'S', 256);
    WithAbout([](HWND dialog) {
        EXPECT_EQ(L"0000 - " + std::wstring(92, L'M'), TextOf(dialog, IDC_ABOUT_MANUFACTURER));
        EXPECT_EQ(L"0000 - " + std::wstring(92, L'P'), TextOf(dialog, IDC_ABOUT_PRODUCT));
        // One of the 256 characters is given up, which leaves 255 as in the terminated case.
        EXPECT_EQ(std::wstring(255, L'S'), TextOf(dialog, IDC_ABOUT_SERIAL));
    });
}

struct FormatCase {
    const char* what;
    std::wstring name;
    // 0 when the whole text fitted, 1 when it was cut.
    int32_t status;
    std::wstring text;
};

TEST_F(About, FormatDialogTextCutsAtNinetyNineCharacters)
{
    // The limit lies between the second and third rows: 7 + 92 = 99 characters fit, 7 + 93 = 100
    // do not. A cut text keeps its beginning.
    const FormatCase cases[] = {
        {"fits", L"Maker", 0, L"0012 - Maker"},
        {"exactly 99", std::wstring(92, L'x'), 0, L"0012 - " + std::wstring(92, L'x')},
        {"one too many", std::wstring(93, L'x'), 1, L"0012 - " + std::wstring(92, L'x')},
        {"far too many", std::wstring(300, L'x'), 1, L"0012 - " + std::wstring(92, L'x')},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Left uninitialised on purpose of the check below: reading it as a string works only if
        // the function also terminates a text that it cut.
        wchar_t buffer[100];
        EXPECT_EQ(c.status, FormatDialogText(buffer, L"%04X - %s", 0x12u, c.name.c_str()));
        EXPECT_EQ(c.text, std::wstring(buffer));
    }
}

// --- ending the box ---------------------------------------------------------------------------------------

BOOL CALLBACK FindDialog(HWND window, LPARAM result)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // #32770 is the class name Windows gives to dialog boxes. Other windows of the thread are
    // passed over by continuing the enumeration.
    if (lstrcmpW(className, L"#32770") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

HWND FindDialogOfThread()
{
    HWND found = nullptr;
    // Leaves the result null when the thread has no dialog open, which the timer callback reports
    // through DialogWasFound.
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A timer callback takes no user data, so the message travels through these globals. They must be
// set before the modal box opens, because the test is blocked until it ends.
UINT PendingMessage;
WPARAM PendingWParam;
bool DialogWasFound;

// Runs inside the dialog's modal loop: sends the message of the case to the open box.
void CALLBACK SendToDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The timer repeats every 50 ms until it is killed, so this comes first to have the message
    // sent once per case.
    KillTimer(nullptr, timer);
    HWND dialog = FindDialogOfThread();
    DialogWasFound = dialog != nullptr;
    if (dialog)
        SendMessageW(dialog, PendingMessage, PendingWParam, 0);
}

struct EndCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    INT_PTR result;
};

TEST_F(About, ModalBoxEndsWithOkCancelOrCaptionClose)
{
    // Each way out has its own result, so the caller can tell a click on the caption's close
    // button from Cancel.
    const EndCase cases[] = {
        {"OK", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), IDOK},
        {"Cancel (Esc)", WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), IDCANCEL},
        {"caption close", WM_CLOSE, 0, DialogClosedFromCaption},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        PendingMessage = c.message;
        PendingWParam = c.wParam;
        DialogWasFound = false;
        // Without a window the timer belongs to the thread, and the dialog's own modal loop
        // dispatches it. That lets the callback run while DialogBoxParamW is still waiting.
        UINT_PTR timer = SetTimer(nullptr, 0, 50, SendToDialog);
        ASSERT_NE(0u, timer);
        INT_PTR result =
            DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), nullptr, AboutDialogProc, 0);
        // Needed when the box ended or failed to open before the timer fired; otherwise the
        // callback has already killed it and this call changes nothing.
        KillTimer(nullptr, timer);
        EXPECT_TRUE(DialogWasFound);
        EXPECT_EQ(c.result, result);
    }
}

TEST_F(About, OtherCommandsAndMessagesAreLeftToTheDialogManager)
{
    WithAbout([](HWND dialog) {
        // The procedure is called directly to see its own return value. FALSE tells the dialog
        // manager that the message was not handled.
        EXPECT_EQ(FALSE, AboutDialogProc(dialog, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_SERIAL, EN_SETFOCUS), 0));
        EXPECT_EQ(FALSE, AboutDialogProc(dialog, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_LIBRARY, 0), 0));
        EXPECT_EQ(FALSE, AboutDialogProc(dialog, WM_TIMER, 1, 0));
    });
}

}  // namespace
