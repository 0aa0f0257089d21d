// Fuzz target of the reader of recorded stills: any bytes as a BMP file dropped into the playback
// folder. A picture it accepts must be as large as it says and within the camera's limits; nothing may
// be read outside the bytes of the file.
#include <cstdlib>

#include "simcam/simcam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordedPicture picture;
    if (!ReadGreyBmp(MemoryBytes(data, size), &picture))
        return 0;
    if (picture.width < 2 || picture.height < 2 || picture.width > MaxFrameSide || picture.height > MaxFrameSide ||
        picture.grey.size() != static_cast<size_t>(picture.width) * picture.height)
        abort();
    return 0;
}
