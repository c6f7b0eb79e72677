// Every view-model property the adapters map reaches QML: a change raises the NOTIFY signal
// of the property that shows it, or refills the list model behind a constant list property.
#include "PageHarness.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/DBContextService.h"
#include "Support/StoreServices.h"
#include "Support/TestSupport.h"
#include "ViewModels/SettingsPageVM.h"
#include "Views/Adapters/EmptyFolderScanPageVMBaseAdapter.h"
#include "Views/Adapters/ScanDuplicatesPageVMBaseAdapter.h"
#include "Views/Adapters/SettingsPageVMAdapter.h"

#include <QAbstractItemModel>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace Velmora::Tests {
namespace {

using Platform::Visibility;

// One mapping to check. Adapter is not owned and must outlive the case; the property is given by
// name because it is looked up at run time through the meta-object. Change alters the view model,
// never the adapter, so what is observed has passed through the adapter.
struct Case {
    QObject* Adapter;
    const char* QmlProperty;
    std::function<void()> Change;
};

// The number of NOTIFY signals of the property seen while the change runs, or, for a
// constant list property, the rows its model holds afterwards (the change adds one).
int Observed(const Case& c) {
    // An unknown name gives -1, which can never equal the expected 1, so a renamed property fails
    // its own case and the others still run.
    const auto* meta = c.Adapter->metaObject();
    const int index = meta->indexOfProperty(c.QmlProperty);
    if (index < 0) {
        ADD_FAILURE() << "no property " << c.QmlProperty;
        return -1;
    }
    const auto property = meta->property(index);
    // A constant property has no NOTIFY signal to count. Its model object stays the same while its
    // rows change, so the rows are counted after the change. This works only if the change leaves
    // exactly one row.
    if (property.isConstant()) {
        c.Change();
        // The cast gives null if the property does not hold an item model, which again ends in -1.
        auto* model = qvariant_cast<QAbstractItemModel*>(property.read(c.Adapter));
        return model ? model->rowCount() : -1;
    }
    // QSignalSpy takes the string form that the SIGNAL macro makes, which puts a "2" before the
    // signature: isAnalyzingChanged() becomes "2isAnalyzingChanged()".
    const QByteArray signal = "2" + property.notifySignal().methodSignature();
    // The spy has to exist before the change, since it records only what is emitted while it is
    // connected.
    QSignalSpy spy(c.Adapter, signal.constData());
    c.Change();
    return static_cast<int>(spy.count());
}

class AdapterPropertyTest : public ::testing::Test {
protected:
    // The application comes first because Qt objects are made in the test. The store services must
    // be registered before the test creates the settings view model.
    void SetUp() override {
        PageHarness::Application();
        data_ = std::make_unique<ScopedDataDir>();
        db_ = std::make_shared<Services::DBContextService>();
        db_->MigrateDB();
        RegisterStoreServices(db_);
    }
    // The service container is shared by the whole process; without the reset, the next test would
    // find this test's database services in it.
    void TearDown() override { Platform::Ioc::Default().ResetForTests(); }

    std::unique_ptr<ScopedDataDir> data_;
    std::shared_ptr<Services::DBContextService> db_;
};

TEST_F(AdapterPropertyTest, EveryMappedViewModelPropertyReachesItsQmlProperty) {
    // The two scan view models are plain base objects, enough for setting properties; only the
    // settings one is created over the store. The adapters are declared after them and so are
    // destroyed first.
    auto duplicates = std::make_shared<Shared::ScanDuplicatesPageVMBase>();
    auto empty = std::make_shared<Shared::EmptyFolderScanPageVMBase>();
    auto settings = ViewModels::SettingsPageVM::Create();
    Views::ScanDuplicatesPageVMBaseAdapter d(duplicates);
    Views::EmptyFolderScanPageVMBaseAdapter e(empty);
    Views::SettingsPageVMAdapter s(settings);
    // Two entries on purpose: the properties set with these texts are expected to notify once, and
    // counting rows instead would give 2.
    auto texts = [] { return std::make_shared<ViewModels::TextList>(std::vector<std::string>{"a", "b"}); };
    auto folders = [] { return std::make_shared<Shared::FolderModelList>(std::vector{std::make_shared<Models::FolderModel>()}); };

    // The cases run in order on the same three adapters, so each sees what earlier ones left. The
    // expander flags are flipped rather than set, so that the value changes whatever it was. The
    // theme case writes back the settings it has just read, which is enough because setting them
    // notifies even when they are equal.
    const std::vector<Case> cases = {
        {&d, "isAnalyzing", [&] { duplicates->SetIsAnalyzing(true); }},
        {&d, "scanProgress", [&] { duplicates->SetScanProgress(40); }},
        {&d, "isFolderViewEnabled", [&] { duplicates->SetIsFolderViewEnabled(true); }},
        {&d, "clearButtonEnabled", [&] { duplicates->SetClearButtonEnabled(true); }},
        {&d, "sortButtonEnabled", [&] { duplicates->SetSortButtonEnabled(true); }},
        {&d, "folderListVisible", [&] { duplicates->SetFolderListVisibility(Visibility::Collapsed); }},
        {&d, "progressBarVisible", [&] { duplicates->SetProgressBarVisibility(Visibility::Collapsed); }},
        {&d, "folderList", [&] { duplicates->SetFolderList(folders()); }},
        {&d, "fileContentModels",
         [&] { duplicates->SetFileContentModels(std::make_shared<Shared::FileRowList>(std::vector{std::make_shared<Models::FileContentModelToDisplay>()})); }},
        {&d, "menuFlyoutItems",
         [&] { duplicates->SetMenuFlyoutItems(std::make_shared<Shared::MenuItemList>(std::vector{std::make_shared<Models::MenuFlyoutItemModel>()})); }},
        {&d, "totalDuplicateCount", [&] { duplicates->SetTotalDuplicateCount("3 sets"); }},
        {&d, "totalDuplicatesSizeText", [&] { duplicates->SetTotalDuplicatesSize(1536); }},
        {&e, "isAnalyzing", [&] { empty->SetIsAnalyzing(true); }},
        {&e, "folderList", [&] { empty->SetFolderList(folders()); }},
        {&e, "hasFolderContentModels",
         [&] { empty->SetFolderContentModels(std::make_shared<Shared::FolderRowList>(std::vector{std::make_shared<Models::FolderContentModelToDisplay>()})); }},
        {&e, "folderContentModels",
         [&] { empty->SetFolderContentModels(std::make_shared<Shared::FolderRowList>(std::vector{std::make_shared<Models::FolderContentModelToDisplay>()})); }},
        {&e, "totalEmptyFoldersCount", [&] { empty->SetTotalEmptyFoldersCount("2 found"); }},
        {&s, "openExcludeFolderExpander", [&] { settings->SetOpenExcludeFolderExpander(!settings->OpenExcludeFolderExpander()); }},
        {&s, "openCustomExtensionExpander", [&] { settings->SetOpenCustomExtensionExpander(!settings->OpenCustomExtensionExpander()); }},
        {&s, "excludedFolders", [&] { settings->SetExcludedFolders(folders()); }},
        {&s, "customExtensions",
         [&] { settings->SetCustomExtensions(std::make_shared<ViewModels::CustomExtensionList>(std::vector{std::make_shared<Models::CustomExtensionModelToDisplay>()})); }},
        {&s, "themeIndex", [&] { settings->SetJQSettingsData(settings->JQSettingsData()); }},
        {&s, "fileExclusionFilters", [&] { settings->SetFileExclusionFilters(texts()); }},
        {&s, "scanTypes", [&] { settings->SetScanTypes(texts()); }},
        {&s, "duplicateSelectionModes", [&] { settings->SetDuplicateSelectionModes(texts()); }},
        {&s, "deletionModes", [&] { settings->SetDeletionModes(texts()); }},
        {&s, "themes", [&] { settings->SetThemes(texts()); }},
    };
    // 1 means one signal or one row. Zero signals is a missing mapping, and two would make QML
    // evaluate its bindings twice.
    for (const auto& c : cases) EXPECT_EQ(Observed(c), 1) << c.Adapter->metaObject()->className() << "." << c.QmlProperty;
}

} // namespace
} // namespace Velmora::Tests
