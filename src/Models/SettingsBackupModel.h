/*
 * Bundles the backed-up settings with their JSON keys, and adds tables that tie each enumeration
 * value to its text. JsonProperties names the fields, while the JsonEnumNames specialisations
 * below name the values those fields may take. A setting added to the backup therefore needs a
 * field and a key, and a table too if its enumeration is to be given by name.
 */
#pragma once
#include "DataModel/Model/SettingsModel.h"
#include "Tamsel/JsonModel.h"

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

namespace Velmora::Models {

// The five settings kept in a settings backup file.
struct SettingsBackupModel {
    using SettingsModel = DataModel::Model::SettingsModel;

    // A newly made model holds these values until something overwrites them.
    SettingsModel::DeletionMode Deletion = SettingsModel::DeletionMode::RecycleBin;
    SettingsModel::DuplicatesAutoSelection DuplicatesSelection = SettingsModel::DuplicatesAutoSelection::Enable;
    SettingsModel::ScanAlgorithm ScanAlgorithmType = SettingsModel::ScanAlgorithm::SameContent;
    SettingsModel::ExcludeFileSize ExcludeFileSizeFilter = SettingsModel::ExcludeFileSize::None;
    SettingsModel::DeletionPrompt DeletionPromptMode = SettingsModel::DeletionPrompt::Enable;

    static constexpr auto JsonProperties() {
        using Tamsel::JsonProperty;
        using R = SettingsBackupModel;
        // The keys follow the field names, not the enumeration names: the scan algorithm is stored
        // under "ScanAlgorithmType".
        return std::tuple{
            JsonProperty{"Deletion", &R::Deletion},
            JsonProperty{"DuplicatesSelection", &R::DuplicatesSelection},
            JsonProperty{"ScanAlgorithmType", &R::ScanAlgorithmType},
            JsonProperty{"ExcludeFileSizeFilter", &R::ExcludeFileSizeFilter},
            JsonProperty{"DeletionPromptMode", &R::DeletionPromptMode},
        };
    }

    // Compares the settings field by field, so a field added above is included without further
    // work.
    bool operator==(const SettingsBackupModel&) const = default;
};

} // namespace Velmora::Models

// Member names of the backed-up enumerations, so a backup may give a value by name.
namespace Velmora::Tamsel {
// The specialisations stand in the namespace of the template they specialise, and must be visible
// wherever these enumerations are converted.
template <>
struct JsonEnumNames<DataModel::Model::SettingsModel::DeletionMode> {
    using E = DataModel::Model::SettingsModel::DeletionMode;
    // The size is written out by hand: one pair too many fails to compile, but one too few leaves
    // an entry with an empty name and the value 0.
    static constexpr std::array<std::pair<std::string_view, E>, 2> Members{{
        {"RecycleBin", E::RecycleBin}, {"Permanent", E::Permanent}}};
};
template <>
struct JsonEnumNames<DataModel::Model::SettingsModel::DuplicatesAutoSelection> {
    using E = DataModel::Model::SettingsModel::DuplicatesAutoSelection;
    // "Enable" and "Disable" also name the deletion prompt's values; a separate table per
    // enumeration keeps the two apart.
    static constexpr std::array<std::pair<std::string_view, E>, 2> Members{{{"Enable", E::Enable}, {"Disable", E::Disable}}};
};
template <>
struct JsonEnumNames<DataModel::Model::SettingsModel::ScanAlgorithm> {
    using E = DataModel::Model::SettingsModel::ScanAlgorithm;
    // For example, the text "SameSize" stands for E::SameSize. The compiler does not notice an
    // enumerator that is absent from this table.
    static constexpr std::array<std::pair<std::string_view, E>, 5> Members{{
        {"SameContent", E::SameContent},
        {"SameName", E::SameName},
        {"SameSize", E::SameSize},
        {"SameNameSize", E::SameNameSize},
        {"SameAppearance", E::SameAppearance}}};
};
template <>
struct JsonEnumNames<DataModel::Model::SettingsModel::ExcludeFileSize> {
    using E = DataModel::Model::SettingsModel::ExcludeFileSize;
    // "None" is an ordinary value here and the model's default, not a sign that the setting is
    // absent.
    static constexpr std::array<std::pair<std::string_view, E>, 5> Members{{
        {"None", E::None}, {"Tiny", E::Tiny}, {"Small", E::Small}, {"Medium", E::Medium}, {"Large", E::Large}}};
};
template <>
struct JsonEnumNames<DataModel::Model::SettingsModel::DeletionPrompt> {
    using E = DataModel::Model::SettingsModel::DeletionPrompt;
    // The texts are part of the backup format, so renaming an enumerator should leave its text
    // unchanged.
    static constexpr std::array<std::pair<std::string_view, E>, 2> Members{{{"Enable", E::Enable}, {"Disable", E::Disable}}};
};
} // namespace Velmora::Tamsel
