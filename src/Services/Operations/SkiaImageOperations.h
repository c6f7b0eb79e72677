#pragma once
#include "Interfaces/Core/IImageOperations.h"

namespace Velmora::Services::Operations {

// Greyscale conversion and colour measures over libvips. Keeps no state.
class SkiaImageOperations : public Interfaces::Core::IImageOperations {
public:
    SkiaImageOperations() = default;

    std::shared_ptr<Interfaces::Core::Bitmap> ConvertToGrayScale(const Interfaces::Core::Bitmap* bitmap,
                                                                 std::int32_t targetWidth) override;
    bool TryParseHexColor(const std::string& hex, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) override;
    std::vector<std::pair<Interfaces::Core::Color, float>> GetDomColors(const Interfaces::Core::Bitmap* bitmap,
                                                                        std::int32_t colorCount,
                                                                        std::int32_t targetWidth,
                                                                        std::int32_t quantBits,
                                                                        std::uint8_t alphaThreshold) override;
    Interfaces::Core::Color GetCropRectColDelta(const Interfaces::Core::Bitmap* bitmap) override;
    std::unique_ptr<Interfaces::Core::IImageRowMeasures> BeginRowMeasures(std::int32_t targetWidth) override;

    // Height of the grey bitmap for a source of width x height scaled to targetWidth.
    static std::int32_t ScaledHeight(std::int32_t width, std::int32_t height, std::int32_t targetWidth);
    // The tallest grey copy made (an aspect ratio of 1 : 1000 at width 100).
    static constexpr std::int32_t MaxGrayHeight = 100'000;
};

} // namespace Velmora::Services::Operations
