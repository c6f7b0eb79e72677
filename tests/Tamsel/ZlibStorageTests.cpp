/*
 * Pins down the results file format and how saving and loading fail. Save and Load wait for the
 * asynchronous ZlibStorage calls, while InflateRaw and DeflateWith use zlib directly, so written
 * bytes are checked and foreign files made without the storage class. The format is a raw deflate
 * stream holding a byte-order mark and indented JSON with CRLF line ends. The failure tests
 * compare the file's bytes before and after, since neither a refused load nor a failed save may
 * alter what is on disk.
 */
#include "Models/DuplicateResultsSnapshot.h"
#include "Platform/Storage/StorageErrors.h"
#include "Tamsel/JsonDocument.h"
#include "Tamsel/ZlibStorage.h"
#include "TamselTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sys/resource.h>

namespace Velmora::Tests {
namespace {

using Models::DuplicateResultItem;
using Models::DuplicateResultsSnapshot;
using Tamsel::ZlibStorage;

const std::string Bom = "\xEF\xBB\xBF";

void Save(const std::filesystem::path& file, DuplicateResultsSnapshot snapshot) {
    Await(ZlibStorage::SaveAsync(file.string(), std::move(snapshot)));
}
std::optional<DuplicateResultsSnapshot> Load(const std::filesystem::path& file) {
    return Await(ZlibStorage::LoadAsync<DuplicateResultsSnapshot>(file.string()));
}

// The first row has each optional text missing. The second holds the largest 64-bit size and the
// characters that need care in JSON: quote, backslash, tab, U+0001 and U+0085, whose UTF-8 bytes
// are C2 85.
DuplicateResultsSnapshot TwoRows() {
    DuplicateResultsSnapshot s;
    s.Items.push_back({0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, 1, false});
    s.Items.push_back({std::numeric_limits<std::uint64_t>::max(), std::nullopt, "a\"b\\c\t\x01\xC2\x85 é.txt",
                       "01/02/2024 10:00", "/home/u/a\"b\\c\t\x01\xC2\x85 é.txt", false, 0, true});
    return s;
}

class ZlibStorageTest : public ::testing::Test {
protected:
    void SetUp() override { TestDispatcher(); }
    TempDir dir;
};

TEST_F(ZlibStorageTest, EmptySnapshotIsThreeLines) {
    auto file = dir.Path() / "scanData.JQFR";
    Save(file, DuplicateResultsSnapshot{});

    auto inflated = InflateRaw(ReadFile(file));
    ASSERT_TRUE(inflated.Complete);
    // An empty list stays on one line as [], and no line end follows the closing brace.
    EXPECT_EQ(inflated.Content, Bom + "{\r\n  \"Items\": []\r\n}");
    auto loaded = Load(file);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->Items.empty());
}

TEST_F(ZlibStorageTest, RowsAreWrittenExactlyAndReadBack) {
    auto file = dir.Path() / "scanData.JQFR";
    Save(file, TwoRows());

    auto inflated = InflateRaw(ReadFile(file));
    ASSERT_TRUE(inflated.Complete);
    EXPECT_EQ(inflated.BytesAfterEnd, 0u);
    // Six bytes: three of the byte-order mark, the brace, CR and LF.
    EXPECT_EQ(inflated.Content.substr(0, 6), "\xEF\xBB\xBF{\r\n");
    EXPECT_EQ(inflated.Content, Bom +
                                    "{\r\n"
                                    "  \"Items\": [\r\n"
                                    "    {\r\n"
                                    "      \"FileSize\": 0,\r\n"
                                    "      \"AccessKey\": null,\r\n"
                                    "      \"Name\": null,\r\n"
                                    "      \"CreatedDate\": null,\r\n"
                                    "      \"Path\": null,\r\n"
                                    "      \"IsDuplicateSetCompleted\": true,\r\n"
                                    "      \"DuplicateSetCount\": 1,\r\n"
                                    "      \"FileChecked\": false\r\n"
                                    "    },\r\n"
                                    "    {\r\n"
                                    "      \"FileSize\": 18446744073709551615,\r\n"
                                    "      \"AccessKey\": null,\r\n"
                                    "      \"Name\": \"a\\\"b\\\\c\\t\\u0001\\u0085 é.txt\",\r\n"
                                    "      \"CreatedDate\": \"01/02/2024 10:00\",\r\n"
                                    "      \"Path\": \"/home/u/a\\\"b\\\\c\\t\\u0001\\u0085 é.txt\",\r\n"
                                    "      \"IsDuplicateSetCompleted\": false,\r\n"
                                    "      \"DuplicateSetCount\": 0,\r\n"
                                    "      \"FileChecked\": true\r\n"
                                    "    }\r\n"
                                    "  ]\r\n"
                                    "}");
    EXPECT_EQ(Load(file), TwoRows());
}

TEST_F(ZlibStorageTest, ShorterRewriteLeavesOnlyTheNewStream) {
    auto file = dir.Path() / "scanData.JQFR";
    DuplicateResultsSnapshot big;
    // The multiplied keys and numbered paths keep the rows from being alike, so the compressed
    // file stays far larger than that of an empty snapshot.
    for (int i = 0; i < 2000; ++i) big.Items.push_back({static_cast<std::uint64_t>(i), "k" + std::to_string(i * 7919), "n", "d", "/p/" + std::to_string(i), false, 0, i % 2 == 0});
    Save(file, big);
    const auto before = std::filesystem::file_size(file);

    Save(file, DuplicateResultsSnapshot{});

    const std::string bytes = ReadFile(file);
    EXPECT_LT(bytes.size(), before);
    auto inflated = InflateRaw(bytes);
    ASSERT_TRUE(inflated.Complete);
    // Writing over the old file without cutting it would leave the tail of the long stream here.
    EXPECT_EQ(inflated.BytesAfterEnd, 0u);
    EXPECT_EQ(inflated.Content, Bom + "{\r\n  \"Items\": []\r\n}");
}

TEST_F(ZlibStorageTest, ReadsOtherConformingStreams) {
    // Member names differ in case from the written ones, one member is unknown and most are
    // absent; the absent ones must load as null, false or 0.
    const std::string text = "{\r\n  \"items\": [ { \"filesize\": 7, \"NAME\": \"x\", \"Unknown\": 1 } ]\r\n}";
    DuplicateResultsSnapshot expected;
    expected.Items.push_back({7, std::nullopt, "x", std::nullopt, std::nullopt, false, 0, false});
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<DuplicateResultsSnapshot> expected;
    };
    // The byte-order mark is optional on reading. White space or null alone means no snapshot at
    // all, whereas {} is a snapshot with an empty list.
    const std::vector<Case> cases = {
        {"stored blocks, no byte-order mark", DeflateWith(text, -15, 0), expected},
        {"best compression", DeflateWith(Bom + text, -15, 9), expected},
        {"bytes after the end of the stream", DeflateWith(Bom + text, -15) + "trailing", expected},
        {"only white space", DeflateWith(Bom + "  \r\n", -15), std::nullopt},
        {"only null", DeflateWith("null", -15), std::nullopt},
        {"no Items", DeflateWith("{}", -15), DuplicateResultsSnapshot{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = dir.Write("other.JQFR", c.bytes);
        EXPECT_EQ(Load(file), c.expected);
    }
}

TEST_F(ZlibStorageTest, BadResultsFilesFailAndStayUnchanged) {
    const std::string valid = ZlibStorage::Compress("{\r\n  \"Items\": []\r\n}");
    const std::string item = R"({"Items": [{"FileSize": %}]})";
    // Puts a number in place of the % sign: withSize("-1") compresses {"Items": [{"FileSize":
    // -1}]}.
    auto withSize = [&](const std::string& v) { return DeflateWith(std::string(item).replace(item.find('%'), 1, v), -15); };
    // The first six cases fail as streams, the rest as JSON or as results. The size beyond 64 bits
    // is 2^64, one more than the largest value that RowsAreWrittenExactlyAndReadBack reads back.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"plain JSON text", "{\"Items\": []}"},
        {"invalid block type", "\xFF\xFF\xFF\xFF"},
        {"zlib header", DeflateWith("{\"Items\": []}", 15)},
        {"gzip header", DeflateWith("{\"Items\": []}", 31)},
        {"cut short", valid.substr(0, valid.size() / 2)},
        {"not JSON", DeflateWith(Bom + "Items: none", -15)},
        {"Items not a list", DeflateWith(R"({"Items": 3})", -15)},
        {"Items null", DeflateWith(R"({"Items": null})", -15)},
        {"a null row", DeflateWith(R"({"Items": [null]})", -15)},
        {"negative size", withSize("-1")},
        {"size beyond 64 bits", withSize("18446744073709551616")},
        {"fractional size", withSize("2.5")},
        {"a number for a text", DeflateWith(R"({"Items": [{"Name": 5}]})", -15)},
        {"nested deeper than results can be", DeflateWith(R"({"Items": [{"Name": {"x": 1}}]})", -15)},
        {"very deep nesting", DeflateWith(std::string(100000, '[') + std::string(100000, ']'), -15)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        auto file = dir.Write("bad.JQFR", bytes);
        try {
            Load(file);
            // Records a failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
        EXPECT_EQ(ReadFile(file), bytes);
    }
    EXPECT_THROW(Load(dir.Path() / "missing.JQFR"), Platform::Storage::StorageException);

    // The error names the place of the bad value.
    auto placed = dir.Write("placed.JQFR", DeflateWith(R"({"Items": [{}, {"FileSize": -1}]})", -15));
    try {
        Load(placed);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // Rows count from 0, so Items[1] is the second one; the empty row before it is accepted.
        EXPECT_NE(std::string(e.what()).find("\"Items[1].FileSize\""), std::string::npos) << e.what();
    }
}

// A stream of many MiB of zeros in a small file: a flushed block of zeros refers
// only to the zeros before it, so it can be repeated.
std::string ZeroBomb(std::size_t mebibytes) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const std::string zeros(1 << 20, '\0');
    // Makes one deflate call, fed with either the whole MiB of zeros or nothing. Zeros shrink
    // about a thousandfold, so the 64 KiB buffer has ample room and one call completes the flush.
    auto run = [&](int flush, bool input) {
        std::string out(1 << 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = input ? static_cast<uInt>(zeros.size()) : 0;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    // A sync flush ends on a byte boundary, which lets blocks be joined as strings. The first
    // block starts without history; the second is made with zeros before it, and so it is the one
    // to repeat.
    std::string stream = run(Z_SYNC_FLUSH, true);
    const std::string block = run(Z_SYNC_FLUSH, true);
    // Starts at 1 because the first MiB is already in the stream: 1025 gives 1 + 1024 blocks.
    for (std::size_t i = 1; i < mebibytes; ++i) stream += block;
    // Without this closing block the stream would have no end.
    stream += run(Z_FINISH, false);
    deflateEnd(&z);
    return stream;
}

// The peak is a high-water mark for the whole process and does not fall when memory is freed;
// Linux gives it in KiB.
long PeakMemoryKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(ZlibStorageTest, ContentBeyondTheCapIsRefusedWithoutHoldingMore) {
    const std::string bomb = ZeroBomb(1025);
    ASSERT_LT(bomb.size(), 4u << 20);
    auto file = dir.Write("bomb.JQFR", bomb);
    // Measured once the stream is built and written, so the memory for that is not charged to the
    // load.
    const long before = PeakMemoryKiB();

    try {
        Load(file);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("32 MiB"), std::string::npos) << e.what();
    }
    // The limit is 256 MiB; inflating all 1025 MiB before checking the size would go far past it.
    EXPECT_LT(PeakMemoryKiB() - before, 256 * 1024);
    EXPECT_EQ(ReadFile(file), bomb);
}

TEST_F(ZlibStorageTest, FailedWriteLeavesTheEarlierResults) {
    auto file = dir.Path() / "scanData.JQFR";
    Save(file, TwoRows());
    const std::string before = ReadFile(file);
    DuplicateResultsSnapshot big;
    for (int i = 0; i < 500; ++i) big.Items.push_back({1, "key" + std::to_string(i), "n" + std::to_string(i * 31), "d", "/p/" + std::to_string(i * 17), false, 0, true});
    {
        // The limit is the size of the earlier file, which 500 differing rows exceed even when
        // compressed. It ends with this block, before the checks below.
        FileSizeLimit limit(before.size());
        EXPECT_THROW(Save(file, big), Platform::Storage::StorageException);
    }
    EXPECT_EQ(ReadFile(file), before);
    // A partly written temporary file would show up as a second name.
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"scanData.JQFR"});
}

// Results beyond what loading accepts are refused when saved, so the earlier file stays
// readable instead of giving way to one that could never be loaded.
TEST_F(ZlibStorageTest, ResultsTooLargeToLoadAreNotSaved) {
    auto file = dir.Path() / "scanData.JQFR";
    Save(file, TwoRows());
    const std::string before = ReadFile(file);
    // Each snapshot is built only when its turn comes, so the two large ones are not in memory
    // together.
    const struct {
        const char* what;
        std::function<DuplicateResultsSnapshot()> make;
    } cases[] = {
        {"more rows than a file may hold",
         [] {
             DuplicateResultsSnapshot s;
             // A row counts as nine values, its eight fields and the row itself. With a MaxValues
             // of 100 this makes 100 / 9 + 1 = 12 rows, or 108 values.
             s.Items.assign(Tamsel::JsonDocument::MaxValues / 9 + 1, {1, "k", "a.txt", "d", "/a/a.txt", false, 0, true});
             return s;
         }},
        {"more text than a file may hold",
         [] {
             DuplicateResultsSnapshot s;
             // The slash makes this one path a byte longer than the whole content may be. The
             // repeated letter compresses to very little, so the limit has to apply to the text
             // and not to the file size.
             s.Items.push_back({1, "k", "a.txt", "d", "/" + std::string(ZlibStorage::MaxContentBytes, 'a'), false, 0, true});
             return s;
         }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(Save(file, c.make()), std::runtime_error) << c.what;
        EXPECT_EQ(ReadFile(file), before) << c.what;
        EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"scanData.JQFR"}) << c.what;
    }
}

} // namespace
} // namespace Velmora::Tests
