#pragma once
#include "Converters/IValueConverter.h"
#include "Converters/SettingsWriteBack.h"
#include "DataModel/Model/SettingsModel.h"

#include <cstdint>
#include <optional>

namespace Velmora::Converters {

// A combo box over one enumeration field of the settings row: the selected index is the
// field's number, and a new index is stored at once. An index outside the option list (-1
// when a list loses its selection) stores nothing.
template <typename TField>
class SettingsIndexConverter : public IValueConverter {
public:
    using SettingsModel = DataModel::Model::SettingsModel;

    std::any Convert(const std::any& value, const std::type_info&, const std::any&,
                     const std::string&) const override {
        if (const auto* row = std::any_cast<SettingsModel>(&value)) return static_cast<std::int32_t>(row->*field_);
        return std::int32_t{0};
    }

    // Returns the row as stored; a value that is not a 32-bit integer fails before anything
    // is read.
    std::any ConvertBack(const std::any& value, const std::type_info&, const std::any&,
                         const std::string&) const override {
        SettingsModel row;
        static_cast<void>(StoreIndex(value, row));
        return row;
    }

protected:
    SettingsIndexConverter(TField SettingsModel::*field, std::int32_t optionCount)
        : field_(field), optionCount_(optionCount) {}

    // Stores the index when it is in the option list and returns it; row receives the row
    // as stored either way.
    std::optional<std::int32_t> StoreIndex(const std::any& value, SettingsModel& row) const {
        const auto index = std::any_cast<std::int32_t>(value);
        if (index < 0 || index >= optionCount_) {
            row = SettingsWriteBack::Stored();
            return std::nullopt;
        }
        const auto field = field_;
        row = SettingsWriteBack::Store([field, index](SettingsModel& r) { r.*field = static_cast<TField>(index); });
        return index;
    }

private:
    TField SettingsModel::*field_;
    std::int32_t optionCount_;
};

} // namespace Velmora::Converters
