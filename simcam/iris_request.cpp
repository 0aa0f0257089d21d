// The iris request of DuoGetIrisImage: checks the request, has the finder look at the still and
// copies the 640 x 480 area around the iris into the caller's iris image.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "simcam/simcam.h"

namespace {

// Result codes of an iris request.
constexpr int32_t IrisProduced = 0;
constexpr int32_t IrisNoEye = 1;
constexpr int32_t IrisBadRequest = 2;
constexpr int32_t IrisUnavailable = 3;

constexpr int32_t IrisWidth = IrisRequestWidth;
constexpr int32_t IrisHeight = IrisRequestHeight;

}  // namespace

int32_t AnswerIrisRequest(IrisImageRequest* request)
{
    request->CropX = request->CropY = 0;
    request->Circle1X = request->Circle1Y = request->Circle1Radius = 0;
    request->Circle2X = request->Circle2Y = request->Circle2Radius = 0;
    if (Outside.failIris) {
        request->Result = IrisUnavailable;
        return 1;
    }
    const int32_t w = request->SourceWidth;
    const int32_t h = request->SourceHeight;
    if (!request->SourceBits || !request->DestBits || request->DestWidth != IrisWidth ||
        request->DestHeight != IrisHeight || w < IrisWidth || h < IrisHeight || w > MaxFrameSide || h > MaxFrameSide) {
        request->Result = IrisBadRequest;
        return 1;
    }
    IrisFinding found{};
    if (!FindIris(request->SourceBits, w, h, &found)) {
        request->Result = IrisNoEye;
        return 0;
    }
    // The 640 x 480 area centred on the iris, moved inside the still where the iris lies near a border.
    const int32_t cropX = std::min(std::max(static_cast<int32_t>(std::lround(found.irisX)) - IrisWidth / 2, 0), w - IrisWidth);
    const int32_t cropY = std::min(std::max(static_cast<int32_t>(std::lround(found.irisY)) - IrisHeight / 2, 0), h - IrisHeight);
    for (int32_t y = 0; y < IrisHeight; ++y) {
        // Both pictures are bottom-up: row y from the top of the area is row h - 1 - (cropY + y) of the still.
        const uint8_t* from = request->SourceBits + static_cast<size_t>(h - 1 - (cropY + y)) * w + cropX;
        uint8_t* to = request->DestBits + static_cast<size_t>(IrisHeight - 1 - y) * IrisWidth;
        memcpy(to, from, IrisWidth);
    }
    request->CropX = cropX;
    request->CropY = cropY;
    request->Circle1X = static_cast<int32_t>(std::lround(found.pupilX)) - cropX;
    request->Circle1Y = static_cast<int32_t>(std::lround(found.pupilY)) - cropY;
    request->Circle1Radius = static_cast<int32_t>(std::lround(found.pupilRadius));
    request->Circle2X = static_cast<int32_t>(std::lround(found.irisX)) - cropX;
    request->Circle2Y = static_cast<int32_t>(std::lround(found.irisY)) - cropY;
    request->Circle2Radius = static_cast<int32_t>(std::lround(found.irisRadius));
    request->Result = IrisProduced;
    return 0;
}

