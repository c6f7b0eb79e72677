/*
 * Converts JSON text to the compressed bytes of a results file and back. Writing compresses
 * everything in memory before the file is replaced; reading inflates chunk by chunk through one
 * stream state, counts the output against a limit and decodes the result. The check against the
 * read limits is a separate step that a caller must run before writing. Two small classes own the
 * zlib states and release them when destroyed.
 */
#include "Tamsel/ZlibStorage.h"

#include "Platform/Storage/ByteOrderMark.h"
#include "Platform/Storage/FileReplacement.h"
#include "Platform/Storage/RegularFile.h"
#include "Tamsel/JsonDocument.h"

#include <zlib.h>

#include <stdexcept>

namespace Velmora::Tamsel {

namespace {
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Collects compressed output in memory. Input goes in with Z_NO_FLUSH as often as needed, then one
// call with Z_FINISH completes the stream, and only then is the output usable. Copying is disabled
// because two objects would release the same zlib state.
class Deflater {
public:
    Deflater() {
        // Negative window bits select raw deflate, without zlib header or checksum; the inflating
        // side must use the same form.
        if (deflateInit2(&z_, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("Cannot start compressing the results.");
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Feed(std::string_view input, int flush) {
        // The cast is needed because zlib declares its input pointer non-const; deflate only reads
        // from it.
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        z_.avail_in = static_cast<uInt>(input.size());
        unsigned char buffer[1 << 16];
        int r;
        // A completely filled buffer can mean that more output is waiting, so the loop goes on
        // until space is left over. When finishing, it also goes on until zlib reports the end of
        // the stream.
        do {
            z_.next_out = buffer;
            z_.avail_out = sizeof buffer;
            r = deflate(&z_, flush);
            if (r == Z_STREAM_ERROR) throw std::runtime_error("Compressing the results failed.");
            out_.append(reinterpret_cast<char*>(buffer), sizeof buffer - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    }
    // zlib takes at most 4 GiB per call.
    void FeedAll(std::string_view input) {
        // Steps of 1 GiB keep each length within zlib's 32-bit counter: 2.5 GiB goes in as 1, 1
        // and 0.5 GiB.
        constexpr std::size_t Step = 1u << 30;
        while (!input.empty()) {
            Feed(input.substr(0, Step), Z_NO_FLUSH);
            input.remove_prefix(std::min(Step, input.size()));
        }
    }
    std::string& Output() { return out_; }

private:
    z_stream z_{};
    std::string out_;
};

class Inflater {
public:
    Inflater() {
        if (inflateInit2(&z_, -15) != Z_OK) throw std::runtime_error("Cannot start reading the results file.");
    }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the file into content; refuses content beyond MaxContentBytes.
    void Run(const std::string& file, std::string& content) {
        std::uint64_t total = 0;
        bool finished = false;
        unsigned char buffer[1 << 16];
        Platform::Storage::RegularFile::ReadChunks(file, [&](std::string_view chunk) {
            z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
            z_.avail_in = static_cast<uInt>(chunk.size());
            // Zero free output space means inflated bytes may still be pending inside zlib, so the
            // loop runs again even when the chunk's input is used up.
            while (!finished && (z_.avail_in > 0 || z_.avail_out == 0)) {
                z_.next_out = buffer;
                z_.avail_out = sizeof buffer;
                const int r = inflate(&z_, Z_NO_FLUSH);
                // Z_BUF_ERROR only says that no progress was possible; it ends the work on this
                // chunk, and the next one continues the stream.
                if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
                    throw std::runtime_error("The file is not a results file: its content is not a raw deflate stream.");
                }
                const std::size_t produced = sizeof buffer - z_.avail_out;
                total += produced;
                // Tested before appending, so content never grows past the limit; the excess is at
                // most one buffer.
                if (total > ZlibStorage::MaxContentBytes) {
                    throw std::runtime_error("The results file is too large: its content exceeds " +
                                             std::to_string(ZlibStorage::MaxContentBytes >> 20) + " MiB.");
                }
                content.append(reinterpret_cast<char*>(buffer), produced);
                if (r == Z_STREAM_END) finished = true;
                if (r == Z_BUF_ERROR) break;
            }
            // Bytes after the end of the stream are not read.
            return !finished;
        });
        if (!finished) {
            throw std::runtime_error("The file is not a results file: its compressed content is empty or ends early.");
        }
    }

private:
    z_stream z_{};
};
} // namespace

std::string ZlibStorage::Compress(std::string_view text) {
    Deflater deflater;
    // A guess to save reallocations, not a bound: 4000 bytes of text reserve 1064, and the output
    // can still grow.
    deflater.Output().reserve(text.size() / 4 + 64);
    deflater.Feed(ByteOrderMark, Z_NO_FLUSH);
    deflater.FeedAll(text);
    // Empty input with Z_FINISH writes the end of the stream, without which Inflater::Run rejects
    // the file as ending early.
    deflater.Feed({}, Z_FINISH);
    return std::move(deflater.Output());
}

void ZlibStorage::RequireWithinReadLimits(std::string_view text, int maxDepth) {
    // The mark's 3 bytes count because reading counts them too, so the longest accepted text has
    // 33554429 bytes.
    if (ByteOrderMark.size() + text.size() > MaxContentBytes) {
        throw std::runtime_error("The results are too large to save: a results file holds at most " +
                                 std::to_string(MaxContentBytes >> 20) + " MiB of text.");
    }
    bool bytesProtected = false;
    // The parsed document is discarded; what matters is whether parsing throws, as it would when
    // the file is loaded.
    try {
        (void)JsonDocument::Parse(text, maxDepth, bytesProtected);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("The results are too large to save: ") + e.what());
    }
}

// Compression finishes before the replacement starts, so an error in it leaves the file untouched.
void ZlibStorage::WriteCompressedText(const std::string& file, std::string_view text) {
    Platform::Storage::FileReplacement::ReplaceContent(file, Compress(text));
}

std::string ZlibStorage::ReadCompressedText(const std::string& file) {
    std::string content;
    Inflater().Run(file, content);
    return Platform::Storage::ByteOrderMark::Decode(std::move(content));
}

} // namespace Velmora::Tamsel
