#pragma once
#include "Interfaces/Core/Bitmap.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora::Services::Operations {

// Scales bitmaps the way a medium filter quality does: whole blocks of pixels are first
// averaged (a box prefilter, like picking a mipmap level) until less than a factor of two
// is left, and the rest is resampled with a linear (triangle) kernel, bilinear interpolation
// when enlarging. This is the scheme of libvips's VIPS_KERNEL_LINEAR reduction, written
// here for the small images of the appearance measures: libvips's cost per call on images
// this small, when several are measured at once, outweighs the work itself.
class MediumQualityResampler {
public:
    // The same scaling fed one source row at a time, top to bottom, so an image can be
    // reduced while it is decoded: it holds one row of column sums and the few output rows
    // the linear kernel is still adding to, never the whole source.
    class Reducer {
    public:
        // bytesPerPixel: 1 (grey), 3 (red, green, blue) or 4 (red, green, blue, alpha).
        // With hasAlpha, colours are weighted by their alpha (a three-byte pixel counts as
        // opaque); without it the fourth byte is ignored. A grey source stays grey.
        Reducer(int sourceWidth, int sourceHeight, int bytesPerPixel, bool hasAlpha, int width, int height);

        // The next source row: sourceWidth pixels of bytesPerPixel bytes.
        void AddRow(const std::uint8_t* row);
        // After the last source row: packed rows of width x height pixels, three bytes per
        // pixel (one for a grey source).
        std::vector<std::uint8_t> Finish();

        int Bands() const { return bands_; }

    private:
        struct Taps {
            std::vector<int> first;
            std::vector<std::vector<double>> weights;
        };
        static Taps LinearTaps(int from, int to);
        void FinishBoxRow();

        int sourceWidth_, sourceHeight_, bytesPerPixel_, width_, height_;
        bool alpha_;
        int bands_;
        int factorX_, factorY_, boxWidth_, boxHeight_;
        int sourceRow_ = 0; // source rows taken so far
        int boxRow_ = 0;    // box rows finished so far
        Taps across_, down_;
        // The most rows the 32-bit column sums take before they go into the block sums:
        // 65 025 (255 x 255) times this stays below 2^32.
        static constexpr int MaxRowsInColumns = 65'536;
        void AddColumnsToBlocks();
        std::vector<std::uint32_t> columns_; // column sums of the rows since the last AddColumnsToBlocks
        int rowsInColumns_ = 0;
        std::vector<std::uint64_t> sums_; // the current box row's block sums
        std::vector<double> boxValues_;    // its block means
        std::vector<double> horizontal_;   // its horizontal pass
        // Per box row, the (output row, tap) pairs it adds to; per output row, its last tap.
        std::vector<std::vector<std::pair<int, int>>> contributions_;
        std::vector<int> lastTap_;
        std::vector<std::vector<double>> open_; // the sums of output rows begun, not yet done
        std::vector<std::uint8_t> result_;
        bool finished_ = false;
    };

    // The bitmap at exactly width x height, packed rows: three bytes (red, green, blue) per
    // pixel for a colour source, with transparent parts flattened onto black, or one byte
    // for a grey source.
    static std::vector<std::uint8_t> Resize(const Interfaces::Core::Bitmap& bitmap, int width, int height);

    // A Gray8, opaque copy at exactly width x height. Colour turns grey by the luma weights
    // 0.2126, 0.7152 and 0.0722 on the encoded values, after the resampling, as when a colour
    // bitmap is drawn onto a grey canvas.
    static std::shared_ptr<Interfaces::Core::Bitmap> GrayCopy(const Interfaces::Core::Bitmap& bitmap, int width,
                                                              int height);
    // The Gray8 bitmap of a Reducer's finished output (bands 1 or 3).
    static std::shared_ptr<Interfaces::Core::Bitmap> ToGray(const std::vector<std::uint8_t>& pixels, int bands,
                                                            int width, int height);
};

} // namespace Velmora::Services::Operations
