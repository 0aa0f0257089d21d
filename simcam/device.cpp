// The camera's controls: one table of every id, the settings of the device and its two sensors, and
// the readings the camera measures (distance, button, flash, transfer size, limits, identity).
#include <cmath>
#include <cstring>

#include "simcam/pi.h"
#include "simcam/simcam.h"

// Holds the state of one simulated camera and answers reads and writes of its controls. Both look
// the id up in the Controls table. A write is checked, stored and then passed on to what depends
// on it, such as the selected sensor, the frame clock or the geometry; a read may return a
// measured or automatic value in place of the stored one. Per-sensor settings belong to the sensor
// selected at the time of the call, so CtlSensor has to be written before them. Nothing here
// locks: the caller must serialize access to Device and Outside.
DeviceRecord Device;

namespace {

// Largest int32_t, for a row whose real upper bound is not a constant. The shutter uses it, and
// InRange then applies the clock of the sensor.
constexpr int32_t AnyRange = 0x7fffffff;

// One row per control the camera knows. Power-on values are those the maker ships for each sensor.
constexpr ControlRow Controls[] = {
    // id                      kind          perSensor min  max     iris  face
    {CtlAgc,                   KindSetting,  true,  0, 3,           1,    1},
    {CtlAoiX,                  KindSetting,  true,  0, MaxFrameSide - 1, 0, 0},
    {CtlAoiY,                  KindSetting,  true,  0, MaxFrameSide - 1, 0, 0},
    {CtlBacklight,             KindSetting,  true,  0, 255,         0,    0},
    {CtlBlueBalance,           KindSetting,  true,  0, 250,         125,  125},
    {CtlBrightness,            KindSetting,  true,  0, 250,         125,  125},
    {CtlStreamMode,            KindSetting,  false, 0, 2,           0,    0},
    {CtlCompressedTx,          KindSetting,  true,  0, 1,           0,    0},
    {CtlCompressionQuality,    KindSetting,  true,  0, 100,         75,   75},
    {CtlContrast,              KindSetting,  true,  0, 255,         128,  128},
    {CtlFlickerFrequency,      KindSetting,  true,  0, 1,           1,    1},
    {CtlFormat,                KindSetting,  true,  2, 11,          2,    2},
    {CtlGamma,                 KindSetting,  true,  0, 255,         0,    75},
    {CtlShutterClock,          KindReading,  true,  0, 0,           0,    0},
    {CtlInvert,                KindSetting,  true,  0, 1,           0,    0},
    {CtlManufacturerId,        KindReading,  false, 0, 0,           0,    0},
    {CtlManufacturerName,      KindText,     false, 0, 0,           0,    0},
    {CtlMirror,                KindSetting,  true,  0, 1,           0,    0},
    {CtlSessionEnable,         KindSetting,  false, 0, 1,           0,    0},
    {CtlProductId,             KindReading,  false, 0, 0,           0,    0},
    {CtlProductName,           KindText,     false, 0, 0,           0,    0},
    {CtlRedBalance,            KindSetting,  true,  0, 250,         125,  125},
    {CtlResolution,            KindSetting,  true,  1, 14,          6,    6},
    {CtlDestWidth,             KindSetting,  true,  1, MaxFrameSide, 640, 640},
    {CtlDestHeight,            KindSetting,  true,  1, MaxFrameSide, 480, 480},
    {CtlSrcWidth,              KindSetting,  true,  1, MaxFrameSide, 640, 640},
    {CtlSrcHeight,             KindSetting,  true,  1, MaxFrameSide, 480, 480},
    {CtlMaxRes,                KindReading,  true,  0, 0,           0,    0},
    {CtlMaxWidth,              KindReading,  true,  0, 0,           0,    0},
    {CtlMaxHeight,             KindReading,  true,  0, 0,           0,    0},
    {CtlSaturation,            KindSetting,  true,  0, 250,         125,  125},
    {CtlSerialNumber,          KindText,     false, 0, 0,           0,    0},
    {CtlSharpness,             KindSetting,  true,  0, 250,         125,  125},
    // The shutter may not exceed one second (the clock); the power-on value is 1/60 s.
    {CtlShutter,               KindSetting,  true,  0, AnyRange,    30000 / 60, 20000 / 60},
    {CtlDriverVersion,         KindReading,  false, 0, 0,           0,    0},
    {CtlFirmwareVersion,       KindReading,  false, 0, 0,           0,    0},
    {CtlHardwareVersion,       KindReading,  false, 0, 0,           0,    0},
    {CtlWhiteBalance,          KindSetting,  true,  0, 1,           1,    1},
    {CtlZoom,                  KindSetting,  true,  1, 16,          1,    1},
    {CtlTransferSize,          KindReading,  false, 0, 0,           0,    0},
    {CtlSensor,                KindSetting,  false, 0, 1,           0,    0},
    {CtlLibraryVersion,        KindReading,  false, 0, 0,           0,    0},
    {CtlAutoAcquire,           KindSetting,  true,  0, 1,           1,    0},
    {CtlIrIllumination,        KindSetting,  true,  0, 31,          26,   0},
    {CtlOverlay,               KindSetting,  true,  0, 1,           1,    0},
    {CtlFlashIllumination,     KindSetting,  false, 0, 255,         0,    0},
    {CtlFlashMode,             KindSetting,  false, 0, 2,           2,    2},
    {CtlAutoAcquireHoldTime,   KindSetting,  true,  0, 3000,        400,  0},
    {CtlAudioOutMode,          KindSetting,  false, 0, 1,           1,    1},
    {CtlPlayAudio,             KindSetting,  false, 0, 1,           0,    0},
    {CtlWhiteIllumination,     KindSetting,  true,  0, 255,         0,    0},
    {CtlDistance,              KindReading,  false, 0, 0,           0,    0},
    {CtlButtonState,           KindReading,  false, 0, 0,           0,    0},
    {CtlFlashReady,            KindReading,  false, 0, 0,           0,    0},
    {CtlRgbLed,                KindSetting,  true,  0, 15,          8,    0},
    {CtlAudioOutVolume,        KindSetting,  false, 0, 250,         125,  125},
};

// Identity of the simulated device. Versions are major * 256 + minor.
constexpr int32_t HardwareVersion = 0x0102;  // 1.02
constexpr int32_t FirmwareVersion = 0x0214;  // 2.20
constexpr int32_t DriverVersion = 0x0301;    // 3.01
constexpr int32_t LibraryVersion = 0x0105;   // 1.05
constexpr int32_t ManufacturerId = 1001;
constexpr int32_t ProductId = 2002;
constexpr const wchar_t* ManufacturerName = L"Ocuvant Simulation";
constexpr const wchar_t* ProductName = L"Ocuvant Simulated Camera";
constexpr const wchar_t* SerialNumber = L"SIM-0001-2026";

// Finds where a setting is stored. The control id is itself the index into the values array,
// either that of the given sensor or that of the whole device, so reads, writes and the reset
// agree on the place. The sensor does not matter for a device-wide row.
int32_t* SettingSlot(int sensor, const ControlRow& row)
{
    if (row.perSensor)
        return &Device.sensors[sensor].values[row.id];
    return &Device.values[row.id];
}

// Tests a value against the row's limits first, then against rules that a plain minimum and
// maximum cannot express. SetControl calls this before it stores anything, so a refused value
// leaves the old setting in force.
bool InRange(int sensor, const ControlRow& row, int32_t value)
{
    if (value < row.minimum || value > row.maximum)
        return false;
    switch (row.id) {
    // The row allows 2 to 11, but not every number between them is a format, so the accepted ones
    // are named.
    case CtlFormat:
        return value == FormatRgb24 || value == FormatRgb565 || value == FormatRgb8 || value == FormatMjpg;
    // Only codes listed in Resolutions count; the width and height found on the way are not needed
    // here.
    case CtlResolution: {
        int32_t w = 0, h = 0;
        return ResolutionOf(value, &w, &h);
    }
    // The minimum of 0 has already ruled out negative values, so the cast cannot turn one into a
    // large number. With a clock of 30000 a shutter of 30000 passes and 30001 is refused.
    case CtlShutter:
        return static_cast<uint32_t>(value) <= SensorModels[sensor].shutterClock;
    default:
        return true;
    }
}

// Tells whether the control file makes reads of this id fail. GetControl asks; SetControl does
// not, so writes still work for such an id.
bool ControlFails(int32_t id)
{
    for (int32_t failing : Outside.failControls)
        if (failing == id)
            return true;
    return false;
}

// A session lost by unplugging still has its open flag set, so both flags must be tested. Reads
// and writes of controls are refused until the camera is opened again.
bool SessionUsable()
{
    return Device.open && !Device.lost;
}

// Value of a numeric control as the camera answers it now.
bool ReadNumber(const ControlRow& row, int64_t* value)
{
    // Readings and settings alike are answered for the sensor selected now. Returning false makes
    // GetControl fail.
    const int sensor = Device.sensor;
    switch (row.id) {
    // Reads back the exposure in use, so with AGC on the answer can differ from the value last
    // written. The automatic shutter is fractional and is rounded to whole clock ticks.
    case CtlShutter:
        *value = static_cast<int64_t>(std::lround(EffectiveShutter(sensor)));
        return true;
    case CtlIrIllumination:
        *value = EffectiveIr(sensor);
        return true;
    // The control counts 125 as a gain of 1.0, so a gain of 1.2 reads as 150. With white balance
    // on, a sensor without colour reads as the neutral 125; with it off, the stored value comes
    // back.
    case CtlRedBalance:
        *value = SensorModels[sensor].colour || Device.sensors[sensor].values[CtlWhiteBalance] == 0
                     ? std::lround(EffectiveRedGain(sensor) * 125.0)
                     : 125;
        return true;
    case CtlBlueBalance:
        *value = SensorModels[sensor].colour || Device.sensors[sensor].values[CtlWhiteBalance] == 0
                     ? std::lround(EffectiveBlueGain(sensor) * 125.0)
                     : 125;
        return true;
    case CtlShutterClock:
        *value = SensorModels[sensor].shutterClock;
        return true;
    case CtlManufacturerId:
        *value = ManufacturerId;
        return true;
    case CtlProductId:
        *value = ProductId;
        return true;
    case CtlMaxRes:
    case CtlMaxWidth:
    case CtlMaxHeight:
        *value = ReportedLimit(sensor, row.id);
        return true;
    case CtlHardwareVersion:
        *value = HardwareVersion;
        return true;
    case CtlFirmwareVersion:
        *value = FirmwareVersion;
        return true;
    case CtlDriverVersion:
        *value = DriverVersion;
        return true;
    case CtlLibraryVersion:
        *value = LibraryVersion;
        return true;
    case CtlTransferSize:
        *value = Device.transferSize;
        return true;
    case CtlDistance:
        // Only the iris sensor has the range finder.
        if (sensor != IrisSensor)
            return false;
        *value = std::lround(SubjectDistance(ClockSeconds()));
        return true;
    // Reading changes the state: with two presses pending, three reads give 1, 1 and 0.
    case CtlButtonState:
        // Each press is latched by the camera until one read reports it.
        if (Outside.pendingPresses > 0) {
            --Outside.pendingPresses;
            *value = 1;
        } else {
            *value = 0;
        }
        return true;
    case CtlFlashReady:
        // Counted in every flash mode, not only FlashAfter. With flashAfter at 3 the first two
        // reads give 0 and the third, like those after it, gives 1.
        ++Device.flashReads;
        switch (Outside.flash) {
        case FlashReady: *value = 1; break;
        case FlashNever: *value = 0; break;
        case FlashAfter: *value = Device.flashReads >= Outside.flashAfter ? 1 : 0; break;
        }
        return true;
    default:
        // Settings without a case above are answered as stored. A reading without a case has no
        // value to give and fails.
        if (row.kind == KindSetting) {
            *value = *SettingSlot(sensor, row);
            return true;
        }
        return false;
    }
}

const wchar_t* TextOf(int32_t id)
{
    switch (id) {
    case CtlManufacturerName: return ManufacturerName;
    case CtlProductName: return ProductName;
    case CtlSerialNumber: return SerialNumber;
    default: return L"";
    }
}

}  // namespace

// Returns the row for an id, or nullptr for an id the camera does not know. The row lies in the
// constant table, so the pointer stays valid and must not be freed.
const ControlRow* FindControl(int32_t id)
{
    for (const ControlRow& row : Controls)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Translates a resolution code into its size. For an unknown code it returns false and leaves both
// outputs as they were, so a caller must test the result before using them.
bool ResolutionOf(int32_t code, int32_t* width, int32_t* height)
{
    for (const ResolutionSize& row : Resolutions) {
        if (row.code == code) {
            *width = row.width;
            *height = row.height;
            return true;
        }
    }
    return false;
}

// Gives 0 for MJPG, whose frames have no fixed size per pixel, and for unknown formats. Callers
// rely on that 0 to refuse a format they cannot store as raw pixels.
int BytesPerPixel(int32_t format)
{
    switch (format) {
    case FormatRgb24: return 3;
    case FormatRgb565: return 2;
    case FormatRgb8: return 1;
    default: return 0;
    }
}

// Puts the camera in its power-on state. The whole record is replaced, so settings and automatic
// results of both sensors go; only the open flag and the count of flash reads are carried over.
// That count follows the flash setting in the control file, which restarts it when it changes, so
// opening the camera again does not.
void ResetDevice()
{
    const bool open = Device.open;
    const uint64_t flashReads = Device.flashReads;
    Device = DeviceRecord{};
    Device.open = open;
    Device.flashReads = flashReads;
    for (const ControlRow& row : Controls) {
        if (row.kind != KindSetting)
            continue;
        if (row.perSensor) {
            Device.sensors[IrisSensor].values[row.id] = row.irisPowerOn;
            Device.sensors[FaceSensor].values[row.id] = row.facePowerOn;
        } else {
            // A device-wide setting has one value, taken from the iris column; the face column of
            // such a row is not used.
            Device.values[row.id] = row.irisPowerOn;
        }
    }
    // Device.sensor repeats the CtlSensor setting, so it is brought in line with the value just
    // loaded.
    Device.sensor = Device.values[CtlSensor];
}

// Exposure in clock ticks that the sensor really uses. AGC being on is not enough: until it has
// produced a valid result, the shutter set by hand still applies.
double EffectiveShutter(int sensor)
{
    const SensorRecord& record = Device.sensors[sensor];
    if (record.values[CtlAgc] != 0 && record.automatic.agcValid)
        return record.automatic.agcShutter;
    return record.values[CtlShutter];
}

// Only the iris sensor has its infrared light driven by the AGC. The face sensor keeps the level
// that was set, even with AGC on.
int32_t EffectiveIr(int sensor)
{
    const SensorRecord& record = Device.sensors[sensor];
    if (sensor == IrisSensor && record.values[CtlAgc] != 0 && record.automatic.agcValid)
        return record.automatic.agcIr;
    return record.values[CtlIrIllumination];
}

// The automatic gain counts once white balance is on and has a valid result; otherwise the setting
// is scaled, so 125 gives 1.0 and 250 gives 2.0.
double EffectiveRedGain(int sensor)
{
    const SensorRecord& record = Device.sensors[sensor];
    if (record.values[CtlWhiteBalance] != 0 && record.automatic.awbValid)
        return record.automatic.awbRed;
    return record.values[CtlRedBalance] / 125.0;
}

double EffectiveBlueGain(int sensor)
{
    const SensorRecord& record = Device.sensors[sensor];
    if (record.values[CtlWhiteBalance] != 0 && record.automatic.awbValid)
        return record.automatic.awbBlue;
    return record.values[CtlBlueBalance] / 125.0;
}

// Size of the pixel area that frames are taken from, as opposed to the limit the camera reports.
void SensorArea(int sensor, int32_t* width, int32_t* height)
{
    // A limit from the control file changes the pixel area too, unless it is 0 (a sensor that
    // reports nothing still has pixels).
    const int32_t w = Outside.maxWidth[sensor];
    const int32_t h = Outside.maxHeight[sensor];
    *width = w > 0 ? w : SensorModels[sensor].width;
    *height = h > 0 ? h : SensorModels[sensor].height;
    // The control file can name any width up to the largest int32_t, so the area is cut to the
    // largest frame side the simulator handles.
    if (*width > MaxFrameSide)
        *width = MaxFrameSide;
    if (*height > MaxFrameSide)
        *height = MaxFrameSide;
}

// Limit as the camera answers it. A negative entry in Outside means that the control file sets
// none, so the model's value is used, while 0 is reported as 0. With a width of 0 in the file this
// returns 0, but SensorArea still uses the model's width.
int32_t ReportedLimit(int sensor, int32_t id)
{
    switch (id) {
    case CtlMaxRes:
        return Outside.maxRes[sensor] >= 0 ? Outside.maxRes[sensor] : SensorModels[sensor].maxRes;
    case CtlMaxWidth:
        return Outside.maxWidth[sensor] >= 0 ? Outside.maxWidth[sensor] : SensorModels[sensor].width;
    case CtlMaxHeight:
        return Outside.maxHeight[sensor] >= 0 ? Outside.maxHeight[sensor] : SensorModels[sensor].height;
    default:
        return 0;
    }
}

// Depends on nothing but the given time and the control file, so the same moment gives the same
// distance wherever it is asked. The two swings, 38 and 11 with periods of 13 and 4.1 seconds,
// keep it within 49 of the reference.
double SubjectDistance(double seconds)
{
    if (Outside.distanceFixed)
        return Outside.distance;
    // A person in front of the camera sways slowly back and forth around the focus distance.
    return EyeReferenceDistance + 38.0 * std::sin(TwoPi * seconds / 13.0) +
           11.0 * std::sin(TwoPi * seconds / 4.1 + 1.0);
}

// Stores one setting and returns 0, or returns 1 and changes nothing when the session is unusable,
// the width is not 2 or 4, the id is not a setting or the value is out of range. The width is only
// checked; the value is not narrowed to it.
int32_t SetControl(int32_t id, int32_t value, int32_t width)
{
    if (!SessionUsable())
        return 1;
    if (width != 2 && width != 4)
        return 1;
    const ControlRow* row = FindControl(id);
    if (!row || row->kind != KindSetting)
        return 1;
    const int sensor = Device.sensor;
    if (!InRange(sensor, *row, value))
        return 1;
    int32_t* slot = SettingSlot(sensor, *row);
    // Kept from before the write, because AGC and white balance act only on a change from off to
    // on.
    const int32_t previous = *slot;
    *slot = value;
    SensorRecord& record = Device.sensors[sensor];
    switch (id) {
    // Later calls for per-sensor controls now reach the other sensor, whose own settings are still
    // as they were left.
    case CtlSensor:
        Device.sensor = value;
        break;
    // Any nonzero mode starts the clock, also when it repeats the current mode or switches between
    // the two streaming modes.
    case CtlStreamMode:
        if (value != 0)
            StartFrameClock();
        break;
    // The last write wins: a resolution code returns to its preset geometry, while writing any one
    // of the four sizes below switches to custom geometry.
    case CtlResolution:
        record.customGeometry = false;
        break;
    case CtlDestWidth:
    case CtlDestHeight:
    case CtlSrcWidth:
    case CtlSrcHeight:
        record.customGeometry = true;
        break;
    case CtlAgc:
        // The AGC starts from the exposure that was set by hand.
        if (previous == 0 && value != 0)
            record.automatic.agcValid = false;
        break;
    // Dropping the old result makes the gains fall back to the red and blue balance settings until
    // a new one is ready. Writing 1 over 1 keeps the running result.
    case CtlWhiteBalance:
        if (previous == 0 && value != 0)
            record.automatic.awbValid = false;
        break;
    default:
        break;
    }
    return 0;
}

// Reads one control into the caller's memory, with width giving its size in bytes. The last two
// pointers may be null; they hand the same value to the trace. Returns 0 or 1.
int32_t GetControl(int32_t id, void* value, int32_t width, uint32_t* count, int64_t* numberOut,
                   std::wstring* textOut)
{
    // Cleared first, so a failed read reports 0 bytes, except for text that was cut.
    if (count)
        *count = 0;
    if (!SessionUsable() || !value)
        return 1;
    if (ControlFails(id))
        return 1;
    const ControlRow* row = FindControl(id);
    if (!row)
        return 1;
    if (row->kind == KindText) {
        if (width < 2)
            return 1;
        const wchar_t* text = TextOf(id);
        // Width counts bytes and a character takes two, so an odd last byte stays unused.
        const size_t units = static_cast<size_t>(width) / 2;
        size_t length = wcslen(text);
        // Text that does not fit is cut but still terminated, and the call returns 1. A
        // 13-character text needs 28 bytes; with a width of 8 the caller gets 3 characters, the
        // terminator, a count of 8 and status 1.
        const bool cut = length + 1 > units;
        if (cut)
            length = units - 1;
        memcpy(value, text, length * sizeof(wchar_t));
        static_cast<wchar_t*>(value)[length] = 0;
        if (count)
            *count = static_cast<uint32_t>((length + 1) * sizeof(wchar_t));
        if (textOut)
            textOut->assign(text, length);
        return cut ? 1 : 0;
    }
    // Tested before the value is read, because reading the button or the flash uses up a press or
    // counts a read.
    if (width != 2 && width != 4)
        return 1;
    int64_t number = 0;
    if (!ReadNumber(*row, &number))
        return 1;
    // Two bytes keep the low 16 bits only: 70000 arrives as 4464. The copy goes through memcpy, so
    // value need not be aligned.
    if (width == 2) {
        const uint16_t narrow = static_cast<uint16_t>(number);
        memcpy(value, &narrow, 2);
    } else {
        const int32_t wide = static_cast<int32_t>(number);
        memcpy(value, &wide, 4);
    }
    if (count)
        *count = static_cast<uint32_t>(width);
    // The trace gets the number as the caller sees it, after any narrowing.
    if (numberOut)
        *numberOut = width == 2 ? static_cast<int64_t>(static_cast<uint16_t>(number)) : number;
    return 0;
}
