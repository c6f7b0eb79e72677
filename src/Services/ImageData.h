#pragma once
#include "Interfaces/Core/Bitmap.h"
#include "Platform/DateTimeOffset.h"

#include <cstdint>
#include <string>

namespace Velmora::Services {

// The appearance record of one image file: what the grouping compares, and what is stored
// for it once it is grouped.
struct ImageData {
    // Height of the grey bitmap: the image height scaled to width 100.
    std::int32_t Height = 0;
    // Region means of the grey bitmap.
    std::int32_t TL = 0;
    std::int32_t TR = 0;
    std::int32_t CentreAVG = 0;
    std::int32_t BL = 0;
    std::int32_t BR = 0;
    double ArkSPDelta = 0;
    double CentreDelta = 0;
    // Mean colour of the centre third of the full-size image.
    Interfaces::Core::Color CropColRectDeltaPrecision = 0;
    std::string Name;
    std::string Path;
    std::uint64_t Size = 0;
    Platform::DateTimeOffset CreatedStampDate;
    std::string Token;
    // Group identifier, written by the grouping.
    std::uint64_t SimHash = 0;
    std::uint64_t PHash = 0;
};

} // namespace Velmora::Services
