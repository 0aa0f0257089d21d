// The per-sensor settings record and the selector of the current sensor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "camera/controls.h"

// Every setting of one sensor: 51 unsigned 32-bit fields in a fixed order. Sizes, codes, offsets and
// shutter values are compared and divided as unsigned numbers; Contrast alone is shown signed.
struct CameraSettings {
    uint32_t MaxRes;                 // 0  largest resolution code of the sensor (read at open)
    uint32_t MaxWidth;               // 1  sensor width (read at open)
    uint32_t MaxHeight;              // 2  sensor height (read at open)
    uint32_t PreviewRes;             // 3  resolution code; 255 = Custom
    uint32_t PreviewResDestWidth;    // 4
    uint32_t PreviewResDestHeight;   // 5
    uint32_t PreviewResSrcWidth;     // 6
    uint32_t PreviewResSrcHeight;    // 7
    uint32_t PreviewAoiX;            // 8
    uint32_t PreviewAoiY;            // 9
    uint32_t PreviewFormat;          // 10 2, 4 or 6
    uint32_t PreviewShutterClock;    // 11 as read from the camera
    uint32_t PreviewShutter;         // 12 clock / ShutterFrequency
    uint32_t PreviewZoom;            // 13
    uint32_t StillRes;               // 14
    uint32_t StillResDestWidth;      // 15
    uint32_t StillResDestHeight;     // 16
    uint32_t StillResSrcWidth;       // 17
    uint32_t StillResSrcHeight;      // 18
    uint32_t StillAoiX;              // 19
    uint32_t StillAoiY;              // 20
    uint32_t StillFormat;            // 21 2, 4, 6 or 11 (MJPG)
    uint32_t StillShutterClock;      // 22
    uint32_t StillShutter;           // 23
    uint32_t StillZoom;              // 24
    uint32_t Agc;                    // 25 0 off, 1 average, 2 center, 3 peak
    uint32_t Backlight;              // 26
    uint32_t BlueBalance;            // 27 0..250
    uint32_t Brightness;             // 28 0..250
    uint32_t CompressedTx;           // 29 0/1
    uint32_t CompressionQuality;     // 30 0..100
    uint32_t Contrast;               // 31 0..255, shown as value - 128
    uint32_t FlickerFrequency;       // 32 1 = 60 Hz
    uint32_t Gamma;                  // 33 0..255
    uint32_t Invert;                 // 34
    uint32_t Mirror;                 // 35
    uint32_t RedBalance;             // 36 0..250
    uint32_t Saturation;             // 37 0..250
    uint32_t Sharpness;              // 38 0..250
    uint32_t ShutterFrequency;       // 39 exposure 1/x s; divisor of both shutter values
    uint32_t WhiteBalance;           // 40 1 automatic
    uint32_t AudioOutMode;           // 41
    uint32_t AudioOutVolume;         // 42 0..250
    uint32_t AutoAcquire;            // 43
    uint32_t AutoAcquireHoldTime;    // 44 0..3000
    uint32_t FlashIllumination;      // 45 0..255
    uint32_t FlashMode;              // 46 0 manual, 1 semi-auto, 2 auto
    uint32_t IrIllumination;         // 47 0..31
    uint32_t Overlay;                // 48
    uint32_t RgbLed;                 // 49 bits 1 red, 2 green, 4 blue, 8 automatic
    uint32_t WhiteIllumination;      // 50
};

#define OCUVANT_FIELD_AT(field, index) \
    static_assert(offsetof(CameraSettings, field) == (index) * 4, "CameraSettings field order")
static_assert(sizeof(CameraSettings) == 204, "CameraSettings is 51 32-bit fields with nothing between them");
OCUVANT_FIELD_AT(MaxRes, 0); OCUVANT_FIELD_AT(MaxWidth, 1); OCUVANT_FIELD_AT(MaxHeight, 2);
OCUVANT_FIELD_AT(PreviewRes, 3); OCUVANT_FIELD_AT(PreviewResDestWidth, 4); OCUVANT_FIELD_AT(PreviewResDestHeight, 5);
OCUVANT_FIELD_AT(PreviewResSrcWidth, 6); OCUVANT_FIELD_AT(PreviewResSrcHeight, 7); OCUVANT_FIELD_AT(PreviewAoiX, 8);
OCUVANT_FIELD_AT(PreviewAoiY, 9); OCUVANT_FIELD_AT(PreviewFormat, 10); OCUVANT_FIELD_AT(PreviewShutterClock, 11);
OCUVANT_FIELD_AT(PreviewShutter, 12); OCUVANT_FIELD_AT(PreviewZoom, 13); OCUVANT_FIELD_AT(StillRes, 14);
OCUVANT_FIELD_AT(StillResDestWidth, 15); OCUVANT_FIELD_AT(StillResDestHeight, 16); OCUVANT_FIELD_AT(StillResSrcWidth, 17);
OCUVANT_FIELD_AT(StillResSrcHeight, 18); OCUVANT_FIELD_AT(StillAoiX, 19); OCUVANT_FIELD_AT(StillAoiY, 20);
OCUVANT_FIELD_AT(StillFormat, 21); OCUVANT_FIELD_AT(StillShutterClock, 22); OCUVANT_FIELD_AT(StillShutter, 23);
OCUVANT_FIELD_AT(StillZoom, 24); OCUVANT_FIELD_AT(Agc, 25); OCUVANT_FIELD_AT(Backlight, 26);
OCUVANT_FIELD_AT(BlueBalance, 27); OCUVANT_FIELD_AT(Brightness, 28); OCUVANT_FIELD_AT(CompressedTx, 29);
OCUVANT_FIELD_AT(CompressionQuality, 30); OCUVANT_FIELD_AT(Contrast, 31); OCUVANT_FIELD_AT(FlickerFrequency, 32);
OCUVANT_FIELD_AT(Gamma, 33); OCUVANT_FIELD_AT(Invert, 34); OCUVANT_FIELD_AT(Mirror, 35);
OCUVANT_FIELD_AT(RedBalance, 36); OCUVANT_FIELD_AT(Saturation, 37); OCUVANT_FIELD_AT(Sharpness, 38);
OCUVANT_FIELD_AT(ShutterFrequency, 39); OCUVANT_FIELD_AT(WhiteBalance, 40); OCUVANT_FIELD_AT(AudioOutMode, 41);
OCUVANT_FIELD_AT(AudioOutVolume, 42); OCUVANT_FIELD_AT(AutoAcquire, 43); OCUVANT_FIELD_AT(AutoAcquireHoldTime, 44);
OCUVANT_FIELD_AT(FlashIllumination, 45); OCUVANT_FIELD_AT(FlashMode, 46); OCUVANT_FIELD_AT(IrIllumination, 47);
OCUVANT_FIELD_AT(Overlay, 48); OCUVANT_FIELD_AT(RgbLed, 49); OCUVANT_FIELD_AT(WhiteIllumination, 50);
#undef OCUVANT_FIELD_AT

constexpr uint32_t CustomResolution = 255;  // resolution code whose size comes from the record's size fields

extern CameraSettings IrisSettings;  // iris sensor (VideoSource 0)
extern CameraSettings FaceSettings;  // face sensor (VideoSource 1)
extern int32_t VideoSource;          // 0 iris, 1 face; any other value selects no record

// The record VideoSource selects, or null for any other value (callers then fail with 1).
CameraSettings* CurrentSettings();
// The record of a sensor number, or null.
CameraSettings* SettingsOf(int32_t sensor);
