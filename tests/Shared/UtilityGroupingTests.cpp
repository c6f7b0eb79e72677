#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/DBContextService.h"
#include "Services/DuplicatesGroupingByContentService.h"
#include "Services/DuplicatesGroupingBySameAppearanceService.h"
#include "Services/DuplicatesGroupingBySameNameService.h"
#include "Services/DuplicatesGroupingBySameNameSizeService.h"
#include "Services/DuplicatesGroupingBySameSizeService.h"
#include "Shared/Utility.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using A = DataModel::Model::SettingsModel::ScanAlgorithm;

TEST(UtilityGrouping, ChoiceByCriterion) {
    auto number = [](A a) { return Shared::Utility::GetDuplicatesGroupingService<std::uint64_t>(a); };
    auto text = [](A a) { return Shared::Utility::GetDuplicatesGroupingService<std::string>(a); };
    EXPECT_NE(dynamic_cast<Services::DuplicatesGroupingByContentService*>(number(A::SameContent).get()), nullptr);
    EXPECT_NE(dynamic_cast<Services::DuplicatesGroupingBySameSizeService*>(number(A::SameSize).get()), nullptr);
    EXPECT_NE(dynamic_cast<Services::DuplicatesGroupingBySameNameService*>(text(A::SameName).get()), nullptr);
    EXPECT_NE(dynamic_cast<Services::DuplicatesGroupingBySameNameSizeService*>(text(A::SameNameSize).get()), nullptr);
    // A criterion outside 0-4 gives the content grouping.
    for (int outside : {-1, 5, 99})
        EXPECT_NE(dynamic_cast<Services::DuplicatesGroupingByContentService*>(number(static_cast<A>(outside)).get()), nullptr)
            << outside;
    // Every call makes a new instance.
    EXPECT_NE(number(A::SameContent), number(A::SameContent));
    // The wrong key type is refused rather than handed back unusable.
    EXPECT_THROW(text(A::SameContent), std::logic_error);
    EXPECT_THROW(number(A::SameName), std::logic_error);
}

TEST(UtilityGrouping, AppearanceGroupingOnlyAfterAnImageScan) {
    Tests::ScopedDataDir data;
    auto db = std::make_shared<Services::DBContextService>();
    db->MigrateDB();
    Platform::ServiceCollection services;
    services.AddSingleton<Interfaces::IJQSettingsContextService>([db] { return db; });
    Platform::Ioc::Default().ResetForTests();
    Platform::Ioc::Default().ConfigureServices(services.BuildServiceProvider());
    using T = DataModel::Model::SettingsModel::ScanType;
    for (auto type : {T::Image, T::Audio, T::All, T::LocalLibrary}) {
        auto settings = db->JQSettings();
        settings.ScanServiceType = type;
        db->UpdateSettings(settings);
        auto service = Shared::Utility::GetDuplicatesGroupingService<std::uint64_t>(A::SameAppearance);
        bool appearance = dynamic_cast<Services::DuplicatesGroupingBySameAppearanceService*>(service.get()) != nullptr;
        bool content = dynamic_cast<Services::DuplicatesGroupingByContentService*>(service.get()) != nullptr;
        EXPECT_EQ(appearance, type == T::Image) << static_cast<int>(type);
        EXPECT_EQ(content, type != T::Image) << static_cast<int>(type);
    }
    Platform::Ioc::Default().ResetForTests();
}
