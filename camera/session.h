// Opening the camera session and sending the image controls, the preview mode and the still mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/camera_settings.h"

// Identity of the camera last opened; zero until the first opening, kept after the session closes.
struct DeviceIdentity {
    uint32_t HardwareVersion;   // major * 256 + minor
    uint32_t FirmwareVersion;
    uint32_t DriverVersion;
    uint32_t LibraryVersion;
    uint32_t ManufacturerId;
    wchar_t ManufacturerName[256];  // 512 bytes of UTF-16, always terminated within them
    uint32_t ProductId;
    wchar_t ProductName[256];
    wchar_t SerialNumber[256];
};
extern DeviceIdentity DeviceInfo;

// One control the camera receives from a field of a settings record. A table of these rows is an order
// in which the camera must receive its controls.
struct ControlField {
    int32_t control;
    uint32_t CameraSettings::*field;
};
// Writes each row's field to its control as a 4-byte value, in the order of the rows.
void SendControlFields(const CameraSettings& settings, const ControlField* rows, size_t count);
template <size_t Count>
void SendControlFields(const CameraSettings& settings, const ControlField (&rows)[Count])
{
    SendControlFields(settings, rows, Count);
}

int32_t OpenCamera();
int32_t ApplyImageControls();
int32_t ConfigurePreviewMode();
int32_t ConfigureStillMode();
bool IsIrisImageStill();
