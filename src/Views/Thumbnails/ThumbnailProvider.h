#pragma once
#include <QCache>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

#include <memory>
#include <mutex>

namespace Velmora::Views {

// Serves "image://thumbnail/..." addresses (ThumbnailUrl) to QML. The item is reopened on
// the UI thread, only through the folder of its access token and a relative path inside
// it; image files are then decoded on a few worker threads at the decode width times the
// device pixel ratio. A failure gives an empty image, or the fallback picture where the
// request asks for it. Recent thumbnails are kept in a small cache for scrolling.
class ThumbnailProvider : public QQuickAsyncImageProvider {
public:
    explicit ThumbnailProvider(int workers = 3);
    ~ThumbnailProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    struct Shared; // state the responses and the jobs share with the provider

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace Velmora::Views
