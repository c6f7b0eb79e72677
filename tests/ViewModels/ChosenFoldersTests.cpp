// The chosen-folder list both scan pages share: adding, removing and the marking of nested folders.
#include "Platform/Storage/StorageFolder.h"
#include "ViewModels/EmptyFolderScanPageVM.h"
#include "ViewModels/ScanDuplicatesPageVM.h"
#include "ViewModels/StoreAndDialogServices.h"

#include <filesystem>
#include <functional>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

struct PageKind {
    const char* Name;
    std::function<std::shared_ptr<Shared::VMBase>()> Make;
};

const PageKind Pages[] = {
    {"duplicates", [] { return std::shared_ptr<Shared::VMBase>(ViewModels::ScanDuplicatesPageVM::Create()); }},
    {"empty folders", [] { return std::shared_ptr<Shared::VMBase>(ViewModels::EmptyFolderScanPageVM::Create()); }},
};

class ChosenFoldersTest : public Tests::PageServicesTest {
protected:
    // Chooses the folder through the picker, as the add button does (nullopt: cancelled).
    void Choose(Shared::VMBase& vm, std::optional<fs::path> folder) {
        pickers_->Enqueue(folder ? std::optional<std::string>(folder->string()) : std::nullopt);
        vm.AddFolderCommand->Execute({});
        Run();
    }
    std::vector<std::string> Paths(const Shared::VMBase& vm) const {
        std::vector<std::string> paths;
        for (const auto& model : *vm.FolderList()) paths.push_back(model->FolderPath);
        return paths;
    }
    std::vector<bool> Excluded(const Shared::VMBase& vm) const {
        std::vector<bool> marks;
        for (const auto& model : *vm.FolderList()) marks.push_back(model->Exclude);
        return marks;
    }
};

TEST_F(ChosenFoldersTest, BothPagesKeepOneEntryPerPathAndRemoveOnlyAnEntry) {
    const auto upper = tree_.MakeDir("A");
    const auto lower = tree_.MakeDir("a");
    for (const auto& page : Pages) {
        SCOPED_TRACE(page.Name);
        auto vm = page.Make();
        Choose(*vm, upper);
        Choose(*vm, upper);        // the same folder again
        Choose(*vm, lower);        // differs only in case: another folder
        Choose(*vm, std::nullopt); // cancelled
        EXPECT_FALSE(vm->IsFolderProper(nullptr));
        EXPECT_FALSE(vm->IsFolderProper(Tests::Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync(upper.string()))));
        ASSERT_EQ(Paths(*vm), (std::vector<std::string>{upper.string(), lower.string()}));
        auto first = vm->FolderList()->At(0);
        EXPECT_EQ(first->FolderName, "A");
        first->RemoveFolderCommand->Execute(std::any(std::string("not a folder")));
        first->RemoveFolderCommand->Execute(std::any(first));
        EXPECT_EQ(Paths(*vm), (std::vector<std::string>{lower.string()}));

        // A command kept after its page went away does nothing.
        auto kept = vm->FolderList()->At(0);
        vm.reset();
        EXPECT_NO_THROW(kept->RemoveFolderCommand->Execute(std::any(kept)));
    }
}

TEST_F(ChosenFoldersTest, BothPagesMarkEveryFolderInsideAnotherChosenOne) {
    const auto a = tree_.MakeDir("A");
    const auto b = tree_.MakeDir("A/B");
    const auto c = tree_.MakeDir("A/B/C");
    const auto other = tree_.MakeDir("AB"); // a name that starts like A is not inside it
    for (const auto& page : Pages) {
        SCOPED_TRACE(page.Name);
        auto vm = page.Make();
        for (const auto& f : {c, a, other, b}) Choose(*vm, f);
        vm->FilterSelectedFolders();
        EXPECT_EQ(Excluded(*vm), (std::vector<bool>{true, false, false, true}));

        // An entry without a folder handle is placed by its path, so it is not walked twice.
        auto unopened = std::make_shared<Models::FolderModel>();
        unopened->FolderPath = (b / "D").string();
        vm->FolderList()->Add(unopened);
        vm->FilterSelectedFolders();
        EXPECT_TRUE(unopened->Exclude);

        // Marks are made afresh: with A removed, B is a top folder again.
        vm->RemoveFolder(std::any(vm->FolderList()->At(1)));
        vm->FilterSelectedFolders();
        EXPECT_EQ(Excluded(*vm), (std::vector<bool>{true, false, false, true}));
        EXPECT_EQ(Paths(*vm)[2], b.string());

        // The walk up from a folder ends at the root, which holds everything.
        auto root = std::make_shared<Models::FolderModel>();
        root->Folder = Tests::Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync("/"));
        root->FolderPath = "/";
        vm->FolderList()->Add(root);
        vm->FilterSelectedFolders();
        EXPECT_EQ(Excluded(*vm), (std::vector<bool>{true, true, true, true, false}));
    }
}

} // namespace
