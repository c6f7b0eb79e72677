/*
 * Checks how a parent folder is cut from a path: no value at the root or for empty text, an empty
 * string for a bare name.
 */
#include "Shared/PathText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using Velmora::Shared::PathText;

namespace {

TEST(PathText, DirectoryNameStopsAtTheRoot) {
    struct Case {
        const char* path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},       {"/", std::nullopt},     {"//", std::nullopt},
        {"/a", "/"},              {"/a/b", "/a"},          {"/a/b/", "/a/b"},
        {"/a//b", "/a"},          {"name", ""},            {"/t/A/file.txt", "/t/A"},
    };
    for (const auto& c : cases) EXPECT_EQ(PathText::DirectoryName(c.path), c.expected) << c.path;

    // Walking up from any path ends.
    int steps = 0;
    // The walk goes /x/y, /x, / and then gets no value, so the body runs three times.
    for (auto p = PathText::DirectoryName("/x/y/z"); p; p = PathText::DirectoryName(*p)) ++steps;
    EXPECT_EQ(steps, 3);
}

} // namespace
