// The camera session: opening it, reading the device identity and sensor limits, and the three
// configuration steps (image controls, preview mode, still mode), each a fixed order of control writes.
#include "camera/session.h"

#include <cstring>

#include "app/main_window.h"
#include "camera/acquisition.h"
#include "camera/controls.h"
#include "camera/duocapi.h"
#include "settings/camera_settings.h"

// Every exchange with the camera here goes through numbered controls, with values taken from or
// stored in a CameraSettings record. OpenCamera comes first: it fills this identity record and the
// limits in IrisSettings and FaceSettings. ApplyImageControls then selects the sensor named by
// VideoSource and sends the image controls, and ConfigurePreviewMode or ConfigureStillMode sends
// one mode's geometry and starts the stream. These three work on the record CurrentSettings
// returns, and return 1 before writing any control when it is null.
DeviceIdentity DeviceInfo;

namespace {

// The cast keeps the 32 bits of the value; width tells the library how many bytes the control
// takes, 4 except for the IR illumination in still mode.
void SetControl(int32_t id, uint32_t value, int32_t width = 4)
{
    DuoSetControlValue(id, static_cast<int32_t>(value), width);
}

void ReadVersion(int32_t id, uint32_t* field)
{
    DuoGetControlValue(id, field, 4, nullptr);
}

// Reads a 512-byte text control; the text is cut at the last unit when the library sends no terminator.
void ReadText(int32_t id, wchar_t (&text)[256])
{
    uint32_t count = 0;
    DuoGetControlValue(id, text, CtlTextBytes, &count);
    // The 512 bytes are 256 UTF-16 units, so a text that fills the buffer loses its last unit and
    // keeps 255.
    text[255] = L'\0';
}

// The limits belong to whichever sensor is selected, so the selection must come before the three
// reads. It also stays in force after the return.
void ReadLimits(int32_t sensor, CameraSettings& settings)
{
    SetControl(CtlSensor, static_cast<uint32_t>(sensor));
    DuoGetControlValue(CtlMaxRes, &settings.MaxRes, 4, nullptr);
    DuoGetControlValue(CtlMaxWidth, &settings.MaxWidth, 4, nullptr);
    DuoGetControlValue(CtlMaxHeight, &settings.MaxHeight, 4, nullptr);
}

// One mode's geometry, the same shape for preview and still.
struct ModeFields {
    uint32_t CameraSettings::*res;
    uint32_t CameraSettings::*destWidth;
    uint32_t CameraSettings::*destHeight;
    uint32_t CameraSettings::*srcWidth;
    uint32_t CameraSettings::*srcHeight;
    uint32_t CameraSettings::*aoiX;
    uint32_t CameraSettings::*aoiY;
    uint32_t CameraSettings::*format;
    uint32_t CameraSettings::*shutterClock;
    uint32_t CameraSettings::*shutter;
    uint32_t CameraSettings::*zoom;
};

// The initializers are positional and all of one type, so two swapped entries would still compile;
// keep them in the order of the ModeFields members.
constexpr ModeFields PreviewMode{&CameraSettings::PreviewRes,         &CameraSettings::PreviewResDestWidth,
                                 &CameraSettings::PreviewResDestHeight, &CameraSettings::PreviewResSrcWidth,
                                 &CameraSettings::PreviewResSrcHeight,  &CameraSettings::PreviewAoiX,
                                 &CameraSettings::PreviewAoiY,          &CameraSettings::PreviewFormat,
                                 &CameraSettings::PreviewShutterClock,  &CameraSettings::PreviewShutter,
                                 &CameraSettings::PreviewZoom};
constexpr ModeFields StillMode{&CameraSettings::StillRes,          &CameraSettings::StillResDestWidth,
                               &CameraSettings::StillResDestHeight, &CameraSettings::StillResSrcWidth,
                               &CameraSettings::StillResSrcHeight,  &CameraSettings::StillAoiX,
                               &CameraSettings::StillAoiY,          &CameraSettings::StillFormat,
                               &CameraSettings::StillShutterClock,  &CameraSettings::StillShutter,
                               &CameraSettings::StillZoom};

// Stops streaming and sends a mode's geometry and exposure: steps shared by the preview and still modes.
void SendModeGeometry(CameraSettings& s, const ModeFields& mode)
{
    // The stream stays stopped while the mode is rebuilt; the caller starts it again with its own
    // last write.
    SetControl(CtlStreamMode, 0);
    // A custom resolution is described by its output and sensor sizes and has no code to send.
    // Zoom goes only with a table resolution, the one case where the control applies.
    if (s.*mode.res == CustomResolution) {
        SetControl(CtlDestWidth, s.*mode.destWidth);
        SetControl(CtlDestHeight, s.*mode.destHeight);
        SetControl(CtlSrcWidth, s.*mode.srcWidth);
        SetControl(CtlSrcHeight, s.*mode.srcHeight);
    } else {
        SetControl(CtlResolution, s.*mode.res);
        SetControl(CtlZoom, s.*mode.zoom);
    }
    SetControl(CtlAoiX, s.*mode.aoiX);
    SetControl(CtlAoiY, s.*mode.aoiY);
    DuoGetControlValue(CtlShutterClock, &(s.*mode.shutterClock), 4, nullptr);
    // A stored ShutterFrequency of 0 is never a divisor: the previous shutter value is kept and not sent.
    const bool shutterKnown = s.ShutterFrequency != 0;
    // Clock units per second divided by the frequency give the exposure in units, rounded down: a
    // clock of 10000 and a frequency of 60 give 166. The result is stored in the settings even
    // when AGC is on.
    if (shutterKnown)
        s.*mode.shutter = s.*mode.shutterClock / s.ShutterFrequency;
    // With any AGC mode other than 0 the exposure is left to the camera.
    if (s.Agc == 0 && shutterKnown)
        SetControl(CtlShutter, s.*mode.shutter);
    SetControl(CtlFormat, s.*mode.format);
    SetControl(CtlCompressedTx, s.CompressedTx);
}

// The full set of image controls in the order the camera expects them.
constexpr ControlField ImageControls[] = {
    {CtlAgc, &CameraSettings::Agc},
    {CtlBacklight, &CameraSettings::Backlight},
    {CtlBlueBalance, &CameraSettings::BlueBalance},
    {CtlBrightness, &CameraSettings::Brightness},
    {CtlCompressionQuality, &CameraSettings::CompressionQuality},
    {CtlContrast, &CameraSettings::Contrast},
    {CtlFlickerFrequency, &CameraSettings::FlickerFrequency},
    {CtlGamma, &CameraSettings::Gamma},
    {CtlInvert, &CameraSettings::Invert},
    {CtlMirror, &CameraSettings::Mirror},
    {CtlRedBalance, &CameraSettings::RedBalance},
    {CtlSaturation, &CameraSettings::Saturation},
    {CtlSharpness, &CameraSettings::Sharpness},
    {CtlWhiteBalance, &CameraSettings::WhiteBalance},
    {CtlAudioOutMode, &CameraSettings::AudioOutMode},
    {CtlAudioOutVolume, &CameraSettings::AudioOutVolume},
    {CtlAutoAcquire, &CameraSettings::AutoAcquire},
    {CtlAutoAcquireHoldTime, &CameraSettings::AutoAcquireHoldTime},
    {CtlFlashMode, &CameraSettings::FlashMode},  // flash mode before flash illumination
    {CtlFlashIllumination, &CameraSettings::FlashIllumination},
    {CtlIrIllumination, &CameraSettings::IrIllumination},
    {CtlRgbLed, &CameraSettings::RgbLed},
    {CtlWhiteIllumination, &CameraSettings::WhiteIllumination},
};

}  // namespace

void SendControlFields(const CameraSettings& settings, const ControlField* rows, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        SetControl(rows[k].control, settings.*rows[k].field);
}

int32_t OpenCamera()
{
    // A repeated call on an open camera skips the identity reads but still refreshes both sensors'
    // limits.
    if (CameraOpen == 0) {
        if (DuoOpen() != 0)
            return 1;
        // Set only after DuoOpen succeeds, so a failed opening can be tried again by the next
        // call.
        CameraOpen = 1;
        SetControl(CtlSessionEnable, 1);
        ReadVersion(CtlHardwareVersion, &DeviceInfo.HardwareVersion);
        ReadVersion(CtlFirmwareVersion, &DeviceInfo.FirmwareVersion);
        ReadVersion(CtlDriverVersion, &DeviceInfo.DriverVersion);
        ReadVersion(CtlLibraryVersion, &DeviceInfo.LibraryVersion);
        uint32_t count = 0;
        DuoGetControlValue(CtlManufacturerId, &DeviceInfo.ManufacturerId, 4, &count);
        ReadText(CtlManufacturerName, DeviceInfo.ManufacturerName);
        DuoGetControlValue(CtlProductId, &DeviceInfo.ProductId, 4, &count);
        ReadText(CtlProductName, DeviceInfo.ProductName);
        ReadText(CtlSerialNumber, DeviceInfo.SerialNumber);
    }
    // Iris first, then face, which leaves the face sensor selected whatever VideoSource says.
    ReadLimits(0, IrisSettings);
    ReadLimits(1, FaceSettings);
    return 0;
}

int32_t ApplyImageControls()
{
    CameraSettings* s = CurrentSettings();
    if (!s)
        return 1;
    SetControl(CtlStreamMode, 0);
    // Needed because OpenCamera ends on the face sensor; the two mode routines do not select a
    // sensor themselves.
    SetControl(CtlSensor, static_cast<uint32_t>(VideoSource));
    SendControlFields(*s, ImageControls);
    SetWindowTextW(MainWindow, VideoSource == 0 ? L"Ocuvant - Iris" : L"Ocuvant - Face");
    return 0;
}

int32_t ConfigurePreviewMode()
{
    CameraSettings* s = CurrentSettings();
    if (!s)
        return 1;
    SendModeGeometry(*s, PreviewMode);
    // Overlay and automatic acquisition are sent again here because ConfigureStillMode turns both
    // off.
    SetControl(CtlOverlay, s->Overlay);
    SetControl(CtlAutoAcquire, s->AutoAcquire);
    SetControl(CtlRgbLed, s->RgbLed);
    if (VideoSource == 0 && s->Agc == 0)
        SetControl(CtlIrIllumination, s->IrIllumination, 4);
    // Streaming starts last, when the whole mode has been sent.
    SetControl(CtlStreamMode, 1);
    return 0;
}

int32_t ConfigureStillMode()
{
    CameraSettings* s = CurrentSettings();
    if (!s)
        return 1;
    SendModeGeometry(*s, StillMode);
    SetControl(CtlOverlay, 0);
    SetControl(CtlAutoAcquire, 0);
    if (VideoSource == 0) {
        // The same control as in preview, but still mode takes it as a 2-byte value.
        if (s->Agc == 0)
            SetControl(CtlIrIllumination, s->IrIllumination, 2);
        // ConfigurePreviewMode does not restore this control; ApplyImageControls does, through its
        // table.
        if (IsIrisImageStill())
            SetControl(CtlAudioOutMode, 0);
    }
    SetControl(CtlStreamMode, 2);
    return 0;
}

// Looks only at the stored output size and format, not at VideoSource, which ConfigureStillMode
// tests first. The width must be exactly 1280 while the height is a minimum: 1280 x 960 in 8-bit
// grey passes, 1280 x 719 does not. Without a settings record the answer is false.
bool IsIrisImageStill()
{
    const CameraSettings* s = CurrentSettings();
    return s && s->StillResDestWidth == 1280 && s->StillResDestHeight >= 720 && s->StillFormat == FormatRgb8;
}
