/*
 * Checks that a scan criterion picks the right grouping service and that the key type asked for
 * must fit it. The dynamic_cast on the returned pointer shows which class was made.
 */
#include "Services/DuplicatesGroupingByContentService.h"
#include "Services/DuplicatesGroupingBySameNameService.h"
#include "Services/DuplicatesGroupingBySameNameSizeService.h"
#include "Services/DuplicatesGroupingBySameSizeService.h"
#include "Shared/Utility.h"

#include <gtest/gtest.h>

using namespace Velmora;
using A = DataModel::Model::SettingsModel::ScanAlgorithm;

TEST(UtilityGrouping, ChoiceByCriterion) {
    // The criterion is a runtime value but the key type is a template argument: content and size
    // group by a 64-bit number, name and name with size by text.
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
    // The mismatch is caught at the call itself, whichever way round the two key types are
    // swapped.
    EXPECT_THROW(number(A::SameName), std::logic_error);
}
