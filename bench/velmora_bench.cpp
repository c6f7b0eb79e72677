// Runs one duplicate scan the way the duplicate-scan page does and prints its outcome:
//   velmora-bench scan [--criterion SameContent|SameName|SameSize|SameNameSize|SameAppearance]
//                      [--kind Image|Audio|Video|Doc|Archive|All|Custom]
//                      [--shallow] [--sets FILE] FOLDER...
// Uses the database and settings of the local folder (VELMORA_DATA_DIR); only the criterion
// and the kind are written into the settings row.
#include "App/ServiceRegistration.h"
#include "Interfaces/IDuplicatesGroupingService.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/ManualDispatcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Platform/Storage/FutureAccessList.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/AllFileTypeScanService.h"
#include "Services/ArchiveScanComponentService.h"
#include "Services/AudioScanComponentService.h"
#include "Services/CustomTypeScanComponentService.h"
#include "Services/DBContextService.h"
#include "Services/DocScanComponentService.h"
#include "Services/ImageScanComponentService.h"
#include "Services/ScanService.h"
#include "Services/VideoScanComponentService.h"
#include "Shared/Utility.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using DataModel::Model::SettingsModel;

namespace {

int Usage(const std::string& problem) {
    std::cerr << "velmora-bench: " << problem << "\n"
              << "usage: velmora-bench scan [--criterion SameContent|SameName|SameSize|SameNameSize|SameAppearance]\n"
              << "                          [--kind Image|Audio|Video|Doc|Archive|All|Custom]\n"
              << "                          [--shallow] [--sets FILE] FOLDER...\n";
    return 2;
}

template <typename T>
T Wait(const std::shared_ptr<Platform::ManualDispatcher>& dispatcher, Platform::Task<T> task) {
    dispatcher->RunUntilIdle();
    return task.Result();
}

template <typename T>
std::vector<std::vector<std::string>> Sets(SettingsModel::ScanAlgorithm criterion,
                                           const std::vector<DataModel::Model::FileContentModel>& records) {
    std::vector<std::vector<std::string>> sets;
    for (const auto& group : Shared::Utility::GetDuplicatesGroupingService<T>(criterion)->GetGroups(records)) {
        sets.emplace_back();
        for (const auto& m : group.Items) sets.back().push_back(m.Path.value_or(""));
    }
    return sets;
}

} // namespace

int RunScrollBench(int argc, char** argv); // scroll_bench.cpp

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "scroll") return RunScrollBench(argc, argv);
    const std::map<std::string, SettingsModel::ScanAlgorithm> criteria{
        {"SameContent", SettingsModel::ScanAlgorithm::SameContent}, {"SameName", SettingsModel::ScanAlgorithm::SameName},
        {"SameSize", SettingsModel::ScanAlgorithm::SameSize}, {"SameNameSize", SettingsModel::ScanAlgorithm::SameNameSize},
        {"SameAppearance", SettingsModel::ScanAlgorithm::SameAppearance}};
    const std::map<std::string, SettingsModel::ScanType> kinds{
        {"Image", SettingsModel::ScanType::Image}, {"Audio", SettingsModel::ScanType::Audio},
        {"Video", SettingsModel::ScanType::Video}, {"Doc", SettingsModel::ScanType::Doc},
        {"Archive", SettingsModel::ScanType::Archive}, {"All", SettingsModel::ScanType::All},
        {"Custom", SettingsModel::ScanType::Custom}};

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] != "scan") return Usage("the first argument must be 'scan'");
    auto criterion = SettingsModel::ScanAlgorithm::SameContent;
    auto kind = SettingsModel::ScanType::All;
    bool shallow = false;
    std::string setsFile;
    std::vector<std::string> folders;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) return nullptr;
            (void)what;
            return &args[++i];
        };
        if (a == "--criterion") {
            auto v = value("criterion");
            if (!v || !criteria.contains(*v)) return Usage("unknown or missing criterion");
            criterion = criteria.at(*v);
        } else if (a == "--kind") {
            auto v = value("kind");
            if (!v || !kinds.contains(*v)) return Usage("unknown or missing kind");
            kind = kinds.at(*v);
        } else if (a == "--shallow") {
            shallow = true;
        } else if (a == "--sets") {
            auto v = value("sets");
            if (!v || v->empty()) return Usage("--sets needs a file name");
            setsFile = *v;
        } else if (a.starts_with("--")) {
            return Usage("unknown option " + a);
        } else {
            std::error_code ec;
            if (!std::filesystem::is_directory(a, ec)) return Usage("not a folder: " + a);
            folders.push_back(std::filesystem::absolute(a).lexically_normal().string());
        }
    }
    if (folders.empty()) return Usage("no folder given");

    try {
        auto dispatcher = std::make_shared<Platform::ManualDispatcher>();
        Platform::Dispatcher::SetCurrent(dispatcher);
        Shared::Utility::ConfigureLogger();
        // The program's own service table, image services included.
        App::ServiceRegistration::RegisterServices();
        auto db = std::make_shared<Services::DBContextService>();

        auto started = std::chrono::steady_clock::now();
        db->MigrateDB();
        auto settings = db->JQSettings();
        settings.ScanAlgorithmType = criterion;
        settings.ScanServiceType = kind;
        db->UpdateSettings(settings);
        db->CleanFileContents();

        std::shared_ptr<Interfaces::IScanComponentService> component;
        switch (kind) {
        case SettingsModel::ScanType::Image: component = std::make_shared<Services::ImageScanComponentService>(); break;
        case SettingsModel::ScanType::Audio: component = std::make_shared<Services::AudioScanComponentService>(); break;
        case SettingsModel::ScanType::Video: component = std::make_shared<Services::VideoScanComponentService>(); break;
        case SettingsModel::ScanType::Doc: component = std::make_shared<Services::DocScanComponentService>(); break;
        case SettingsModel::ScanType::Archive: component = std::make_shared<Services::ArchiveScanComponentService>(); break;
        case SettingsModel::ScanType::Custom: component = std::make_shared<Services::CustomTypeScanComponentService>(); break;
        default: component = std::make_shared<Services::AllFileTypeScanService>(); break;
        }
        Services::ScanService scan;
        scan.Initialize(db, component);
        std::vector<Models::FolderModel> models;
        for (const auto& path : folders) {
            Models::FolderModel m;
            m.Folder = Wait(dispatcher, Platform::Storage::StorageFolder::GetFolderFromPathAsync(path));
            m.FolderPath = m.Folder->Path();
            m.FolderName = m.Folder->Name();
            m.FolderToken = Platform::Storage::FutureAccessList::Add(m.Folder);
            m.IsDeepScanEnabled = !shallow;
            models.push_back(std::move(m));
        }
        Wait(dispatcher, scan.GetQueryListFromFolderModels(models));
        Wait(dispatcher, scan.ProcessFiles(nullptr));
        auto records = db->GetFileContentModels();
        auto sets = criterion == SettingsModel::ScanAlgorithm::SameName || criterion == SettingsModel::ScanAlgorithm::SameNameSize
                        ? Sets<std::string>(criterion, records)
                        : Sets<std::uint64_t>(criterion, records);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        std::size_t files = 0;
        for (const auto& s : sets) files += s.size();
        if (!setsFile.empty()) {
            std::ofstream out(setsFile, std::ios::trunc);
            for (const auto& s : sets) {
                for (const auto& p : s) out << p << "\n";
                out << "\n";
            }
            if (!out) throw std::runtime_error("Cannot write " + setsFile);
        }
        std::printf("sets=%zu files=%zu seconds=%.3f\n", sets.size(), files, seconds);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velmora-bench: " << e.what() << "\n";
        return 1;
    }
}
