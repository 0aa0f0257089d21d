// Helpers of the in-process tests of the simulated camera.
#include "tests/simcam/simcam_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::wstring InWorkingDirectory(const wchar_t* name)
{
    wchar_t directory[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
    std::wstring path(directory, length);
    // Adds a separator except at the root of a drive, whose path already ends in one.
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path + name;
}

const std::wstring& ControlPath()
{
    // Worked out once at the first call, so the tests keep using the same file even if the working
    // directory changes later.
    static const std::wstring path = InWorkingDirectory(L"simcam-control.txt");
    return path;
}

const std::wstring& TracePath()
{
    static const std::wstring path = InWorkingDirectory(L"simcam-trace.txt");
    return path;
}

}  // namespace

int BytesPerPixelOf(int32_t format)
{
    // Every other format, Mjpg included, counts as one byte per pixel.
    return format == Bgr24 ? 3 : format == Rgb565 ? 2 : format == Grey8 ? 1 : 1;
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c < 128 ? c : '?');
    return out;
}

void WriteControlFile(const std::string& lines)
{
    // The comment changes the size on every write, so the library notices even two writes within
    // the resolution of the file clock.
    static int writes = 0;
    ++writes;
    // Writing the same settings twice ends the file once with three hash signs and once with two.
    const std::string content = lines + "\n#" + std::string(static_cast<size_t>(writes % 2 + 1), '#') + "\n";
    const std::wstring temporary = ControlPath() + L".new";
    {
        // The inner block closes the stream, which flushes it, before the file is renamed.
        std::ofstream out(Narrow(temporary), std::ios::binary | std::ios::trunc);
        out << content;
    }
    // The new content is written under another name and then moved over the old file, so that a
    // reader does not come upon a half-written one.
    ASSERT_TRUE(MoveFileExW(temporary.c_str(), ControlPath().c_str(), MOVEFILE_REPLACE_EXISTING));
    SetEnvironmentVariableW(L"SIMCAM_CONTROL", ControlPath().c_str());
}

void ClearControlFile()
{
    // Leaves a file without settings rather than deleting it, so SIMCAM_CONTROL keeps naming a
    // file that exists.
    WriteControlFile("");
}

void StartTrace()
{
    // The old trace is deleted before tracing is switched on, so that TraceLines does not return
    // lines of an earlier test.
    DeleteFileW(TracePath().c_str());
    SetEnvironmentVariableW(L"SIMCAM_TRACE", TracePath().c_str());
}

void StopTrace()
{
    // A null value removes the variable. The file stays, so its lines can still be read after
    // tracing has stopped.
    SetEnvironmentVariableW(L"SIMCAM_TRACE", nullptr);
}

std::vector<std::string> TraceLines()
{
    std::vector<std::string> lines;
    // A missing file gives an empty list, not a failure.
    std::ifstream in(Narrow(TracePath()), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

void OpenFreshSession()
{
    StopTrace();
    // The result is ignored, since there may be no session to close. Tracing is switched off
    // before this and the settings are cleared before DuoOpen, so the new session begins without
    // either.
    DuoClose();
    ClearControlFile();
    ASSERT_EQ(DuoOpen(), 0);
}

void SetOk(int32_t id, int32_t value, const char* file, int line)
{
    const int32_t status = DuoSetControlValue(id, value, 4);
    // The failure is reported at the caller's file and line and does not end the test, so the
    // settings after it are still tried.
    if (status != 0)
        ADD_FAILURE_AT(file, line) << "set of control " << id << " = " << value << " failed with " << status;
}

int32_t GetOk(int32_t id, const char* file, int line)
{
    // An unlikely value, so a result the library never filled in stands out.
    int32_t value = -12345;
    const int32_t status = DuoGetControlValue(id, &value, 4, nullptr);
    if (status != 0)
        ADD_FAILURE_AT(file, line) << "get of control " << id << " failed with " << status;
    return value;
}

void StreamTable(int32_t sensor, int32_t resolution, int32_t zoom, int32_t aoiX, int32_t aoiY, int32_t format,
                 int32_t mode)
{
    // Streaming stops before anything else changes and starts only with the last line, when the
    // whole set of values is in place.
    SET(CtlStreamMode, 0);
    SET(CtlSensor, sensor);
    SET(CtlResolution, resolution);
    SET(CtlZoom, zoom);
    SET(CtlAoiX, aoiX);
    SET(CtlAoiY, aoiY);
    SET(CtlFormat, format);
    SET(CtlStreamMode, mode);
}

Frame FetchFrame(int32_t width, int32_t height, int32_t format)
{
    Frame f;
    f.width = width;
    f.height = height;
    f.format = format;
    f.bits.assign(static_cast<size_t>(width) * height * BytesPerPixelOf(format), 0);
    f.status = DuoGetImage(f.bits.data(), static_cast<uint32_t>(f.bits.size()), &f.count);
    return f;
}

Frame FetchJpeg(uint32_t capacity)
{
    Frame f;
    f.format = Mjpg;
    f.bits.assign(capacity, 0);
    f.status = DuoGetImage(f.bits.data(), capacity, &f.count);
    // The buffer is cut to the bytes delivered only on success; after a failure it keeps its full
    // capacity.
    if (f.status == 0)
        f.bits.resize(f.count);
    return f;
}

int32_t PatternColumn(const Window& w, int32_t x)
{
    const int64_t c = static_cast<int64_t>(w.aoiX) + x;
    // Maps the centre of the pixel, (c + 0.5) * areaWidth / srcWidth, doubled so that it stays in
    // whole numbers. With an area of 1280 and a source of 640, c = 10 gives 21 * 1280 / 1280 = 21.
    const int64_t column = ((2 * c + 1) * w.areaWidth) / (2 * static_cast<int64_t>(w.srcWidth));
    // Mirroring is applied to the sensor column after scaling: of 1280 columns, 21 becomes 1258.
    return static_cast<int32_t>(w.mirror ? w.areaWidth - 1 - column : column);
}

int32_t PatternRow(const Window& w, int32_t y)
{
    const int64_t r = static_cast<int64_t>(w.aoiY) + y;
    return static_cast<int32_t>(((2 * r + 1) * w.areaHeight) / (2 * static_cast<int64_t>(w.srcHeight)));
}

uint8_t IrisPattern(int32_t column, int32_t row)
{
    // Column 300 and row 5 give 297, of which the low eight bits are 41.
    return static_cast<uint8_t>((column ^ row) & 255);
}

void FacePattern(int32_t column, int32_t row, uint8_t bgr[3])
{
    bgr[0] = static_cast<uint8_t>(column & 255);
    bgr[1] = static_cast<uint8_t>(row & 255);
    // Red carries what blue and green lose, the column's high bits above the row's. Column 1000
    // and row 700 give blue 232, green 188 and red 3 * 16 + 2 = 50, so coordinates below 4096 can
    // be told apart.
    bgr[2] = static_cast<uint8_t>((((column >> 8) << 4) | (row >> 8)) & 255);
}

double GreyAt(const Frame& f, int32_t x, int32_t y)
{
    const uint8_t* p = f.At(x, y);
    switch (f.format) {
    case Bgr24:
        return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
    case Rgb565: {
        const int v = p[0] | p[1] << 8;
        // The low bits lost in 5-6-5 stay zero, so white measures about 250.3 here against 255 in
        // Bgr24; comparisons between the formats need that much tolerance.
        return 0.299 * ((v >> 11) << 3) + 0.587 * (((v >> 5) & 63) << 2) + 0.114 * ((v & 31) << 3);
    }
    default:
        return p[0];
    }
}

double MeanGrey(const Frame& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // A negative end means the edge of the frame. Ends are exclusive, and the rectangle must not
    // be empty, as the sum is divided by its area.
    if (x1 < 0)
        x1 = f.width;
    if (y1 < 0)
        y1 = f.height;
    double sum = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            sum += GreyAt(f, x, y);
    return sum / (static_cast<double>(x1 - x0) * (y1 - y0));
}

double MeanChannel(const Frame& f, int channel)
{
    double sum = 0;
    const size_t n = static_cast<size_t>(f.width) * f.height;
    // Steps by three bytes, so the frame must be Bgr24; channel 0 is blue and 2 is red.
    for (size_t i = 0; i < n; ++i)
        sum += f.bits[3 * i + static_cast<size_t>(channel)];
    return sum / static_cast<double>(n);
}

std::vector<uint8_t> BitmapInfoFor(int32_t width, int32_t height, int32_t format)
{
    std::vector<uint8_t> info(BitmapInfoBytes, 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(8 * BytesPerPixelOf(format));
    header.biCompression = format == Rgb565 ? BI_BITFIELDS : BI_RGB;
    memcpy(info.data(), &header, sizeof(header));
    // The colour masks or the palette follow directly after the header, in the space already
    // zeroed; Grey8 needs 1024 bytes there.
    uint32_t* table = reinterpret_cast<uint32_t*>(info.data() + sizeof(header));
    if (format == Rgb565) {
        // Five bits of red, six of green and five of blue, the layout GreyAt takes apart.
        // BI_BITFIELDS makes these masks necessary.
        table[0] = 0xF800;
        table[1] = 0x07E0;
        table[2] = 0x001F;
    } else if (format == Grey8) {
        // Each entry repeats its index in blue, green and red: 200 becomes 0x00C8C8C8.
        for (uint32_t i = 0; i < 256; ++i)
            table[i] = i + i * 256 + i * 65536;
    }
    return info;
}

void ExpectCropOfStill(const uint8_t* still, int32_t width, int32_t height, const IrisImageRequest& r,
                       const uint8_t* iris, const char* file, int line)
{
    ::testing::ScopedTrace caller(file, line, "the iris image checked here");
    constexpr int32_t w = IrisRequestWidth, h = IrisRequestHeight;
    EXPECT_EQ(r.CropX, std::clamp(r.CropX + r.Circle2X - w / 2, 0, width - w));
    EXPECT_EQ(r.CropY, std::clamp(r.CropY + r.Circle2Y - h / 2, 0, height - h));
    // These stop the check before the row comparison below could read outside the still.
    ASSERT_GE(r.CropX, 0);
    ASSERT_GE(r.CropY, 0);
    ASSERT_LE(r.CropX + w, width);
    ASSERT_LE(r.CropY + h, height);
    int wrong = 0;
    for (int32_t y = 0; y < h; ++y) {
        // Both buffers hold their bottom row first, while CropY counts from the top. In a still
        // 960 high with CropY 256, the crop's top row is stored row 703, and it must equal the
        // last stored row of the iris image.
        const uint8_t* from = &still[static_cast<size_t>(height - 1 - (r.CropY + y)) * width + r.CropX];
        if (memcmp(&iris[static_cast<size_t>(h - 1 - y) * w], from, w) != 0)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "rows of the iris image that are not the still's";
}
