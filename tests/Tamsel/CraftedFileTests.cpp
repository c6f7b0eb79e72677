/*
 * Feeds oversized, deeply nested or otherwise extreme results and settings files to the loaders
 * and checks the outcome, the peak memory and that the folder is untouched. Repeated() builds the
 * bytes of a case, which are written to a temporary folder. InChild() then loads the file in a
 * forked process and turns the child's one-line report into an Outcome, which the test compares
 * with the case.
 */
#include "Models/DuplicateResultsSnapshot.h"
#include "Models/SettingsBackupModel.h"
#include "Platform/Storage/ByteOrderMark.h"
#include "Platform/Storage/RegularFile.h"
#include "Tamsel/PersistentStorage.h"
#include "Tamsel/ZlibStorage.h"
#include "TamselTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Velmora::Tests {
namespace {

using Models::DuplicateResultsSnapshot;
using Models::SettingsBackupModel;

// prefix, element × count (joined by separator), suffix; as raw deflate when compressed.
std::string Repeated(const std::string& prefix, const std::string& element, const std::string& separator,
                     std::size_t count, const std::string& suffix, bool compressed) {
    std::string out;
    z_stream z{};
    // Level 1: higher levels search long match chains on such repetitive text for minutes.
    if (compressed) deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Text gathers here and is passed on in pieces of about 1 MiB, so a compressed case of ten
    // million elements never exists in full as plain text.
    std::string chunk;
    auto emit = [&](bool last) {
        if (!compressed) {
            out += chunk;
        } else {
            z.next_in = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_in = static_cast<uInt>(chunk.size());
            char buffer[1 << 16];
            // A full output buffer means deflate may hold more output for the same input, so the
            // loop goes on until a call leaves room. On the last piece this also drains the end of
            // the stream.
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer);
                z.avail_out = sizeof buffer;
                deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                out.append(buffer, sizeof buffer - z.avail_out);
            } while (z.avail_out == 0);
        }
        chunk.clear();
    };
    // The compressed form starts with a UTF-8 byte-order mark inside the deflated text; the plain
    // form has none.
    chunk = (compressed ? "\xEF\xBB\xBF" : "") + prefix;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) chunk += separator;
        chunk += element;
        if (chunk.size() > (1 << 20)) emit(false);
    }
    chunk += suffix;
    emit(true);
    if (compressed) deflateEnd(&z);
    return out;
}

// Error keeps the "fail:" prefix, so a caught exception leaves it non-empty even when its message
// is empty. Loaded false with an empty Error therefore means that the child died without
// reporting.
struct Outcome {
    bool Loaded = false;
    std::string Error;
    long PeakMiB = 0;
};

// Runs the load in a child process, so each case's peak memory is its own.
Outcome InChild(const std::function<void()>& load) {
    const std::string report = ReportFromChild([&] {
        std::string result;
        try {
            load();
            result = "ok";
        } catch (const std::exception& e) {
            result = std::string("fail:") + e.what();
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. A child that peaked at
        // 122880 KiB and loaded the file reports "120 ok".
        return std::to_string(usage.ru_maxrss / 1024) + " " + result;
    });
    Outcome outcome;
    // The first space ends the number; later ones belong to the error text. "120 fail:bad input"
    // gives 120 and "fail:bad input".
    auto space = report.find(' ');
    if (space == std::string::npos) return outcome;
    outcome.PeakMiB = std::stol(report.substr(0, space));
    auto rest = report.substr(space + 1);
    outcome.Loaded = rest == "ok";
    if (!outcome.Loaded) outcome.Error = rest;
    return outcome;
}

// Crafted results and settings files: each is refused with a clear error or read, within a
// few hundred MB, and neither it nor anything beside it changes.
TEST(CraftedFileTest, ResultsAndSettingsFilesStayWithinTheMemoryBound) {
    TempDir dir;
    struct Case {
        const char* what;
        bool results;
        // A function rather than a string, so the bytes of a case are built when its turn comes
        // and the large inputs are not all held together.
        std::function<std::string()> bytes;
        bool loads;
    };
    // One full row counts as nine values: the object and its eight properties. That is why the
    // full-row case divides MaxValues by 9; taking one row off leaves room for the outer object
    // and its list. The empty-row case subtracts 2 for the same two containers and so lands
    // exactly on MaxValues.
    const std::string item = R"({"FileSize":1,"AccessKey":"k","Name":"a.txt","CreatedDate":"d","Path":"/a/a.txt",)"
                             R"("IsDuplicateSetCompleted":false,"DuplicateSetCount":0,"FileChecked":true})";
    // The case with 2,500,000 settings properties takes about 15 MB, at six bytes each with the
    // comma. It stays below the 16 MiB that the last case exceeds, so it must be refused for its
    // content and not its size.
    const std::vector<Case> cases = {
        {"ten million empty rows", true, [] { return Repeated(R"({"Items":[)", "{}", ",", 10'000'000, "]}", true); }, false},
        {"empty rows just within the bound", true,
         [] { return Repeated(R"({"Items":[)", "{}", ",", Tamsel::JsonDocument::MaxValues - 2, "]}", true); }, true},
        {"full rows just within the bound", true,
         [&] { return Repeated(R"({"Items":[)", item, ",", Tamsel::JsonDocument::MaxValues / 9 - 1, "]}", true); }, true},
        {"ten million numbers in an unknown property", true,
         [] { return Repeated(R"({"Other":[)", "1", ",", 10'000'000, "]}", true); }, false},
        {"nested lists a million deep", true, [] { return Repeated("", "[", "", 1'000'000, "", true); }, false},
        {"one text beyond the content cap", true,
         [] { return Repeated(R"({"Items":[{"Path":")", "a", "", (32u << 20) + 1, R"("}]})", true); }, false},
        {"a name of 30 MiB of bytes that are not UTF-8", true,
         [] { return Repeated(R"({"Items":[{"Path":")", "\xFF", "", 30u << 20, R"("}]})", true); }, false},
        {"one text of 30 MiB", true, [] { return Repeated(R"({"Items":[{"Path":")", "a", "", 30u << 20, R"("}]})", true); }, true},
        {"settings with five million unknown properties", false,
         [] { return Repeated(R"({"Deletion":1,)", R"("x":1)", ",", 2'500'000, "}", false); }, false},
        {"settings nested a million deep", false, [] { return Repeated("", "{\"a\":", "", 1'000'000, "", false); }, false},
        {"settings file beyond 16 MiB", false,
         [] { return Repeated(R"({"Deletion":1,"Other":")", "a", "", 17u << 20, R"("})", false); }, false},
    };
    for (const auto& c : cases) {
        const std::string bytes = c.bytes();
        auto file = dir.Write(c.results ? "crafted.JQFR" : "crafted.JQP", bytes);
        // Taken after the crafted file is written, so the later comparison notices both a file
        // left behind by the load and a missing one.
        const auto before = FileNames(dir.Path());
        const std::string path = file.string();
        Outcome outcome = InChild([&] {
            if (c.results) {
                (void)Tamsel::JsonSerializer::Deserialize<DuplicateResultsSnapshot>(Tamsel::ZlibStorage::ReadCompressedText(path));
            } else {
                auto text = Platform::Storage::ByteOrderMark::Decode(
                    Platform::Storage::RegularFile::ReadAll(path, Tamsel::PersistentStorage::MaxFileBytes));
                (void)Tamsel::JsonSerializer::Deserialize<SettingsBackupModel>(text);
            }
        });
        EXPECT_EQ(outcome.Loaded, c.loads) << c.what << ": " << outcome.Error;
        if (!c.loads) {
            // Tells a refusal from a crash: a child killed by a signal or by lack of memory would
            // also count as not loaded.
            EXPECT_FALSE(outcome.Error.empty()) << c.what;
        }
        EXPECT_LT(outcome.PeakMiB, 300) << c.what;
        EXPECT_EQ(ReadFile(file), bytes) << c.what;
        EXPECT_EQ(FileNames(dir.Path()), before) << c.what;
        // Cases share two file names, so each one starts again from an empty folder.
        std::filesystem::remove(file);
        std::cout << c.what << " (" << bytes.size() << " bytes): " << (outcome.Loaded ? "read" : outcome.Error) << ", peak "
                  << outcome.PeakMiB << " MiB\n";
    }
}

} // namespace
} // namespace Velmora::Tests
