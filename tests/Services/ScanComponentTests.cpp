/*
 * Checks how the scan components turn a kind of file into query options, and how the shared
 * utility builds the size and excluded-folder filters. The code under test looks its services up
 * in the default Ioc container, so the fixture registers one in-memory store there before a test
 * and clears the container after it. Tests steer the results by changing the store's fields
 * between calls. The components also empty the shared folder-access list.
 */
#include "Interfaces/ICustomExtensionContextService.h"
#include "Interfaces/IExcludeFolderContextService.h"
#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/AllFileTypeScanService.h"
#include "Services/ArchiveScanComponentService.h"
#include "Services/AudioScanComponentService.h"
#include "Services/CustomTypeScanComponentService.h"
#include "Services/DocScanComponentService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/UserLibraryScanComponentService.h"
#include "Services/VideoScanComponentService.h"
#include "Shared/Utility.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace Velmora::Platform::Storage;
using DataModel::Model::SettingsModel;
using Names = std::vector<std::string>;

namespace {

// Small in-memory stores standing in for the database-backed services.
struct Store : Interfaces::ICustomExtensionContextService,
               Interfaces::IExcludeFolderContextService,
               Interfaces::IJQSettingsContextService {
    // Tests write these fields directly; the Add and Remove methods below only report success and
    // change nothing.
    std::vector<std::optional<std::string>> extensions;
    std::vector<std::optional<std::string>> excluded;
    SettingsModel settings;

    bool AddCustomExtensions(std::vector<DataModel::Model::CustomExtensionModel>&) override { return true; }
    std::vector<DataModel::Model::CustomExtensionModel> GetCustomExtensions() override {
        std::vector<DataModel::Model::CustomExtensionModel> models;
        for (auto& e : extensions) models.push_back({0, e});
        return models;
    }
    bool RemoveCustomExtension(const std::string&) override { return true; }
    bool AddExcludedFolder(DataModel::Model::ExcludeFolderModel&) override { return true; }
    bool AddExcludedFolders(std::vector<DataModel::Model::ExcludeFolderModel>&) override { return true; }
    std::vector<DataModel::Model::ExcludeFolderModel> GetExcludedFolders() override {
        std::vector<DataModel::Model::ExcludeFolderModel> models;
        // Null and empty entries are passed on unchanged, so leaving them out is up to the code
        // under test.
        for (auto& p : excluded) models.push_back({0, p});
        return models;
    }
    bool RemoveExcludedFolder(const std::string&) override { return true; }
    SettingsModel JQSettings() override { return settings; }
    void UpdateSettings(const SettingsModel& s) override { settings = s; }
};

class ScanComponents : public ::testing::Test {
protected:
    void SetUp() override {
        Tests::TestDispatcher();
        store = std::make_shared<Store>();
        Platform::ServiceCollection services;
        // The factories hold copies of one shared_ptr, so a change a test makes through store is
        // seen behind all three interfaces.
        services.AddSingleton<Interfaces::ICustomExtensionContextService>([s = store] { return s; });
        services.AddSingleton<Interfaces::IExcludeFolderContextService>([s = store] { return s; });
        services.AddSingleton<Interfaces::IJQSettingsContextService>([s = store] { return s; });
        Platform::Ioc::Default().ResetForTests();
        Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());
    }
    // Runs before the fixture's members are destroyed, so the container is reset while the store
    // and the data folder still exist.
    void TearDown() override { Platform::Ioc::Default().ResetForTests(); }

    Tests::ScopedDataDir data;
    std::shared_ptr<Store> store;
};

// Order matters in these lists: whole vectors are compared, so an extension moved or doubled in a
// component fails the test.
const Names kImages{".jpg", ".jpeg", ".png", ".gif", ".heif", ".tiff", ".tif", ".bmp", ".heic"};
const Names kDocs{".azw", ".azw3", ".pdf", ".doc", ".docx", ".rtf", ".odt", ".ods", ".djvu", ".xls", ".xlsx", ".ppt", ".pptx", ".mobi", ".epub"};
const Names kAudio{".mp3", ".wav", ".wma", ".m4a", ".flac", ".aac", ".asx", ".asf", ".midi"};
const Names kVideo{".mp4", ".avi", ".vob", ".mkv", ".flv", ".3gp", ".mov", ".wmv"};
const Names kArchive{".rar", ".zip", ".iso", ".tar", ".gz", ".7z", ".cab", ".dmg"};

Names Concat(std::initializer_list<Names> lists) {
    Names all;
    for (const auto& l : lists) all.insert(all.end(), l.begin(), l.end());
    return all;
}
// Drops the last entry, so .heic must stay at the end of kImages. Being defined later in the same
// file, it is also initialised after kImages.
const Names kImagesNoHeic(kImages.begin(), kImages.end() - 1);

} // namespace

TEST_F(ScanComponents, EachKindBuildsItsExtensionListAndTheSharedOptions) {
    // The two combined kinds join the same lists in different orders. With no custom extensions
    // stored, the custom kind yields the single entry .LOL, while the all kind adds nothing.
    struct Case {
        const char* name;
        std::shared_ptr<Interfaces::IScanComponentService> component;
        Names expected;
    } cases[] = {
        {"image", std::make_shared<Services::ImageScanComponentService>(), kImages},
        {"doc", std::make_shared<Services::DocScanComponentService>(), kDocs},
        {"audio", std::make_shared<Services::AudioScanComponentService>(), kAudio},
        {"video", std::make_shared<Services::VideoScanComponentService>(), kVideo},
        {"archive", std::make_shared<Services::ArchiveScanComponentService>(), kArchive},
        {"library", std::make_shared<Services::UserLibraryScanComponentService>(), Concat({kImagesNoHeic, kDocs, kAudio, kArchive, kVideo})},
        {"all", std::make_shared<Services::AllFileTypeScanService>(), Concat({kImagesNoHeic, kAudio, kVideo, kDocs, kArchive})},
        {"custom", std::make_shared<Services::CustomTypeScanComponentService>(), {".LOL"}},
    };
    Tests::TempDir dir;
    for (const auto& c : cases) {
        // A token goes in before each call; otherwise the checks for an empty list would pass even
        // if a component left it alone.
        auto token = FutureAccessList::Add(std::make_shared<StorageFolder>(dir.Str(), ReadItemStatus(dir.Str())));
        auto options = c.component->InitializeComponents();
        EXPECT_EQ(options->FileTypeFilter(), c.expected) << c.name;
        EXPECT_EQ(options->FolderDepth(), FolderDepth::Deep) << c.name;
        EXPECT_EQ(options->IndexerOption(), IndexerOption::UseIndexerWhenAvailable) << c.name;
        EXPECT_EQ(options->PropertyPrefetch(), PropertyPrefetchOptions::BasicProperties) << c.name;
        EXPECT_EQ(options->PrefetchedProperties(), Names{"System.Size"}) << c.name;
        EXPECT_TRUE(options->ApplicationSearchFilter().empty()) << c.name;
        // Every call empties the folder-access list.
        EXPECT_FALSE(FutureAccessList::ContainsItem(token)) << c.name;
        EXPECT_EQ(FutureAccessList::Count(), 0u) << c.name;
    }
    // 8 image, 9 audio, 8 video, 15 document and 8 archive extensions.
    EXPECT_EQ(Concat({kImagesNoHeic, kAudio, kVideo, kDocs, kArchive}).size(), 48u);
}

TEST_F(ScanComponents, CustomExtensionsAreReadAfreshAndUsedAsStored) {
    Services::AllFileTypeScanService all;
    Services::CustomTypeScanComponentService custom;
    auto builtIn = Concat({kImagesNoHeic, kAudio, kVideo, kDocs, kArchive});
    // Stored text reaches the filter as it is: raw gets no dot, .LOG keeps its case and both
    // copies, and .jpg appears again beside the built-in one.
    store->extensions = {".LOG", "raw", ".jpg", ".LOG"};
    EXPECT_EQ(custom.InitializeComponents()->FileTypeFilter(), (Names{".LOG", "raw", ".jpg", ".LOG"}));
    EXPECT_EQ(all.InitializeComponents()->FileTypeFilter(), Concat({builtIn, {".LOG", "raw", ".jpg", ".LOG"}}));
    // The same service objects are asked again, so a list cached on first use would fail here.
    store->extensions = {".x"};
    EXPECT_EQ(custom.InitializeComponents()->FileTypeFilter(), Names{".x"});
    store->extensions.clear();
    EXPECT_EQ(all.InitializeComponents()->FileTypeFilter(), builtIn);

    // A store that is not available is the caller's failure, not an empty list.
    Platform::Ioc::Default().ResetForTests();
    // With nothing registered the two lookups fail differently: a runtime error from the
    // component, a logic error from the utility.
    Platform::Ioc::Default().ConfigureServices(Platform::ServiceCollection().BuildServiceProvider());
    EXPECT_THROW(custom.InitializeComponents(), std::runtime_error);
    EXPECT_THROW(Shared::Utility::GetApplicationSearchFilterParam(SettingsModel::ExcludeFileSize::None), std::logic_error);
}

// The filter names the files kept, in bytes, so a middle size is written as NOT around the
// excluded range. Both ends belong to that range: a file of 52,428,800 bytes is left out by Small
// and by Medium. With None the algorithm decides: content and appearance skip files up to 8192
// bytes, the others only empty ones. The value 9 matches none of the sizes above it and gives 8192
// even for SameName.
TEST_F(ScanComponents, SizeFilterFollowsTheSettingAndTheCriterion) {
    using A = SettingsModel::ScanAlgorithm;
    using E = SettingsModel::ExcludeFileSize;
    struct Case {
        E size;
        A algorithm;
        const char* filter;
    } cases[] = {
        {E::None, A::SameContent, "System.Size:>8192"},
        {E::None, A::SameAppearance, "System.Size:>8192"},
        {E::None, A::SameName, "System.Size:>0"},
        {E::None, A::SameSize, "System.Size:>0"},
        {E::None, A::SameNameSize, "System.Size:>0"},
        {E::Tiny, A::SameName, "System.Size:>1048576"},
        {E::Small, A::SameContent, "NOT (System.Size:>=1048576 AND System.Size:<=52428800)"},
        {E::Medium, A::SameContent, "NOT (System.Size:>=52428800 AND System.Size:<=250000000)"},
        {E::Large, A::SameSize, "NOT System.Size:>=250000000"},
        {static_cast<E>(9), A::SameName, "System.Size:>8192"},
    };
    for (const auto& c : cases) {
        // The algorithm is not an argument; the utility reads it from the registered settings
        // store.
        store->settings.ScanAlgorithmType = c.algorithm;
        EXPECT_EQ(Shared::Utility::GetApplicationSearchFilterParam(c.size), c.filter)
            << static_cast<int>(c.size) << "/" << static_cast<int>(c.algorithm);
    }
}

TEST_F(ScanComponents, ExcludedFolderFilterIsAppendedOnlyWhenFoldersAreStored) {
    EXPECT_EQ(Shared::Utility::AppendExcludedFolderFilter("System.Size:>8192"), "System.Size:>8192");
    store->excluded = {"/home/u/A", "/mnt/B"};
    EXPECT_EQ(Shared::Utility::AppendExcludedFolderFilter("System.Size:>8192"),
              "System.Size:>8192 AND System.FileName:* NOT (folder:\"/home/u/A\" OR folder:\"/mnt/B\" OR "
              "folder:\"/home/u/A/*\" OR folder:\"/mnt/B/*\")");
    // Empty entries would leave out every file; they are not filters.
    store->excluded = {std::nullopt, ""};
    EXPECT_EQ(Shared::Utility::AppendExcludedFolderFilter("System.Size:>0"), "System.Size:>0");

    // The list grows in place from 2 entries to 4, originals first, which is the order seen in the
    // filter above.
    Names paths{"/a", "/b"};
    Shared::Utility::AddNestedFolderPaths(paths);
    EXPECT_EQ(paths, (Names{"/a", "/b", "/a/*", "/b/*"}));
}
