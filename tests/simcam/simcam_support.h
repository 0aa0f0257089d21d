// Helpers of the in-process tests of the simulated camera: control file, trace, control calls, frames
// and the rule by which a delivered pixel shows a sensor pixel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "camera/controls.h"
#include "camera/duocapi.h"

// Sensor areas, resolution codes and formats as the camera documents them.
constexpr int32_t IrisSensorWidth = 1280;
constexpr int32_t IrisSensorHeight = 960;
constexpr int32_t FaceSensorWidth = 2048;
constexpr int32_t FaceSensorHeight = 1536;
constexpr int32_t Res640 = 6;
constexpr int32_t Res1280 = 9;
constexpr int32_t Res2048 = 12;
constexpr int32_t Bgr24 = 2;
constexpr int32_t Rgb565 = 4;
constexpr int32_t Grey8 = 6;
constexpr int32_t Mjpg = 11;

int BytesPerPixelOf(int32_t format);

// The control file of this test program (SIMCAM_CONTROL): replaced as a whole on every write so that
// the library never sees half a file. Clearing it leaves no keys.
void WriteControlFile(const std::string& lines);
void ClearControlFile();

// The trace file of this test program (SIMCAM_TRACE), emptied by StartTrace.
void StartTrace();
void StopTrace();
std::vector<std::string> TraceLines();

// Closes any session, clears the control file and opens a fresh session (power-on state).
void OpenFreshSession();

// Control calls that must succeed; the failing status is reported at the caller's line.
void SetOk(int32_t id, int32_t value, const char* file, int line);
int32_t GetOk(int32_t id, const char* file, int line);
#define SET(id, value) SetOk((id), (value), __FILE__, __LINE__)
#define GET(id) GetOk((id), __FILE__, __LINE__)

// A delivered frame: bottom-up rows of width * bytes per pixel.
struct Frame {
    int32_t status = -1;
    uint32_t count = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    std::vector<uint8_t> bits;

    // Pixel at x right, y down from the top-left corner.
    const uint8_t* At(int32_t x, int32_t y) const
    {
        return bits.data() + (static_cast<size_t>(height - 1 - y) * width + x) * BytesPerPixelOf(format);
    }
};

// Streams the selected sensor with a table resolution in the given format and mode (1 preview, 2 still).
void StreamTable(int32_t sensor, int32_t resolution, int32_t zoom, int32_t aoiX, int32_t aoiY, int32_t format,
                 int32_t mode);
// Fetches one frame with exactly the capacity its format needs.
Frame FetchFrame(int32_t width, int32_t height, int32_t format);
// Fetches one MJPG frame into a buffer of capacity bytes.
Frame FetchJpeg(uint32_t capacity);

// Where the pattern (control file pattern=1) comes from: the whole sensor field resampled to the
// source size, the delivered frame being the window at the AOI offsets in it.
struct Window {
    int32_t areaWidth, areaHeight;
    int32_t srcWidth, srcHeight;
    int32_t aoiX, aoiY;
    bool mirror;
};
int32_t PatternColumn(const Window& w, int32_t x);
int32_t PatternRow(const Window& w, int32_t y);
// Pattern values: iris grey (column xor row), face B = column, G = row, R = high bits of both.
uint8_t IrisPattern(int32_t column, int32_t row);
void FacePattern(int32_t column, int32_t row, uint8_t bgr[3]);

// Statistics of a frame's grey levels (luma for colour formats).
double MeanGrey(const Frame& f, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = -1, int32_t y1 = -1);
double GreyAt(const Frame& f, int32_t x, int32_t y);
// Mean of one channel (0 B, 1 G, 2 R) of a 24-bit frame.
double MeanChannel(const Frame& f, int channel);

// Bitmap info of 1064 bytes for a frame of the given format, laid out as the program's buffers are.
std::vector<uint8_t> BitmapInfoFor(int32_t width, int32_t height, int32_t format);

std::string Narrow(const std::wstring& text);

// The iris image of an answered request is the IrisRequestWidth x IrisRequestHeight area of the still
// at the crop corner, bottom-up like the still, and the crop is centred on the reported iris, pulled
// inside the still. still holds width x height bytes of bottom-up rows. Failures name the caller's line.
void ExpectCropOfStill(const uint8_t* still, int32_t width, int32_t height, const IrisImageRequest& r,
                       const uint8_t* iris, const char* file, int line);
#define EXPECT_CROP_OF_STILL(still, width, height, request, iris) \
    ExpectCropOfStill((still), (width), (height), (request), (iris), __FILE__, __LINE__)
