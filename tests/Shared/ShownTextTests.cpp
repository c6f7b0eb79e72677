// Texts that say what happens where they are shown.
#include "Platform/Resources.h"
#include "Shared/Utility.h"

#include <gtest/gtest.h>

#include <string>

namespace Velmora::Tests {
namespace {

using Shared::Utility;

TEST(ShownTextTest, KeysWordedForWhereTheyAreShown) {
    struct Case {
        const char* key;
        const char* shown;
    };
    for (const auto& c : {
             // Leaving a page (navigation warning) and Clear (new scan warning).
             Case{"DataLostText", "Leaving this page clears its results and chosen folders. Leave anyway?"},
             Case{"DataLooseText", "Clear the results and the chosen folders to start a new scan?"},
             // The sort orders by path length, as they sort.
             Case{"SortByPathText", "Path length, shortest first"},
             Case{"SortByPathDescText", "Path length, longest first"},
             // A button of the rating dialog.
             Case{"RatedText", "I already rated it"},
             // The name and size criteria skip only empty files.
             Case{"ExcludeNoneText", "Skip the smallest files"},
             Case{"FileSizeFilterNoteText",
                  "The smallest files: empty files, and files up to 8 KB when comparing content or appearance."},
             Case{"InvalidFormatEnteredText",
                  "Use letters and digits only, separated by commas without spaces or dots, such as txt,mp3."},
             // The same-appearance warning's second button keeps the choice.
             Case{"RemindNextTimeText", "Remind me next time"},
             Case{"SaveResultsText", "Save results"},
             Case{"PickFolderToScanText", "Choose a folder to scan"},
         }) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Platform::Resources::GetString(c.key), c.shown);
    }
}

TEST(ShownTextTest, CountLinesTakeTheSingularOrPlural) {
    struct Case {
        std::int64_t count;
        const char* sets;
        const char* folders;
    };
    for (const auto& c : {Case{0, "No duplicates found", "0 empty folders found"},
                          Case{1, "Found 1 duplicate set", "1 empty folder found"},
                          Case{4, "Found 4 duplicate sets", "4 empty folders found"},
                          Case{1000, "Found 1000 duplicate sets", "1000 empty folders found"}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Utility::DuplicateSetsFoundText(c.count), c.sets);
        EXPECT_EQ(Utility::EmptyFoldersFoundText(c.count), c.folders);
    }
}

} // namespace
} // namespace Velmora::Tests
