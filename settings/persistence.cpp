// Settings of both sensors and the selected sensor in the per-user registry, and each sensor's factory defaults.
#include "settings/persistence.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <iterator>

#include "app/main_window.h"
#include "camera/session.h"
#include "resources/resource.h"
#include "settings/camera_settings.h"

namespace {

constexpr wchar_t SettingsKey[] = L"Software\\Tessaly Zuvedar\\Ocuvant";
constexpr wchar_t VersionValue[] = L"AppVersion";
constexpr wchar_t VideoSourceValue[] = L"VideoSource";

// "AppVersion" is always 100 UTF-16 units (200 bytes): the version text, its terminator and zeros after it.
constexpr int VersionUnits = 100;
constexpr int32_t DefaultVideoSource = 1;  // a missing or unusable "VideoSource" selects the face sensor

struct StoredField {
    const wchar_t* name;              // value name without the sensor prefix
    uint32_t CameraSettings::*field;
    uint32_t irisDefault;
    uint32_t faceDefault;
};

// The 44 stored fields in the order they are read and written, with both sensors' defaults. The same
// defaults serve "Load Defaults" and a value missing from the key.
constexpr StoredField StoredFields[] = {
    {L"StillFormat",          &CameraSettings::StillFormat,          6,    2},
    {L"StillRes",             &CameraSettings::StillRes,             9,    6},
    {L"StillResDestWidth",    &CameraSettings::StillResDestWidth,    1280, 640},
    {L"StillResDestHeight",   &CameraSettings::StillResDestHeight,   960,  480},
    {L"StillResSrcWidth",     &CameraSettings::StillResSrcWidth,     1280, 640},
    {L"StillResSrcHeight",    &CameraSettings::StillResSrcHeight,    960,  480},
    {L"StillZoom",            &CameraSettings::StillZoom,            1,    1},
    {L"StillAoiX",            &CameraSettings::StillAoiX,            0,    0},
    {L"StillAoiY",            &CameraSettings::StillAoiY,            0,    0},
    {L"PreviewFormat",        &CameraSettings::PreviewFormat,        2,    2},
    {L"PreviewRes",           &CameraSettings::PreviewRes,           6,    6},
    {L"PreviewResDestWidth",  &CameraSettings::PreviewResDestWidth,  640,  640},
    {L"PreviewResDestHeight", &CameraSettings::PreviewResDestHeight, 480,  480},
    {L"PreviewResSrcWidth",   &CameraSettings::PreviewResSrcWidth,   640,  640},
    {L"PreviewResSrcHeight",  &CameraSettings::PreviewResSrcHeight,  480,  480},
    {L"PreviewZoom",          &CameraSettings::PreviewZoom,          1,    1},
    {L"PreviewAoiX",          &CameraSettings::PreviewAoiX,          0,    0},
    {L"PreviewAoiY",          &CameraSettings::PreviewAoiY,          0,    0},
    {L"Agc",                  &CameraSettings::Agc,                  1,    1},
    {L"Backlight",            &CameraSettings::Backlight,            0,    0},
    {L"BlueBalance",          &CameraSettings::BlueBalance,          125,  125},
    {L"Brightness",           &CameraSettings::Brightness,           125,  125},
    {L"CompressedTx",         &CameraSettings::CompressedTx,         0,    0},
    {L"CompressionQuality",   &CameraSettings::CompressionQuality,   75,   75},
    {L"Contrast",             &CameraSettings::Contrast,             128,  128},
    {L"FlickerFrequency",     &CameraSettings::FlickerFrequency,     1,    1},
    {L"Gamma",                &CameraSettings::Gamma,                0,    75},
    {L"Invert",               &CameraSettings::Invert,               0,    0},
    {L"Mirror",               &CameraSettings::Mirror,               0,    0},
    {L"RedBalance",           &CameraSettings::RedBalance,           125,  125},
    {L"Saturation",           &CameraSettings::Saturation,           125,  125},
    {L"Sharpness",            &CameraSettings::Sharpness,            125,  125},
    {L"ShutterFrequency",     &CameraSettings::ShutterFrequency,     60,   60},
    {L"WhiteBalance",         &CameraSettings::WhiteBalance,         1,    1},
    {L"AudioOutMode",         &CameraSettings::AudioOutMode,         1,    1},
    {L"AudioOutVolume",       &CameraSettings::AudioOutVolume,       125,  125},
    {L"AutoAcquire",          &CameraSettings::AutoAcquire,          1,    0},
    {L"AutoAcquireHoldTime",  &CameraSettings::AutoAcquireHoldTime,  400,  0},
    {L"FlashIllumination",    &CameraSettings::FlashIllumination,    0,    0},
    {L"FlashMode",            &CameraSettings::FlashMode,            2,    2},
    {L"IrIllumination",       &CameraSettings::IrIllumination,       26,   0},
    {L"Overlay",              &CameraSettings::Overlay,              1,    0},
    {L"RgbLed",               &CameraSettings::RgbLed,               8,    0},
    {L"WhiteIllumination",    &CameraSettings::WhiteIllumination,    0,    0},
};
static_assert(std::size(StoredFields) == 44, "44 of the 51 fields are stored");

// Room for "Iris_" or "Face_" and the longest field name.
constexpr int PrefixUnits = 5;
constexpr int ValueNameUnits = 32;

constexpr bool NamesFit()
{
    for (const StoredField& stored : StoredFields) {
        int length = 0;
        while (stored.name[length] != 0)
            ++length;
        if (PrefixUnits + length >= ValueNameUnits)
            return false;
    }
    return true;
}
static_assert(NamesFit(), "every value name fits its buffer");

// How each sensor is stored: value-name prefix, record and the column of its defaults. Indexed by sensor number.
struct SensorStore {
    const wchar_t* prefix;
    CameraSettings* record;
    uint32_t StoredField::*defaultValue;
};
constexpr SensorStore Sensors[] = {
    {L"Iris_", &IrisSettings, &StoredField::irisDefault},
    {L"Face_", &FaceSettings, &StoredField::faceDefault},
};

const SensorStore* StoreOf(int32_t sensor)
{
    if (sensor < 0 || sensor >= static_cast<int32_t>(std::size(Sensors)))
        return nullptr;
    return &Sensors[sensor];
}

void ValueName(const SensorStore& sensor, const StoredField& stored, wchar_t (&name)[ValueNameUnits])
{
    swprintf(name, ValueNameUnits, L"%ls%ls", sensor.prefix, stored.name);
}

// Reads a value of at most 4 bytes, whatever its type. The read goes through a zeroed local so that data
// shorter than 4 bytes reads as that number zero-extended (the registry keeps numbers little-endian) and
// nothing of what the destination held before survives; data longer than 4 bytes fails and leaves it alone.
bool ReadNumber(HKEY key, const wchar_t* name, uint32_t* value, DWORD* bytesRead = nullptr)
{
    uint32_t data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return false;
    *value = data;
    if (bytesRead)
        *bytesRead = size;
    return true;
}

void WriteNumber(HKEY key, const wchar_t* name, uint32_t value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Stored values are used as they stand, with one exception of ours: ShutterFrequency divides both shutter
// clocks and is looked up in the shutter table as a signed number. The dialogs only ever store positive
// table entries there, so 0 or a value that is negative as a signed number can only come from an edited
// key; it takes the sensor's default instead of reaching a division. Every other field keeps its stored
// value (resolution or format codes outside the tables make the buffer creation fail, which is handled
// where the buffers are made).
bool UsableStoredValue(uint32_t CameraSettings::*field, uint32_t value)
{
    if (field == &CameraSettings::ShutterFrequency)
        return value != 0 && value <= static_cast<uint32_t>(INT32_MAX);
    return true;
}

// Whether the key was written by this version: the stored text (200 bytes at most, maybe without a
// terminator) against string 105, unit by unit and never beyond the 100 units of the buffer.
bool StoredVersionMatches(HKEY key)
{
    wchar_t stored[VersionUnits] = {};
    DWORD size = sizeof stored;
    if (RegQueryValueExW(key, VersionValue, nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size) != ERROR_SUCCESS)
        return false;
    wchar_t current[VersionUnits] = {};
    LoadStringW(AppInstance, IDS_VERSION, current, VersionUnits);
    for (int i = 0; i < VersionUnits; ++i) {
        if (stored[i] != current[i])
            return false;
        if (current[i] == 0)
            return true;
    }
    return false;  // not reached: LoadStringW always terminates within the buffer
}

void LoadSensor(HKEY key, const SensorStore& sensor)
{
    *sensor.record = CameraSettings{};
    for (const StoredField& stored : StoredFields) {
        wchar_t name[ValueNameUnits];
        ValueName(sensor, stored, name);
        uint32_t value = 0;
        if (!ReadNumber(key, name, &value) || !UsableStoredValue(stored.field, value))
            value = stored.*sensor.defaultValue;
        sensor.record->*stored.field = value;
    }
}

}  // namespace

void LoadSettings()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        LoadDefaults(0);
        LoadDefaults(1);
        return;
    }
    if (!StoredVersionMatches(key)) {
        RegCloseKey(key);
        LoadDefaults(0);
        LoadDefaults(1);
        return;
    }
    // Any number but 0 and 1 would leave the program with no current sensor, so it counts as unreadable.
    // A value without data gives no number at all: like a missing one, it keeps the face sensor.
    uint32_t source = 0;
    DWORD sourceBytes = 0;
    if (ReadNumber(key, VideoSourceValue, &source, &sourceBytes) && sourceBytes > 0 && source <= 1)
        VideoSource = static_cast<int32_t>(source);
    else
        VideoSource = DefaultVideoSource;
    for (const SensorStore& sensor : Sensors)
        LoadSensor(key, sensor);
    RegCloseKey(key);
}

void SaveSettings()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    wchar_t version[VersionUnits] = {};
    static_assert(sizeof version == 200, "AppVersion is stored as 200 bytes");
    LoadStringW(AppInstance, IDS_VERSION, version, VersionUnits);
    RegSetValueExW(key, VersionValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version);
    WriteNumber(key, VideoSourceValue, static_cast<uint32_t>(VideoSource));
    for (const SensorStore& sensor : Sensors) {
        for (const StoredField& stored : StoredFields) {
            wchar_t name[ValueNameUnits];
            ValueName(sensor, stored, name);
            WriteNumber(key, name, sensor.record->*stored.field);
        }
    }
    RegCloseKey(key);
}

void LoadDefaults(int32_t sensor)
{
    if (const SensorStore* store = StoreOf(sensor)) {
        *store->record = CameraSettings{};
        for (const StoredField& stored : StoredFields)
            store->record->*stored.field = stored.*store->defaultValue;
    }
    // The reset cleared the sensor limits; opening (or finding open) the session reads them back.
    OpenCamera();
}
