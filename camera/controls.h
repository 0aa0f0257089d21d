// Numbers of the camera library's controls, passed to DuoGetControlValue / DuoSetControlValue as they stand.
#pragma once

#include <cstdint>

constexpr int32_t CtlAgc = 1;                    // set 4: AGC mode 0 off, 1 average, 2 center, 3 peak
constexpr int32_t CtlAoiX = 2;                   // set 4: horizontal AOI offset, pixels
constexpr int32_t CtlAoiY = 3;                   // set 4: vertical AOI offset, pixels
constexpr int32_t CtlBacklight = 4;              // set 4
constexpr int32_t CtlBlueBalance = 6;            // set/get 4: 0..250
constexpr int32_t CtlBrightness = 7;             // set 4: 0..250
constexpr int32_t CtlStreamMode = 8;             // set 4: 0 stop, 1 preview, 2 still
constexpr int32_t CtlCompressedTx = 9;           // set 4: 0/1
constexpr int32_t CtlCompressionQuality = 10;    // set 4: 0..100
constexpr int32_t CtlContrast = 11;              // set 4: 0..255
constexpr int32_t CtlFlickerFrequency = 12;      // set 4: 1 = 60 Hz
constexpr int32_t CtlFormat = 13;                // set 4: pixel format code 2, 4, 6, 11
constexpr int32_t CtlGamma = 14;                 // set 4: 0..255, gamma = 1 + value / 100
constexpr int32_t CtlShutterClock = 16;          // get 4: shutter units per second (unsigned)
constexpr int32_t CtlInvert = 18;                // set 4: 0/1
constexpr int32_t CtlManufacturerId = 20;        // get 4
constexpr int32_t CtlManufacturerName = 22;      // get 512: UTF-16 text
constexpr int32_t CtlMirror = 23;                // set 4: 0/1
constexpr int32_t CtlSessionEnable = 25;         // set 4: always 1, once after opening
constexpr int32_t CtlProductId = 26;             // get 4
constexpr int32_t CtlProductName = 28;           // get 512: UTF-16 text
constexpr int32_t CtlRedBalance = 29;            // set/get 4: 0..250
constexpr int32_t CtlResolution = 30;            // set 4: resolution code, never 255
constexpr int32_t CtlDestWidth = 31;             // set 4: custom output width
constexpr int32_t CtlDestHeight = 32;            // set 4: custom output height
constexpr int32_t CtlSrcWidth = 33;              // set 4: custom sensor area width
constexpr int32_t CtlSrcHeight = 34;             // set 4: custom sensor area height
constexpr int32_t CtlMaxRes = 35;                // get 4: largest resolution code of the selected sensor
constexpr int32_t CtlMaxWidth = 36;              // get 4
constexpr int32_t CtlMaxHeight = 37;             // get 4
constexpr int32_t CtlSaturation = 38;            // set 4: 0..250
constexpr int32_t CtlSerialNumber = 40;          // get 512: UTF-16 text
constexpr int32_t CtlSharpness = 41;             // set 4: 0..250
constexpr int32_t CtlShutter = 42;               // set/get 4: exposure in shutter clock units
constexpr int32_t CtlDriverVersion = 43;         // get 4: major * 256 + minor
constexpr int32_t CtlFirmwareVersion = 44;       // get 4
constexpr int32_t CtlHardwareVersion = 45;       // get 4
constexpr int32_t CtlWhiteBalance = 46;          // set 4: 1 automatic
constexpr int32_t CtlZoom = 47;                  // set 4: factor >= 1, table resolutions only
constexpr int32_t CtlTransferSize = 48;          // get 4: bytes of the last transfer
constexpr int32_t CtlSensor = 49;                // set 4: 0 iris, 1 face
constexpr int32_t CtlLibraryVersion = 51;        // get 4
constexpr int32_t CtlAutoAcquire = 128;          // set 4: 0/1
constexpr int32_t CtlIrIllumination = 129;       // set 4 (2 in still mode), get 4: 0..31
constexpr int32_t CtlOverlay = 130;              // set 4: 0/1
constexpr int32_t CtlFlashIllumination = 132;    // set 4: 0..255
constexpr int32_t CtlFlashMode = 133;            // set 4: 0 manual, 1 semi-auto, 2 auto
constexpr int32_t CtlAutoAcquireHoldTime = 134;  // set 4: 0..3000
constexpr int32_t CtlAudioOutMode = 137;         // set 4: 0/1
constexpr int32_t CtlPlayAudio = 138;            // set 4: always 0, plays the capture sound once
constexpr int32_t CtlWhiteIllumination = 139;    // set 4
constexpr int32_t CtlDistance = 141;             // get 4: subject distance, mm (iris sensor)
constexpr int32_t CtlButtonState = 143;          // get 2: 1 = the camera's button asks for a capture
constexpr int32_t CtlFlashReady = 144;           // get 4: 1 = flash ready
constexpr int32_t CtlRgbLed = 146;               // set 4: bits 1 red, 2 green, 4 blue; 8 automatic
constexpr int32_t CtlAudioOutVolume = 149;       // set 4: 0..250

// Width in bytes of a text control's value.
constexpr int32_t CtlTextBytes = 512;

// Pixel format codes of CtlFormat and of DuoDecompressMjpg, one vocabulary for the program and the
// camera library.
constexpr int32_t FormatRgb24 = 2;   // 24 bits a pixel, B, G, R in memory
constexpr int32_t FormatRgb565 = 4;  // 16 bits a pixel, 5-6-5, red in the high bits
constexpr int32_t FormatRgb8 = 6;    // 8-bit grey
constexpr int32_t FormatMjpg = 11;   // JPEG data
