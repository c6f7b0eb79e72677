#include "Platform/Resources.h"
#include "Shared/Utility.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Velmora::Tests {
namespace {

using Shared::Utility;

TEST(UtilityTest, CachedTextsAreTheResourceTextsAndTheSameObjectEveryRead) {
    struct Case {
        const std::string& (*read)();
        const char* key;
    };
    const Case cases[] = {{&Utility::warningText, "WarningText"}, {&Utility::okText, "OkText"},
                          {&Utility::cancelText, "CancelText"},   {&Utility::yesText, "YesText"},
                          {&Utility::noticeText, "NoticeText"},   {&Utility::successText, "SuccessText"},
                          {&Utility::heyThereText, "HeyText"},    {&Utility::sureText, "SureText"}};
    for (const auto& c : cases) {
        const auto& first = c.read();
        EXPECT_EQ(first, Platform::Resources::GetString(c.key)) << c.key;
        EXPECT_FALSE(first.empty()) << c.key;
        EXPECT_EQ(&first, &c.read()) << c.key;
    }
}

TEST(UtilityTest, FirstReadsFromSeveralThreadsSeeOneText) {
    std::vector<const std::string*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &Utility::sureText(); });
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(UtilityTest, VersionValuesComeFromThePackageVersion) {
    EXPECT_EQ(Utility::VersionString(), "1.0.0.0");
    EXPECT_EQ(Utility::VersionStringAsWhole(), "1000");
    EXPECT_EQ(Utility::MajorVersion(), 1);
    EXPECT_EQ(Utility::RevisionVersion(), Utility::PackageVersion().Revision);
}

TEST(UtilityTest, GetResourceStringLooksUpAnyKey) {
    EXPECT_EQ(Utility::GetResourceString("DontRemindText"), Platform::Resources::GetString("DontRemindText"));
    EXPECT_EQ(Utility::GetResourceString("NoSuchKey"), "");
}

} // namespace
} // namespace Velmora::Tests
