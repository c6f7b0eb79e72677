#pragma once
#include "Converters/ThumbnailRequest.h"

#include <QUrl>

#include <optional>

namespace Velmora::Views {

// The image address of a converter's thumbnail request, served by ThumbnailProvider under
// "image://thumbnail/...", and the way back.
class ThumbnailUrl {
public:
    static constexpr const char* ProviderId = "thumbnail";
    static QUrl From(const Converters::ThumbnailRequest& request);
    // The request behind the id part of an address (what the provider is given).
    static std::optional<Converters::ThumbnailRequest> Parse(const QString& id);
};

} // namespace Velmora::Views
