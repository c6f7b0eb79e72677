#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora::Interfaces::Core {

// How the bytes of one pixel are laid out.
enum class ColorType {
    Rgba8888, // red, green, blue, alpha: four bytes per pixel
    Gray8,    // one grey byte per pixel
};

// Whether the alpha byte counts. Colour channels are never premultiplied.
enum class AlphaType {
    Opaque,
    Unpremul,
};

// Leaves new bytes uninitialised, so a bitmap about to be filled is not cleared first.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Pixels in memory, rows RowBytes apart. Instances are handed out as shared pointers; the
// caller that receives one owns it.
struct Bitmap {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t RowBytes = 0;
    Interfaces::Core::ColorType ColorType = ColorType::Rgba8888;
    Interfaces::Core::AlphaType AlphaType = AlphaType::Opaque;
    std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> Pixels;

    static constexpr int BytesPerPixel(Interfaces::Core::ColorType type) {
        return type == ColorType::Gray8 ? 1 : 4;
    }

    // A zero-filled bitmap. Grey rows are padded to a multiple of four bytes, so the row
    // stride of a grey bitmap is not always its width.
    static std::shared_ptr<Bitmap> Allocate(std::int32_t width, std::int32_t height, Interfaces::Core::ColorType type,
                                            Interfaces::Core::AlphaType alpha) {
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->Width = width;
        bitmap->Height = height;
        bitmap->ColorType = type;
        bitmap->AlphaType = alpha;
        std::int32_t row = width * BytesPerPixel(type);
        bitmap->RowBytes = type == ColorType::Gray8 ? (row + 3) / 4 * 4 : row;
        bitmap->Pixels.assign(static_cast<std::size_t>(bitmap->RowBytes) * static_cast<std::size_t>(height), 0);
        return bitmap;
    }

    std::uint8_t* Row(std::int32_t y) { return Pixels.data() + static_cast<std::size_t>(y) * RowBytes; }
    const std::uint8_t* Row(std::int32_t y) const { return Pixels.data() + static_cast<std::size_t>(y) * RowBytes; }
};

// A colour as alpha << 24 | red << 16 | green << 8 | blue.
using Color = std::uint32_t;

constexpr Color MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255) {
    return static_cast<Color>(alpha) << 24 | static_cast<Color>(red) << 16 | static_cast<Color>(green) << 8 | blue;
}
constexpr std::uint8_t ColorAlpha(Color c) { return static_cast<std::uint8_t>(c >> 24); }
constexpr std::uint8_t ColorRed(Color c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t ColorGreen(Color c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t ColorBlue(Color c) { return static_cast<std::uint8_t>(c); }

} // namespace Velmora::Interfaces::Core
