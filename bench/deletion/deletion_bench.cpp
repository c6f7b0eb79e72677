// Deleting thousands of checked files to the trash through the duplicate-scan page, timed
// from Delete to the end of the run.
//   velmora-deletion-bench [SETS]   SETS sets of four copies (default 2000: 6 000 files go)
// The data folder and the trash are temporary; the files are made and scanned first.
#include "App/ServiceRegistration.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Async/ManualDispatcher.h"
#include "Platform/Dialogs/IDialogHost.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/DBContextService.h"
#include "ViewModels/ScanDuplicatesPageVM.h"
#include "Interfaces/IScanComponentService.h"
#include "Platform/Storage/QueryOptions.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;
using namespace Velmora;

namespace {

// Answers every dialog with its primary button at once.
class Yes : public Platform::IDialogHost {
public:
    Platform::Task<Platform::ContentDialogResult> Show(const Platform::ContentDialogRequest&) override {
        co_return Platform::ContentDialogResult::Primary;
    }
};

// Limits the scan to the extension the generated files carry, so nothing else in the tree could
// enter the counts.
class BinKind : public Interfaces::IScanComponentService {
public:
    std::shared_ptr<Platform::Storage::QueryOptions> InitializeComponents() override { return CreateQueryOptions({".bin"}); }
};

// Both parameters are taken by value because the coroutine may outlive the call: main passes a
// temporary string, and the copies in the coroutine's frame stay valid after the first suspension.
Platform::FireAndForget AddFolder(std::shared_ptr<ViewModels::ScanDuplicatesPageVM> vm, std::string path) {
    auto folder = co_await Platform::Storage::StorageFolder::GetFolderFromPathAsync(path);
    co_await vm->ProcessFolder(folder);
}

} // namespace

int main(int argc, char** argv) {
    const int sets = argc > 1 ? std::atoi(argv[1]) : 2000;
    const fs::path root = fs::temp_directory_path() / ("velmora-deletion-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "data");
    fs::create_directories(root / "share");
    ::setenv("VELMORA_DATA_DIR", (root / "data").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
    // The size differs for every set, so only the four copies within a set can match. For s = 300
    // each copy has 9300 bytes, filled with 300 % 251 = 49 and starting with 300 / 251 = 1. With
    // 2000 sets, each of the 50 folders gets 40 sets, or 160 files.
    for (int s = 0; s < sets; ++s) {
        std::string bytes(9000 + s, static_cast<char>(s % 251));
        bytes[0] = static_cast<char>(s / 251);
        fs::create_directories(root / "tree" / std::to_string(s % 50));
        for (int copy = 0; copy < 4; ++copy)
            std::ofstream(root / "tree" / std::to_string(s % 50) / (std::to_string(s) + "-" + std::to_string(copy) + ".bin"),
                          std::ios::binary)
                << bytes;
    }
    // Work queued for this thread is run by RunUntilIdle, so each asynchronous step below is
    // started and then drained before the next one relies on its result.
    auto dispatcher = std::make_shared<Platform::ManualDispatcher>();
    Platform::Dispatcher::SetCurrent(dispatcher);
    Platform::DialogHost::SetCurrent(std::make_shared<Yes>());
    App::ServiceRegistration::RegisterServices();
    Services::DBContextService db;
    db.MigrateDB();
    auto settings = db.JQSettings();
    // With the prompt off and the recycle bin chosen, the run goes straight to moving files into
    // the folder that is counted at the end.
    settings.DeletionPromptMode = DataModel::Model::SettingsModel::DeletionPrompt::Disable;
    settings.Deletion = DataModel::Model::SettingsModel::DeletionMode::RecycleBin;
    db.UpdateSettings(settings);

    auto vm = ViewModels::ScanDuplicatesPageVM::Create();
    vm->ScanComponentService = std::make_shared<BinKind>();
    AddFolder(vm, (root / "tree").string());
    dispatcher->RunUntilIdle();
    vm->ScanFolders();
    dispatcher->RunUntilIdle();
    int checked = 0;
    // Only rows with a zero set count are taken as files, and each checked one adds 1. The number
    // must be read before the deletion, which changes the rows.
    for (const auto& row : *vm->FileContentModels()) checked += row->DuplicateSetCount == 0 && row->FileChecked();

    const auto start = std::chrono::steady_clock::now();
    vm->DeleteDuplicates();
    dispatcher->RunUntilIdle();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int trashed = 0;
    // XDG_DATA_HOME points at the share folder, so the desktop trash keeps the moved files here,
    // one entry for each.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root / "share" / "Trash" / "files")) ++trashed;
    std::cout << "checked " << checked << ", in the trash " << trashed << ", records left " << db.GetFileContentModels().size()
              << ", seconds " << seconds << ", files/s " << (seconds > 0 ? trashed / seconds : 0) << "\n";
    fs::remove_all(root);
    // A mismatch gives a failing exit status, so a script can tell a partial deletion from a full
    // one without parsing the output.
    return trashed == checked ? 0 : 1;
}
