// A stand-in for DUOCAPI.dll that records every call with its arguments and answers with scripted results.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "camera/duocapi.h"

// What one DuoSaveBmpW call was given, copied at the moment of the call.
struct SavedBitmap {
    std::string name;
    std::vector<uint8_t> bits;  // imageSize bytes from the bits pointer (empty when it was null)
    BITMAPINFOHEADER header;    // the header of the info block (zero when it was null)
};

struct RecordingCamera {
    std::vector<std::string> calls;  // one line per call, see the helpers below

    // Scripted results. A queue is consumed first; when it is empty the plain value answers.
    std::deque<int32_t> openResults;
    int32_t openResult = 0;
    std::deque<int32_t> imageResults;
    int32_t imageResult = 0;
    uint32_t imageCount = 0;            // written to the count of DuoGetImage
    int imageFill = -1;                 // 0..255: a successful DuoGetImage fills the whole buffer with it
    int32_t irisStatus = 0;             // status of DuoGetIrisImage
    bool irisFills = true;              // write irisAnswer's library fields into the request
    IrisImageRequest irisAnswer{};      // Result .. Circle2Radius copied into the request
    int irisFill = -1;                  // 0..255: a filling call also fills DestWidth x DestHeight at DestBits
    int32_t decompressResult = 0;       // status of DuoDecompressMjpg
    int32_t saveResult = 0;             // status of both save calls
    std::map<int32_t, std::deque<int32_t>> controlValues;  // get: next value per id (last one repeats)
    std::map<int32_t, int32_t> getStatus;                  // get: status per id (default 0)
    std::map<int32_t, std::wstring> textValues;            // get of 512-byte text controls
    int32_t setResult = 0;
    std::vector<SavedBitmap> savedBitmaps;  // one entry per DuoSaveBmpW call, in order
};

extern RecordingCamera Camera;

// Clears the recorded calls and every scripted result.
void ResetRecordingCamera();

// The lines the stand-in records, for building expected sequences:
std::string Set(int32_t id, int32_t value, int32_t width = 4);  // "set <id>=<value> w<width>"
std::string Get(int32_t id, int32_t width = 4);                // "get <id> w<width>"
std::string GetWithCount(int32_t id, int32_t width = 4);       // "get <id> w<width> count"
// Other calls: "open", "close", "image cap=<capacity>", "iris", "decompress cap=<c> len=<l> fmt=<f>",
// "savejpg <name> len=<l>", "savebmp <name> size=<s> info=<n>".

// The recorded lines that satisfy a filter, e.g. only control writes.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
