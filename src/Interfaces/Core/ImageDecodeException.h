#pragma once
#include <stdexcept>
#include <string>

namespace Velmora::Interfaces::Core {

// An I/O error: the file holds no image that can be decoded (or one too large to decode).
class ImageDecodeException : public std::runtime_error {
public:
    explicit ImageDecodeException(const std::string& path) : std::runtime_error("Failed to decode image: " + path) {}
};

} // namespace Velmora::Interfaces::Core
