/*
 * Builds a message through each constructor form and compares all three of its public fields with
 * the expected row, so a constructor that touches a field it was not given shows up.
 */
#include "Shared/AppMessenger.h"

#include <gtest/gtest.h>

namespace Velmora::Tests {
namespace {

using Shared::AppMessenger;
using Type = AppMessenger::MessageType;

TEST(AppMessengerTest, EachConstructorSetsOnlyWhatItNames) {
    struct Case {
        const char* name;
        AppMessenger message;
        bool scanInProgress;
        bool showTip;
        Type type;
    };
    // A flag reaches ShowAddFolderTip only with AddFolderTeachingTip; with
    // CloseSelectionMenuFlyout it is dropped. Both two-argument forms leave the type at
    // ScanInProgress, so only the last row reports the type it was given.
    const Case cases[] = {
        {"scan-state true", AppMessenger(true), true, false, Type::ScanInProgress},
        {"scan-state false", AppMessenger(false), false, false, Type::ScanInProgress},
        {"tip message", AppMessenger(Type::AddFolderTeachingTip, true), false, true, Type::ScanInProgress},
        {"flag of another type", AppMessenger(Type::CloseSelectionMenuFlyout, true), false, false,
         Type::ScanInProgress},
        {"type message", AppMessenger(Type::CloseSelectionMenuFlyout), false, false, Type::CloseSelectionMenuFlyout},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.ScanInProgress, c.scanInProgress) << c.name;
        EXPECT_EQ(c.message.ShowAddFolderTip, c.showTip) << c.name;
        EXPECT_EQ(c.message.RaisedMessageType, c.type) << c.name;
    }
    // Pins the number, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(Type::CloseSelectionMenuFlyout), 4);
}

} // namespace
} // namespace Velmora::Tests
