// Settings in the per-user registry (the real one of the test's Wine prefix): the key's layout, the defaults,
// "Load Defaults", and stored values that are missing, foreign, oversized, short or out of range.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "camera/session.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"
#include "settings/persistence.h"
#include "tests/stand_in/recording_camera.h"
#include "tests/unit/test_support.h"

namespace {

// Relative to HKEY_CURRENT_USER, and it has to name the key that SaveSettings writes, because the
// tests edit and list that key directly. Whatever a user keeps there is deleted by RemoveKey.
constexpr wchar_t Key[] = L"Software\\Tessaly Zuvedar\\Ocuvant";
// 17 characters, so 34 bytes as UTF-16 and 36 with the terminator; the sizes in the version cases
// are built on these numbers. It must equal the program's own text, and the near misses in the
// version test (…11, …1, …120) must be changed along with it.
constexpr wchar_t CurrentVersion[] = L"Version: 1.0.0.12";

// Every field of the record in record order; the stored ones with both sensors' factory defaults.
struct Field {
    // Value name without the sensor prefix; the registry name is Prefix(sensor) followed by this.
    const char* name;
    // A pointer to member lets one loop read or write each listed field of either record, so the
    // tests need no code per field.
    uint32_t CameraSettings::*member;
    // False for the seven fields that are not written to the registry: three limits, two shutter
    // clocks and two shutters. They load as 0.
    bool stored;
    uint32_t iris;
    uint32_t face;
};
// The row's position feeds Pattern, and the stored flags fix the value count: 51 rows less 7
// unstored leave 44 per sensor, 88 for both. A change here moves the totals checked in the save
// tests.
constexpr Field Fields[] = {
    {"MaxRes", &CameraSettings::MaxRes, false, 0, 0},
    {"MaxWidth", &CameraSettings::MaxWidth, false, 0, 0},
    {"MaxHeight", &CameraSettings::MaxHeight, false, 0, 0},
    {"PreviewRes", &CameraSettings::PreviewRes, true, 6, 6},
    {"PreviewResDestWidth", &CameraSettings::PreviewResDestWidth, true, 640, 640},
    {"PreviewResDestHeight", &CameraSettings::PreviewResDestHeight, true, 480, 480},
    {"PreviewResSrcWidth", &CameraSettings::PreviewResSrcWidth, true, 640, 640},
    {"PreviewResSrcHeight", &CameraSettings::PreviewResSrcHeight, true, 480, 480},
    {"PreviewAoiX", &CameraSettings::PreviewAoiX, true, 0, 0},
    {"PreviewAoiY", &CameraSettings::PreviewAoiY, true, 0, 0},
    {"PreviewFormat", &CameraSettings::PreviewFormat, true, 2, 2},
    {"PreviewShutterClock", &CameraSettings::PreviewShutterClock, false, 0, 0},
    {"PreviewShutter", &CameraSettings::PreviewShutter, false, 0, 0},
    {"PreviewZoom", &CameraSettings::PreviewZoom, true, 1, 1},
    {"StillRes", &CameraSettings::StillRes, true, 9, 6},
    {"StillResDestWidth", &CameraSettings::StillResDestWidth, true, 1280, 640},
    {"StillResDestHeight", &CameraSettings::StillResDestHeight, true, 960, 480},
    {"StillResSrcWidth", &CameraSettings::StillResSrcWidth, true, 1280, 640},
    {"StillResSrcHeight", &CameraSettings::StillResSrcHeight, true, 960, 480},
    {"StillAoiX", &CameraSettings::StillAoiX, true, 0, 0},
    {"StillAoiY", &CameraSettings::StillAoiY, true, 0, 0},
    {"StillFormat", &CameraSettings::StillFormat, true, 6, 2},
    {"StillShutterClock", &CameraSettings::StillShutterClock, false, 0, 0},
    {"StillShutter", &CameraSettings::StillShutter, false, 0, 0},
    {"StillZoom", &CameraSettings::StillZoom, true, 1, 1},
    {"Agc", &CameraSettings::Agc, true, 1, 1},
    {"Backlight", &CameraSettings::Backlight, true, 0, 0},
    {"BlueBalance", &CameraSettings::BlueBalance, true, 125, 125},
    {"Brightness", &CameraSettings::Brightness, true, 125, 125},
    {"CompressedTx", &CameraSettings::CompressedTx, true, 0, 0},
    {"CompressionQuality", &CameraSettings::CompressionQuality, true, 75, 75},
    {"Contrast", &CameraSettings::Contrast, true, 128, 128},
    {"FlickerFrequency", &CameraSettings::FlickerFrequency, true, 1, 1},
    {"Gamma", &CameraSettings::Gamma, true, 0, 75},
    {"Invert", &CameraSettings::Invert, true, 0, 0},
    {"Mirror", &CameraSettings::Mirror, true, 0, 0},
    {"RedBalance", &CameraSettings::RedBalance, true, 125, 125},
    {"Saturation", &CameraSettings::Saturation, true, 125, 125},
    {"Sharpness", &CameraSettings::Sharpness, true, 125, 125},
    {"ShutterFrequency", &CameraSettings::ShutterFrequency, true, 60, 60},
    {"WhiteBalance", &CameraSettings::WhiteBalance, true, 1, 1},
    {"AudioOutMode", &CameraSettings::AudioOutMode, true, 1, 1},
    {"AudioOutVolume", &CameraSettings::AudioOutVolume, true, 125, 125},
    {"AutoAcquire", &CameraSettings::AutoAcquire, true, 1, 0},
    {"AutoAcquireHoldTime", &CameraSettings::AutoAcquireHoldTime, true, 400, 0},
    {"FlashIllumination", &CameraSettings::FlashIllumination, true, 0, 0},
    {"FlashMode", &CameraSettings::FlashMode, true, 2, 2},
    {"IrIllumination", &CameraSettings::IrIllumination, true, 26, 0},
    {"Overlay", &CameraSettings::Overlay, true, 1, 0},
    {"RgbLed", &CameraSettings::RgbLed, true, 8, 0},
    {"WhiteIllumination", &CameraSettings::WhiteIllumination, true, 0, 0},
};
// This counts the rows of the table, not the members of CameraSettings, so a new member needs its
// own row and a new number here.
static_assert(std::size(Fields) == 51, "every field of the record");

// Widens unit by unit, which is right for ASCII only; the value names passed in are ASCII.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// For failure messages only: gtest streams narrow text, and a unit of 128 or above shows as '?'
// rather than being cut to a wrong character.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// Sensor 0 is the iris and any other number gives the face prefix, so callers pass 0 or 1.
const char* Prefix(int sensor)
{
    return sensor == 0 ? "Iris_" : "Face_";
}

// Builds the record a reset should leave. Unstored fields come out as 0, so a test whose camera
// reports limits has to put those in afterwards.
CameraSettings Defaults(int sensor)
{
    CameraSettings record{};
    for (const Field& field : Fields)
        record.*field.member = sensor == 0 ? field.iris : field.face;
    return record;
}

// A record in which every field differs from every other field, from the other sensor's and from both
// defaults, and has no zero byte (so a partial write shows). Below 2^31 so that ShutterFrequency stays usable.
CameraSettings Pattern(int sensor)
{
    CameraSettings record{};
    // The top byte is fixed, the next holds the sensor plus one, and the low two both hold the row
    // number from 1. Gamma is row 34 (0x22), so it is 0x35012222 for the iris and 0x35022222 for
    // the face. The row number fits a byte as long as the table has at most 255 rows.
    for (size_t i = 0; i < std::size(Fields); ++i)
        record.*Fields[i].member = 0x35000000u | static_cast<uint32_t>(sensor + 1) << 16 |
                                   static_cast<uint32_t>(i + 1) << 8 | static_cast<uint32_t>(i + 1);
    return record;
}

// What loading gives back of a saved record: the stored fields; the rest stays 0.
CameraSettings StoredPart(const CameraSettings& saved)
{
    CameraSettings record{};
    for (const Field& field : Fields)
        if (field.stored)
            record.*field.member = saved.*field.member;
    return record;
}

const Field& FieldNamed(const std::string& name)
{
    for (const Field& field : Fields)
        if (name == field.name)
            return field;
    // A misspelt name in a case table fails the test but does not stop it; the first row is
    // returned so that the reference stays valid.
    ADD_FAILURE() << "no field " << name;
    return Fields[0];
}

// --- the registry key --------------------------------------------------------------------------------

void RemoveKey()
{
    // Results are ignored because a key that is already absent is the normal case. The tree goes
    // first since RegDeleteKeyW cannot remove a key that still has subkeys.
    RegDeleteTreeW(HKEY_CURRENT_USER, Key);
    RegDeleteKeyW(HKEY_CURRENT_USER, Key);
}

// Any failure to open counts as absent, not just a missing key.
bool KeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Writes exactly the given bytes under the given type, with no terminator added and no check that
// the two agree, which is what lets a test plant malformed values. The key is created if it is
// missing. A failed ASSERT leaves this helper only, and the calling test goes on.
void SetRaw(const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                             nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size));
    RegCloseKey(key);
}

// The bytes land in memory order, low byte first on x86: 77 is stored as 77, 0, 0, 0.
void SetNumber(const std::wstring& name, uint32_t value)
{
    SetRaw(name, REG_DWORD, &value, sizeof value);
}

// Opens the key rather than creating it, and expects the value to be there: deleting something
// that was never saved is a failure, so a mistyped name cannot pass for a missing value.
void DeleteValue(const std::wstring& name)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_SET_VALUE, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, name.c_str()));
    RegCloseKey(key);
}

struct StoredValue {
    DWORD type;
    std::vector<BYTE> data;
};

// Lists the key by index until RegEnumValueW reports anything but success. An absent key gives an
// empty map. The buffers set the limits for a test: names up to 255 units and data up to 1024
// bytes.
std::map<std::wstring, StoredValue> ValuesInKey()
{
    std::map<std::wstring, StoredValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Both lengths must be set afresh in each round: the call takes them as buffer sizes and
        // overwrites them with the actual lengths, so a short value would shrink the room for the
        // next one.
        DWORD nameUnits = std::size(name);
        BYTE data[1024];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        values[std::wstring(name, nameUnits)] = StoredValue{type, std::vector<BYTE>(data, data + size)};
    }
    RegCloseKey(key);
    return values;
}

// Bytes of a text as UTF-16, padded with zero units or cut to a byte count.
std::vector<BYTE> TextBytes(const std::wstring& text, size_t bytes)
{
    // The zero fill supplies the terminator whenever there is room: "200" in 8 bytes is 6 bytes of
    // text and one zero unit. With the exact text length or less there is none.
    std::vector<BYTE> out(bytes, 0);
    std::memcpy(out.data(), text.data(), std::min(bytes, text.size() * sizeof(wchar_t)));
    return out;
}

// Saves both pattern records (and a VideoSource) through the program, then clears the program state, so a
// test can damage the key and load it again.
void SavePatternKey(int32_t videoSource)
{
    // Saving goes through SaveSettings, so the damaged keys of the later tests start from the
    // program's own layout and not from a copy of it kept here.
    IrisSettings = Pattern(0);
    FaceSettings = Pattern(1);
    VideoSource = videoSource;
    SaveSettings();
    // Without this the patterns would still be in memory, and a LoadSettings that did nothing
    // would seem to have loaded them.
    ResetProgramState();
}

// Gives each test an absent key and fresh program state. The registry outlives the process, so the
// key is removed on both sides: before, in case an earlier run was cut short, and after, to leave
// nothing behind. Tests that loop over cases have to repeat the reset themselves.
class Persistence : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        RemoveKey();
        // A fatal failure in SetUp skips the test body, so no test runs against a leftover key.
        ASSERT_FALSE(KeyExists());
    }
    void TearDown() override
    {
        RemoveKey();
        ResetProgramState();
    }
};

// --- first start and the defaults -----------------------------------------------------------------------

struct FirstStartCase {
    const char* what;
    int32_t videoSourceAtStart;
    int32_t openResult;        // 0: a camera answers DuoOpen
    size_t expectedOpens;      // once when it answers (the second LoadDefaults finds it open), else twice
    uint32_t expectedMaxRes;   // the limits OpenCamera reads back after the reset
};

// With no key, LoadSettings is expected to reset both sensors one after the other, each reset
// trying to reach the camera. The number of opens tells the two outcomes apart: the first success
// leaves the session open for the second reset, while a failure is tried again.
TEST_F(Persistence, EmptyRegistryGivesBothDefaultsKeepsVideoSourceAndCreatesNoKey)
{
    const FirstStartCase cases[] = {
        {"camera present, face selected", 1, 0, 1, 9},
        {"camera present, iris selected", 0, 0, 1, 9},
        {"no camera", 1, 1, 2, 0},
    };
    for (const FirstStartCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProgramState();
        // Patterns differ from the defaults in each field, so a field that the reset skips shows
        // up in the comparison.
        IrisSettings = Pattern(0);
        FaceSettings = Pattern(1);
        VideoSource = c.videoSourceAtStart;
        Camera.openResult = c.openResult;
        // Only the resolution limit is given an answer; the expected MaxWidth and MaxHeight stay
        // at the 0 that Defaults puts there.
        Camera.controlValues[CtlMaxRes] = {9};

        LoadSettings();

        CameraSettings iris = Defaults(0), face = Defaults(1);
        // Both records get the limit, whichever sensor is selected.
        iris.MaxRes = face.MaxRes = c.expectedMaxRes;
        EXPECT_TRUE(SameRecord(IrisSettings, iris));
        EXPECT_TRUE(SameRecord(FaceSettings, face));
        EXPECT_EQ(c.videoSourceAtStart, VideoSource);
        EXPECT_EQ(c.expectedOpens, static_cast<size_t>(std::count(Camera.calls.begin(), Camera.calls.end(), "open")));
        EXPECT_EQ(c.openResult == 0 ? 1 : 0, CameraOpen);
        EXPECT_FALSE(KeyExists()) << "the key is written only at exit";
    }
}

// --- the version text -----------------------------------------------------------------------------------

struct VersionCase {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    bool accepted;
};

// Each case saves a complete, valid key and then replaces the version value alone, so the outcome
// depends on nothing else. The type is not looked at; what counts is the exact text and a size of
// at most 200 bytes, and a rejected version discards both records and VideoSource together.
TEST_F(Persistence, StoredValuesCountOnlyUnderTheSameVersionText)
{
    std::vector<BYTE> unterminated(200);
    // Steps over the low byte of each UTF-16 unit; the high bytes stay 0. That makes 100 units of
    // 'V' and no zero unit anywhere in the 200 bytes.
    for (size_t i = 0; i < unterminated.size(); i += 2)
        unterminated[i] = 'V';
    std::vector<BYTE> currentThenGarbage = TextBytes(CurrentVersion, 200);
    // Starts at 36 - 2 = 34, the offset of the terminator, and overwrites it and the padding with
    // 83 units of 'X'. The value begins with the right text but does not end there.
    for (size_t i = sizeof CurrentVersion - sizeof(wchar_t); i < 200; i += 2)
        currentThenGarbage[i] = 'X';

    const VersionCase cases[] = {
        {"as written: 200 bytes", REG_SZ, TextBytes(CurrentVersion, 200), true},
        {"terminated, 36 bytes", REG_SZ, TextBytes(CurrentVersion, 36), true},
        {"unterminated, 34 bytes", REG_SZ, TextBytes(CurrentVersion, 34), true},
        {"binary type, same bytes", REG_BINARY, TextBytes(CurrentVersion, 200), true},
        {"another version", REG_SZ, TextBytes(L"Version: 1.0.0.11", 200), false},
        {"other case", REG_SZ, TextBytes(L"version: 1.0.0.12", 200), false},
        {"shorter text", REG_SZ, TextBytes(L"Version: 1.0.0.1", 200), false},
        {"longer text", REG_SZ, TextBytes(L"Version: 1.0.0.120", 200), false},
        {"empty", REG_SZ, {}, false},
        {"200 bytes without terminator", REG_SZ, unterminated, false},
        {"current text, then no terminator", REG_SZ, currentThenGarbage, false},
        {"too large: 202 bytes", REG_SZ, TextBytes(CurrentVersion, 202), false},
        {"too large: 400 bytes", REG_BINARY, TextBytes(CurrentVersion, 400), false},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKey();
        SavePatternKey(0);
        // Replaces the version just saved; the other 89 values remain valid, so a wrongly accepted
        // version would bring the patterns back.
        SetRaw(L"AppVersion", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));

        LoadSettings();

        if (c.accepted) {
            EXPECT_TRUE(SameRecord(IrisSettings, StoredPart(Pattern(0))));
            EXPECT_TRUE(SameRecord(FaceSettings, StoredPart(Pattern(1))));
            EXPECT_EQ(0, VideoSource);
            EXPECT_TRUE(Camera.calls.empty()) << JoinLines(Camera.calls);
        } else {
            EXPECT_TRUE(SameRecord(IrisSettings, Defaults(0)));
            EXPECT_TRUE(SameRecord(FaceSettings, Defaults(1)));
            // The key holds 0 here, so a 1 proves that the stored number was not used.
            EXPECT_EQ(1, VideoSource) << "the stored VideoSource is ignored with the rest";
        }
    }
}

TEST_F(Persistence, KeyWithoutVersionGivesDefaults)
{
    // Stores VideoSource 0 along with the patterns, so anything taken from the key despite the
    // missing version would differ from the expectations below.
    SavePatternKey(0);
    DeleteValue(L"AppVersion");

    LoadSettings();

    EXPECT_TRUE(SameRecord(IrisSettings, Defaults(0)));
    EXPECT_TRUE(SameRecord(FaceSettings, Defaults(1)));
    EXPECT_EQ(1, VideoSource);
}

// --- save and load --------------------------------------------------------------------------------------

TEST_F(Persistence, SaveThenLoadGivesBackAllStoredFieldsOfBothSensors)
{
    for (int32_t source : {0, 1}) {
        SCOPED_TRACE("VideoSource " + std::to_string(source));
        RemoveKey();
        SavePatternKey(source);
        // The opposite of what was saved, so the check below fails if LoadSettings leaves
        // VideoSource as it was.
        VideoSource = 1 - source;
        IrisSettings = Pattern(1);  // what the records held before must not survive, not even unstored fields
        FaceSettings = Pattern(0);

        LoadSettings();

        EXPECT_TRUE(SameRecord(IrisSettings, StoredPart(Pattern(0))));
        EXPECT_TRUE(SameRecord(FaceSettings, StoredPart(Pattern(1))));
        EXPECT_EQ(source, VideoSource);
        EXPECT_TRUE(Camera.calls.empty()) << "loading stored values does not open the camera\n"
                                          << JoinLines(Camera.calls);
    }
}

// Reads the key back without LoadSettings, so a mistake made alike in saving and loading cannot
// cancel out. The total is 2 general values plus 44 for each of the two sensors: 90.
TEST_F(Persistence, SaveWritesVersionVideoSourceAnd88SensorValues)
{
    IrisSettings = Pattern(0);
    FaceSettings = Pattern(1);
    VideoSource = 0;

    SaveSettings();

    std::map<std::wstring, StoredValue> values = ValuesInKey();
    // Checked before the lookups below, because operator[] on the map adds an empty entry for a
    // name that is not there and would change the count.
    EXPECT_EQ(90u, values.size());

    StoredValue version = values[L"AppVersion"];
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), version.type);
    EXPECT_EQ(TextBytes(CurrentVersion, 200), version.data) << "the text, its terminator and zeros: 200 bytes";

    StoredValue source = values[L"VideoSource"];
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), source.type);
    EXPECT_EQ(std::vector<BYTE>({0, 0, 0, 0}), source.data);

    for (int sensor : {0, 1}) {
        const CameraSettings& record = sensor == 0 ? IrisSettings : FaceSettings;
        for (const Field& field : Fields) {
            std::wstring name = Wide(std::string(Prefix(sensor)) + field.name);
            auto found = values.find(name);
            if (!field.stored) {
                EXPECT_TRUE(found == values.end()) << Narrow(name) << " is not stored";
                continue;
            }
            // Has to be fatal: the iterator is dereferenced next.
            ASSERT_TRUE(found != values.end()) << Narrow(name) << " missing";
            EXPECT_EQ(static_cast<DWORD>(REG_DWORD), found->second.type) << Narrow(name);
            uint32_t expected = record.*field.member;
            std::vector<BYTE> bytes(4);
            // Compares in memory order, as the registry holds a REG_DWORD on x86: the iris Gamma
            // pattern 0x35012222 is expected as 22 22 01 35.
            std::memcpy(bytes.data(), &expected, 4);
            EXPECT_EQ(bytes, found->second.data) << Narrow(name);
        }
    }
}

// Saving must write into an existing key without clearing it first: the 90 values of the program
// plus the one planted here make 91.
TEST_F(Persistence, SaveLeavesValuesUnderOtherNamesAlone)
{
    SetNumber(L"Iris_Retired", 77);

    SaveSettings();

    std::map<std::wstring, StoredValue> values = ValuesInKey();
    EXPECT_EQ(91u, values.size());
    EXPECT_EQ(std::vector<BYTE>({77, 0, 0, 0}), values[L"Iris_Retired"].data);
}

// --- single values missing, oversized, short, of another type, or out of range ----------------------------

enum class Damage { Missing, Bytes };

// One planted fault: which sensor's field, what replaces its value, and what the field should hold
// after loading.
struct ValueCase {
    const char* what;
    const char* sensorPrefix;
    const char* field;
    Damage damage;
    // The type and data are used with Damage::Bytes only; for Damage::Missing the value is deleted
    // and both are ignored.
    DWORD type;
    std::vector<BYTE> data;
    bool expectDefault;    // the field's default, else `expected`
    uint32_t expected;
};

// Each case spoils one value of an otherwise good key and then compares both whole records, so a
// fault that spreads to a neighbouring field, the other sensor or VideoSource is caught too.
TEST_F(Persistence, ADamagedValueAffectsOnlyItsField)
{
    // The oversized cases carry data that would be noticed if it were cut to 4 bytes: the 8-byte
    // Gamma would read as 7, while the iris default is 0. Gamma is tried on both sensors because
    // its defaults differ, 0 and 75, which shows whether the right sensor's default is taken.
    const ValueCase cases[] = {
        {"missing", "Iris_", "Gamma", Damage::Missing, 0, {}, true, 0},
        {"missing", "Face_", "Gamma", Damage::Missing, 0, {}, true, 0},
        {"missing", "Iris_", "AutoAcquireHoldTime", Damage::Missing, 0, {}, true, 0},
        {"8 bytes", "Iris_", "Gamma", Damage::Bytes, REG_QWORD, {7, 0, 0, 0, 0, 0, 0, 0}, true, 0},
        {"8 bytes", "Face_", "RgbLed", Damage::Bytes, REG_QWORD, {7, 0, 0, 0, 0, 0, 0, 0}, true, 0},
        {"5 bytes", "Face_", "Overlay", Damage::Bytes, REG_BINARY, {1, 2, 3, 4, 5}, true, 0},
        {"long text", "Iris_", "Contrast", Damage::Bytes, REG_SZ, TextBytes(L"200", 8), true, 0},
        // Data of 4 bytes or fewer is taken as it is, whatever its type; shorter data reads zero-extended.
        {"4 bytes of binary", "Face_", "Brightness", Damage::Bytes, REG_BINARY, {1, 2, 3, 4}, false, 0x04030201},
        {"a 4-byte text", "Face_", "Brightness", Damage::Bytes, REG_SZ, TextBytes(L"A", 4), false, 0x41},
        {"2 bytes", "Iris_", "Contrast", Damage::Bytes, REG_BINARY, {0x34, 0x12}, false, 0x1234},
        {"1 byte", "Iris_", "Contrast", Damage::Bytes, REG_BINARY, {0x7f}, false, 0x7f},
        {"0 bytes", "Iris_", "Contrast", Damage::Bytes, REG_BINARY, {}, false, 0},
        // Out of range but harmless where it is used: kept as stored.
        {"unknown resolution", "Iris_", "StillRes", Damage::Bytes, REG_DWORD, {200, 0, 0, 0}, false, 200},
        {"unknown format", "Face_", "PreviewFormat", Damage::Bytes, REG_DWORD, {99, 0, 0, 0}, false, 99},
        {"zoom 0", "Iris_", "PreviewZoom", Damage::Bytes, REG_DWORD, {0, 0, 0, 0}, false, 0},
        {"AGC mode 7", "Face_", "Agc", Damage::Bytes, REG_DWORD, {7, 0, 0, 0}, false, 7},
        {"huge width", "Face_", "PreviewResDestWidth", Damage::Bytes, REG_DWORD, {0xff, 0xff, 0xff, 0xff}, false,
         0xffffffff},
        // ShutterFrequency divides the shutter clock: 0 and negative-as-signed values take the default.
        {"shutter 0", "Iris_", "ShutterFrequency", Damage::Bytes, REG_DWORD, {0, 0, 0, 0}, true, 0},
        {"shutter 0", "Face_", "ShutterFrequency", Damage::Bytes, REG_DWORD, {0, 0, 0, 0}, true, 0},
        {"shutter of 0 bytes", "Iris_", "ShutterFrequency", Damage::Bytes, REG_BINARY, {}, true, 0},
        {"shutter 2^31", "Iris_", "ShutterFrequency", Damage::Bytes, REG_DWORD, {0, 0, 0, 0x80}, true, 0},
        {"shutter -1", "Face_", "ShutterFrequency", Damage::Bytes, REG_DWORD, {0xff, 0xff, 0xff, 0xff}, true, 0},
        {"shutter 1", "Iris_", "ShutterFrequency", Damage::Bytes, REG_DWORD, {1, 0, 0, 0}, false, 1},
        {"shutter 2^31-1", "Face_", "ShutterFrequency", Damage::Bytes, REG_DWORD, {0xff, 0xff, 0xff, 0x7f}, false,
         0x7fffffff},
    };
    for (const ValueCase& c : cases) {
        std::string name = std::string(c.sensorPrefix) + c.field;
        SCOPED_TRACE(name + ": " + c.what);
        RemoveKey();
        // Rebuilt for each case, since the previous one left its damage in the key.
        SavePatternKey(0);
        if (c.damage == Damage::Missing)
            DeleteValue(Wide(name));
        else
            SetRaw(Wide(name), c.type, c.data.data(), static_cast<DWORD>(c.data.size()));

        LoadSettings();

        int sensor = std::string(c.sensorPrefix) == "Iris_" ? 0 : 1;
        const Field& field = FieldNamed(c.field);
        CameraSettings iris = StoredPart(Pattern(0)), face = StoredPart(Pattern(1));
        // A reference into one of the two expected records: a single field is altered below, and
        // the rest must still match the saved pattern.
        CameraSettings& changed = sensor == 0 ? iris : face;
        // For example, a stored iris ShutterFrequency of 0 is expected as that row's iris default,
        // 60, whereas 2 bytes 34 12 in Contrast are expected as 0x1234.
        changed.*field.member = c.expectDefault ? (sensor == 0 ? field.iris : field.face) : c.expected;
        EXPECT_TRUE(SameRecord(IrisSettings, iris));
        EXPECT_TRUE(SameRecord(FaceSettings, face));
        EXPECT_EQ(0, VideoSource);
    }
}

struct VideoSourceCase {
    const char* what;
    // False deletes the saved value; type and data are then unused.
    bool present;
    DWORD type;
    std::vector<BYTE> data;
    int32_t expected;
};

// Only a stored 0 selects the iris; 1 and everything unusable end as 1. The value is kept in range
// on loading, whereas most sensor fields are taken as stored.
TEST_F(Persistence, VideoSourceIsZeroOrOneWhateverIsStored)
{
    // 256 has a low byte of 0, so a check of that byte alone would wrongly give the iris. The text
    // "0" is the unit 0x30, the number 48, and therefore falls back to 1.
    const VideoSourceCase cases[] = {
        {"iris", true, REG_DWORD, {0, 0, 0, 0}, 0},
        {"face", true, REG_DWORD, {1, 0, 0, 0}, 1},
        {"missing", false, 0, {}, 1},
        {"8 bytes", true, REG_QWORD, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"2", true, REG_DWORD, {2, 0, 0, 0}, 1},
        {"-1", true, REG_DWORD, {0xff, 0xff, 0xff, 0xff}, 1},
        {"256", true, REG_DWORD, {0, 1, 0, 0}, 1},
        {"a text", true, REG_SZ, TextBytes(L"0", 4), 1},
        // Short data reads zero-extended, never mixed with what VideoSource held before; no data at all
        // is no number, the same as a missing value.
        {"2 bytes of 0", true, REG_BINARY, {0, 0}, 0},
        {"1 byte of 0", true, REG_BINARY, {0}, 0},
        {"0 bytes", true, REG_BINARY, {}, 1},
        {"0 bytes of type number", true, REG_DWORD, {}, 1},
    };
    for (const VideoSourceCase& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKey();
        SavePatternKey(1);
        if (c.present)
            SetRaw(L"VideoSource", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        else
            DeleteValue(L"VideoSource");
        // Two stored zero bytes copied straight into it would leave 0x01010000 where 0 is
        // expected.
        VideoSource = 0x01010000;  // bytes a partial read into VideoSource itself would leave behind

        LoadSettings();

        EXPECT_EQ(c.expected, VideoSource);
        EXPECT_TRUE(SameRecord(IrisSettings, StoredPart(Pattern(0))));
        EXPECT_TRUE(SameRecord(FaceSettings, StoredPart(Pattern(1))));
    }
}

// A stored ShutterFrequency of 0 must never reach the shutter division of the mode configuration.
TEST_F(Persistence, ZeroShutterFrequencyLoadsAsDefaultAndConfiguresWithoutDividingByZero)
{
    SavePatternKey(0);
    SetNumber(L"Iris_ShutterFrequency", 0);
    LoadSettings();
    // Fatal because the shutters checked below are the iris record's, and the mode functions are
    // expected to work on the selected sensor.
    ASSERT_EQ(0, VideoSource);
    ASSERT_EQ(60u, IrisSettings.ShutterFrequency);
    // The shutter is the clock divided by the frequency in whole numbers: 1000 / 60 = 16, the
    // remainder dropped. The clock is set after loading, so it serves the two configure calls that
    // follow.
    Camera.controlValues[CtlShutterClock] = {1000};

    EXPECT_EQ(0, ConfigurePreviewMode());
    EXPECT_EQ(0, ConfigureStillMode());

    EXPECT_EQ(16u, IrisSettings.PreviewShutter);
    EXPECT_EQ(16u, IrisSettings.StillShutter);
}

// --- Load Defaults ----------------------------------------------------------------------------------------

struct DefaultsCase {
    // 0 and 1 name a sensor; the cases also pass 2 and -1, which must reset neither record.
    int32_t sensor;
    bool cameraOpen;       // a session is open already (else the camera does not answer DuoOpen)
};

// Two effects are checked apart from each other: the reset, which touches one record at most, and
// the reading of the limits, which fills both records whenever a session is open, even for a
// sensor number that resets nothing.
TEST_F(Persistence, LoadDefaultsResetsOnlyTheGivenSensorAndReadsTheLimitsBack)
{
    const DefaultsCase cases[] = {
        {0, true}, {1, true}, {2, true}, {-1, true},
        {0, false}, {1, false}, {2, false},
    };
    for (const DefaultsCase& c : cases) {
        SCOPED_TRACE("sensor " + std::to_string(c.sensor) + (c.cameraOpen ? ", session open" : ", no camera"));
        ResetProgramState();
        IrisSettings = Pattern(0);
        FaceSettings = Pattern(1);
        // Marks the session as open directly, without a DuoOpen call, so that any "open" among the
        // recorded calls comes from LoadDefaults.
        CameraOpen = c.cameraOpen ? 1 : 0;
        // Makes an attempt to open fail. In the cases without a session the limits therefore stay
        // as they were: 0 in the reset record, the pattern in the other.
        Camera.openResult = 1;
        Camera.controlValues[CtlMaxRes] = {9};
        Camera.controlValues[CtlMaxWidth] = {1280};
        Camera.controlValues[CtlMaxHeight] = {960};

        LoadDefaults(c.sensor);

        CameraSettings expected[2] = {Pattern(0), Pattern(1)};
        // Guards the array index as well: with 2 or -1 both expected records keep their patterns.
        if (c.sensor == 0 || c.sensor == 1)
            expected[c.sensor] = Defaults(c.sensor);
        if (c.cameraOpen) {
            // An open session reads both sensors' limits, the reset one's and the untouched one's.
            for (CameraSettings& record : expected) {
                record.MaxRes = 9;
                record.MaxWidth = 1280;
                record.MaxHeight = 960;
            }
        }
        EXPECT_TRUE(SameRecord(IrisSettings, expected[0]));
        EXPECT_TRUE(SameRecord(FaceSettings, expected[1]));
        size_t opens = static_cast<size_t>(std::count(Camera.calls.begin(), Camera.calls.end(), "open"));
        EXPECT_EQ(c.cameraOpen ? 0u : 1u, opens) << "OpenCamera tries to open only when no session is open";
    }
}

// The menu command resets the current sensor's record only and asks for both modes to be rebuilt.
TEST_F(Persistence, LoadDefaultsCommandTouchesTheCurrentSensorOnly)
{
    for (int32_t source : {0, 1}) {
        SCOPED_TRACE("VideoSource " + std::to_string(source));
        ResetProgramState();
        // A new window for each pass, created after the reset and destroyed at the end of the
        // pass, so the second sensor starts from the same state as the first.
        HWND window = CreateTestMainWindow();
        ASSERT_TRUE(window != nullptr);
        IrisSettings = Pattern(0);
        FaceSettings = Pattern(1);
        VideoSource = source;
        // With no camera answering, no limits are read back, so the other sensor's record must
        // keep its pattern in full, limits included.
        Camera.openResult = 1;

        // SendMessageW returns only after the window procedure has handled the command, so the
        // results can be checked at once without running a message loop.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDM_LOAD_DEFAULTS, 0), 0);

        EXPECT_TRUE(SameRecord(IrisSettings, source == 0 ? Defaults(0) : Pattern(0)));
        EXPECT_TRUE(SameRecord(FaceSettings, source == 1 ? Defaults(1) : Pattern(1)));
        EXPECT_EQ(source, VideoSource);
        // Both flags are expected whichever sensor was reset, as its preview and still settings
        // have both changed.
        EXPECT_EQ(1, PreviewDirty);
        EXPECT_EQ(1, StillDirty);
        EXPECT_FALSE(KeyExists()) << "Load Defaults does not save";
        DestroyTestMainWindow();
    }
}

}  // namespace
