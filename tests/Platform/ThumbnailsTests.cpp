// Pictures whose loader libvips keeps in a module of its own (ImageMagick's BMP here) are
// decoded once a file's bytes say it is such a picture; a file that only has a picture's name
// loads none of those modules.
#include "Platform/Thumbnails/Thumbnails.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

using namespace Velmora;

namespace {

// A 4 x 2 picture in 24-bit BMP: rows from the bottom, blue, green, red, padded to 4 bytes.
std::string Bmp() {
    auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    constexpr int Width = 4, Height = 2, Row = Width * 3;
    std::string pixels;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) pixels += y == 0 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
    std::string bmp = "BM";
    le(bmp, static_cast<std::uint32_t>(54 + pixels.size()), 4);
    le(bmp, 0, 4);
    le(bmp, 54, 4);
    le(bmp, 40, 4);
    le(bmp, Width, 4);
    le(bmp, Height, 4);
    le(bmp, 1, 2);
    le(bmp, 24, 2);
    le(bmp, 0, 4);
    le(bmp, static_cast<std::uint32_t>(Row * Height), 4);
    le(bmp, 2835, 4);
    le(bmp, 2835, 4);
    le(bmp, 0, 4);
    le(bmp, 0, 4);
    return bmp + pixels;
}

bool ModuleLoadersMapped() {
    std::ifstream maps("/proc/self/maps");
    const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return all.find("/vips-modules-") != std::string::npos;
}

} // namespace

TEST(Thumbnails, ModuleLoadersComeOnlyForAFileWhoseBytesAreSuchAPicture) {
    Tests::TempDir dir;
    const auto png = dir.Write("named.png", std::string(4096, '\x5A')).string();  // a picture's name only
    const auto bmp = dir.Write("named.bmp", std::string("BM") + std::string(300, '\x01')).string();
    const auto real = dir.Write("real.bmp", Bmp()).string();

    EXPECT_FALSE(Platform::Thumbnails::IsImageFile(png));
    EXPECT_FALSE(Platform::Thumbnails::IsImageFile(bmp));
    EXPECT_FALSE(ModuleLoadersMapped());

    ASSERT_TRUE(Platform::Thumbnails::IsImageFile(real));
    EXPECT_TRUE(ModuleLoadersMapped());
    const auto picture = Platform::Thumbnails::DecodeImage(real, 80);
    ASSERT_EQ(picture.Width, 4);
    ASSERT_EQ(picture.Height, 2);
    ASSERT_EQ(picture.Rgba.size(), 4u * 2u * 4u);
    // The top row is blue, the bottom one red (a BMP's rows are stored from the bottom).
    EXPECT_EQ(picture.Rgba[2], 0xFF);
    EXPECT_EQ(picture.Rgba[0], 0x00);
    EXPECT_EQ(picture.Rgba[4 * 4 + 0], 0xFF);
    EXPECT_EQ(picture.Rgba[4 * 4 + 2], 0x00);
}
