#pragma once
#include "Interfaces/Core/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Interfaces::Core {

// An image known by its header only: the encoded bytes and what the header announces.
// Its pixels are decoded when a bitmap is made from it.
struct EncodedImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    Interfaces::Core::AlphaType AlphaType = AlphaType::Opaque;
    std::shared_ptr<const std::vector<std::uint8_t>> Data;
};

} // namespace Velmora::Interfaces::Core
