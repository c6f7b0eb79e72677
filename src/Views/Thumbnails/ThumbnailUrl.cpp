/*
 * Converts a thumbnail request to an image address and back. From writes the kind as the path and
 * the other fields as the query items t, p, w and f; Parse receives the part after the provider's
 * name and reads the same items. The kind names and item keys must therefore agree in both
 * directions.
 */
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QUrlQuery>

namespace Velmora::Views {

using Converters::ThumbnailRequest;

namespace {
const char* KindName(ThumbnailRequest::Source kind) {
    switch (kind) {
    case ThumbnailRequest::Source::None: return "none";
    case ThumbnailRequest::Source::Fallback: return "fallback";
    case ThumbnailRequest::Source::File: return "file";
    case ThumbnailRequest::Source::Folder: return "folder";
    case ThumbnailRequest::Source::AccessFolder: return "accessfolder";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}
} // namespace

QUrl ThumbnailUrl::From(const ThumbnailRequest& request) {
    // An empty address leaves the image empty without asking the provider.
    if (request.Kind == ThumbnailRequest::Source::None) return {};
    QUrlQuery query;
    // The bytes themselves are encoded: a Linux name need not be UTF-8.
    query.addQueryItem(QStringLiteral("t"), QByteArray::fromStdString(request.Token).toPercentEncoding());
    query.addQueryItem(QStringLiteral("p"), QByteArray::fromStdString(request.Path).toPercentEncoding());
    query.addQueryItem(QStringLiteral("w"), QString::number(request.DecodeWidth));
    query.addQueryItem(QStringLiteral("f"), request.FallbackOnFailure ? QStringLiteral("1") : QStringLiteral("0"));
    // All three texts go into a single arg call, which replaces the markers in one pass; with
    // chained calls, an escape such as %20 in the query could be taken for a marker.
    return QUrl(QStringLiteral("image://%1/%2?%3")
                    .arg(QLatin1String(ProviderId), QLatin1String(KindName(request.Kind)),
                         query.toString(QUrl::FullyEncoded)));
}

std::optional<ThumbnailRequest> ThumbnailUrl::Parse(const QString& id) {
    // "file?w=96&f=1" splits into the kind "file" and the query "w=96&f=1". Without a question
    // mark the query is empty, so the width check below refuses the address.
    const auto mark = id.indexOf(QLatin1Char('?'));
    const QString kind = mark < 0 ? id : id.left(mark);
    const QUrlQuery query(mark < 0 ? QString() : id.mid(mark + 1));
    ThumbnailRequest request;
    if (kind == QLatin1String("fallback")) request.Kind = ThumbnailRequest::Source::Fallback;
    else if (kind == QLatin1String("file")) request.Kind = ThumbnailRequest::Source::File;
    else if (kind == QLatin1String("folder")) request.Kind = ThumbnailRequest::Source::Folder;
    else if (kind == QLatin1String("accessfolder")) request.Kind = ThumbnailRequest::Source::AccessFolder;
    else return std::nullopt;
    const auto text = [&](const char* key) {
        // The value is fetched still encoded and decoded to raw bytes, so a byte such as %FF,
        // which is not valid UTF-8, comes back unchanged.
        return QByteArray::fromPercentEncoding(query.queryItemValue(QLatin1String(key), QUrl::FullyEncoded).toUtf8())
            .toStdString();
    };
    request.Token = text("t");
    request.Path = text("p");
    bool ok = false;
    const uint width = query.queryItemValue(QStringLiteral("w")).toUInt(&ok);
    // Widths from 1 to 1024 pass; 0, 1025, a negative number, other text and a missing item are
    // refused.
    if (!ok || width == 0 || width > 1024) return std::nullopt;
    request.DecodeWidth = width;
    // Anything but "1", a missing item included, means no fallback.
    request.FallbackOnFailure = query.queryItemValue(QStringLiteral("f")) == QLatin1String("1");
    return request;
}

} // namespace Velmora::Views
