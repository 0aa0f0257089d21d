// The work of the library's calls, without the lock and the trace that DUOCAPI.dll adds: sessions,
// frames of the current mode paced by the frame clock, and JPEG data decoded into a frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "simcam/simcam.h"

namespace {

// Compressed preview over the link: the camera's own compression shrinks a frame to about this part
// of its raw size at the given quality.
uint32_t CompressedTransfer(uint64_t rawBytes, int32_t quality)
{
    // Quality is held to 0..100, so the share runs from 4% to 24%. At quality 75 it is 0.04 + 0.15
    // = 0.19: a raw frame of 640 x 480 one-byte pixels, 307200 bytes, counts as about 58368.
    const double ratio = 0.04 + 0.20 * std::min(std::max(quality, 0), 100) / 100.0;
    return static_cast<uint32_t>(std::max<double>(1.0, std::floor(rawBytes * ratio)));
}

}  // namespace

// Returns 0 with a frame in buffer and its size in *count, or 1 with *count untouched. The picture
// is rendered for its due time, and a successful call returns only once that time has come.
int32_t DeliverFrame(void* buffer, uint32_t capacity, uint32_t* count)
{
    if (!Device.open || Device.lost)
        return 1;
    if (!Outside.present) {
        Device.lost = true;
        return 1;
    }
    // An injected failure is used up by this fetch even when the mode or the buffer would have
    // refused it anyway.
    if (Outside.failFetches > 0) {
        --Outside.failFetches;
        return 1;
    }
    const int32_t mode = Device.values[CtlStreamMode];
    if (!buffer || mode == 0)
        return 1;
    const int sensor = Device.sensor;
    FrameGeometry g{};
    if (!ResolveGeometry(sensor, &g))
        return 1;
    const int32_t* v = Device.sensors[sensor].values;
    const int32_t format = v[CtlFormat];
    const bool preview = mode == 1;
    // The test pattern stays exactly the pattern: no guide on it.
    const bool overlay = preview && v[CtlOverlay] != 0 && !Outside.pattern;
    // Kept between calls, so two calls must not run here at once; the library lock sees to that.
    static WorkImage image;

    if (format == FormatMjpg) {
        // The due time is needed before the picture exists, so the pace comes from an estimated
        // size, not from the encoded one.
        const uint64_t raw = static_cast<uint64_t>(g.destWidth) * g.destHeight * (SensorModels[sensor].colour ? 3 : 1);
        const double due = NextFrameDue(FramePeriod(CompressedTransfer(raw, v[CtlCompressionQuality])));
        RenderFrame(sensor, g, due, image);
        if (overlay)
            DrawOverlay(sensor, g, due, 0, nullptr, &image);
        static std::vector<uint8_t> jpeg;
        if (!EncodeJpeg(image.pixels.data(), image.width, image.height, image.channels,
                        std::max(1, v[CtlCompressionQuality]), jpeg))
            return 1;
        WaitUntil(due);
        // Stored before the capacity test, so after a refusal for a small buffer CtlTransferSize
        // tells how large this JPEG was.
        Device.transferSize = static_cast<uint32_t>(jpeg.size());
        if (jpeg.size() > capacity)
            return 1;
        memcpy(buffer, jpeg.data(), jpeg.size());
        *count = static_cast<uint32_t>(jpeg.size());
        return 0;
    }

    const uint64_t bytes = static_cast<uint64_t>(g.destWidth) * g.destHeight * BytesPerPixel(format);
    // A format without a fixed pixel size gives 0 bytes and is refused here, before a frame time
    // is taken.
    if (bytes == 0 || bytes > capacity)
        return 1;
    // Compression changes only the pace and the reported transfer size; the caller still gets all
    // the raw bytes.
    const uint32_t transfer = preview && v[CtlCompressedTx] ? CompressedTransfer(bytes, v[CtlCompressionQuality])
                                                            : static_cast<uint32_t>(bytes);
    const double due = NextFrameDue(FramePeriod(transfer));
    RenderFrame(sensor, g, due, image);
    ConvertFrame(image, format, static_cast<uint8_t*>(buffer));
    if (overlay)
        DrawOverlay(sensor, g, due, format, static_cast<uint8_t*>(buffer), nullptr);
    WaitUntil(due);
    Device.transferSize = transfer;
    *count = static_cast<uint32_t>(bytes);
    return 0;
}

int32_t OpenDevice()
{
    if (!Outside.present)
        return 1;
    // Opening a working session again keeps its settings. The open flag is set first because
    // ResetDevice carries it over.
    if (!Device.open || Device.lost) {
        Device.open = true;
        ResetDevice();
    }
    return 0;
}

void CloseDevice()
{
    Device.open = false;
    Device.lost = false;
    Device.values[CtlStreamMode] = 0;
}

int32_t DecompressFrame(void* dest, uint32_t capacity, const void* jpeg, uint32_t length, int32_t format)
{
    const int bpp = BytesPerPixel(format);
    static WorkImage image;
    if (!dest || !jpeg || bpp <= 0 || !DecodeJpeg(static_cast<const uint8_t*>(jpeg), length, image))
        return 1;
    // The size is known only after decoding, so dest is tested here, before anything is written to
    // it.
    const uint64_t bytes = static_cast<uint64_t>(image.width) * image.height * bpp;
    if (bytes > capacity)
        return 1;
    ConvertFrame(image, format, static_cast<uint8_t*>(dest));
    return 0;
}
