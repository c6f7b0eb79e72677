#include "ScanEngineTestSupport.h"

#include "Interfaces/IDuplicatesGroupingService.h"
#include "Interfaces/IScanService.h"
#include "Models/DuplicateResultsSnapshot.h"
#include "Platform/Async/Progress.h"
#include "Platform/Log.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/ContentDialogService.h"
#include "Services/DBContextService.h"
#include "Services/MessageDialogService.h"
#include "Services/ScanService.h"
#include "Shared/Utility.h"
#include "Support/TestSupport.h"
#include "Tamsel/ZlibStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Velmora;
using DataModel::Model::FileContentModel;
using DataModel::Model::SettingsModel;
namespace fs = std::filesystem;

namespace {

// Passes records through to the database; runs a hook (on the store's thread) before each batch is stored.
class HookedFileStore : public Interfaces::IFileStorageContextService {
public:
    explicit HookedFileStore(std::shared_ptr<Services::DBContextService> db) : db_(std::move(db)) {}
    bool AddFiles(std::vector<FileContentModel>& m) override {
        if (OnAddFiles) OnAddFiles();
        return db_->AddFiles(m);
    }
    std::vector<FileContentModel> GetFileContentModels() override { return db_->GetFileContentModels(); }
    void MigrateDB() override { db_->MigrateDB(); }
    bool CleanFileContents() override { return db_->CleanFileContents(); }
    bool RemoveFileContents(const std::string& p) override { return db_->RemoveFileContents(p); }
    std::function<void()> OnAddFiles;

private:
    std::shared_ptr<Services::DBContextService> db_;
};

class BinComponent : public Interfaces::IScanComponentService {
public:
    std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() override {
        auto options = std::make_shared<Platform::Storage::QueryOptions>(Platform::Storage::CommonFileQuery::DefaultQuery,
                                                                        std::vector<std::string>{".bin"});
        options->SetFolderDepth(Platform::Storage::FolderDepth::Deep);
        options->SetPropertyPrefetch(Platform::Storage::PropertyPrefetchOptions::BasicProperties, {"System.Size"});
        Platform::Storage::FutureAccessList::Clear();
        return options;
    }
};

std::string Content(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + static_cast<unsigned char>(seed) * 7) % 251);
    return s;
}

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Odd names and files swapped under the walk, scanned through the engine's interface.
class HostileNameScanTest : public Tests::ScanEngineTest {
protected:
    void SetUp() override {
        ScanEngineTest::SetUp();
        auto s = db_->JQSettings();
        s.ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameContent;
        db_->UpdateSettings(s);
        store_ = std::make_shared<HookedFileStore>(db_);
        scan_ = std::make_shared<Services::ScanService>();
    }

    // A chosen folder, reached again through its folder-access token, walked to the end.
    // afterQueries runs once the folders are enumerated, before the walk.
    void Scan(const fs::path& folder, const std::function<void()>& afterQueries = {}) {
        scan_->Initialize(store_, std::make_shared<BinComponent>());
        Tests::Await(scan_->GetQueryListFromFolderModels({Folder(folder)}));
        if (afterQueries) afterQueries();
        auto progress = std::make_shared<Platform::Progress<double>>([](double) {});
        Tests::Await(scan_->ProcessFiles(progress));
        dispatcher_->RunUntilIdle();
    }

    std::vector<std::set<std::string>> ContentSets() {
        auto grouping = Shared::Utility::GetDuplicatesGroupingService<std::uint64_t>(SettingsModel::ScanAlgorithm::SameContent);
        std::vector<std::set<std::string>> sets;
        for (auto& g : grouping->GetGroups(db_->GetFileContentModels())) {
            sets.emplace_back();
            for (auto& m : g.Items) sets.back().insert(*m.Path);
        }
        return sets;
    }

    std::shared_ptr<HookedFileStore> store_;
    std::shared_ptr<Interfaces::IScanService> scan_;
};

} // namespace

// A name of the bytes FF FE (not UTF-8) inside a chosen folder of such a name: found by the
// scan, saved into a results file and read back byte for byte, moved to the trash and
// restorable from it.
TEST_F(HostileNameScanTest, ANameThatIsNotUtf8TravelsFromScanToTrashAndBack) {
    const fs::path folder = tree_.Path() / "chosen\xFF\xFE";
    const std::string odd = (folder / "\xFF\xFE.bin").string();
    const std::string plain = (folder / "copy.bin").string();
    tree_.Write("chosen\xFF\xFE/\xFF\xFE.bin", Content(20000, 'q'));
    tree_.Write("chosen\xFF\xFE/copy.bin", Content(20000, 'q'));

    Scan(folder);
    ASSERT_EQ(ContentSets(), (std::vector<std::set<std::string>>{{odd, plain}}));

    Models::DuplicateResultsSnapshot snapshot;
    for (auto& m : db_->GetFileContentModels()) {
        snapshot.Items.push_back({m.FileSize, std::nullopt, m.Name, std::string("d"), m.Path, false, 0, true});
    }
    const std::string results = (logDir_.Path() / "scanData.JQFR").string();
    Tests::Await(Tamsel::ZlibStorage::SaveAsync(results, snapshot));
    auto loaded = Tests::Await(Tamsel::ZlibStorage::LoadAsync<Models::DuplicateResultsSnapshot>(results));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, snapshot);
    std::optional<std::string> loadedPath;
    for (auto& item : loaded->Items)
        if (item.Path == odd) loadedPath = item.Path;
    ASSERT_TRUE(loadedPath);
    ASSERT_TRUE(fs::exists(*loadedPath));

    auto file = Tests::Await(Platform::Storage::StorageFile::GetFileFromPathAsync(*loadedPath));
    Tests::Await(file->DeleteAsync());
    EXPECT_FALSE(fs::exists(odd));
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    const std::string info = Tests::ReadFile(trash / "info" / "\xFF\xFE.bin.trashinfo");
    auto start = info.find("\nPath=");
    ASSERT_NE(start, std::string::npos) << info;
    auto end = info.find('\n', start + 1);
    const std::string recorded = info.substr(start + 6, end - start - 6);
    EXPECT_NE(recorded.find("chosen%FF%FE/%FF%FE.bin"), std::string::npos) << recorded;
    EXPECT_EQ(PercentDecoded(recorded), odd);
    // Restoring, as a file manager does it: the stored item goes back to the recorded path.
    fs::rename(trash / "files" / "\xFF\xFE.bin", PercentDecoded(recorded));
    EXPECT_EQ(Tests::ReadFile(odd), Content(20000, 'q'));
}

// The walk compares a file with the status the enumeration read: a file rewritten after that
// (before its keying reads it) is keyed by what it holds then. New bytes of the same size part
// it from its twin, whether they fall inside the sampled ranges or before them; a touch that
// keeps its bytes keeps the pair.
TEST_F(HostileNameScanTest, AFileRewrittenAfterTheEnumerationIsKeyedByItsNewContent) {
    struct Case {
        const char* what;
        std::size_t at; // the byte changed; npos: only the times change
        bool paired;
    };
    const auto twin = Content(20000, 'w');
    for (const Case c : {Case{"sampled byte", 3000, false}, Case{"byte before the samples", 100, false},
                         Case{"touch", std::string::npos, true}}) {
        SCOPED_TRACE(c.what);
        db_->CleanFileContents();
        fs::remove_all(tree_.Path() / "r");
        tree_.Write("r/a.bin", twin);
        const auto b = tree_.Write("r/b.bin", twin);
        for (int i = 0; i < 150; ++i) tree_.Write("r/m" + std::to_string(1000 + i) + ".bin", Content(9000 + i, 'm'));
        Scan(tree_.Path() / "r", [&] {
            auto bytes = twin;
            if (c.at != std::string::npos) bytes[c.at] ^= 0x5A;
            struct stat before {}, after {};
            ASSERT_EQ(::stat(b.c_str(), &before), 0);
            // Written until its status shows the change, however coarse the file system's clock.
            do {
                std::ofstream(b, std::ios::binary | std::ios::trunc) << bytes;
                ASSERT_EQ(::stat(b.c_str(), &after), 0);
            } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
        });
        const auto sets = ContentSets();
        EXPECT_EQ(sets.size(), c.paired ? 1u : 0u);
    }
}

// A file replaced by a pipe after the folder was enumerated is refused when it is opened;
// the scan ends instead of waiting for a writer that never comes. Swapped in before the walk,
// the keying meets the pipe and the file is not listed; swapped in with the first batch's
// store, the keying may have read the file already, and the walk never opens it again.
TEST_F(HostileNameScanTest, AFifoSwappedInAfterEnumerationDoesNotHangTheScan) {
    for (int i = 0; i < 750; ++i) tree_.Write("t/f" + std::to_string(1000 + i) + ".bin", Content(10000, 'p'));
    const std::string swapped = (tree_.Path() / "t" / "f1749.bin").string();
    for (const bool beforeTheWalk : {true, false}) {
        SCOPED_TRACE(beforeTheWalk ? "before the walk" : "with the first store");
        db_->CleanFileContents();
        if (!fs::is_regular_file(swapped)) {
            fs::remove(swapped);
            tree_.Write("t/f1749.bin", Content(10000, 'p'));
        }
        bool swappedIn = false;
        const auto swap = [&] {
            if (swappedIn) return;
            swappedIn = true;
            fs::remove(swapped);
            ASSERT_EQ(::mkfifo(swapped.c_str(), 0600), 0);
        };
        store_->OnAddFiles = beforeTheWalk ? std::function<void()>() : std::function<void()>(swap);
        // Should the walk block on the pipe, a writer opening it ends the wait and the test fails.
        std::atomic<bool> done{false}, rescued{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (done) return;
            int fd = ::open(swapped.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                rescued = true;
                ::close(fd);
            }
        });
        Scan(tree_.Path() / "t", beforeTheWalk ? std::function<void()>(swap) : std::function<void()>());
        done = true;
        watchdog.join();
        store_->OnAddFiles = nullptr;
        EXPECT_TRUE(swappedIn);
        EXPECT_FALSE(rescued);
        std::size_t stored = 0;
        for (auto& set : ContentSets()) stored += set.size();
        EXPECT_GE(stored, 100u);
        if (beforeTheWalk) {
            ASSERT_FALSE(ContentSets().empty());
            EXPECT_EQ(ContentSets().front().count(swapped), 0u);
        }
    }
}
