// Fuzz target of the reader of recorded stills: any bytes as a BMP file dropped into the playback
// folder. A picture it accepts must be as large as it says and within the camera's limits; nothing may
// be read outside the bytes of the file.
#include <cstdlib>
#include <cstring>

#include "simcam/simcam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteSource file{size, [data, size](uint64_t offset, uint8_t* bytes, size_t count) {
                              if (offset > size || count > size - offset)
                                  return false;
                              memcpy(bytes, data + offset, count);
                              return true;
                          }};
    RecordedPicture picture;
    if (!ReadGreyBmp(file, &picture))
        return 0;
    if (picture.width < 2 || picture.height < 2 || picture.width > MaxFrameSide || picture.height > MaxFrameSide ||
        picture.grey.size() != static_cast<size_t>(picture.width) * picture.height)
        abort();
    return 0;
}
