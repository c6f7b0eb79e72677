#include "Shared/VMBase.h"

#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/PathText.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace Velmora::Shared {

std::shared_ptr<Interfaces::IScanService> VMBase::ScanService() const {
    return Platform::Ioc::Default().GetService<Interfaces::IScanService>();
}

DataModel::Model::SettingsModel VMBase::Settings() const {
    return Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>()->JQSettings();
}

bool VMBase::IsFolderProper(const StorageFolderPtr& folder) const {
    if (!folder) return false;
    const auto& chosen = FolderList()->Items();
    return std::none_of(chosen.begin(), chosen.end(),
                        [&](const auto& m) { return m->Folder && m->Folder->Path() == folder->Path(); });
}

void VMBase::RemoveFolder(const std::any& parameter) {
    if (const auto* model = std::any_cast<std::shared_ptr<Models::FolderModel>>(&parameter)) FolderList()->Remove(*model);
}

void VMBase::FilterSelectedFolders() {
    const auto chosen = FolderList()->Items();
    // After a failed scan the list can be changed again; a mark left from that scan would keep
    // a folder out after the folder that held it was removed.
    for (const auto& model : chosen) model->Exclude = false;
    for (const auto& model : chosen) {
        std::optional<std::string> path = model->Folder ? model->Folder->Path() : model->FolderPath;
        // DirectoryName has no parent above the root, so the walk up always ends.
        while ((path = PathText::DirectoryName(*path))) {
            const bool listed = std::any_of(chosen.begin(), chosen.end(),
                                            [&](const auto& other) { return other->FolderPath == *path; });
            if (listed) {
                model->Exclude = true;
                break;
            }
        }
    }
}

VMBase::Busy VMBase::TryEnterBusy() {
    if (*busy_) return nullptr;
    return std::make_shared<BusyScope>(busy_);
}

std::shared_ptr<Models::FolderModel> VMBase::NewFolderModel(const StorageFolderPtr& folder, std::weak_ptr<VMBase> owner) const {
    auto model = std::make_shared<Models::FolderModel>();
    model->Folder = folder;
    model->FolderName = folder->Name();
    model->FolderPath = folder->Path();
    model->RemoveFolderCommand = WeakCommandOf<std::any>(std::move(owner), &VMBase::RemoveFolder);
    return model;
}

} // namespace Velmora::Shared
