// The Format and Resolution dialog driven in-process: its template, the lists it builds, resolution and
// zoom choices in both columns, what an apply hands on, Cancel, OK, closing from the caption, the capture
// button, and the cases where the stored settings give it nothing sound to work with.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "dialogs/dialogs.h"
#include "dialogs/format_resolution.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/dialog_driver.h"
#include "tests/unit/test_support.h"

namespace {

using Field = uint32_t CameraSettings::*;
using Texts = std::vector<std::wstring>;

// A sensor of maxWidth x maxHeight with a 320 x 240 RGB24 preview and a 1280 x 960 RGB8 still.
CameraSettings SensorSettings(uint32_t maxRes, uint32_t maxWidth, uint32_t maxHeight)
{
    // Fields not set below stay zero, the area of interest offsets among them. Codes 4 and 9
    // belong to the 320 x 240 and 1280 x 960 sizes, and a maxRes below them gives a record whose
    // stored choices the lists cannot offer.
    CameraSettings s{};
    s.MaxRes = maxRes;
    s.MaxWidth = maxWidth;
    s.MaxHeight = maxHeight;
    s.PreviewRes = 4;
    s.PreviewResDestWidth = s.PreviewResSrcWidth = 320;
    s.PreviewResDestHeight = s.PreviewResSrcHeight = 240;
    s.PreviewFormat = FormatRgb24;
    s.PreviewZoom = 1;
    s.StillRes = 9;
    s.StillResDestWidth = s.StillResSrcWidth = 1280;
    s.StillResDestHeight = s.StillResSrcHeight = 960;
    s.StillFormat = FormatRgb8;
    s.StillZoom = 1;
    s.ShutterFrequency = 60;
    return s;
}

// What a test needs to know of one column to drive it the same way as the other.
struct ColumnCase {
    const char* name;
    int formatList;
    int resolutionList;
    int zoomList;
    // The order is destination width and height, source width and height, then offset X and Y.
    // Tests index into it, for example boxes[3] for the source height, and BoxTexts returns its
    // texts in the same order.
    int boxes[6];
    int offsetSpinners[2];
    // Pointers to members let one test body reach the matching field of either column, as in
    // IrisSettings.*column.zoom.
    Field resolution;
    Field zoom;
    Field destWidth;
    Field destHeight;
    Field srcWidth;
    Field srcHeight;
    Field aoiX;
    Field aoiY;
    Field format;
    int32_t* dirty;       // request the column's apply raises
    int32_t* otherDirty;  // the other column's request, which must stay down
};

// Both rows list their members in the same order, and the two dirty pointers swap places between
// them. A test that loops over the rows thereby also checks that work on one column leaves the
// other column's request alone.
const ColumnCase Columns[] = {
    {"preview", IDC_PREVIEW_FORMAT, IDC_PREVIEW_RES, IDC_PREVIEW_ZOOM,
     {IDC_PREVIEW_DEST_W, IDC_PREVIEW_DEST_H, IDC_PREVIEW_SRC_W, IDC_PREVIEW_SRC_H, IDC_PREVIEW_AOI_X, IDC_PREVIEW_AOI_Y},
     {IDC_SPIN_PREVIEW_AOI_X, IDC_SPIN_PREVIEW_AOI_Y}, &CameraSettings::PreviewRes, &CameraSettings::PreviewZoom,
     &CameraSettings::PreviewResDestWidth, &CameraSettings::PreviewResDestHeight, &CameraSettings::PreviewResSrcWidth,
     &CameraSettings::PreviewResSrcHeight, &CameraSettings::PreviewAoiX, &CameraSettings::PreviewAoiY,
     &CameraSettings::PreviewFormat, &PreviewDirty, &StillDirty},
    {"still", IDC_STILL_FORMAT, IDC_STILL_RES, IDC_STILL_ZOOM,
     {IDC_STILL_DEST_W, IDC_STILL_DEST_H, IDC_STILL_SRC_W, IDC_STILL_SRC_H, IDC_STILL_AOI_X, IDC_STILL_AOI_Y},
     {IDC_SPIN_STILL_AOI_X, IDC_SPIN_STILL_AOI_Y}, &CameraSettings::StillRes, &CameraSettings::StillZoom,
     &CameraSettings::StillResDestWidth, &CameraSettings::StillResDestHeight, &CameraSettings::StillResSrcWidth,
     &CameraSettings::StillResSrcHeight, &CameraSettings::StillAoiX, &CameraSettings::StillAoiY,
     &CameraSettings::StillFormat, &StillDirty, &PreviewDirty},
};

// Resolution list positions for a sensor whose MaxRes is 9.
constexpr int Item240x180 = 1;
constexpr int Item640x480 = 3;
// Custom comes after the presets the sensor allows. The codes up to 9 are 1, 3, 4, 6, 8 and 9, so
// 640x480 with code 6 sits at index 3 and Custom at index 6. With MaxRes 14 there are nine presets
// and Custom moves to 9, so these constants do not fit such a sensor.
constexpr int ItemCustom = 6;

class FormatDialog : public DialogDriver {
protected:
    void SetUp() override
    {
        // The base resets the program state, so it has to run before the settings below are filled
        // in. Both records get the same sensor, which lets a test switch VideoSource to 1 without
        // further preparation.
        DialogDriver::SetUp();
        VideoSource = 0;
        IrisSettings = SensorSettings(9, 1280, 960);
        FaceSettings = SensorSettings(9, 1280, 960);
    }

    void Open() { OpenDialog(IDD_FORMAT, FormatDialogProc); }

    std::vector<std::wstring> BoxTexts(const ColumnCase& column) const
    {
        std::vector<std::wstring> texts;
        for (int box : column.boxes)
            texts.push_back(Text(box));
        return texts;
    }
};

// ---- The template, read from the resource itself ----

struct TemplateItem {
    int id;
    std::wstring cls;
    std::wstring text;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

const WORD* SkipNameOrOrdinal(const WORD* p, std::wstring* name)
{
    // A template field is either 0xFFFF followed by an ordinal, or a string ended by a zero word.
    // The words FFFF 0080 give "button" and advance by two, while the text "OK" advances by three.
    // A null name skips the field without storing it.
    if (*p == 0xFFFF) {
        if (name) {
            switch (p[1]) {
            case 0x80: *name = L"button"; break;
            case 0x81: *name = L"edit"; break;
            case 0x82: *name = L"static"; break;
            case 0x85: *name = L"combobox"; break;
            // An ordinal without a case here keeps its number in decimal, so 0x84 becomes "#132"
            // and shows up readably in a failed class comparison.
            default: *name = L"#" + std::to_wstring(p[1]); break;
            }
        }
        return p + 2;
    }
    std::wstring text;
    while (*p)
        text.push_back(static_cast<wchar_t>(*p++));
    if (name)
        *name = text;
    // The extra word is the terminator. An empty string, such as the absent menu of a dialog, is a
    // lone zero word and so advances by one.
    return p + 1;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

// The defaults double as the failure result. If the resource is absent or not in the extended
// format, the size stays 0 x 0 and the items stay empty, and the test's comparisons report it.
struct DialogTemplate {
    DWORD style = 0;
    short cx = 0, cy = 0;
    std::wstring caption;
    WORD pointSize = 0;
    std::wstring font;
    std::vector<TemplateItem> items;
};

// DLGTEMPLATEEX: header, menu, class, caption, font, then DWORD-aligned items.
DialogTemplate ReadDialogTemplate(int id)
{
    DialogTemplate result;
    HRSRC found = FindResourceW(AppInstance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (!found)
        return result;
    // The resource memory belongs to the loaded module and needs no release. Names and texts are
    // copied into the result, which therefore holds no pointers into it.
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(AppInstance, found)));
    const WORD* p = reinterpret_cast<const WORD*>(base);
    // A version word of 1 followed by 0xFFFF marks the extended template. The older DLGTEMPLATE
    // has other offsets, so reading on without this check would yield nonsense.
    if (p[0] != 1 || p[1] != 0xFFFF)
        return result;
    DWORD exStyle, style;
    // Bytes 4 to 7 hold the help id, which is passed over. The extended style comes before the
    // style, both here and in the items.
    std::memcpy(&exStyle, base + 8, 4);
    std::memcpy(&style, base + 12, 4);
    result.style = style;
    // The item count is at byte 16, which is word 8. Words 9 and 10 are the position, words 11 and
    // 12 the size, and the fields of variable length begin at word 13.
    WORD count = p[8];
    result.cx = static_cast<short>(p[11]);
    result.cy = static_cast<short>(p[12]);
    p += 13;
    // Menu, class and caption have no fixed length, so the caption can be found only by stepping
    // over the two fields before it.
    p = SkipNameOrOrdinal(p, nullptr);  // menu
    p = SkipNameOrOrdinal(p, nullptr);  // class
    p = SkipNameOrOrdinal(p, &result.caption);
    // The font fields exist only when this style bit is set. Reading them without it would consume
    // the start of the first item and shift the items after it.
    if (style & DS_SETFONT) {
        result.pointSize = p[0];
        p += 3;  // point size, weight, italic and charset
        p = SkipNameOrOrdinal(p, &result.font);
    }
    for (WORD k = 0; k < count; ++k) {
        auto at = reinterpret_cast<uintptr_t>(p);
        // Each item starts on a 4-byte boundary. An address ending in 2 becomes 5 after the
        // addition and 4 after the mask, while one already at a multiple of 4 stays where it is.
        p = reinterpret_cast<const WORD*>((at + 3) & ~static_cast<uintptr_t>(3));
        const BYTE* item = reinterpret_cast<const BYTE*>(p);
        TemplateItem t{};
        DWORD itemId;
        // The first four bytes of an item are its help id, so the styles start at byte 4. The
        // fixed part ends after the id at byte 24, where the class begins.
        std::memcpy(&t.exStyle, item + 4, 4);
        std::memcpy(&t.style, item + 8, 4);
        std::memcpy(&t.x, item + 12, 2);
        std::memcpy(&t.y, item + 14, 2);
        std::memcpy(&t.cx, item + 16, 2);
        std::memcpy(&t.cy, item + 18, 2);
        std::memcpy(&itemId, item + 20, 4);
        // Keeping the low 16 bits and extending their sign turns both 0x0000FFFF and 0xFFFFFFFF
        // into -1, the id that the expected table uses for static texts.
        t.id = static_cast<int>(static_cast<int16_t>(itemId & 0xFFFF));
        p = reinterpret_cast<const WORD*>(item + 24);
        p = SkipNameOrOrdinal(p, &t.cls);
        // Window class names do not depend on case. A class stored by name rather than by ordinal
        // may read "Button", and folding it makes it equal to the literals in the test.
        t.cls = Lower(t.cls);
        p = SkipNameOrOrdinal(p, &t.text);
        // This word counts the bytes of creation data that follow the text. It is added to a byte
        // pointer because adding it to a WORD pointer would skip twice as far, and the rounding at
        // the top of the loop restores the alignment.
        WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        result.items.push_back(t);
    }
    return result;
}

// The kind selects which class and style checks the template test makes for an item. DefaultButton
// and Button share one branch and differ in the expected button type, and the two text kinds
// differ in alignment.
enum Kind { DefaultButton, Button, LeftText, RightText, DropDown, ReadOnlyBox };

// Positions and sizes are in dialog units, as stored in the template, so they do not depend on the
// font or the screen the test runs with.
struct ExpectedItem {
    int id;
    Kind kind;
    const wchar_t* text;
    short x, y, cx, cy;
};

// Every control of the template, in template order, which is also the tab order.
const ExpectedItem TemplateOrder[] = {
    {IDOK, DefaultButton, L"OK", 64, 176, 40, 14},
    {IDCANCEL, Button, L"Cancel", 111, 176, 40, 14},
    {-1, LeftText, L"Preview Image", 74, 11, 48, 8},
    {-1, LeftText, L"Still Image", 152, 11, 34, 8},
    {IDC_STILL_FORMAT, DropDown, L"", 138, 26, 64, 78},
    {IDC_PREVIEW_FORMAT, DropDown, L"", 67, 26, 64, 67},
    {IDC_STILL_RES, DropDown, L"", 138, 42, 64, 75},
    {IDC_PREVIEW_RES, DropDown, L"", 67, 42, 64, 75},
    {-1, LeftText, L"Format:", 35, 27, 26, 8},
    {-1, LeftText, L"Resolution:", 24, 43, 37, 8},
    {IDC_STILL_DEST_W, ReadOnlyBox, L"", 150, 75, 52, 14},
    {IDC_STILL_DEST_H, ReadOnlyBox, L"", 150, 90, 52, 14},
    {IDC_STILL_SRC_W, ReadOnlyBox, L"", 150, 105, 52, 14},
    {IDC_STILL_SRC_H, ReadOnlyBox, L"", 150, 120, 52, 14},
    {IDC_STILL_AOI_X, ReadOnlyBox, L"", 150, 135, 52, 14},
    {IDC_STILL_AOI_Y, ReadOnlyBox, L"", 150, 150, 52, 14},
    {IDC_PREVIEW_DEST_W, ReadOnlyBox, L"", 79, 75, 52, 14},
    {IDC_PREVIEW_DEST_H, ReadOnlyBox, L"", 79, 90, 52, 14},
    {IDC_PREVIEW_SRC_W, ReadOnlyBox, L"", 79, 105, 52, 14},
    {IDC_PREVIEW_SRC_H, ReadOnlyBox, L"", 79, 120, 52, 14},
    {IDC_PREVIEW_AOI_X, ReadOnlyBox, L"", 79, 135, 52, 14},
    {IDC_PREVIEW_AOI_Y, ReadOnlyBox, L"", 79, 150, 52, 14},
    {-1, RightText, L"Destination Width:", 7, 78, 66, 8},
    {-1, RightText, L"Destination Height:", 7, 92, 65, 8},
    {-1, LeftText, L"Source Width:", 27, 107, 46, 8},
    {-1, RightText, L"Source Height:", 26, 122, 48, 8},
    {-1, LeftText, L"AOI X Offset:", 29, 137, 45, 8},
    {-1, LeftText, L"AOI Y Offset:", 29, 152, 45, 8},
    {IDC_PREVIEW_ZOOM, DropDown, L"", 67, 58, 64, 107},
    {IDC_STILL_ZOOM, DropDown, L"", 138, 58, 64, 107},
    {-1, LeftText, L"Zoom:", 40, 59, 21, 8},
    {IDC_CAPTURE_TOGGLE, Button, L"Button1", 6, 176, 50, 14},
    {IDC_APPLY, Button, L"Apply", 158, 176, 45, 14},
};

TEST(FormatTemplate, MatchesTheLayoutControlByControlInTabOrder)
{
    DialogTemplate t = ReadDialogTemplate(IDD_FORMAT);
    EXPECT_EQ(t.cx, 213);
    EXPECT_EQ(t.cy, 196);
    EXPECT_EQ(t.caption, L"Format & Resolution");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, L"MS Shell Dlg");
    const DWORD dialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
    // Masking first means that the listed bits must be present while further style bits are
    // tolerated.
    EXPECT_EQ(t.style & dialogStyle, dialogStyle);

    // The count is asserted, not just expected, because the loop indexes TemplateOrder with the
    // positions of the items read and a longer template would run past its end.
    ASSERT_EQ(t.items.size(), sizeof(TemplateOrder) / sizeof(TemplateOrder[0]));
    for (size_t k = 0; k < t.items.size(); ++k) {
        const TemplateItem& got = t.items[k];
        const ExpectedItem& want = TemplateOrder[k];
        SCOPED_TRACE("template item " + std::to_string(k) + ", id " + std::to_string(want.id));
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        // WS_DISABLED is in the mask but not in the expected value, so an item that starts out
        // disabled fails here.
        EXPECT_EQ(got.style & (WS_CHILD | WS_VISIBLE | WS_DISABLED), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
        switch (want.kind) {
        case DefaultButton:
        case Button:
            EXPECT_EQ(got.cls, L"button");
            // The low four bits hold the button type as a number, so they are compared as a whole.
            // BS_PUSHBUTTON is 0 and could not be tested as a single bit.
            EXPECT_EQ(got.style & 0xF, want.kind == DefaultButton ? DWORD(BS_DEFPUSHBUTTON) : DWORD(BS_PUSHBUTTON));
            EXPECT_TRUE(got.style & WS_TABSTOP);
            break;
        case LeftText:
        case RightText:
            EXPECT_EQ(got.cls, L"static");
            EXPECT_EQ(got.style & SS_TYPEMASK, want.kind == RightText ? DWORD(SS_RIGHT) : DWORD(SS_LEFT));
            break;
        case DropDown:
            EXPECT_EQ(got.cls, L"combobox");
            // The low two bits form a number in which CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3.
            // Testing for bit 2 alone would accept the list variant too.
            EXPECT_EQ(got.style & 3, DWORD(CBS_DROPDOWN));
            EXPECT_TRUE(got.style & WS_VSCROLL);
            EXPECT_TRUE(got.style & WS_TABSTOP);
            break;
        case ReadOnlyBox: {
            EXPECT_EQ(got.cls, L"edit");
            const DWORD box = ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
            EXPECT_EQ(got.style & box, box);
            // The right alignment of the numbers is an extended style and is therefore read from
            // exStyle, apart from the other bits of the box.
            EXPECT_TRUE(got.exStyle & WS_EX_RIGHT);
            break;
        }
        }
    }
}

// ---- Initialisation and the lists ----

struct ListCase {
    const char* name;
    int32_t videoSource;
    uint32_t maxRes;
    uint32_t maxWidth;
    uint32_t maxHeight;
    const wchar_t* caption;
    Texts resolutions;
    // These run parallel to the resolution texts, so the code at an index belongs to the text at
    // that index. The last one, 255, stands for Custom.
    std::vector<uint32_t> codes;
    Texts stillFormats;
    Texts previewZooms;  // for the 320 x 240 preview
};

TEST_F(FormatDialog, ListsFollowTheSensorAndTheCamera)
{
    const Texts allSizes = {L"160x120", L"240x180", L"320x240", L"640x480", L"1024x768", L"1280x960", L"Custom"};
    const Texts threeFormats = {L"RGB24", L"RBG565", L"RGB8"};
    // A zoom is offered as long as the enlarged preview fits the sensor. For 320 x 240, a sensor
    // of 1280 x 960 allows 1280 / 320 = 4 steps, one of 2560 x 1920 allows 8, and one of 0 x 0
    // allows none, not even 1X.
    const ListCase cases[] = {
        {"iris, MaxRes 9", 0, 9, 1280, 960, L"Iris Format & Resolution", allSizes, {1, 3, 4, 6, 8, 9, 255},
         threeFormats, {L"1X", L"2X", L"3X", L"4X"}},
        {"face, MaxRes 9", 1, 9, 1280, 960, L"Face Format & Resolution", allSizes, {1, 3, 4, 6, 8, 9, 255},
         {L"RGB24", L"RBG565", L"RGB8", L"MJPG"}, {L"1X", L"2X", L"3X", L"4X"}},
        {"iris, no camera read yet", 0, 0, 0, 0, L"Iris Format & Resolution", {L"Custom"}, {255}, threeFormats, {}},
        {"iris, MaxRes 14", 0, 14, 2560, 1920, L"Iris Format & Resolution",
         {L"160x120", L"240x180", L"320x240", L"640x480", L"1024x768", L"1280x960", L"1600x1200", L"2048x1536",
          L"2560x1920", L"Custom"},
         {1, 3, 4, 6, 8, 9, 11, 12, 14, 255}, threeFormats,
         {L"1X", L"2X", L"3X", L"4X", L"5X", L"6X", L"7X", L"8X"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        VideoSource = c.videoSource;
        // VideoSource has to be set first, so that the record filled here is the one the dialog
        // opens on.
        CameraSettings& record = *CurrentSettings();
        record = SensorSettings(c.maxRes, c.maxWidth, c.maxHeight);
        Open();

        wchar_t caption[64] = {};
        GetWindowTextW(dialog, caption, 64);
        EXPECT_STREQ(caption, c.caption);
        EXPECT_EQ(Items(IDC_PREVIEW_FORMAT), threeFormats);
        EXPECT_EQ(Items(IDC_STILL_FORMAT), c.stillFormats);
        EXPECT_EQ(Items(IDC_PREVIEW_RES), c.resolutions);
        EXPECT_EQ(Items(IDC_STILL_RES), c.resolutions);
        EXPECT_EQ(Items(IDC_PREVIEW_ZOOM), c.previewZooms);
        // The comparison covers the used part of the array, up to count. Both columns must hold
        // the same codes, as they share one sensor.
        EXPECT_EQ(std::vector<uint32_t>(PreviewResolutionCodes.codes,
                                        PreviewResolutionCodes.codes + PreviewResolutionCodes.count),
                  c.codes);
        EXPECT_EQ(std::vector<uint32_t>(StillResolutionCodes.codes,
                                        StillResolutionCodes.codes + StillResolutionCodes.count),
                  c.codes);
        // The stored choices are selected where the list offers them.
        EXPECT_EQ(Selection(IDC_PREVIEW_FORMAT), 0);
        // RGB8 is the third format in both the three-entry and the four-entry still list, so the
        // extra MJPG at the end does not move it.
        EXPECT_EQ(Selection(IDC_STILL_FORMAT), 2);
        // Preview code 4 sits at index 2, after codes 1 and 3. When the sensor reports 0 the list
        // holds nothing but Custom, the code is not found and the list stays without a selection.
        EXPECT_EQ(Selection(IDC_PREVIEW_RES), c.maxRes >= 4 ? 2 : CB_ERR);
        EXPECT_EQ(Selection(IDC_STILL_RES), c.maxRes >= 9 ? 5 : CB_ERR);
        EXPECT_EQ(Selection(IDC_PREVIEW_ZOOM), c.previewZooms.empty() ? CB_ERR : 0);
        // The next pass overwrites the handle, so the window has to go now. Setting it to null
        // keeps TearDown from destroying it a second time after the last pass.
        DestroyWindow(dialog);
        dialog = nullptr;
    }
}

TEST_F(FormatDialog, OpensShowingTheRecordWithNothingPending)
{
    IrisSettings.PreviewAoiX = 32;
    IrisSettings.PreviewAoiY = 8;
    // A source of 640 x 480 for a destination of 320 x 240 is what a zoom of 2 means, so the
    // record is consistent and the zoom list should select index 1, which is 2X.
    IrisSettings.PreviewResSrcWidth = 640;
    IrisSettings.PreviewResSrcHeight = 480;
    IrisSettings.PreviewZoom = 2;
    const CameraSettings before = IrisSettings;
    Open();

    EXPECT_EQ(BoxTexts(Columns[0]), (std::vector<std::wstring>{L"320", L"240", L"640", L"480", L"32", L"8"}));
    EXPECT_EQ(BoxTexts(Columns[1]), (std::vector<std::wstring>{L"1280", L"960", L"1280", L"960", L"0", L"0"}));
    EXPECT_EQ(Selection(IDC_PREVIEW_ZOOM), 1);
    // The snapshot is checked because it has to equal the record as it was on opening for Cancel
    // to bring that record back.
    EXPECT_EQ(std::memcmp(&FormatSnapshot, &before, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&IrisSettings, &before, sizeof before), 0);
    // Filling the boxes while the dialog opens must not count as an edit. Later rewrites of the
    // boxes do enable Apply, so opening has to be told apart from them.
    EXPECT_EQ(ApplyEnabled, 0);
    EXPECT_FALSE(Enabled(IDC_APPLY));
    // The flags are combined with OR, so the result is zero only if none of them is set.
    EXPECT_EQ(PreviewGeometryChanged | PreviewAoiXChanged | PreviewAoiYChanged | StillChanged | IgnoreNextEditChange, 0);
    EXPECT_EQ(PreviewDirty | StillDirty, 0);
    EXPECT_TRUE(Camera.calls.empty());
    // Preset sizes are not editable; the zoomed preview's offsets are, the unzoomed still's are not.
    EXPECT_FALSE(Enabled(IDC_PREVIEW_DEST_W));
    EXPECT_FALSE(Enabled(IDC_SPIN_PREVIEW_SRC_W));
    EXPECT_TRUE(Enabled(IDC_PREVIEW_AOI_X));
    EXPECT_TRUE(Enabled(IDC_SPIN_PREVIEW_AOI_Y));
    EXPECT_FALSE(Enabled(IDC_STILL_AOI_X));
    EXPECT_FALSE(Enabled(IDC_SPIN_STILL_AOI_Y));
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");
}

TEST_F(FormatDialog, StoredChoicesTheListsDoNotOfferLeaveThemWithoutSelection)
{
    IrisSettings.StillFormat = FormatMjpg;  // the iris camera offers no MJPG
    IrisSettings.PreviewRes = 12;           // above MaxRes 9
    Open();
    EXPECT_EQ(Selection(IDC_STILL_FORMAT), CB_ERR);
    EXPECT_EQ(Selection(IDC_PREVIEW_RES), CB_ERR);
    // Opening the dialog must not correct the record to something the lists do offer. The stored
    // values stay until the user makes a choice.
    EXPECT_EQ(IrisSettings.StillFormat, FormatMjpg);
    EXPECT_EQ(IrisSettings.PreviewRes, 12u);
}

// ---- Choices ----

TEST_F(FormatDialog, PresetResolutionResetsSizeZoomAndOffsetsInEitherColumn)
{
    for (const ColumnCase& column : Columns) {
        SCOPED_TRACE(column.name);
        // SetUp runs once per test and not once per loop pass, so what the previous column left
        // behind is cleared by hand here.
        ResetRecordingCamera();
        PreviewDirty = StillDirty = 0;
        IrisSettings = SensorSettings(9, 1280, 960);
        IrisSettings.*column.resolution = 255;  // Custom with odd sizes, zoom and offsets
        IrisSettings.*column.destWidth = 400;
        IrisSettings.*column.destHeight = 300;
        IrisSettings.*column.srcWidth = 800;
        IrisSettings.*column.srcHeight = 600;
        IrisSettings.*column.aoiX = 64;
        IrisSettings.*column.aoiY = 12;
        IrisSettings.*column.zoom = 3;
        Open();

        Select(column.resolutionList, Item640x480);
        EXPECT_EQ(IrisSettings.*column.resolution, 6u);
        EXPECT_EQ(IrisSettings.*column.destWidth, 640u);
        EXPECT_EQ(IrisSettings.*column.destHeight, 480u);
        EXPECT_EQ(IrisSettings.*column.srcWidth, 640u);
        EXPECT_EQ(IrisSettings.*column.srcHeight, 480u);
        EXPECT_EQ(IrisSettings.*column.zoom, 1u);
        EXPECT_EQ(IrisSettings.*column.aoiX, 0u);
        EXPECT_EQ(IrisSettings.*column.aoiY, 0u);
        // The zoom list is rebuilt for the new size: 1280 / 640 and 960 / 480 both give 2, so two
        // entries remain.
        EXPECT_EQ(Items(column.zoomList), (Texts{L"1X", L"2X"}));
        EXPECT_EQ(Selection(column.zoomList), 0);
        EXPECT_TRUE(Enabled(column.zoomList));
        EXPECT_EQ(BoxTexts(column), (std::vector<std::wstring>{L"640", L"480", L"640", L"480", L"0", L"0"}));
        EXPECT_FALSE(Enabled(column.boxes[0]));
        // At 1X the source is as large as the destination, which leaves the area of interest no
        // room to move, so its boxes and arrows are disabled.
        EXPECT_FALSE(Enabled(column.boxes[4]));
        EXPECT_FALSE(Enabled(column.offsetSpinners[0]));
        // No Apply was pressed before this point. The selection alone has to raise the request.
        EXPECT_EQ(*column.dirty, 1);
        EXPECT_EQ(*column.otherDirty, 0);
        // The echo of the rewritten boxes leaves Apply enabled although the choice was applied.
        EXPECT_TRUE(Enabled(IDC_APPLY));
        EXPECT_EQ(ApplyEnabled, 1);
        EXPECT_TRUE(Camera.calls.empty());
        DestroyWindow(dialog);
        dialog = nullptr;
    }
}

// The expected source is the destination times the zoom, and the offset is half of what the source
// has over. For 240x180 at 5X the source is 1200 x 900, so the offsets are (1200 - 240) / 2 = 480
// and (900 - 180) / 2 = 360, already multiples of 16 and 4.
struct ZoomCase {
    const char* name;
    int resolutionItem;
    int zoomItem;
    uint32_t srcWidth, srcHeight, aoiX, aoiY;
};

TEST_F(FormatDialog, ZoomCentresTheAreaOfInterestRoundedToTheCameraSteps)
{
    const ZoomCase cases[] = {
        {"640x480 at 2X", Item640x480, 1, 1280, 960, 320, 240},
        // Half of 240 is 120, down to a multiple of 16; half of 180 is 90, down to a multiple of 4.
        {"240x180 at 2X", Item240x180, 1, 480, 360, 112, 88},
        {"240x180 at 5X", Item240x180, 4, 1200, 900, 480, 360},
        {"240x180 back to 1X", Item240x180, 0, 240, 180, 0, 0},
    };
    for (const ColumnCase& column : Columns) {
        for (const ZoomCase& c : cases) {
            SCOPED_TRACE(std::string(column.name) + ": " + c.name);
            PreviewDirty = StillDirty = 0;
            IrisSettings = SensorSettings(9, 1280, 960);
            Open();
            Select(column.resolutionList, c.resolutionItem);
            // Choosing the resolution leaves Apply enabled and the request raised. Both are
            // cleared before the zoom is picked, so that the checks below see the effect of the
            // zoom alone.
            Command(IDC_APPLY);
            *column.dirty = 0;
            ASSERT_FALSE(Enabled(IDC_APPLY));

            Select(column.zoomList, c.zoomItem);
            // The list starts at 1X, so the zoom is the index plus one.
            EXPECT_EQ(IrisSettings.*column.zoom, static_cast<uint32_t>(c.zoomItem + 1));
            EXPECT_EQ(IrisSettings.*column.srcWidth, c.srcWidth);
            EXPECT_EQ(IrisSettings.*column.srcHeight, c.srcHeight);
            EXPECT_EQ(IrisSettings.*column.aoiX, c.aoiX);
            EXPECT_EQ(IrisSettings.*column.aoiY, c.aoiY);
            EXPECT_EQ(Text(column.boxes[2]), std::to_wstring(c.srcWidth));
            EXPECT_EQ(Text(column.boxes[4]), std::to_wstring(c.aoiX));
            EXPECT_EQ(Text(column.boxes[5]), std::to_wstring(c.aoiY));
            const bool zoomed = c.zoomItem != 0;
            EXPECT_EQ(Enabled(column.boxes[4]), zoomed);
            EXPECT_EQ(Enabled(column.offsetSpinners[1]), zoomed);
            EXPECT_FALSE(Enabled(column.boxes[0]));
            // This also holds for the last case, where 1X is picked although the zoom is already
            // 1: the choice is applied without comparing it to the stored value.
            EXPECT_EQ(*column.dirty, 1);
            EXPECT_EQ(*column.otherDirty, 0);
            EXPECT_TRUE(Camera.calls.empty());
            DestroyWindow(dialog);
            dialog = nullptr;
        }
    }
}

TEST_F(FormatDialog, CustomDisablesZoomAndKeepsTheSizes)
{
    for (const ColumnCase& column : Columns) {
        SCOPED_TRACE(column.name);
        PreviewDirty = StillDirty = 0;
        IrisSettings = SensorSettings(9, 1280, 960);
        Open();
        Select(column.resolutionList, Item640x480);
        Select(column.zoomList, 1);
        // The copy is taken after zooming to 2X, so the comparison below covers a source and
        // offsets that differ from those of a plain preset.
        const CameraSettings zoomed = IrisSettings;

        Select(column.resolutionList, ItemCustom);
        EXPECT_EQ(IrisSettings.*column.resolution, 255u);
        EXPECT_FALSE(Enabled(column.zoomList));
        // The list shows no zoom, yet the record keeps its value of 2, as the loop below checks.
        // Custom changes the resolution code and leaves the other seven fields as they were.
        EXPECT_EQ(Selection(column.zoomList), CB_ERR);
        for (Field f : {column.destWidth, column.destHeight, column.srcWidth, column.srcHeight, column.aoiX,
                        column.aoiY, column.zoom})
            EXPECT_EQ(IrisSettings.*f, zoomed.*f);
        EXPECT_EQ(BoxTexts(column), (std::vector<std::wstring>{L"640", L"480", L"1280", L"960", L"320", L"240"}));
        for (int box : {column.boxes[0], column.boxes[1], column.boxes[2], column.boxes[4], column.boxes[5]})
            EXPECT_TRUE(Enabled(box)) << box;
        EXPECT_TRUE(Enabled(column.offsetSpinners[0]));
        // The source height follows the source width and is never edited directly.
        EXPECT_FALSE(Enabled(column.boxes[3]));
        EXPECT_EQ(*column.dirty, 1);
        DestroyWindow(dialog);
        dialog = nullptr;
    }
}

TEST_F(FormatDialog, FormatChoiceIsAppliedAtOnce)
{
    // The face camera is used because its still list has MJPG as a fourth entry, index 3, which
    // the second half of the test selects.
    VideoSource = 1;
    Open();
    Select(IDC_PREVIEW_FORMAT, 1);
    EXPECT_EQ(FaceSettings.PreviewFormat, FormatRgb565);
    EXPECT_EQ(PreviewDirty, 1);
    EXPECT_EQ(StillDirty, 0);
    // The request is lowered between the two choices, so that the still format can be shown not to
    // raise it again.
    PreviewDirty = 0;

    Select(IDC_STILL_FORMAT, 3);
    EXPECT_EQ(FaceSettings.StillFormat, FormatMjpg);
    EXPECT_EQ(StillDirty, 1);
    EXPECT_EQ(PreviewDirty, 0);
    // A format choice rewrites no box, so Apply stays disabled.
    EXPECT_FALSE(Enabled(IDC_APPLY));
    EXPECT_TRUE(Camera.calls.empty());
}

TEST_F(FormatDialog, NotificationsOtherThanSelectionChangeAreIgnored)
{
    Open();
    const CameraSettings before = IrisSettings;
    // The list now shows 640x480 while the record still holds 320 x 240. If the dialog acted on
    // one of the messages below, it would read the new selection and the record would change.
    SendDlgItemMessageW(dialog, IDC_PREVIEW_RES, CB_SETCURSEL, Item640x480, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PREVIEW_RES, CBN_DROPDOWN),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PREVIEW_RES)));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PREVIEW_ZOOM, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PREVIEW_ZOOM)));
    EXPECT_EQ(std::memcmp(&IrisSettings, &before, sizeof before), 0);
    EXPECT_EQ(PreviewDirty, 0);
}

TEST_F(FormatDialog, SelectionChangeWithoutSelectionOnlyRewritesTheBoxes)
{
    Open();
    const CameraSettings before = IrisSettings;
    // With -1 the list has no current item, so the dialog finds CB_ERR when it asks for the
    // choice. It must not use that as an index into the codes.
    Select(IDC_STILL_RES, -1);
    Select(IDC_STILL_ZOOM, -1);
    EXPECT_EQ(std::memcmp(&IrisSettings, &before, sizeof before), 0);
    EXPECT_EQ(StillDirty, 0);
    // The rewrite echoes like any other and marks the still column as changed.
    EXPECT_EQ(StillChanged, 1);
    EXPECT_TRUE(Enabled(IDC_APPLY));
}

// ---- Apply, OK, Cancel, closing ----

TEST_F(FormatDialog, ApplyHandsOnGeometryOffsetsAndStillChanges)
{
    struct ApplyCase {
        const char* name;
        int32_t* flag;
        std::vector<std::string> calls;
        int32_t previewDirty, stillDirty;
    };
    // A geometry or still change raises a request and sends nothing itself. An offset changed
    // alone goes straight to the camera, with the value from the record, and raises no request.
    const ApplyCase cases[] = {
        {"geometry", &PreviewGeometryChanged, {}, 1, 0},
        {"offset X alone", &PreviewAoiXChanged, {Set(CtlAoiX, 32)}, 0, 0},
        {"offset Y alone", &PreviewAoiYChanged, {Set(CtlAoiY, 8)}, 0, 0},
        {"still", &StillChanged, {}, 0, 1},
    };
    // The offsets are stored before the dialog opens and no control is touched afterwards, so the
    // values 32 and 8 in the expected calls can come only from the record.
    IrisSettings.PreviewAoiX = 32;
    IrisSettings.PreviewAoiY = 8;
    Open();
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRecordingCamera();
        PreviewDirty = StillDirty = 0;
        *c.flag = 1;
        // The flag was raised directly and not through a control, so Apply has to be enabled by
        // hand. The assertion gives the later check for a disabled button its meaning.
        EnableApply(dialog);
        ASSERT_TRUE(Enabled(IDC_APPLY));
        Command(IDC_APPLY);
        EXPECT_EQ(Camera.calls, c.calls);
        EXPECT_EQ(PreviewDirty, c.previewDirty);
        EXPECT_EQ(StillDirty, c.stillDirty);
        // An apply must lower the flag it handled. One left standing would be handed on again by
        // the next apply and would disturb the following case.
        EXPECT_EQ(PreviewGeometryChanged | PreviewAoiXChanged | PreviewAoiYChanged | StillChanged, 0);
        EXPECT_EQ(ApplyEnabled, 0);
        EXPECT_FALSE(Enabled(IDC_APPLY));
    }

    // Both offsets go out X first; a pending geometry change sends neither, the whole mode is re-sent.
    ResetRecordingCamera();
    // ApplyChanges is called directly here, without the button, so the three flags are the whole
    // input of the two checks that follow.
    PreviewAoiXChanged = PreviewAoiYChanged = 1;
    ApplyChanges(dialog);
    EXPECT_EQ(Camera.calls, (std::vector<std::string>{Set(CtlAoiX, 32), Set(CtlAoiY, 8)}));
    ResetRecordingCamera();
    PreviewAoiXChanged = PreviewAoiYChanged = PreviewGeometryChanged = 1;
    ApplyChanges(dialog);
    EXPECT_TRUE(Camera.calls.empty());
    // The last loop pass lowered this request and its still case left it down, so it is the
    // pending geometry that raises it.
    EXPECT_EQ(PreviewDirty, 1);
}

TEST_F(FormatDialog, OkAppliesWhatIsPending)
{
    Open();
    Step(IDC_SPIN_STILL_AOI_X, 1);  // nothing: the still is not zoomed, so no room
    // Widening the source to 1600 over a destination of 1280 leaves 320 to move in, so the same
    // step that did nothing before now goes from 0 to 16.
    IrisSettings.StillResSrcWidth = 1600;
    // The dialog writes the new value itself and answers 1, which keeps the up-down control from
    // making its own step on top.
    ASSERT_EQ(Step(IDC_SPIN_STILL_AOI_X, 1), 1);
    EXPECT_EQ(IrisSettings.StillAoiX, 16u);
    // A step of the arrows changes the record but leaves the request down. That is what makes it
    // pending, and OK has to hand it on.
    EXPECT_EQ(StillDirty, 0);
    Command(IDOK);
    EXPECT_EQ(StillDirty, 1);
    EXPECT_EQ(PreviewDirty, 0);
    EXPECT_EQ(IrisSettings.StillAoiX, 16u);
}

TEST_F(FormatDialog, CancelRestoresTheWholeRecordAndRebuildsBothModes)
{
    IrisSettings.PreviewShutterClock = 12345;  // fields the dialog never shows come back as well
    const CameraSettings before = IrisSettings;
    Open();
    Select(IDC_PREVIEW_RES, Item640x480);
    Select(IDC_PREVIEW_ZOOM, 1);
    Select(IDC_STILL_FORMAT, 0);
    // This change bypasses the dialog. It is undone as well, because Cancel copies back the whole
    // snapshot and not just the fields the dialog edits.
    IrisSettings.Brightness = 99;
    // The three choices above have already raised both requests, so they are lowered to show that
    // Cancel raises them again.
    PreviewDirty = StillDirty = 0;

    Command(IDCANCEL);
    EXPECT_EQ(std::memcmp(&IrisSettings, &before, sizeof before), 0);
    EXPECT_EQ(PreviewDirty, 1);
    EXPECT_EQ(StillDirty, 1);
}

TEST_F(FormatDialog, CancelWithoutChangesStillRebuildsBothModes)
{
    const CameraSettings before = IrisSettings;
    Open();
    // Cancel does not look at whether something changed, so both requests go up although the
    // record equals its snapshot.
    Command(IDCANCEL);
    EXPECT_EQ(std::memcmp(&IrisSettings, &before, sizeof before), 0);
    EXPECT_EQ(PreviewDirty, 1);
    EXPECT_EQ(StillDirty, 1);
    EXPECT_TRUE(Camera.calls.empty());
}

TEST_F(FormatDialog, ClosingFromTheCaptionKeepsChangesWithoutApplying)
{
    // With a preset the size boxes are locked, so the record starts as Custom to let the arrows of
    // the destination width work.
    IrisSettings.PreviewRes = 255;
    IrisSettings.PreviewResDestWidth = 640;
    IrisSettings.PreviewResSrcWidth = 640;
    Open();
    Step(IDC_SPIN_PREVIEW_DEST_W, -1);
    // One step down is 16 pixels, from 640 to 624, and it is stored in the record at once.
    ASSERT_EQ(IrisSettings.PreviewResDestWidth, 624u);
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(IrisSettings.PreviewResDestWidth, 624u);
    EXPECT_EQ(PreviewDirty, 0);
    EXPECT_EQ(StillDirty, 0);
    // Still pending; the next opening forgets it.
    EXPECT_EQ(PreviewGeometryChanged, 1);
    // Closing has only hidden the modeless window, so it is destroyed before a second one is made.
    // The handle needs no clearing because Open overwrites it.
    DestroyWindow(dialog);
    Open();
    EXPECT_EQ(PreviewGeometryChanged, 0);
    EXPECT_EQ(IrisSettings.PreviewResDestWidth, 624u);
}

// Runs the dialog modally, as the menu does, and ends it with one posted message.
struct EndCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    INT_PTR result;
};
// A dialog procedure has no argument to receive the case with, so it is passed through this
// pointer. It must be set before the dialog starts and the case must outlive the run.
const EndCase* CurrentEnd;

INT_PTR CALLBACK EndingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The real procedure runs first, so the dialog is fully initialised before it is told to end.
    INT_PTR handled = FormatDialogProc(dialog, message, wParam, lParam);
    // The message is posted, not sent, so it waits in the queue until initialisation has returned
    // and then arrives through the modal loop like user input.
    if (message == WM_INITDIALOG)
        PostMessageW(dialog, CurrentEnd->message, CurrentEnd->wParam, 0);
    return handled;
}

TEST_F(FormatDialog, ModalRunEndsWithOneTwoOrSixteen)
{
    const EndCase cases[] = {
        {"OK", WM_COMMAND, IDOK, 1},
        {"Cancel", WM_COMMAND, IDCANCEL, 2},
        {"caption", WM_CLOSE, 0, 16},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentEnd = &c;
        // The call blocks until the dialog ends, so a message that failed to end it would hang the
        // test. The expected results equal IDOK and IDCANCEL for the buttons and 16 for the
        // caption, which lets a caller tell closing from cancelling.
        EXPECT_EQ(DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(IDD_FORMAT), parent, EndingDialogProc, 0), c.result);
    }
}

// ---- The capture button and its caption ----

TEST_F(FormatDialog, CaptureButtonTogglesThroughTheMainWindowAndFollowsTheState)
{
    Open();
    ASSERT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");
    Command(IDC_CAPTURE_TOGGLE);
    // The button names what the next press does, not the current state: "Still Capture" while the
    // preview runs and "Preview" once it has stopped.
    EXPECT_EQ(CaptureRequested, 1);
    EXPECT_EQ(PreviewRunning, 0);
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Preview");

    Command(IDC_CAPTURE_TOGGLE);
    EXPECT_EQ(PreviewRunning, 1);
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");

    // The cycle stops the preview after a capture; the next dialog tick follows.
    PreviewRunning = 0;
    // Writing the variable informs nobody, so the old caption stays until a timer message makes
    // the dialog look again.
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");
    SendMessageW(dialog, WM_TIMER, 1, 0);
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Preview");
    PreviewRunning = 1;
    // Another timer id has the same effect as 1, so the dialog refreshes the caption on timer
    // messages without regard to their id.
    SendMessageW(dialog, WM_TIMER, 7, 0);
    EXPECT_EQ(Text(IDC_CAPTURE_TOGGLE), L"Still Capture");
}

// ---- What the stored settings may hold that the dialog cannot work with ----

TEST_F(FormatDialog, VideoSourceOutOfRangeTouchesNoRecord)
{
    VideoSource = 2;
    const CameraSettings iris = IrisSettings;
    const CameraSettings face = FaceSettings;
    Open();
    wchar_t caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    // This caption comes from the template itself. The "Iris" or "Face" prefix is missing because
    // no camera is selected.
    EXPECT_STREQ(caption, L"Format & Resolution");
    EXPECT_EQ(FormatRecord, nullptr);
    EXPECT_EQ(Items(IDC_PREVIEW_RES), Texts{});
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(IDCANCEL));
    // The list samples the kinds of controls in both columns. OK and Cancel stay usable, so the
    // dialog can still be left.
    for (int id : {IDC_PREVIEW_FORMAT, IDC_STILL_RES, IDC_PREVIEW_ZOOM, IDC_PREVIEW_DEST_W, IDC_STILL_AOI_Y,
                   IDC_CAPTURE_TOGGLE, IDC_APPLY})
        EXPECT_FALSE(Enabled(id)) << id;

    // These messages go straight to the dialog and reach it although the controls are disabled.
    // The handlers themselves therefore have to cope with having no record.
    Select(IDC_PREVIEW_RES, 0);
    Select(IDC_STILL_ZOOM, 0);
    Select(IDC_STILL_FORMAT, 0);
    Step(IDC_SPIN_PREVIEW_DEST_W, 1);
    // Setting the text makes the edit box send its change notification, so the path for typed
    // values is covered as well.
    SetDlgItemInt(dialog, IDC_PREVIEW_DEST_W, 400, FALSE);
    Command(IDC_CAPTURE_TOGGLE);
    Command(IDC_APPLY);
    SendMessageW(dialog, WM_TIMER, 1, 0);
    // Three ways of ending run on the same window, which works because ending a modeless dialog
    // hides it without destroying it.
    Command(IDCANCEL);
    Command(IDOK);
    SendMessageW(dialog, WM_CLOSE, 0, 0);

    EXPECT_EQ(std::memcmp(&IrisSettings, &iris, sizeof iris), 0);
    EXPECT_EQ(std::memcmp(&FaceSettings, &face, sizeof face), 0);
    // With a valid record Cancel would have raised both requests. Without one there is nothing to
    // restore and nothing to rebuild.
    EXPECT_EQ(PreviewDirty | StillDirty | CaptureRequested, 0);
    EXPECT_EQ(PreviewRunning, 1);
    EXPECT_TRUE(Camera.calls.empty());
}

TEST_F(FormatDialog, ZoomOnAResolutionCodeTheTableLacksIsRefused)
{
    for (const ColumnCase& column : Columns) {
        SCOPED_TRACE(column.name);
        PreviewDirty = StillDirty = 0;
        IrisSettings = SensorSettings(9, 1280, 960);
        IrisSettings.*column.resolution = 7;  // between 640x480 (6) and 1024x768 (8)
        IrisSettings.*column.destWidth = IrisSettings.*column.srcWidth = 640;
        IrisSettings.*column.destHeight = IrisSettings.*column.srcHeight = 480;
        Open();
        ASSERT_TRUE(Enabled(column.zoomList));
        // The zoom list is built from the stored size and not from the code, so 1280 / 640 still
        // yields two entries. That is how a zoom can be chosen for a code that has no table entry.
        ASSERT_EQ(Items(column.zoomList), (Texts{L"1X", L"2X"}));
        ASSERT_EQ(Selection(column.resolutionList), CB_ERR);
        const CameraSettings before = IrisSettings;

        Select(column.zoomList, 1);
        EXPECT_EQ(std::memcmp(&IrisSettings, &before, sizeof before), 0);
        // The list is put back to the stored zoom of 1, index 0, so it does not go on showing the
        // refused 2X.
        EXPECT_EQ(Selection(column.zoomList), 0);
        EXPECT_EQ(*column.dirty, 0);
        // A refusal rewrites no box, so there is no echo that could enable Apply or mark a column
        // as changed.
        EXPECT_FALSE(Enabled(IDC_APPLY));
        EXPECT_EQ(PreviewGeometryChanged | StillChanged, 0);
        DestroyWindow(dialog);
        dialog = nullptr;
    }
}

TEST_F(FormatDialog, StoredSizesTooLargeForEvenOneZoomLeaveTheListEmpty)
{
    IrisSettings.PreviewRes = 255;
    // At 2X the product is 0x100000000, whose low 32 bits are 0 and would pass a limit of 1280. At
    // 1X the width of 2147483648 is already too large.
    IrisSettings.PreviewResDestWidth = 0x80000000u;  // would wrap back into range if multiplied in 32 bits
    IrisSettings.PreviewResDestHeight = 240;
    // One zoom step already exceeds the sensor width, as 2000 is more than 1280, so not even 1X
    // fits.
    IrisSettings.StillResDestWidth = 2000;
    IrisSettings.StillRes = 12;
    Open();
    EXPECT_EQ(Items(IDC_PREVIEW_ZOOM), Texts{});
    EXPECT_EQ(Items(IDC_STILL_ZOOM), Texts{});
    // Being empty does not disable a zoom list. The preview's is disabled because its code is
    // Custom, while the still's code 12 is a preset code, though above MaxRes, and keeps its list
    // enabled.
    EXPECT_TRUE(Enabled(IDC_STILL_ZOOM));
    EXPECT_FALSE(Enabled(IDC_PREVIEW_ZOOM));
}

}  // namespace
