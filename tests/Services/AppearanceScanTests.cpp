/*
 * Exercises AppearanceScan from opening files to storing grouped records, with images written to a
 * temporary folder. The walking tests start a task, run the dispatcher until idle and only then
 * read the task's result, because the scan's coroutines advance on that dispatcher. One test
 * checks the order of records and the reporting of a failing file, another checks which files end
 * up sharing a stored SimHash. The last one calls the static Measure directly and compares it,
 * value for value and message for message, with a slower reference computed from the fully decoded
 * bitmap.
 */
#include "AppearanceTestSupport.h"
#include "ImageTestFiles.h"
#include "Interfaces/Core/ImageDecodeException.h"
#include "Platform/Storage/StorageFile.h"
#include "Services/AppearanceScan.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using Platform::Storage::StorageFile;
using Services::AppearanceScan;
using Services::ImageData;

namespace {

// One call of the failure handler, kept by value so that it can be compared after the scan has
// finished; the exception is reduced to its message.
struct Failure {
    std::string path;
    std::uint64_t size;
    std::string token;
    std::string message;
};

// Hands the files to the scan one after another, as the file walk does.
Platform::Task<void> Walk(AppearanceScan& scan, std::vector<std::string> paths, std::string token) {
    // The paths and the token are taken by value, so they live in the coroutine's frame across
    // each co_await. The scan is only referenced and must outlive the returned task.
    for (const auto& path : paths) {
        auto opening = StorageFile::GetFileFromPathAsync(path);
        auto file = co_await opening;
        auto check = scan.CheckFilesBySimilarity(file, std::filesystem::file_size(path), token);
        // Waiting here hands over the next file only after this call has finished. That is not the
        // end of all measuring: CompletePendingMeasures, or the grouping, has to follow the walk.
        co_await check;
    }
}

std::vector<std::string> PathsOf(const std::vector<ImageData>& records) {
    std::vector<std::string> paths;
    for (const auto& r : records) paths.push_back(r.Path);
    return paths;
}

} // namespace

// ADD_FAILURE is reached only when nothing is thrown. An exception that is not a std::logic_error
// passes the catch and fails the test as well.
TEST(AppearanceScan, ServicesMustBeRegistered) {
    Tests::ImageServicesScope services(false);
    AppearanceScan scan;
    try {
        scan.LoadImageCoreSearchServices();
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "Image services are not properly configured.");
    }
}

// Several images are measured at once, yet the records keep the order in which the files
// were handed over, and a failing file is reported in its place and left out.
TEST(AppearanceScan, MeasuresInWalkOrderAndReportsFailures) {
    auto dispatcher = Tests::TestDispatcher();
    Tests::ImageServicesScope services;
    Tests::TempDir dir;
    std::vector<std::string> paths;
    // More than twice the limit on pending measures, so the walk has to get past a full set
    // repeatedly: a limit of 4 would give 11 files. The limit must be at least 1, since index 4 is
    // used below and needs five files.
    const int count = static_cast<int>(AppearanceScan::MaxPendingMeasures()) * 2 + 3;
    for (int i = 0; i < count; ++i) {
        const std::string path = (dir.Path() / ("img" + std::to_string(i) + ".png")).string();
        // The bad file sits among good ones and has a .png name, so it gets as far as decoding.
        // The temporary stream closes at the end of its statement, which puts the text on disk
        // before the walk opens the file.
        if (i == 4) {
            std::ofstream(path) << "not an image";
        } else {
            // Sizes vary so that the measuring times differ.
            ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(60 + (i * 97) % 500, 40 + i, i % 3), path));
        }
        paths.push_back(path);
    }

    AppearanceScan scan;
    scan.LoadImageCoreSearchServices();
    std::vector<Failure> failures;
    std::vector<std::string> order;
    // The handler captures local vectors by reference, so they have to exist until the last
    // pending measure has been completed.
    scan.SetFileFailureHandler([&](const std::shared_ptr<StorageFile>& file, std::uint64_t size,
                                   const std::string& token, std::exception_ptr error) {
        // An exception_ptr gives access to its exception only by rethrowing it, hence the throw
        // and catch within the handler.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            failures.push_back({file->Path(), size, token, e.what()});
        }
        order.push_back(file->Path());
    });
    auto walk = Walk(scan, paths, "tok");
    dispatcher->RunUntilIdle();
    walk.Result();
    // Measures may still be running when the walk ends; the records and failures are complete only
    // after this task.
    auto done = scan.CompletePendingMeasures();
    dispatcher->RunUntilIdle();
    done.Result();

    std::vector<std::string> measured = paths;
    measured.erase(measured.begin() + 4);
    EXPECT_EQ(PathsOf(scan.ImagesDataList()), measured);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, paths[4]);
    EXPECT_EQ(failures[0].size, std::filesystem::file_size(paths[4]));
    EXPECT_EQ(failures[0].token, "tok");
    EXPECT_EQ(failures[0].message, "Failed to decode image: " + paths[4]);

    // For i = 0 the loop wrote a picture of 60 + 0 by 40 + 0 pixels, and 40 * 100 / 60 = 66.7
    // rounds to the height of 67 expected below.
    const ImageData& first = scan.ImagesDataList()[0];
    EXPECT_EQ(first.Name, "img0.png");
    EXPECT_EQ(first.Token, "tok");
    EXPECT_EQ(first.Size, std::filesystem::file_size(paths[0]));
    EXPECT_EQ(first.Height, 67); // 60 x 40 scaled to width 100
    EXPECT_NE(first.PHash, 0u);
    EXPECT_GT(first.CentreDelta, 0);
    EXPECT_GT(first.ArkSPDelta, 0);
}

// The original photo, a resized copy and a copy re-encoded as JPEG at another quality form
// one stored set; clearly different pictures form none.
TEST(AppearanceScan, EndToEndGroupsCopiesOfOnePicture) {
    auto dispatcher = Tests::TestDispatcher();
    Tests::ImageServicesScope services;
    Tests::TempDir dir;
    // At width 100 this photo is 75 high, and so is its 600 x 450 copy, which lets them be
    // compared at all. The other 1200 x 900 pictures also come to 75, so only their measures can
    // keep them apart; the 800 x 800 one comes to 100.
    const auto photo = Tests::PhotoLike(1200, 900, 0);
    auto file = [&](const char* name) { return (dir.Path() / name).string(); };
    ASSERT_TRUE(Tests::SaveImage(photo, file("original.jpg"), 92));
    ASSERT_TRUE(Tests::SaveImage(photo.resize(0.5), file("resized.png")));
    ASSERT_TRUE(Tests::SaveImage(photo, file("requality.jpg"), 45));
    ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(1200, 900, 3), file("other1.jpg"), 90));
    ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(1200, 900, 5), file("other2.png")));
    ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(1200, 900, 7).flip(VIPS_DIRECTION_HORIZONTAL), file("other3.jpg"), 90));
    ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(800, 800, 2), file("square.jpg"), 90));
    // The three copies are interleaved with the other pictures, so grouping cannot rely on
    // neighbours in the walk.
    const std::vector<std::string> paths{file("other1.jpg"), file("original.jpg"), file("other2.png"),
                                         file("resized.png"), file("square.jpg"), file("requality.jpg"),
                                         file("other3.jpg")};

    AppearanceScan scan;
    scan.LoadImageCoreSearchServices();
    auto walk = Walk(scan, paths, "token-7");
    dispatcher->RunUntilIdle();
    walk.Result();
    // CompletePendingMeasures is not called here, so the expectations below also require the
    // grouping to take in measures still running when the walk ended.
    auto grouping = scan.ProcessGroupedSimilarImageFiles();
    dispatcher->RunUntilIdle();
    grouping.Result();
    EXPECT_TRUE(scan.ImagesDataList().empty());

    ASSERT_EQ(services.Storage->Calls.size(), 1u);
    const auto& records = services.Storage->Calls[0];
    // Stored records carry no group list: members of one group are recognised by their equal
    // SimHash.
    std::map<std::uint64_t, std::set<std::string>> sets;
    std::set<std::string> storedPaths;
    for (const auto& r : records) {
        EXPECT_TRUE(storedPaths.insert(*r.Path).second) << "stored twice: " << *r.Path;
        sets[r.SimHash].insert(*r.Path);
    }
    std::vector<std::set<std::string>> duplicateSets;
    // Pictures of a shared height that match nothing may be stored alone under their own
    // identifier, so sets of one are passed over. Two of the other pictures linked by mistake
    // would show up as a second set.
    for (const auto& [id, members] : sets)
        if (members.size() > 1) duplicateSets.push_back(members);
    ASSERT_EQ(duplicateSets.size(), 1u);
    EXPECT_EQ(duplicateSets[0], (std::set<std::string>{file("original.jpg"), file("resized.png"), file("requality.jpg")}));
    // The square picture is alone at its height and is never stored.
    EXPECT_EQ(storedPaths.count(file("square.jpg")), 0u);

    // The stored record of a group member.
    const auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return *r.Path == file("resized.png"); });
    ASSERT_NE(it, records.end());
    EXPECT_EQ(*it->Name, "resized.png");
    EXPECT_EQ(*it->AccessKey, "token-7");
    EXPECT_EQ(it->FileSize, std::filesystem::file_size(file("resized.png")));
    EXPECT_EQ(it->Hash, 0u);
    EXPECT_FALSE(it->NSHash.has_value());
    const auto created = StorageFile(file("resized.png"), Platform::Storage::ReadItemStatus(file("resized.png"))).DateCreated();
    EXPECT_TRUE(it->CreatedDateStamp.EqualsExact(created));
    EXPECT_EQ(*it->CreatedDate, AppearanceScan::CreatedDateText(created));
}

// The last argument varies (60, -300, 0) while the hour stays as given: 0:07 becomes 12:07 AM and
// 15:45 becomes 03:45 PM, with no shift. Seconds are dropped, not rounded, so 12:00:59 reads 12:00
// PM.
TEST(AppearanceScan, CreationDateTextUsesTheStoredClockTime) {
    using Platform::DateTimeOffset;
    struct Case {
        DateTimeOffset stamp;
        const char* text;
    };
    const Case cases[] = {
        {DateTimeOffset::FromParts(2024, 3, 5, 0, 7, 9, 0, 60), "March 05, 2024 - 12:07 AM"},
        {DateTimeOffset::FromParts(2023, 11, 21, 15, 45, 0, 0, -300), "November 21, 2023 - 03:45 PM"},
        {DateTimeOffset::FromParts(1999, 12, 31, 12, 0, 59, 0, 0), "December 31, 1999 - 12:00 PM"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppearanceScan::CreatedDateText(c.stamp), c.text);
}

namespace {

// The measures as taken on the whole decoded bitmap: decode, centre colour, grey copy.
ImageData MeasureOnTheFullBitmap(const std::string& path) {
    // Only the measures are filled in; path, name, size and token keep their defaults, so callers
    // must not compare whole records. A failure to load or measure is left to propagate, which
    // FailureOf relies on.
    Services::IO::SkiaImageIOService io;
    Services::Operations::SkiaImageOperations operations;
    Services::Operations::SkiaImageMathOperations math;
    auto bitmap = io.LoadBitmap(path);
    ImageData data;
    // The colour has to come from the decoded bitmap, as the copy made next is grey and scaled to
    // width 100.
    data.CropColRectDeltaPrecision = operations.GetCropRectColDelta(bitmap.get());
    auto gray = operations.ConvertToGrayScale(bitmap.get(), 100);
    Services::AppearanceScan::MeasureGray(math, *gray, data);
    return data;
}

// An empty result means that nothing was thrown, so a caller comparing two results must also check
// that the expected one is not empty.
std::string FailureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

// The scan takes its measures while each image is decoded, without its full-size bitmap:
// every value equals the one taken on the whole decoded bitmap, for every kind of image
// the scan meets, and so does every failure.
TEST(AppearanceScan, MeasuresTakenWhileDecodingEqualThoseOfTheFullBitmap) {
    Tests::TempDir dir;
    Services::IO::SkiaImageIOService io;
    Services::Operations::SkiaImageOperations operations;
    Services::Operations::SkiaImageMathOperations math;
    const auto photo = Tests::PhotoLike(1500, 1000, 4);
    // The x coordinate runs from 0 to 1499, and 1499 / 6 is just under 250, so the ramp fits an
    // unsigned byte without clipping and gives transparency that varies across the picture.
    const auto alpha = (vips::VImage::xyz(1500, 1000)[0] / 6).cast(VIPS_FORMAT_UCHAR);
    // The list varies channels, bit depth, colour space and format; the last two pictures are
    // narrower than the 100 pixels of the grey copy and so have to be enlarged.
    const std::vector<std::pair<std::string, vips::VImage>> images{
        {"photo.jpg", photo},
        {"half.png", photo.resize(0.5)},
        {"alpha.png", photo.bandjoin(alpha)},
        {"grey.jpg", photo.colourspace(VIPS_INTERPRETATION_B_W)},
        {"deep.tif", photo.colourspace(VIPS_INTERPRETATION_RGB16)},
        {"cmyk.jpg", photo.colourspace(VIPS_INTERPRETATION_CMYK)},
        {"small.bmp", Tests::PhotoLike(90, 61, 2)},
        {"narrow.png", Tests::PhotoLike(3, 200, 1)},
    };
    for (const auto& [name, image] : images) {
        const std::string path = (dir.Path() / name).string();
        // A kind that cannot be saved here is passed over without failing the test.
        if (!Tests::SaveImage(image, path, name.ends_with(".jpg") ? 85 : 0)) continue;
        SCOPED_TRACE(name);
        const auto measured = AppearanceScan::Measure(io, operations, math, name, path, {}, 1, "t");
        ASSERT_TRUE(measured);
        const ImageData expected = MeasureOnTheFullBitmap(path);
        EXPECT_EQ(measured->Height, expected.Height);
        EXPECT_EQ(measured->CropColRectDeltaPrecision, expected.CropColRectDeltaPrecision);
        // All comparisons are exact, floating-point ones included: a tolerance would hide a
        // difference between the two ways of decoding.
        EXPECT_EQ(std::vector({measured->TL, measured->TR, measured->CentreAVG, measured->BL, measured->BR}),
                  std::vector({expected.TL, expected.TR, expected.CentreAVG, expected.BL, expected.BR}));
        EXPECT_EQ(measured->CentreDelta, expected.CentreDelta);
        EXPECT_EQ(measured->ArkSPDelta, expected.ArkSPDelta);
        EXPECT_EQ(measured->PHash, expected.PHash);
    }

    const std::string text = (dir.Path() / "text.jpg").string();
    std::ofstream(text) << "not an image";
    const std::string thin = (dir.Path() / "thin.png").string();
    ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(1, 10), thin));
    const std::string tall = (dir.Path() / "tall.png").string();
    ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(2, 2003), tall));
    // Both PNGs were saved successfully, so their failures arise in loading or measuring. Each
    // message must match the reference's, and the emptiness check keeps two successes from passing
    // as equal failures.
    for (const auto& path : {text, thin, tall}) {
        SCOPED_TRACE(path);
        const auto expected = FailureOf([&] { MeasureOnTheFullBitmap(path); });
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(FailureOf([&] { AppearanceScan::Measure(io, operations, math, "x", path, {}, 1, "t"); }), expected);
    }
}
