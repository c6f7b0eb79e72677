/*
 * Drives the thumbnail image provider from request to finished picture, both directly and through
 * a QML Image. The fixture builds a temporary folder with a JPEG and a text file, registers that
 * folder in the static access list, and keeps the token that file and folder requests carry.
 * Requests become addresses, are handed to the provider as QML would hand them, and complete only
 * while the test dispatcher and the Qt event loop are run in turn. Results are compared with the
 * fallback picture or checked for size or null, and one test destroys a provider while its
 * requests are still pending.
 */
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

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

namespace Velmora::Tests {
namespace {

using Converters::ThumbnailRequest;
using S = ThumbnailRequest::Source;

class ThumbnailProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageHarness::Application();
        TestDispatcher();
        // The list is static, so entries left by an earlier test would otherwise still be there.
        Platform::Storage::FutureAccessList::Clear();
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The space, ampersand and percent sign make each request for this file depend on correct
        // escaping and unescaping in the address.
        jpeg_ = (dir_.Path() / "pics" / "photo & more 100%.jpg").string();
        std::filesystem::create_directories(dir_.Path() / "pics");
        ASSERT_TRUE(picture.save(QString::fromStdString(jpeg_), "JPEG"));
        text_ = dir_.Write("pics/notes.txt", "hello").string();
        outside_ = outsideDir_.Write("secret.jpg", "x").string();
        // The token covers "pics" only, not its parent, so paths elsewhere in the temporary
        // directory lie outside it.
        token_ = Platform::Storage::FutureAccessList::Add(
            Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync((dir_.Path() / "pics").string())));
    }

    // The image the provider answers for the request.
    QImage Request(const ThumbnailRequest& request) {
        const QUrl url = Views::ThumbnailUrl::From(request);
        // What QML hands the provider: the address without scheme and provider name.
        const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        std::unique_ptr<QQuickImageResponse> response(provider_.requestImageResponse(id, QSize()));
        // The spy must be attached before the dispatcher runs, or a quick finish would go
        // uncounted.
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // Each round runs the dispatcher's queued work, then gives Qt up to 10 ms to deliver the
        // signal; 200 rounds bound the waiting at about two seconds.
        for (int i = 0; i < 200 && finished.isEmpty(); ++i) {
            TestDispatcher()->RunUntilIdle();
            finished.wait(10);
        }
        EXPECT_EQ(finished.count(), 1);
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        // A response without a factory yields a null image, which callers read as refusal. The
        // fixed format lets results be compared with the fallback's RGBA pixels.
        return factory ? factory->image().convertToFormat(QImage::Format_RGBA8888) : QImage();
    }

    TempDir dir_, outsideDir_;
    std::string jpeg_, text_, outside_, token_;
    // Declared last, so it is destroyed first, while the temporary directories still exist.
    Views::ThumbnailProvider provider_;
};

TEST_F(ThumbnailProviderTest, FilesAndFoldersByTheirRequests) {
    const QImage fallback = [] {
        const auto t = Platform::Thumbnails::Fallback(100);
        // QImage only wraps the pixel buffer, which dies with t on return; copy() gives the result
        // its own pixels.
        return QImage(t.Rgba.data(), t.Width, t.Height, QImage::Format_RGBA8888).copy();
    }();
    ASSERT_EQ(fallback.width(), 100);

    const QImage photo = Request({S::File, token_, jpeg_, 80, false});
    EXPECT_EQ(photo.width(), 80);
    // The proportions are kept: 400x200 scaled to width 80 gives height 200 * 80 / 400 = 40.
    EXPECT_EQ(photo.height(), 40);
    // Asked again: the same picture (from the cache).
    EXPECT_EQ(Request({S::File, token_, jpeg_, 80, false}).size(), photo.size());

    // A name that is not UTF-8 reaches its file unchanged.
    const auto oddName = (dir_.Path() / "pics" / "\xFF\xFE.jpg").string();
    std::filesystem::copy_file(jpeg_, oddName);
    EXPECT_EQ(Request({S::File, token_, oddName, 80, false}).size(), photo.size());

    // A file request that is refused gives no image, unlike the failing folder requests below.
    EXPECT_TRUE(Request({S::File, "unknown-token", jpeg_, 80, false}).isNull());
    EXPECT_TRUE(Request({S::File, token_, outside_, 80, false}).isNull()) << "a path leading out of its folder";
    // The path begins with the permitted folder, but its two ".." steps climb above the temporary
    // directory, so comparing prefixes alone would let it through.
    EXPECT_TRUE(Request({S::File, token_, (dir_.Path() / "pics" / ".." / ".." / "x.jpg").string(), 80, false}).isNull());
    EXPECT_FALSE(Request({S::File, token_, text_, 80, false}).isNull()) << "a text file shows its icon or the fallback";

    // Folder thumbnails that fail show the fallback picture.
    EXPECT_EQ(Request({S::AccessFolder, "unknown-token", "", 100, true}), fallback);
    EXPECT_EQ(Request({S::Folder, "", (dir_.Path() / "gone").string(), 100, true}), fallback);
    EXPECT_EQ(Request({S::Fallback, "", "", 100, true}), fallback);
    EXPECT_EQ(Request({S::AccessFolder, token_, "", 100, true}).width(), 100);
}

TEST_F(ThumbnailProviderTest, FoldersAndOtherFilesShowTheIconThemesIcons) {
    const auto fallbackAt = [](int width) {
        const auto t = Platform::Thumbnails::Fallback(width);
        return QImage(t.Rgba.data(), t.Width, t.Height, QImage::Format_RGBA8888).copy();
    };
    // The packaged picture is the last resort only, when the theme has no icon.
    const QImage folder = Request({S::AccessFolder, token_, "", 100, true});
    // Checked first because a null image also differs from the fallback and would satisfy the next
    // expectation.
    ASSERT_FALSE(folder.isNull());
    EXPECT_NE(folder, fallbackAt(100));
    const QImage text = Request({S::File, token_, text_, 80, false});
    ASSERT_FALSE(text.isNull());
    // The fallback is made at the width actually received, since images of different sizes are
    // unequal whatever they show.
    EXPECT_NE(text, fallbackAt(text.width()));
}


// A grey PNG of the given size, written quickly: its rows of zeros compress to little.
void WriteLargePng(const std::string& path, std::uint32_t side) {
    // PNG stores integers with the high byte first: 12000 is 0x2EE0 and becomes 00 00 2E E0.
    auto be32 = [](std::string& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        // The length counts the data alone, whereas the checksum below covers type and data.
        be32(out, static_cast<std::uint32_t>(data.size()));
        const std::string body = type + data;
        out += body;
        be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string header;
    be32(header, side);
    be32(header, side);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    header += std::string("\x08\x00\x00\x00\x00", 5);
    // One filter byte precedes the pixels of each row, one byte per pixel, so side 12000 takes
    // 12001 bytes.
    std::string row(side + 1, '\0'), idat;
    z_stream z{};
    deflateInit(&z, 1);
    std::string buffer(1 << 16, '\0');
    // The extra pass, y == side, supplies no input and only finishes the stream.
    for (std::uint32_t y = 0; y <= side; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = y < side ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < side ? Z_NO_FLUSH : Z_FINISH;
        // A completely filled buffer may mean more output is pending, so deflate runs again until
        // it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            idat.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    std::ofstream(path, std::ios::binary) << png;
}

// When the provider goes (the window closed), pictures not yet begun are never shown:
// those still being opened and those still waiting for a worker alike; only a decode under
// way is waited for.
TEST_F(ThumbnailProviderTest, AProviderThatGoesDropsThePicturesNotYetBegun) {
    const auto large = (dir_.Path() / "pics" / "large.png").string();
    WriteLargePng(large, 12000);
    auto dispatcher = TestDispatcher();
    // Responses outlive the provider's block so their signals can still be counted afterwards; the
    // spies, declared later, are destroyed before the responses they watch.
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    std::vector<std::unique_ptr<QSignalSpy>> finished;
    {
        Views::ThumbnailProvider provider(1);
        auto ask = [&](const std::string& path) {
            const QUrl url = Views::ThumbnailUrl::From({S::File, token_, path, 80, false});
            const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
            responses.emplace_back(provider.requestImageResponse(id, QSize()));
            finished.push_back(std::make_unique<QSignalSpy>(responses.back().get(), &QQuickImageResponse::finished));
        };
        ask(large);
        // The dispatcher is not run inside this block, so work queued on it is still waiting when
        // the provider is destroyed.
        for (int i = 0; i < 3; ++i) ask(jpeg_);
    }
    // Gives leftover queued work its chance to run, so a late finish would show up in the counts.
    dispatcher->RunUntilIdle();
    for (std::size_t i = 0; i < finished.size(); ++i) EXPECT_EQ(finished[i]->count(), 0) << i;
}

TEST_F(ThumbnailProviderTest, AnImageInAWindowLoadsTheThumbnailAsynchronously) {
    PageHarness harness;
    // The engine takes ownership of the provider, hence the bare new.
    harness.Engine()->addImageProvider(QLatin1String(Views::ThumbnailUrl::ProviderId), new Views::ThumbnailProvider());
    QQmlComponent component(harness.Engine());
    // The QML pixmap cache is off, so the picture has to come from the provider.
    component.setData("import QtQuick\nImage { asynchronous: true; sourceSize.width: 80; cache: false }", QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_NE(image, nullptr);
    image->setProperty("source", Views::ThumbnailUrl::From({S::File, token_, jpeg_, 80, false}));
    ASSERT_TRUE(harness.WaitFor([&] {
        const int status = image->property("status").toInt();
        return status == 1 || status == 3; // Ready or Error: the load has ended
    }));
    EXPECT_EQ(image->property("status").toInt(), 1); // Image.Ready
    EXPECT_EQ(image->property("implicitWidth").toInt(), 80);
}

} // namespace
} // namespace Velmora::Tests
