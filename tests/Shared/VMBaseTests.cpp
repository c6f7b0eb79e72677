/*
 * Checks which property setters of the view-model bases raise PropertyChanged, and how often. A
 * Recorder subscribes to the object and collects the names raised; each case then sets the value
 * already held, sets a new one and repeats it, and one name must result. The cases run on one
 * shared object, so each relies on the starting value of its own property.
 */
#include "Shared/ScanDuplicatesPageVMBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;
using Platform::Visibility;

namespace {

// Gathers the names raised while it lives. The handler captures this, so a Recorder must stay
// where it was built, and it must go before the object it watches, which the destructor still
// uses.
struct Recorder {
    // Declared first so that it exists before the constructor subscribes the handler that appends
    // to it.
    std::vector<std::string> names;
    Platform::ObservableObject& object;
    std::uint64_t token;
    explicit Recorder(Platform::ObservableObject& o)
        : object(o), token(o.PropertyChanged.Subscribe([this](Platform::ObservableObject*, const std::string& n) {
              names.push_back(n);
          })) {}
    ~Recorder() { object.PropertyChanged.Unsubscribe(token); }
};

TEST(VMBase, NotifyingPropertiesRaiseOnlyOnAChange) {
    Shared::ScanDuplicatesPageVMBase vm;
    EXPECT_EQ(vm.FolderListVisibility(), Visibility::Visible);
    EXPECT_EQ(vm.ProgressBarVisibility(), Visibility::Visible);
    EXPECT_FALSE(vm.IsFolderViewEnabled());
    EXPECT_EQ(vm.SortByNameCommand, nullptr);
    EXPECT_EQ(vm.SortByPathCommand, nullptr);

    auto folders = std::make_shared<Shared::FolderModelList>();
    auto rows = std::make_shared<Shared::FileRowList>();
    auto menu = std::make_shared<Shared::MenuItemList>();
    struct Case {
        std::string name;
        std::function<void()> same;
        std::function<void()> change;
    };
    // The same action must pass the property's default, such as 0 for ScanProgress, or it would
    // raise a name of its own.
    const std::vector<Case> cases = {
        {"FolderList", [&] { vm.SetFolderList(nullptr); }, [&] { vm.SetFolderList(folders); }},
        {"IsAnalyzing", [&] { vm.SetIsAnalyzing(false); }, [&] { vm.SetIsAnalyzing(true); }},
        {"ScanProgress", [&] { vm.SetScanProgress(0); }, [&] { vm.SetScanProgress(33); }},
        {"IsFolderViewEnabled", [&] { vm.SetIsFolderViewEnabled(false); }, [&] { vm.SetIsFolderViewEnabled(true); }},
        {"ClearButtonEnabled", [&] { vm.SetClearButtonEnabled(false); }, [&] { vm.SetClearButtonEnabled(true); }},
        {"SortButtonEnabled", [&] { vm.SetSortButtonEnabled(false); }, [&] { vm.SetSortButtonEnabled(true); }},
        {"FolderListVisibility", [&] { vm.SetFolderListVisibility(Visibility::Visible); },
         [&] { vm.SetFolderListVisibility(Visibility::Collapsed); }},
        {"ProgressBarVisibility", [&] { vm.SetProgressBarVisibility(Visibility::Visible); },
         [&] { vm.SetProgressBarVisibility(Visibility::Collapsed); }},
        {"FileContentModels", [&] { vm.SetFileContentModels(nullptr); }, [&] { vm.SetFileContentModels(rows); }},
        {"MenuFlyoutItems", [&] { vm.SetMenuFlyoutItems(nullptr); }, [&] { vm.SetMenuFlyoutItems(menu); }},
        {"TotalDuplicateCount", [&] { vm.SetTotalDuplicateCount(std::nullopt); },
         [&] { vm.SetTotalDuplicateCount("Found 2 duplicate sets"); }},
        {"TotalDuplicatesSize", [&] { vm.SetTotalDuplicatesSize(0); }, [&] { vm.SetTotalDuplicatesSize(1536); }},
    };
    for (const auto& c : cases) {
        Recorder r(vm);
        c.same();
        c.change();
        c.change();
        EXPECT_EQ(r.names, std::vector<std::string>{c.name}) << c.name;
    }

    // A new collection with the same content is still a change: collections compare by reference.
    Recorder r(vm);
    vm.SetFileContentModels(std::make_shared<Shared::FileRowList>());
    EXPECT_EQ(r.names, std::vector<std::string>{"FileContentModels"});
}

TEST(VMBase, NotANumberProgressIsAlwaysAChange) {
    Shared::VMBase vm;
    Recorder r(vm);
    // NaN compares unequal to itself, so an equality test sees a change even when NaN replaces
    // NaN, and both calls raise the name.
    vm.SetScanProgress(std::numeric_limits<double>::quiet_NaN());
    vm.SetScanProgress(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(r.names.size(), 2u);
}

} // namespace
