// The program's linked resources as Windows reads them: menu and accelerators 109, the string table and
// the two icon groups.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"

namespace {

HMODULE Module()
{
    // A null name gives the module of the running executable, so these tests find the resources
    // only when they are linked into the test program itself.
    return GetModuleHandleW(nullptr);
}

// Makes text printable in a test trace. Each character outside ASCII becomes a question mark, so
// the result keeps the length but not always the content.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// Reads by position rather than by command id, since a popup has no command id to look up. The
// zeroed buffer means a failed read comes back as an empty string, which then fails the
// comparison.
std::wstring MenuText(HMENU menu, UINT position)
{
    wchar_t text[100] = {};
    GetMenuStringW(menu, position, text, 100, MF_BYPOSITION);
    return text;
}

struct MenuItemCase {
    const wchar_t* text;
    UINT id;
};

struct PopupCase {
    const wchar_t* text;
    std::vector<MenuItemCase> items;
};

TEST(Resources, Menu109HasFourPopupsWithTheirCommands)
{
    // The order of popups and items is the expected order on screen, since both loops use the
    // array index as the menu position. Ampersands belong to the stored text and are compared too.
    const PopupCase popups[] = {
        {L"&File", {{L"E&xit", IDM_EXIT}}},
        {L"Video Source", {{L"Iris Camera", IDM_IRIS_CAMERA}, {L"Face Camera", IDM_FACE_CAMERA}}},
        {L"Camera Settings",
         {{L"Format and Res...", IDM_FORMAT}, {L"Controls...", IDM_CONTROLS}, {L"Load Defaults", IDM_LOAD_DEFAULTS}}},
        {L"&Help", {{L"&About ...", IDM_ABOUT}}},
    };
    HMENU menu = LoadMenuW(Module(), MAKEINTRESOURCEW(IDR_MAINMENU));
    ASSERT_TRUE(menu != nullptr);
    ASSERT_EQ(4, GetMenuItemCount(menu));
    for (UINT p = 0; p < 4; ++p) {
        SCOPED_TRACE(Narrow(popups[p].text));
        EXPECT_EQ(popups[p].text, MenuText(menu, p));
        HMENU popup = GetSubMenu(menu, static_cast<int>(p));
        ASSERT_TRUE(popup != nullptr);
        // Separators count as menu items, so equal counts also rule them out. The check has to
        // stop the test, because the loop below indexes both lists together.
        ASSERT_EQ(static_cast<int>(popups[p].items.size()), GetMenuItemCount(popup)) << "no separators";
        for (UINT i = 0; i < popups[p].items.size(); ++i) {
            EXPECT_EQ(popups[p].items[i].text, MenuText(popup, i));
            EXPECT_EQ(popups[p].items[i].id, GetMenuItemID(popup, static_cast<int>(i)));
        }
    }
    // A loaded menu that is not attached to a window must be destroyed by its owner; this also
    // destroys its popups.
    DestroyMenu(menu);
}

TEST(Resources, AcceleratorsAreAltWithTheCharactersQuestionMarkAndSlash)
{
    HACCEL table = LoadAcceleratorsW(Module(), MAKEINTRESOURCEW(IDR_MAINMENU));
    ASSERT_TRUE(table != nullptr);
    // Room for four although two are expected, so that a surplus entry raises the copied count to
    // 3 instead of being cut off unnoticed.
    ACCEL entries[4] = {};
    ASSERT_EQ(2, CopyAcceleratorTableW(table, entries, 4));
    const WORD keys[] = {'?', '/'};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(static_cast<char>(keys[i]));
        EXPECT_EQ(keys[i], entries[i].key);
        EXPECT_EQ(IDM_ABOUT, entries[i].cmd);
        // Bit 0x80, the end-of-table mark in the resource format, is masked off first. FALT is
        // 0x10 and FVIRTKEY is 1, so an entry for a virtual key would give 0x11 and fail.
        EXPECT_EQ(FALT, entries[i].fVirt & ~0x80) << "Alt, and a character rather than a virtual key";
    }
}

// Records the commands that reach it.
std::vector<WPARAM> CommandsSeen;

// Other messages, window creation included, need the default handling, so everything is passed on
// after a command has been recorded.
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        CommandsSeen.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// With Alt down the character arrives as WM_SYSCHAR, otherwise as WM_CHAR; message and altDown
// must agree in each row.
struct KeyCase {
    const char* what;
    UINT message;
    wchar_t character;
    bool altDown;
    bool translated;
};

TEST(Resources, AltQuestionMarkAndAltSlashSendTheAboutCommand)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordCommands;
    windowClass.hInstance = Module();
    windowClass.lpszClassName = L"AcceleratorProbe";
    RegisterClassW(&windowClass);
    // The window is never shown. It only has to exist, because TranslateAcceleratorW sends
    // WM_COMMAND straight to its procedure before returning, which lets the results be checked
    // without a message loop.
    HWND window = CreateWindowW(L"AcceleratorProbe", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                Module(), nullptr);
    ASSERT_TRUE(window != nullptr);
    HACCEL table = LoadAcceleratorsW(Module(), MAKEINTRESOURCEW(IDR_MAINMENU));

    const KeyCase cases[] = {
        {"Alt+?", WM_SYSCHAR, L'?', true, true},
        {"Alt+/", WM_SYSCHAR, L'/', true, true},
        {"? without Alt", WM_CHAR, L'?', false, false},
        {"/ without Alt", WM_CHAR, L'/', false, false},
        {"Alt+a", WM_SYSCHAR, L'a', true, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        CommandsSeen.clear();
        MSG message{};
        message.hwnd = window;
        message.message = c.message;
        message.wParam = c.character;
        message.lParam = c.altDown ? 0x20000001 : 0x00000001;  // bit 29: Alt held
        // The accelerator code may ask the key state rather than the message whether Alt is down.
        BYTE keys[256] = {};
        if (c.altDown)
            keys[VK_MENU] = keys[VK_LMENU] = 0x80;
        // Replaces the thread's whole key table, so Alt held in one case does not carry over into
        // the next.
        SetKeyboardState(keys);
        EXPECT_EQ(c.translated, TranslateAcceleratorW(window, table, &message) != 0);
        if (c.translated) {
            ASSERT_EQ(1u, CommandsSeen.size());
            EXPECT_EQ(IDM_ABOUT, LOWORD(CommandsSeen[0]));
            // The high word of a WM_COMMAND parameter is 1 for an accelerator and 0 for a menu
            // choice.
            EXPECT_EQ(1, HIWORD(CommandsSeen[0])) << "sent as an accelerator";
        } else {
            EXPECT_TRUE(CommandsSeen.empty());
        }
    }
    // The last case leaves Alt down; clearing the table keeps that from reaching later tests on
    // this thread.
    BYTE released[256] = {};
    SetKeyboardState(released);
    DestroyWindow(window);
}

struct StringCase {
    UINT id;
    const wchar_t* text;
};

TEST(Resources, StringTableHoldsTheFiveTexts)
{
    const StringCase cases[] = {
        {IDS_APP_TITLE, L"Ocuvant"},
        {IDS_ABOUT_TITLE, L"Ocuvant - Duocam Demo Application"},
        {IDS_VERSION, L"Version: 1.0.0.12"},
        {IDS_WINDOW_CLASS, L"OCUVANT"},
        {IDS_COPYRIGHT, L"Copyright (C) 2026 Tessaly Zuvedar"},
    };
    for (const StringCase& c : cases) {
        wchar_t text[100] = {};
        // LoadStringW returns the number of characters copied, and 0 when the id is missing.
        EXPECT_LT(0, LoadStringW(Module(), c.id, text, 100)) << c.id;
        EXPECT_EQ(std::wstring(c.text), text) << c.id;
    }
}

// Layout of an icon group resource.
#pragma pack(push, 2)
struct GroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct GroupEntry {
    BYTE width;
    BYTE height;
    // A byte cannot hold 256, so an image with 256 colours stores 0 here.
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    // Ordinal of the separate RT_ICON resource that holds this image's pixels.
    WORD id;
};
#pragma pack(pop)
// The fields add up to 14 bytes. Without the packing the DWORD would pad the struct to 16, and
// every entry after the first would be read from the wrong offset.
static_assert(sizeof(GroupEntry) == 14, "icon group entry");

// Returns null and leaves size unwritten when the resource is not found. The bytes belong to the
// loaded module and must not be freed.
const BYTE* ResourceBytes(UINT id, LPCWSTR type, DWORD* size)
{
    HRSRC found = FindResourceW(Module(), MAKEINTRESOURCEW(id), type);
    if (!found)
        return nullptr;
    *size = SizeofResource(Module(), found);
    return static_cast<const BYTE*>(LockResource(LoadResource(Module(), found)));
}

// Under a set mask bit the colour is XORed onto the screen, so it has to be black there.
::testing::AssertionResult TransparentPixelsAreBlack(const BYTE* image, int bitCount)
{
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(image);
    const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(image + header->biSize);
    // Zero used colours means a full palette: 16 entries for 4 bits, 256 for 8 bits.
    int colours = header->biClrUsed ? static_cast<int>(header->biClrUsed) : 1 << bitCount;
    const BYTE* pixels = reinterpret_cast<const BYTE*>(palette + colours);
    // Rows are padded to 4 bytes: 32 pixels take 16 bytes at 4 bits and 32 bytes at 8 bits. The
    // mask follows the 32 colour rows, and its own rows of 32 bits fill exactly 4 bytes.
    const int colourRow = ((32 * bitCount + 31) / 32) * 4;
    const BYTE* mask = pixels + colourRow * 32;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1 of the row.
            if (!(mask[y * 4 + x / 8] & (0x80 >> (x % 8))))
                continue;
            BYTE packed = pixels[y * colourRow + x * bitCount / 8];
            // At 4 bits a byte holds two pixels, the left one in the high half: x = 5 reads the
            // low half of byte 2.
            int index = bitCount == 4 ? (x % 2 ? packed & 0x0F : packed >> 4) : packed;
            const RGBQUAD& c = palette[index];
            if (c.rgbRed || c.rgbGreen || c.rgbBlue)
                return ::testing::AssertionFailure() << "transparent pixel " << x << "," << y << " has colour "
                                                     << index;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Resources, EachIconGroupHas32x32ImagesOf16And256Colours)
{
    for (UINT group : {IDI_OCUVANT, IDI_SMALL}) {
        SCOPED_TRACE("icon group " + std::to_string(group));
        DWORD size = 0;
        const BYTE* bytes = ResourceBytes(group, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, &size);
        ASSERT_TRUE(bytes != nullptr);
        GroupHeader header;
        std::memcpy(&header, bytes, sizeof header);
        ASSERT_EQ(2, header.count);
        // 6 bytes of header and two entries of 14 make 34.
        ASSERT_EQ(sizeof header + 2 * sizeof(GroupEntry), size);
        const WORD expectedBits[] = {4, 8};
        for (int i = 0; i < 2; ++i) {
            GroupEntry entry;
            std::memcpy(&entry, bytes + sizeof header + i * sizeof entry, sizeof entry);
            EXPECT_EQ(32, entry.width);
            EXPECT_EQ(32, entry.height);
            EXPECT_EQ(expectedBits[i], entry.bitCount);
            EXPECT_EQ(i == 0 ? 16 : 0, entry.colours);
            DWORD imageSize = 0;
            const BYTE* image = ResourceBytes(entry.id, MAKEINTRESOURCEW(3) /* RT_ICON */, &imageSize);
            ASSERT_TRUE(image != nullptr);
            const BITMAPINFOHEADER* info = reinterpret_cast<const BITMAPINFOHEADER*>(image);
            EXPECT_EQ(32, info->biWidth);
            EXPECT_EQ(64, info->biHeight) << "colour and mask";
            EXPECT_EQ(expectedBits[i], info->biBitCount);
            EXPECT_TRUE(TransparentPixelsAreBlack(image, expectedBits[i]));
        }
        // Loaded without LR_SHARED, so the icon is a private copy that has to be destroyed here.
        HICON icon = static_cast<HICON>(LoadImageW(Module(), MAKEINTRESOURCEW(group), IMAGE_ICON, 32, 32, 0));
        EXPECT_TRUE(icon != nullptr);
        DestroyIcon(icon);
    }
}

}  // namespace
