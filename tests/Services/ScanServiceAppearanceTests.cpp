/*
 * Runs one image scan by appearance from files on disk to grouped duplicates, using real image
 * services and a real database instead of fakes. Settings are saved first, then the service
 * container is filled, then the picture tree is written and walked. The database object links the
 * stages: the walk stores its records there, and the grouping reads them back. The log is the
 * second output, showing how the unreadable file was handled.
 */
#include "ImageTestFiles.h"
#include "Interfaces/IDuplicatesGroupingService.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/DBContextService.h"
#include "Services/IO/SkiaImageIOService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/Operations/SkiaImageMathOperations.h"
#include "Services/Operations/SkiaImageOperations.h"
#include "Services/ScanService.h"
#include "Shared/Utility.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace Velmora;
using DataModel::Model::SettingsModel;

// The whole appearance road as the scan page runs it: the image kind with SameAppearance,
// the walk dispatching to the appearance measuring, the stored records, the grouping.
TEST(ScanServiceAppearance, AnImageScanStoresOneSetOfTheCopiesOfOnePicture) {
    auto dispatcher = Tests::TestDispatcher();
    // Locals are destroyed in reverse order, so the data directory declared here outlives the
    // local db pointer below.
    Tests::ScopedDataDir data;
    Tests::TempDir logDir, tree;
    Platform::Log::Configure((logDir.Path() / "log.txt").string(), 1 << 24);
    auto db = std::make_shared<Services::DBContextService>();
    db->MigrateDB();
    auto settings = db->JQSettings();
    settings.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameAppearance;
    settings.ScanServiceType = SettingsModel::ScanType::Image;
    settings.ExcludeFileSizeFilter = SettingsModel::ExcludeFileSize::None;
    db->UpdateSettings(settings);

    Platform::ServiceCollection services;
    // Each factory returns the same db object, so code resolving any of these three interfaces
    // shares the settings and records this test uses directly.
    services.AddSingleton<Interfaces::IJQSettingsContextService>([db] { return db; });
    services.AddSingleton<Interfaces::IExcludeFolderContextService>([db] { return db; });
    services.AddSingleton<Interfaces::IFileStorageContextService>([db] { return db; });
    services.AddSingleton<Interfaces::Core::IImageIOService, Services::IO::SkiaImageIOService>();
    services.AddSingleton<Interfaces::Core::IImageOperations, Services::Operations::SkiaImageOperations>();
    services.AddSingleton<Interfaces::Core::IImageMath, Services::Operations::SkiaImageMathOperations>();
    Platform::Ioc::Default().ResetForTests();
    Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());

    const auto photo = Tests::PhotoLike(1200, 900, 0);
    auto at = [&](const char* name) { return (tree.Path() / name).string(); };
    tree.MakeDir("sub");
    ASSERT_TRUE(Tests::SaveImage(photo, at("original.jpg"), 92));
    // Half scale turns 1200x900 into 600x450, so this copy differs in dimensions, format and
    // bytes, and only its appearance can match it to the original.
    ASSERT_TRUE(Tests::SaveImage(photo.resize(0.5), at("sub/resized.png")));
    ASSERT_TRUE(Tests::SaveImage(photo, at("sub/requality.jpg"), 45));
    ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(1200, 900, 3), at("other1.jpg"), 90));
    ASSERT_TRUE(Tests::SaveImage(Tests::PhotoLike(1200, 900, 5), at("other2.png")));
    tree.Write("broken.jpg", std::string(20000, 'x')); // not an image: logged, the rest goes on

    Services::ScanService scan;
    scan.Initialize(db, std::make_shared<Services::ImageScanComponentService>());
    Models::FolderModel folder;
    folder.FolderPath = tree.Str();
    folder.Folder = Tests::Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync(tree.Str()));
    // The token is added after Initialize because preparing a scan kind may clear the access list,
    // and the folder query needs a token that still resolves.
    folder.FolderToken = Platform::Storage::FutureAccessList::Add(folder.Folder);
    Tests::Await(scan.GetQueryListFromFolderModels({folder}));
    Tests::Await(scan.ProcessFiles(nullptr));

    auto grouping = Shared::Utility::GetDuplicatesGroupingService<std::uint64_t>(SettingsModel::ScanAlgorithm::SameAppearance);
    std::vector<std::set<std::string>> sets;
    for (auto& g : grouping->GetGroups(db->GetFileContentModels())) {
        sets.emplace_back();
        for (auto& m : g.Items) {
            // A zero here would mean a record was grouped without a measured appearance.
            EXPECT_NE(m.SimHash, 0u);
            // File names are unique across the tree, so the folder part can be dropped.
            sets.back().insert(std::filesystem::path(*m.Path).filename().string());
        }
    }
    // Fatal on mismatch, because the next line indexes sets[0].
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], (std::set<std::string>{"original.jpg", "resized.png", "requality.jpg"}));

    const auto log = Tests::ReadFile(logDir.Path() / "log.txt");
    EXPECT_NE(log.find("while processing file " + at("broken.jpg")), std::string::npos);
    // The log is shut down while its temporary directory still exists.
    Platform::Log::Shutdown();
    Platform::Ioc::Default().ResetForTests();
}
