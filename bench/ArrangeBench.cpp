#include "ArrangeBench.h"

#include "App/ServiceRegistration.h"
#include "Platform/Async/Dispatcher.h"
#include "Platform/Async/ManualDispatcher.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/DBContextService.h"
#include "Services/DocScanComponentService.h"
#include "ViewModels/ScanDuplicatesPageVM.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

using namespace Velmora;

int RunArrangeBench(const std::vector<std::string>& args) {
    std::size_t sets = 0;
    if (args.size() != 2 || std::from_chars(args[1].data(), args[1].data() + args[1].size(), sets).ec != std::errc() ||
        sets == 0) {
        std::cerr << "usage: velmora-bench arrange N   (N duplicate sets, N > 0)\n";
        return 2;
    }
    // A private data folder: the page empties the store it works on.
    auto base = (std::filesystem::temp_directory_path() / "velmora-arrange-XXXXXX").string();
    if (!::mkdtemp(base.data())) {
        std::cerr << "velmora-bench: cannot make a temporary folder\n";
        return 1;
    }
    ::setenv("VELMORA_DATA_DIR", base.c_str(), 1);
    int status = 0;
    try {
        auto dispatcher = std::make_shared<Platform::ManualDispatcher>();
        Platform::Dispatcher::SetCurrent(dispatcher);
        App::ServiceRegistration::RegisterServices();
        auto vm = ViewModels::ScanDuplicatesPageVM::Create();
        vm->ScanComponentService = std::make_shared<Services::DocScanComponentService>();

        std::vector<DataModel::Model::FileContentModel> records;
        for (std::size_t set = 0; set < sets; ++set) {
            const std::size_t members = 2 + set % 3;
            for (std::size_t m = 0; m < members; ++m) {
                DataModel::Model::FileContentModel r;
                r.Name = "file" + std::to_string(set) + "-" + std::to_string(m) + ".bin";
                r.Path = "/bench/folder" + std::to_string((set * 7 + m) % 500) + "/" + *r.Name;
                r.FileSize = 10000 + set;
                r.Hash = 0x9e3779b97f4a7c15ULL * (set + 1);
                r.AccessKey = "token";
                r.CreatedDate = "March 05, 2024 - 02:07 PM";
                records.push_back(std::move(r));
            }
        }
        Services::DBContextService db;
        if (!db.AddFiles(records)) throw std::runtime_error("The records could not be stored.");

        const auto started = std::chrono::steady_clock::now();
        auto arrangement = vm->ArrangeDuplicates();
        dispatcher->RunUntilIdle();
        arrangement.Result();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::size_t headers = 0;
        for (const auto& row : *vm->FileContentModels()) headers += row->DuplicateSetCount > 0 ? 1 : 0;
        std::printf("sets=%zu rows=%zu seconds=%.3f\n", headers, vm->FileContentModels()->size(), seconds);
    } catch (const std::exception& e) {
        std::cerr << "velmora-bench: " << e.what() << "\n";
        status = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return status;
}
