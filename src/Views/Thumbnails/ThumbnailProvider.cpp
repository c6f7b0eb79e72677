#include "Views/Thumbnails/ThumbnailProvider.h"

#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/PacedLane.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Thumbnails/Thumbnails.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QGuiApplication>
#include <QRunnable>

#include <atomic>
#include <cmath>

namespace Velmora::Views {

using Converters::ThumbnailRequest;
using Platform::ThumbnailImage;
using Platform::Thumbnails;

struct ThumbnailProvider::Shared {
    QThreadPool pool;
    // The provider has gone: a request whose item was still being opened shows nothing.
    std::atomic<bool> closed{false};
    std::mutex cacheMutex;
    QCache<QString, QImage> cache{512};
    // The theme icons, drawn on the GUI thread: the first of each type reads and scales its
    // picture file (milliseconds each), and a list shown for the first time asks for many
    // types at once.
    Platform::PacedLane icons;
};

namespace {

QImage ToQImage(const ThumbnailImage& t) {
    if (t.IsEmpty()) return {};
    QImage image(t.Rgba.data(), t.Width, t.Height, t.Width * 4, QImage::Format_RGBA8888);
    return image.copy(); // own the pixels
}

// The response and the work behind it meet here; the response may go first (engine shut
// down), so delivery checks that it is still there.
struct Pending {
    std::mutex mutex;
    class Response* response = nullptr;
    std::atomic<bool> cancelled{false};
};

class Response : public QQuickImageResponse {
public:
    explicit Response(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {
        std::lock_guard lock(pending_->mutex);
        pending_->response = this;
    }
    ~Response() override {
        std::lock_guard lock(pending_->mutex);
        pending_->response = nullptr;
    }
    QQuickTextureFactory* textureFactory() const override {
        std::lock_guard lock(imageMutex_);
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    void cancel() override { pending_->cancelled = true; }

    // Called once, from any thread.
    static void Deliver(const std::shared_ptr<Pending>& pending, QImage image) {
        std::lock_guard lock(pending->mutex);
        if (!pending->response) return;
        {
            std::lock_guard imageLock(pending->response->imageMutex_);
            pending->response->image_ = std::move(image);
        }
        emit pending->response->finished();
    }

private:
    std::shared_ptr<Pending> pending_;
    mutable std::mutex imageMutex_;
    QImage image_;
};

class Job : public QRunnable {
public:
    Job(std::function<void()> work) : work_(std::move(work)) {}
    void run() override { work_(); }

private:
    std::function<void()> work_;
};

// The dispatcher's note that an answer may still be posted, ended when the job is gone:
// run, or dropped from the queue when the provider goes.
struct BackgroundWork {
    BackgroundWork() { Platform::Dispatcher::Current().BeginBackgroundWork(); }
    ~BackgroundWork() { Platform::Dispatcher::Current().EndBackgroundWork(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
};

QImage Fallback(int width) { return ToQImage(Thumbnails::Fallback(width)); }

// The icon theme's picture for the item's type (the names of its type icon, read on a
// worker), else the fallback picture; GUI thread.
void DeliverIcon(const std::shared_ptr<Pending>& pending, const std::pair<std::string, std::string>& names, bool isFolder,
                 int width) {
    QImage image;
    try {
        auto icon = Thumbnails::ThemeIcon(names, isFolder, width);
        image = icon ? ToQImage(*icon) : Fallback(width);
    } catch (...) {
        image = {};
    }
    Response::Deliver(pending, std::move(image));
}

// Reopens the item (its status is read on a worker) and finishes on the UI thread, or hands
// an image file to a worker.
Platform::FireAndForget Resolve(std::shared_ptr<ThumbnailProvider::Shared> shared, std::shared_ptr<Pending> pending,
                                ThumbnailRequest request, int width, QString cacheKey) {
    const bool fallback = request.FallbackOnFailure;
    try {
        if (pending->cancelled) {
            Response::Deliver(pending, {});
            co_return;
        }
        std::shared_ptr<Platform::Storage::StorageFolder> folder;
        std::shared_ptr<Platform::Storage::StorageFile> file;
        switch (request.Kind) {
        case ThumbnailRequest::Source::File: {
            folder = co_await Platform::Storage::FutureAccessList::GetFolderAsync(request.Token);
            // GetFileAsync refuses a relative path that leads out of the folder.
            const auto relative = Platform::Storage::StorageFolder::GetRelativePath(folder->Path(), request.Path);
            file = co_await folder->GetFileAsync(relative);
            break;
        }
        case ThumbnailRequest::Source::AccessFolder:
            folder = co_await Platform::Storage::FutureAccessList::GetFolderAsync(request.Token);
            break;
        case ThumbnailRequest::Source::Folder:
            folder = co_await Platform::Storage::StorageFolder::GetFolderFromPathAsync(request.Path);
            break;
        default: throw std::invalid_argument("Nothing to show.");
        }
        if (shared->closed) co_return;
        if (file) {
            // The type check (the MIME database) and the decoding stay off the UI thread;
            // only a theme icon, which needs the GUI thread, comes back to it.
            const std::string path = file->Path();
            // A test dispatcher then knows that an answer may still be posted.
            auto background = std::make_shared<BackgroundWork>();
            shared->pool.start(new Job([shared, pending, path, width, cacheKey, background] {
                QImage image;
                bool isImage = false;
                try {
                    isImage = !pending->cancelled && Thumbnails::IsImageFile(path);
                    if (isImage) image = ToQImage(Thumbnails::DecodeImage(path, width));
                } catch (...) {
                    image = {};
                }
                if (!isImage && !pending->cancelled) {
                    std::pair<std::string, std::string> names;
                    try {
                        names = Thumbnails::TypeIconNames(path);
                    } catch (...) {
                    }
                    shared->icons.Enqueue(
                        [pending, names = std::move(names), width] { DeliverIcon(pending, names, false, width); });
                    return;
                }
                if (!image.isNull()) {
                    std::lock_guard lock(shared->cacheMutex);
                    shared->cache.insert(cacheKey, new QImage(image));
                }
                Response::Deliver(pending, std::move(image));
            }));
            co_return;
        }
        DeliverIcon(pending, {}, true, width);
    } catch (...) {
        QImage image;
        try {
            if (fallback) image = Fallback(width);
        } catch (...) {
        }
        Response::Deliver(pending, std::move(image));
    }
}

} // namespace

ThumbnailProvider::ThumbnailProvider(int workers) : shared_(std::make_shared<Shared>()) {
    shared_->pool.setMaxThreadCount(std::max(1, workers));
}

// The engine is going (the window closed): pictures not yet begun are never shown, so only
// the decodes already running are waited for; a long list of large pictures would otherwise
// keep the program from ending.
ThumbnailProvider::~ThumbnailProvider() {
    shared_->closed = true;
    shared_->pool.clear();
    shared_->pool.waitForDone();
}

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
    auto pending = std::make_shared<Pending>();
    auto* response = new Response(pending);
    // Answers known at once still arrive later: the caller connects to finished() only
    // after this returns.
    const auto answerLater = [&pending](QImage image) {
        Platform::Dispatcher::Current().Post([pending, image] { Response::Deliver(pending, image); });
    };
    const auto request = ThumbnailUrl::Parse(id);
    if (!request || request->Kind == ThumbnailRequest::Source::None) {
        answerLater({});
        return response;
    }
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const int width = std::max(requestedSize.width(), static_cast<int>(std::lround(request->DecodeWidth * ratio)));
    if (request->Kind == ThumbnailRequest::Source::Fallback) {
        answerLater(Fallback(width));
        return response;
    }
    const QString cacheKey = id + QLatin1Char('@') + QString::number(width);
    {
        std::lock_guard lock(shared_->cacheMutex);
        if (const QImage* cached = shared_->cache.object(cacheKey)) {
            answerLater(*cached);
            return response;
        }
    }
    // Tokens and storage are read on the UI thread only.
    auto shared = shared_;
    auto req = *request;
    Platform::Dispatcher::Current().Post([shared, pending, req, width, cacheKey] { Resolve(shared, pending, req, width, cacheKey); });
    return response;
}

} // namespace Velmora::Views
