// Inner records and routines of the simulated dual-sensor camera, shared by the modules of DUOCAPI.dll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "camera/controls.h"
#include "simcam/iris_finder.h"

// ---------------------------------------------------------------------------------------------------
// Sensors and their fixed properties.

constexpr int IrisSensor = 0;
constexpr int FaceSensor = 1;
constexpr int SensorCount = 2;

struct SensorModel {
    int32_t maxRes;        // largest resolution code
    int32_t width;         // pixel area of the sensor
    int32_t height;
    uint32_t shutterClock; // shutter units in one second (one unit = one line time)
    bool colour;           // false: monochrome near-infrared
};

constexpr SensorModel SensorModels[SensorCount] = {
    {9, 1280, 960, 30000, false},
    {12, 2048, 1536, 20000, true},
};

// Shutter that gives the nominal exposure (1/60 s), the reference of every brightness in the scene.
inline double NominalShutter(int sensor) { return SensorModels[sensor].shutterClock / 60.0; }

// Resolution codes the camera understands (the table of the maker's documentation).
struct ResolutionSize {
    int32_t code;
    int32_t width;
    int32_t height;
};
constexpr ResolutionSize Resolutions[] = {
    {1, 160, 120}, {3, 240, 180}, {4, 320, 240}, {6, 640, 480}, {8, 1024, 768},
    {9, 1280, 960}, {11, 1600, 1200}, {12, 2048, 1536}, {14, 2560, 1920},
};
bool ResolutionOf(int32_t code, int32_t* width, int32_t* height);

// Pixel formats of delivered frames: the codes of CtlFormat (camera/controls.h).
// Bytes per pixel of an uncompressed format, 0 for MJPG and unknown codes.
int BytesPerPixel(int32_t format);
// Grey of a colour pixel, as the camera makes it for format 6 and for a palette's colours.
constexpr uint8_t Luma(uint8_t b, uint8_t g, uint8_t r)
{
    return static_cast<uint8_t>((29 * b + 150 * g + 77 * r + 128) >> 8);
}

// Largest frame side the camera accepts for custom geometry, and the largest frame (or decoded
// picture) in pixels: every buffer the library allocates stays bounded, also in a 32-bit process.
constexpr int32_t MaxFrameSide = 16384;
constexpr int64_t MaxFramePixels = 32ll * 1024 * 1024;

// ---------------------------------------------------------------------------------------------------
// The calls of the library without lock and trace (calls.cpp); DUOCAPI.dll wraps them in its exports.

// A new session finds the camera in its power-on state; fails while the camera is unplugged.
int32_t OpenDevice();
void CloseDevice();
// One frame of the current mode into the caller's buffer; 0 and the byte count on success.
int32_t DeliverFrame(void* buffer, uint32_t capacity, uint32_t* count);
// Decodes JPEG data into a frame of format 2, 4 or 6; 1 when it is no JPEG the decoder knows or the
// picture does not fit the capacity.
int32_t DecompressFrame(void* dest, uint32_t capacity, const void* jpeg, uint32_t length, int32_t format);

// ---------------------------------------------------------------------------------------------------
// Controls (device.cpp).

constexpr int ControlSlots = 150;  // ids 0 .. 149

// What a control id stands for; kinds of the one control table in device.cpp.
enum ControlKind : uint8_t {
    KindNone = 0,     // unknown id
    KindSetting,      // set and read back; the value is stored
    KindReading,      // get only: a number the camera measures or knows
    KindText,         // get only: UTF-16 text
};

struct ControlRow {
    int32_t id;
    ControlKind kind;
    bool perSensor;        // stored once per sensor (else once for the device)
    int32_t minimum;       // accepted range of a set
    int32_t maximum;
    int32_t irisPowerOn;   // value after DuoOpen
    int32_t facePowerOn;
};
const ControlRow* FindControl(int32_t id);

// Results of the camera's own automatic controls, per sensor.
struct AutoState {
    bool agcValid;         // the AGC has settled on values since it was switched on
    double agcGain;        // total exposure gain the AGC aims at (1 = nominal exposure at nominal light)
    double agcShutter;     // shutter units it chose
    int32_t agcIr;         // IR level it chose (iris sensor)
    bool awbValid;
    double awbRed;         // channel gains it chose (1 = neutral, value 125)
    double awbBlue;
};

struct SensorRecord {
    int32_t values[ControlSlots];  // per-sensor settings by id
    bool customGeometry;           // last geometry write was a custom size (else a resolution code)
    AutoState automatic;
};

struct DeviceRecord {
    bool open;                     // a session is open
    bool lost;                     // the camera went away during the session; only DuoClose helps
    int32_t sensor;                // sensor the following controls address
    int32_t values[ControlSlots];  // device-wide settings by id
    SensorRecord sensors[SensorCount];
    uint32_t transferSize;         // bytes of the last transfer
    uint64_t flashReads;           // CtlFlashReady reads since flash_ready last changed
};
extern DeviceRecord Device;

// Puts the camera into its power-on state (every setting at its power-on value, streaming stopped).
void ResetDevice();
// Exposure the sensor uses now: the manual values, or those the AGC chose.
double EffectiveShutter(int sensor);
int32_t EffectiveIr(int sensor);
// Channel gains of the colour sensor now: manual balances or those of the automatic white balance.
double EffectiveRedGain(int sensor);
double EffectiveBlueGain(int sensor);
// Pixel area of a sensor (control-file limits may change it) and what the sensor reports as limits.
void SensorArea(int sensor, int32_t* width, int32_t* height);
int32_t ReportedLimit(int sensor, int32_t id);
// Subject distance in millimetres at a time (seconds on the library clock).
double SubjectDistance(double seconds);

// The control calls without tracing; status 0 on success. textOut receives a text value for the trace.
int32_t SetControl(int32_t id, int32_t value, int32_t width);
int32_t GetControl(int32_t id, void* value, int32_t width, uint32_t* count, int64_t* numberOut,
                   std::wstring* textOut);

// ---------------------------------------------------------------------------------------------------
// Control file (control_file.cpp).

enum FlashPolicy { FlashReady, FlashNever, FlashAfter };

struct ControlFileState {
    bool present = true;
    uint64_t pendingPresses = 0;   // button presses not yet read
    bool distanceFixed = false;
    double distance = 0;
    FlashPolicy flash = FlashReady;
    uint64_t flashAfter = 0;
    uint32_t fps = 0;              // 0 = natural rate
    int32_t maxRes[SensorCount] = {-1, -1};     // -1 = the sensor's own
    int32_t maxWidth[SensorCount] = {-1, -1};
    int32_t maxHeight[SensorCount] = {-1, -1};
    uint64_t failFetches = 0;      // fetches still to fail
    bool failIris = false;
    std::vector<int32_t> failControls;
    std::wstring playback;         // folder of recorded stills; empty: the painted scene
    uint32_t playbackChanges = 0;  // counts the changes of the playback key: each restarts the playback
    bool pattern = false;          // deterministic test pattern instead of the scene
};
extern ControlFileState Outside;

// Re-reads the control file when its name, size or modification time changed.
void RefreshControlFile();
// Takes the text of a control file as if it had just been read (a changed file is read through this).
void ApplyControlText(const std::string& content);

// ---------------------------------------------------------------------------------------------------
// Frame clock (frame_clock.cpp).

// Seconds on the library clock: the system's monotonic clock, or the time that a test set.
double ClockSeconds();
// For tests: the library clock stands at `seconds` from now on and moves only when set again or when
// the library waits (the wait ends at once, with the clock at its end). UseSystemClock undoes it.
void SetClockSeconds(double seconds);
void UseSystemClock();
// Restarts the frame clock: streaming (re)started, the first frame is due one period from now.
void StartFrameClock();
// Chooses the next frame of a stream whose frames take `period` seconds: returns the time at which it
// is complete (the caller renders it, then waits until then with WaitUntil).
double NextFrameDue(double period);
void WaitUntil(double seconds);
// Period of a frame of the given transfer size: the USB 2 rate, at most the frame-rate cap.
double FramePeriod(uint32_t transferBytes);

// ---------------------------------------------------------------------------------------------------
// Geometry and rendering (render.cpp, scene.cpp).

// The whole sensor field is resampled to the source size (destination size x zoom, or the custom
// source size), and the delivered frame is the destination-size window at the AOI offsets in it.
struct FrameGeometry {
    int32_t destWidth, destHeight;   // delivered frame
    int32_t srcWidth, srcHeight;     // the resampled sensor field
    int32_t aoiX, aoiY;              // window offset inside it, clamped so the window fits
    int32_t areaWidth, areaHeight;   // sensor pixel area
    bool mirror;                     // sensor read out right to left
};
// Geometry of a sensor's current mode; false when it cannot be delivered.
bool ResolveGeometry(int sensor, FrameGeometry* geometry);
// Sensor column / row that a delivered column / row shows (the test pattern and its tests use this).
int32_t SourceColumn(const FrameGeometry& g, int32_t x);
int32_t SourceRow(const FrameGeometry& g, int32_t y);

// Top-down working picture: 1 channel (grey) or 3 (B, G, R), rows of width * channels bytes.
struct WorkImage {
    int32_t width = 0;
    int32_t height = 0;
    int channels = 1;
    std::vector<uint8_t> pixels;
};

// Renders the frame the sensor sees at `seconds` into `image` and lets the automatic controls react.
void RenderFrame(int sensor, const FrameGeometry& g, double seconds, WorkImage& image);
// Light on the subject relative to the nominal light (IR level and distance on the iris sensor).
double Illumination(int sensor, int32_t ir, double distance);
// Linear response of the sensor to a scene texel at unit gain, per channel (0 B, 1 G, 2 R).
double SceneLinear(int sensor, int channel, int texel);
// Delivered pixel position of a point given in reference units of the sensor field.
void NormalToFrame(int sensor, const FrameGeometry& g, double nx, double ny, double* x, double* y);

// The camera's AGC and automatic white balance (auto_controls.cpp): meter a rendered frame (its
// exposure gain and the subject distance) and move the sensor's automatic values for the next frames.
void RunAutomaticControls(int sensor, const WorkImage& image, double gain, double distance);
// Frame output (frame_output.cpp).
// Writes `image` into a frame buffer of format 2, 4 or 6: bottom-up rows of width * bytes per pixel.
void ConvertFrame(const WorkImage& image, int32_t format, uint8_t* dest);
// Draws the preview guide into a delivered frame (format 2, 4 or 6, bottom-up) or into a working
// picture (format 0).
void DrawOverlay(int sensor, const FrameGeometry& g, double seconds, int32_t format, uint8_t* dest,
                 WorkImage* image);

// Scene textures (scene.cpp): built once per process on first use.
struct SceneTexture {
    int32_t width = 0;
    int32_t height = 0;
    int channels = 1;
    std::vector<uint8_t> pixels;  // top-down
};
const SceneTexture& EyeTexture();
const SceneTexture& FaceTexture();
// Geometry of the eye in EyeTexture, in texels.
struct EyeLayout {
    double irisX, irisY, irisRadius;
    double pupilX, pupilY, pupilRadius;
};
constexpr double EyeReferenceDistance = 300.0;  // mm at which one texel is one sensor pixel
EyeLayout EyeGeometry();

// ---------------------------------------------------------------------------------------------------
// JPEG (jpeg.cpp): baseline, Huffman, standard tables.

// Markers of JPEG data (the byte after 0xff).
constexpr uint8_t JpegMarkerPrefix = 0xff;
constexpr uint8_t JpegStartOfImage = 0xd8;
constexpr uint8_t JpegEndOfImage = 0xd9;

// Encodes a top-down picture (1 channel grey or 3 channels B, G, R); quality 1 .. 100.
bool EncodeJpeg(const uint8_t* pixels, int32_t width, int32_t height, int channels, int quality,
                std::vector<uint8_t>& out);
// Decodes baseline JPEG data into a top-down picture of its own channel count (1 or 3 as B, G, R).
bool DecodeJpeg(const uint8_t* data, size_t length, WorkImage& image);

// ---------------------------------------------------------------------------------------------------
// Iris finder (iris_finder.cpp, declared in iris_finder.h) and recorded stills (playback.cpp).

// A recorded still as top-down 8-bit grey.
struct RecordedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> grey;
};
// Bytes of a file or of memory, read at any offset; readAt is false unless all `count` bytes arrive.
struct ByteSource {
    uint64_t size;
    std::function<bool(uint64_t offset, uint8_t* bytes, size_t count)> readAt;
};
// The `size` bytes at `data` as a byte source (the fuzzer's input, a test's file); they must outlive it.
ByteSource MemoryBytes(const uint8_t* data, size_t size);
// An uncompressed 8-bit BMP as top-down grey (palette colours become their luma, indices beyond the
// palette black); false for anything else, or a file whose header claims more than it holds.
bool ReadGreyBmp(const ByteSource& file, RecordedPicture* picture);
// The recorded picture of the next frame (each call moves on to the next file) while the control file
// names a playback folder with a usable file; null otherwise. Valid until the next call.
const RecordedPicture* NextRecordedPicture();

#ifdef _WIN32
// ---------------------------------------------------------------------------------------------------
// Parts that exist only in the Windows library: the trace, still files and the iris request record.
#include <windows.h>

#include "camera/duocapi.h"

// Appends one line (without its line end) to the trace file, if one is named (trace.cpp).
void TraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes `bytes` to `path` atomically without destroying an earlier, different file of that name;
// savedPath receives the name actually used. 0 on success (image_files.cpp).
int32_t SaveWithoutOverwrite(const wchar_t* path, const std::vector<uint8_t>& bytes, std::wstring* savedPath);
// Bytes of a BMP file: file header, the bitmap info as given, the rows padded to four bytes. 0 on success.
int32_t BuildBmpFile(const void* bits, uint32_t imageSize, const BITMAPINFO* info, uint32_t infoSize,
                     std::vector<uint8_t>& file);

// Finds the eye in the still of a request and fills its answer (iris_request.cpp); the status of the call.
int32_t AnswerIrisRequest(IrisImageRequest* request);
#endif
