/*
 * Lets a test run code that resolves its services from the default locator, with a storage that
 * records AddFiles calls in place of a real one, and read those calls back afterwards.
 */
#pragma once
#include "Interfaces/IFileStorageContextService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/IO/SkiaImageIOService.h"
#include "Services/Operations/SkiaImageMathOperations.h"
#include "Services/Operations/SkiaImageOperations.h"

#include <memory>
#include <vector>

namespace Velmora::Tests {

// Keeps what each AddFiles call was given.
class RecordingFileStorage : public Interfaces::IFileStorageContextService {
public:
    std::vector<std::vector<DataModel::Model::FileContentModel>> Calls;
    // Stores a copy of the batch, so what the caller later does to its vector leaves the record as
    // it was; an empty batch is recorded too.
    bool AddFiles(std::vector<DataModel::Model::FileContentModel>& models) override {
        Calls.push_back(models);
        return true;
    }
    // Stays empty even after AddFiles; a test reads Calls instead.
    std::vector<DataModel::Model::FileContentModel> GetFileContentModels() override { return {}; }
    void MigrateDB() override {}
    bool CleanFileContents() override { return true; }
    bool RemoveFileContents(const std::string&) override { return true; }
};

// Registers the three image services and the recording storage with the service locator
// for the lifetime of the object.
class ImageServicesScope {
public:
    std::shared_ptr<RecordingFileStorage> Storage = std::make_shared<RecordingFileStorage>();
    explicit ImageServicesScope(bool withImageServices = true) {
        Platform::ServiceCollection services;
        // The lambda captures this local shared_ptr rather than the scope itself, so the factory
        // hands out the same object as Storage and keeps it alive.
        auto storage = Storage;
        services.AddSingleton<Interfaces::IFileStorageContextService>(
            [storage]() -> std::shared_ptr<Interfaces::IFileStorageContextService> { return storage; });
        if (withImageServices) {
            services.AddSingleton<Interfaces::Core::IImageIOService, Services::IO::SkiaImageIOService>();
            services.AddSingleton<Interfaces::Core::IImageOperations, Services::Operations::SkiaImageOperations>();
            services.AddSingleton<Interfaces::Core::IImageMath, Services::Operations::SkiaImageMathOperations>();
        }
        Platform::Ioc::Default().ResetForTests();
        Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());
    }
    // Clears the locator without restoring an earlier setup, so scopes must not overlap: an inner
    // one's end would leave the outer without services.
    ~ImageServicesScope() { Platform::Ioc::Default().ResetForTests(); }
    ImageServicesScope(const ImageServicesScope&) = delete;
    ImageServicesScope& operator=(const ImageServicesScope&) = delete;
};

} // namespace Velmora::Tests
