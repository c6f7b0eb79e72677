#include "PageHarness.h"
#include "Support/TestSupport.h"
#include "Converters/ThumbnailRequest.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Platform/Thumbnails/Thumbnails.h"
#include "Views/Thumbnails/ThumbnailProvider.h"
#include "Views/Thumbnails/ThumbnailUrl.h"

#include <QImage>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace Velmora::Tests {
namespace {

using Converters::ThumbnailRequest;
using S = ThumbnailRequest::Source;

class ThumbnailProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageHarness::Application();
        TestDispatcher();
        Platform::Storage::FutureAccessList::Clear();
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        jpeg_ = (dir_.Path() / "pics" / "photo & more 100%.jpg").string();
        std::filesystem::create_directories(dir_.Path() / "pics");
        ASSERT_TRUE(picture.save(QString::fromStdString(jpeg_), "JPEG"));
        text_ = dir_.Write("pics/notes.txt", "hello").string();
        outside_ = outsideDir_.Write("secret.jpg", "x").string();
        token_ = Platform::Storage::FutureAccessList::Add(
            Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync((dir_.Path() / "pics").string())));
    }

    // The image the provider answers for the request.
    QImage Request(const ThumbnailRequest& request) {
        const QUrl url = Views::ThumbnailUrl::From(request);
        // What QML hands the provider: the address without scheme and provider name.
        const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        std::unique_ptr<QQuickImageResponse> response(provider_.requestImageResponse(id, QSize()));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        for (int i = 0; i < 200 && finished.isEmpty(); ++i) {
            TestDispatcher()->RunUntilIdle();
            finished.wait(10);
        }
        EXPECT_EQ(finished.count(), 1);
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        return factory ? factory->image().convertToFormat(QImage::Format_RGBA8888) : QImage();
    }

    TempDir dir_, outsideDir_;
    std::string jpeg_, text_, outside_, token_;
    Views::ThumbnailProvider provider_;
};

TEST_F(ThumbnailProviderTest, FilesAndFoldersByTheirRequests) {
    const QImage fallback = [] {
        const auto t = Platform::Thumbnails::Fallback(100);
        return QImage(t.Rgba.data(), t.Width, t.Height, QImage::Format_RGBA8888).copy();
    }();
    ASSERT_EQ(fallback.width(), 100);

    const QImage photo = Request({S::File, token_, jpeg_, 80, false});
    EXPECT_EQ(photo.width(), 80);
    EXPECT_EQ(photo.height(), 40);
    // Asked again: the same picture (from the cache).
    EXPECT_EQ(Request({S::File, token_, jpeg_, 80, false}).size(), photo.size());

    // A name that is not UTF-8 reaches its file unchanged.
    const auto oddName = (dir_.Path() / "pics" / "\xFF\xFE.jpg").string();
    std::filesystem::copy_file(jpeg_, oddName);
    EXPECT_EQ(Request({S::File, token_, oddName, 80, false}).size(), photo.size());

    EXPECT_TRUE(Request({S::File, "unknown-token", jpeg_, 80, false}).isNull());
    EXPECT_TRUE(Request({S::File, token_, outside_, 80, false}).isNull()) << "a path leading out of its folder";
    EXPECT_TRUE(Request({S::File, token_, (dir_.Path() / "pics" / ".." / ".." / "x.jpg").string(), 80, false}).isNull());
    EXPECT_FALSE(Request({S::File, token_, text_, 80, false}).isNull()) << "a text file shows its icon or the fallback";

    // Folder thumbnails that fail show the fallback picture.
    EXPECT_EQ(Request({S::AccessFolder, "unknown-token", "", 100, true}), fallback);
    EXPECT_EQ(Request({S::Folder, "", (dir_.Path() / "gone").string(), 100, true}), fallback);
    EXPECT_EQ(Request({S::Fallback, "", "", 100, true}), fallback);
    EXPECT_EQ(Request({S::AccessFolder, token_, "", 100, true}).width(), 100);
}

TEST_F(ThumbnailProviderTest, AnImageInAWindowLoadsTheThumbnailAsynchronously) {
    PageHarness harness;
    harness.Engine()->addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
    QQmlComponent component(harness.Engine());
    component.setData("import QtQuick\nImage { asynchronous: true; sourceSize.width: 80; cache: false }", QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_NE(image, nullptr);
    image->setProperty("source", Views::ThumbnailUrl::From({S::File, token_, jpeg_, 80, false}));
    for (int i = 0; i < 200 && image->property("status").toInt() != 1; ++i) {
        harness.Pump();
        QTest::qWait(5);
    }
    EXPECT_EQ(image->property("status").toInt(), 1); // Image.Ready
    EXPECT_EQ(image->property("implicitWidth").toInt(), 80);
}

} // namespace
} // namespace Velmora::Tests
