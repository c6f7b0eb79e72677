/*
 * Checks what a record holds before anything is assigned: numbers start at zero, optional texts at
 * no value, and enum settings at a definite choice. A changed default shows up here, before it
 * reaches code that leaves the field unset.
 */
#include "DataModel/Model/CustomExtensionModel.h"
#include "DataModel/Model/ExcludeFolderModel.h"
#include "DataModel/Model/FileContentModel.h"
#include "DataModel/Model/FolderContentModel.h"
#include "DataModel/Model/SettingsModel.h"

#include <gtest/gtest.h>

using namespace Velmora::DataModel::Model;

namespace {

TEST(RecordTests, NewRecordsHoldZeroValues) {
    FileContentModel file;
    EXPECT_EQ(file.ID, 0);
    EXPECT_EQ(file.FileSize, 0u);
    EXPECT_EQ(file.Hash, 0u);
    EXPECT_EQ(file.SimHash, 0u);
    EXPECT_EQ(file.NSHash, std::nullopt);
    EXPECT_EQ(file.ModifiedDate, std::nullopt);
    // The two stamps are plain values, not optionals, so their unset state is the minimum date,
    // while ModifiedDate can be absent.
    EXPECT_TRUE(file.ModifiedDateStamp.EqualsExact(Velmora::Platform::DateTimeOffset::MinValue()));
    EXPECT_TRUE(file.CreatedDateStamp.EqualsExact(Velmora::Platform::DateTimeOffset::MinValue()));
    // ToString follows Name: no value while Name is unset, the name itself once assigned.
    EXPECT_EQ(file.ToString(), std::nullopt);
    file.Name = "a.txt";
    EXPECT_EQ(file.ToString(), "a.txt");

    EXPECT_EQ(FolderContentModel {}.FileCount, 0);
    EXPECT_EQ(ExcludeFolderModel {}.ExcludeFolderPath, std::nullopt);
    EXPECT_EQ(CustomExtensionModel {}.Extension, std::nullopt);
}

TEST(RecordTests, NewSettingsAreTheDefaultChoices) {
    // No database is involved: these are the choices a settings object has as soon as it is
    // constructed.
    SettingsModel s;
    EXPECT_EQ(s.ID, 0);
    EXPECT_EQ(s.Deletion, SettingsModel::DeletionMode::RecycleBin);
    EXPECT_EQ(s.DuplicatesSelection, SettingsModel::DuplicatesAutoSelection::Enable);
    EXPECT_EQ(s.FolderSelectionMode, SettingsModel::FolderSelection::SingleFolder);
    EXPECT_EQ(s.ScanServiceType, SettingsModel::ScanType::Image);
    EXPECT_EQ(s.ScanAlgorithmType, SettingsModel::ScanAlgorithm::SameContent);
    EXPECT_EQ(s.DeletionPromptMode, SettingsModel::DeletionPrompt::Enable);
    EXPECT_EQ(s.SortMethodType, SettingsModel::SortMethod::Name);
    EXPECT_EQ(s.ExcludeFileSizeFilter, SettingsModel::ExcludeFileSize::None);
    EXPECT_EQ(s.JQTheme, SettingsModel::ThemeSelected::Light);
}

} // namespace
