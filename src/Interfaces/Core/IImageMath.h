#pragma once
#include "Interfaces/Core/Bitmap.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Velmora::Interfaces::Core {

// Appearance measures of grey bitmaps and the comparisons of their results. Pure and
// thread-safe.
class IImageMath {
public:
    virtual ~IImageMath() = default;
    // Means of five windowSize squares: top-left, top-right, centre, bottom-left, bottom-right.
    virtual std::array<double, 5> GetFiCorRegDeltaPrecision(const Bitmap* gray, std::int32_t windowSize) = 0;
    // Norm of the central 30 x 30 patch.
    virtual double GetMpointDelta(const Bitmap* gray) = 0;
    // Orthonormal discrete cosine transform of type II.
    virtual std::vector<double> GetCoeffsDCT1D(const std::vector<double>& data) = 0;
    // Norm of the transform of the grey values along a spiral from the centre.
    virtual double GetArkSPDelta(const Bitmap* gray) = 0;
    // Perceptual hash: one bit per low-frequency coefficient above their mean.
    virtual std::uint64_t GetPHash(const Bitmap* gray, std::int32_t dctSize, std::int32_t reducedSize) = 0;
    virtual std::int32_t GetHammingDistance(std::uint64_t a, std::uint64_t b) = 0;
    // Distance of two colours in the a*b* plane of CIE L*a*b*.
    virtual double GetCropChromaDelta(Color c1, Color c2) = 0;
};

} // namespace Velmora::Interfaces::Core
