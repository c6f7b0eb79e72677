#pragma once
#include "Interfaces/Core/IImageMath.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Velmora::Services::Operations {

// The appearance measures over grey bitmaps. Keeps no state.
class SkiaImageMathOperations : public Interfaces::Core::IImageMath {
public:
    struct Point {
        std::int32_t X = 0;
        std::int32_t Y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    SkiaImageMathOperations() = default;

    std::array<double, 5> GetFiCorRegDeltaPrecision(const Interfaces::Core::Bitmap* gray,
                                                    std::int32_t windowSize) override;
    double GetMpointDelta(const Interfaces::Core::Bitmap* gray) override;
    std::vector<double> GetCoeffsDCT1D(const std::vector<double>& data) override;
    double GetArkSPDelta(const Interfaces::Core::Bitmap* gray) override;
    std::uint64_t GetPHash(const Interfaces::Core::Bitmap* gray, std::int32_t dctSize,
                           std::int32_t reducedSize) override;
    std::int32_t GetHammingDistance(std::uint64_t a, std::uint64_t b) override;
    double GetCropChromaDelta(Interfaces::Core::Color c1, Interfaces::Core::Color c2) override;

    // The central patch of at most 30 x 30 pixels, row by row.
    std::vector<double> GetMPointGridValues(const Interfaces::Core::Bitmap* gray);
    // Points of the Archimedean spiral r = r0 + growthPerRadian * theta around the centre,
    // until it leaves the bitmap or grows past twice its larger side.
    std::vector<Point> GetArchSpiroDeltaPoints(const Interfaces::Core::Bitmap* gray, double r0,
                                               double growthPerRadian, double dTheta);
    std::vector<std::uint8_t> GetArchSpiroDeltaValues(const Interfaces::Core::Bitmap* gray,
                                                      const std::vector<Point>* points);
    // CIE L*, a*, b* of an sRGB colour (D65 white point); alpha is ignored.
    std::array<double, 3> RgbToNormalize(Interfaces::Core::Color c);
};

} // namespace Velmora::Services::Operations
