#pragma once
#include <cstdint>
#include <string>

namespace Velmora::Converters {

// What an image converter asks the user interface to show: the item to reopen, the decode
// width in logical pixels and what a failure shows. The Views layer turns it into an image
// address served by the thumbnail provider.
struct ThumbnailRequest {
    enum class Source {
        None,         // nothing to show: the image stays empty
        Fallback,     // the packaged fallback picture at once
        File,         // the file at Path, reopened through the folder of Token
        Folder,       // the folder at Path
        AccessFolder, // the folder of Token itself
    };
    Source Kind = Source::None;
    std::string Token;
    std::string Path;
    std::uint32_t DecodeWidth = 0;
    // True: a failure shows the fallback picture; false: the image stays empty.
    bool FallbackOnFailure = false;

    bool operator==(const ThumbnailRequest&) const = default;
};

} // namespace Velmora::Converters
