/*
 * Checks the converters that turn model values into display text, visibility, flags and thumbnail
 * requests, and the selectors that choose a row template. Values pass through the Convert helper,
 * which calls the converter by its base interface and unpacks the typed result from std::any.
 * These converters work in one direction, and ConvertBack throws for each of them.
 */
#include "Converters/BoolToVisibilityConverter.h"
#include "Converters/DuplicatesTotalSizeConverter.h"
#include "Converters/EmptyFolderImageConverter.h"
#include "Converters/FileSizeFormatConverter.h"
#include "Converters/FileToImageConverter.h"
#include "Converters/FolderToImageConverter.h"
#include "Converters/InverseBoolConverter.h"
#include "Converters/SetCountStringConverter.h"
#include "Converters/ThumbnailRequest.h"
#include "Converters/VisibilityInverseConverter.h"
#include "Models/FileContentModelToDisplay.h"
#include "Models/FolderContentModelToDisplay.h"
#include "Platform/Mvvm/Visibility.h"
#include "Platform/Resources.h"
#include "Platform/Storage/StorageFolder.h"
#include "Shared/DataTemplateSelectorForEmptyFolders.h"
#include "Shared/DataTemplateStyleSelector.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace Velmora::Tests {
namespace {

using namespace Converters;
using Platform::Visibility;

// std::any_cast demands the exact type, so a converter that returns, say, an int where a bool is
// expected throws here and fails the test. The inputs are spelled std::uint64_t or std::int32_t
// for the same reason: std::any keeps the type it was given and does not widen it.
template <typename T>
T Convert(const IValueConverter& c, const std::any& value) {
    return std::any_cast<T>(c.Convert(value, typeid(T), {}, {}));
}

TEST(ConverterTest, TextConverters) {
    EXPECT_EQ(Convert<std::string>(FileSizeFormatConverter(), std::uint64_t{0}), "0 B");
    // 1536 / 1024 is 1.5, which is shown without decimals as 2.
    EXPECT_EQ(Convert<std::string>(FileSizeFormatConverter(), std::uint64_t{1536}), "2 KB");
    EXPECT_EQ(Convert<std::string>(DuplicatesTotalSizeConverter(), std::uint64_t{1536}),
              "2 KB " + Platform::Resources::GetString("CanBeDeletedText"));
    EXPECT_EQ(Convert<std::string>(SetCountStringConverter(), std::int32_t{12}),
              Platform::Resources::GetString("SetText") + " - 12");
    // The expected texts above are built with GetString too, so a blank resource would match
    // itself there. These two checks pin the resources down.
    EXPECT_FALSE(Platform::Resources::GetString("CanBeDeletedText").empty());
    EXPECT_EQ(Platform::Resources::GetString("SetText"), "Set");
}

TEST(ConverterTest, VisibilityAndFlagConverters) {
    EXPECT_EQ(Convert<Visibility>(VisibilityInverseConverter(), Visibility::Visible), Visibility::Collapsed);
    EXPECT_EQ(Convert<Visibility>(VisibilityInverseConverter(), Visibility::Collapsed), Visibility::Visible);
    // By name, case-sensitively: "visible" is not the visible value.
    EXPECT_EQ(Convert<Visibility>(VisibilityInverseConverter(), std::string("Visible")), Visibility::Collapsed);
    EXPECT_EQ(Convert<Visibility>(VisibilityInverseConverter(), std::string("visible")), Visibility::Visible);
    EXPECT_EQ(Convert<Visibility>(BoolToVisibilityConverter(), true), Visibility::Visible);
    EXPECT_EQ(Convert<Visibility>(BoolToVisibilityConverter(), false), Visibility::Collapsed);
    EXPECT_FALSE(Convert<bool>(InverseBoolConverter(), true));
    EXPECT_TRUE(Convert<bool>(InverseBoolConverter(), false));
}

TEST(ConverterTest, ImageConvertersGiveTheRequestAndItsFailureRule) {
    TestDispatcher();
    auto file = std::make_shared<Models::FileContentModelToDisplay>();
    file->AccessKey = "token";
    file->SetPath("/pics/a.jpg");
    auto emptyFolder = std::make_shared<Models::FolderContentModelToDisplay>();
    emptyFolder->AccessKey = "chosen";
    TempDir dir;
    // The folder object comes from a directory that exists on disk, so its path can be compared
    // with the request below.
    auto folder = Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync(dir.Str()));
    using S = ThumbnailRequest::Source;

    // The request takes the access key and path from the row as they are. File requests end in 80
    // and false, while both kinds of folder request below end in 100 and true.
    EXPECT_EQ(Convert<ThumbnailRequest>(FileToImageConverter(), file), (ThumbnailRequest{S::File, "token", "/pics/a.jpg", 80, false}));
    // A value of a foreign type gives the kind None and does not throw.
    EXPECT_EQ(Convert<ThumbnailRequest>(FileToImageConverter(), std::string("not a row")).Kind, S::None);
    EXPECT_EQ(Convert<ThumbnailRequest>(FolderToImageConverter(), folder), (ThumbnailRequest{S::Folder, "", dir.Str(), 100, true}));
    // A null pointer of the right type is treated differently from a foreign value: it gives
    // Fallback, not None.
    EXPECT_EQ(Convert<ThumbnailRequest>(FolderToImageConverter(), std::shared_ptr<Platform::Storage::StorageFolder>()).Kind,
              S::Fallback);
    // The row has an access key but no path set, and the request names the folder by that key
    // alone.
    EXPECT_EQ(Convert<ThumbnailRequest>(EmptyFolderImageConverter(), emptyFolder),
              (ThumbnailRequest{S::AccessFolder, "chosen", "", 100, true}));
}

TEST(ConverterTest, ConvertBackIsNotImplemented) {
    // Named objects, because the loop below goes through base pointers that need them alive.
    const FileSizeFormatConverter a;
    const DuplicatesTotalSizeConverter b;
    const SetCountStringConverter c;
    const FileToImageConverter d;
    const FolderToImageConverter e;
    const EmptyFolderImageConverter f;
    const VisibilityInverseConverter g;
    const BoolToVisibilityConverter h;
    const InverseBoolConverter i;
    for (const IValueConverter* converter : std::initializer_list<const IValueConverter*>{&a, &b, &c, &d, &e, &f, &g, &h, &i})
        EXPECT_THROW(converter->ConvertBack(std::string("x"), typeid(void), {}, {}), NotImplementedException);
}

TEST(TemplateSelectorTest, HeaderRowsGetTheSeparator) {
    auto header = std::make_shared<Models::FileContentModelToDisplay>();
    // A header row has both of these set, while the plain row keeps its defaults. The test does
    // not tell which of the two the selector goes by.
    header->IsDuplicateSetCompleted = true;
    header->DuplicateSetCount = 1;
    auto file = std::make_shared<Models::FileContentModelToDisplay>();
    const Shared::DataTemplateStyleSelector files;
    EXPECT_EQ(files.SelectTemplateCore(header), "SeparatorTemplate");
    EXPECT_EQ(files.SelectTemplateCore(file), "DuplicateFileTemplate");

    auto folderHeader = std::make_shared<Models::FolderContentModelToDisplay>();
    // Folder rows have their own mark: a serial count of 2 makes a header, and the default makes
    // an ordinary row.
    folderHeader->FolderSerialCount = 2;
    auto folder = std::make_shared<Models::FolderContentModelToDisplay>();
    const Shared::DataTemplateSelectorForEmptyFolders folders;
    EXPECT_EQ(folders.SelectTemplateCore(folderHeader), "SeparatorTemplate");
    EXPECT_EQ(folders.SelectTemplateCore(folder), "EmptyFolderTemplate");
}

} // namespace
} // namespace Velmora::Tests
