// The two settings records and the current-sensor selector.
#include "settings/camera_settings.h"

CameraSettings IrisSettings;
CameraSettings FaceSettings;
int32_t VideoSource = 1;

CameraSettings* SettingsOf(int32_t sensor)
{
    switch (sensor) {
    case 0: return &IrisSettings;
    case 1: return &FaceSettings;
    default: return nullptr;
    }
}

CameraSettings* CurrentSettings()
{
    return SettingsOf(VideoSource);
}
