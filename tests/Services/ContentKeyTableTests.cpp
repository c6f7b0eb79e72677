#include "Platform/Async/WorkerPool.h"
#include "Platform/Storage/QueryOptions.h"
#include "Platform/Storage/StorageFile.h"
#include "Platform/Storage/StorageFileQueryResult.h"
#include "Platform/Storage/StorageFolder.h"
#include "Services/ContentKeyTable.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velmora;

namespace {

std::string Bytes(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + static_cast<unsigned char>(seed) * 7) % 251);
    return s;
}

using Services::ContentKeyTable;
using FilePtr = std::shared_ptr<Platform::Storage::StorageFile>;

// The files of a folder as a scan's query finds them; the table knows a file by its place
// there, as the walk does.
struct Found {
    std::shared_ptr<const Platform::Storage::FoundFiles> Files;

    explicit Found(const std::filesystem::path& folder) {
        auto root = Tests::Await(Platform::Storage::StorageFolder::GetFolderFromPathAsync(folder.string()));
        Platform::Storage::QueryOptions options;
        options.SetFolderDepth(Platform::Storage::FolderDepth::Deep);
        auto query = root->CreateFileQueryWithOptions(options);
        Tests::Await(query->GetItemCountAsync());
        Files = query->Found();
    }
    std::uint32_t IndexOf(const std::filesystem::path& path) const {
        for (std::size_t i = 0; i < Files->Count(); ++i)
            if (Files->PathAt(i) == path.string()) return static_cast<std::uint32_t>(i);
        ADD_FAILURE() << path << " not found";
        return 0;
    }
    ContentKeyTable::Place PlaceOf(const std::filesystem::path& path) const { return {Files.get(), IndexOf(path)}; }
    ContentKeyTable::Candidate CandidateOf(const std::filesystem::path& path, std::uint32_t query = 0) const {
        const auto index = IndexOf(path);
        return {query, index, Files->StatusAt(index).Size};
    }
};

// Starts the table on one query's files, the given ones planned in the given order.
void StartOn(ContentKeyTable& keys, const Found& found, const std::vector<std::filesystem::path>& planned) {
    std::vector<ContentKeyTable::Candidate> candidates;
    for (const auto& path : planned) candidates.push_back(found.CandidateOf(path));
    Tests::Await(keys.Start({found.Files}, std::move(candidates)));
}

std::uint64_t KeyOf(ContentKeyTable& keys, const Found& found, const std::filesystem::path& path) {
    const auto index = found.IndexOf(path);
    auto file = found.Files->FileAt(index);
    const auto size = file->StatusWhenMade().Size;
    return Tests::Await(keys.KeyOf(std::move(file), {found.Files.get(), index}, size, std::nullopt));
}


// Keys every file and checks the keys follow the contents (content[i]: files with one number
// have the same bytes): every file gets a key, files of one content share it, files of other
// contents do not. Gives each content's key and every key handed out.
struct KeysByContent {
    std::map<int, std::uint64_t> Of;
    std::set<std::uint64_t> Distinct;
};
void ExpectKeysFollowContent(ContentKeyTable& keys, const Found& found, const std::vector<std::filesystem::path>& files,
                             const std::vector<int>& content, KeysByContent& got) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto key = KeyOf(keys, found, files[i]);
        ASSERT_NE(key, 0U) << files[i];
        auto [it, first] = got.Of.try_emplace(content[i], key);
        EXPECT_EQ(it->second, key) << files[i];
        if (first) {
            EXPECT_TRUE(got.Distinct.insert(key).second) << files[i];
        }
    }
}
} // namespace

// Two files of one size and one fingerprint but other bytes, whose digests are made to ask
// for the same 64-bit key, still get different keys; a true copy shares its twin's key,
// whichever of the two contents came first.
TEST(ContentKeyTable, DifferentDigestsNeverShareAStoredKey) {
    Tests::TestDispatcher();
    Tests::TempDir tree;
    auto a = Bytes(10000, 'k');
    auto b = a;
    b[100] ^= 0x21; // outside both samples: equal fingerprints
    const std::vector<std::filesystem::path> files{tree.Write("a.bin", a), tree.Write("b.bin", b),
                                                   tree.Write("a_copy.bin", a), tree.Write("small1.bin", "tiny"),
                                                   tree.Write("small2.bin", "tinz"), tree.Write("b_copy.bin", b)};
    const Found found(tree.Path());

    ContentKeyTable keys([](const Services::ContentHasher::Digest&) { return std::uint64_t{42}; });
    StartOn(keys, found, files);
    std::vector<std::uint64_t> k;
    for (auto& f : files) k.push_back(KeyOf(keys, found, f));

    for (auto key : k) EXPECT_NE(key, 0U);
    EXPECT_EQ(k[0], k[2]);
    EXPECT_NE(k[0], k[1]);
    EXPECT_EQ(k[1], k[5]); // copies of a file that shares its first copy's fingerprint
    EXPECT_NE(k[3], k[4]); // small files are keyed by their digest alone
    EXPECT_NE(k[3], k[0]);
    EXPECT_NE(k[3], k[1]);
    EXPECT_NE(k[4], k[0]);
    EXPECT_NE(k[4], k[1]);
    Tests::Await(keys.Drained());
    EXPECT_TRUE(keys.Idle());
}

// Thousands of files of one size: the job is shared out among the workers in chunks, and the
// fingerprints that two files share are found with a number of look-ups linear in the files
// (a pairwise test would make millions). Copies still share a key and nothing else does.
TEST(ContentKeyTable, LargeSizeGroupIsKeyedInParallelWithLinearLookups) {
    Tests::TestDispatcher();
    Tests::TempDir tree;
    constexpr std::size_t Count = 3000;
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < Count; ++i) {
        const auto n = i < 20 ? i / 2 : i; // files 2k and 2k+1 of the first 20 are copies
        auto bytes = Bytes(9000, static_cast<char>(n % 97));
        auto tag = std::to_string(n);
        std::copy(tag.begin(), tag.end(), bytes.begin() + 2100);
        std::copy(tag.begin(), tag.end(), bytes.end() - 100);
        files.push_back(tree.Write("f" + std::to_string(i) + ".bin", bytes));
    }
    const Found found(tree.Path());
    ContentKeyTable keys;
    StartOn(keys, found, files);
    std::vector<std::uint64_t> k;
    for (auto& f : files) k.push_back(KeyOf(keys, found, f));
    Tests::Await(keys.Drained());

    auto stats = keys.LastStatistics();
    EXPECT_LE(stats.FingerprintLookups, 2 * Count);
    EXPECT_GT(stats.FingerprintLookups, 0U);
    EXPECT_GE(stats.MostChunks, Count / 64);
    if (Platform::WorkerPool::ThreadCount() >= 3) {
        EXPECT_GE(stats.MostThreads, 2U);
    }
    std::set<std::uint64_t> distinct;
    for (std::size_t i = 0; i < Count; ++i) {
        ASSERT_NE(k[i], 0U) << i;
        if (i < 20 && i % 2 == 1) {
            EXPECT_EQ(k[i], k[i - 1]) << i;
            continue;
        }
        EXPECT_TRUE(distinct.insert(k[i]).second) << i;
    }
}

// Files larger than one digest piece are read piece by piece on several workers; the key
// still tells every byte apart, and a file keyed later on its own (not planned) gets the
// same key as its planned copy.
TEST(ContentKeyTable, FilesReadInPiecesAreKeyedByEveryByte) {
    Tests::TestDispatcher();
    Tests::TempDir tree;
    const std::size_t size = Services::ContentHasher::PieceBytes + 4097;
    auto a = Bytes(size, 'p');
    auto b = a;
    b[Services::ContentHasher::PieceBytes + 10] ^= 0x5A; // in the second piece, outside both samples
    auto first = tree.Write("a.bin", a);
    auto copy = tree.Write("a_copy.bin", a);
    auto other = tree.Write("b.bin", b);
    auto late = tree.Write("a_late.bin", a);
    const Found found(tree.Path());

    ContentKeyTable keys;
    StartOn(keys, found, {first, copy, other});
    const auto keyA = KeyOf(keys, found, first);
    const auto keyCopy = KeyOf(keys, found, copy);
    const auto keyOther = KeyOf(keys, found, other);
    const auto keyLate = KeyOf(keys, found, late);
    Tests::Await(keys.Drained());

    EXPECT_NE(keyA, 0U);
    EXPECT_EQ(keyA, keyCopy);
    EXPECT_NE(keyA, keyOther);
    EXPECT_NE(keyOther, 0U);
    EXPECT_EQ(keyA, keyLate);

    // The whole digest read in one go is the one made of the pieces.
    Services::ContentHasher hasher;
    auto opened = Services::ContentHasher::Open(first.string());
    ASSERT_EQ(Services::ContentHasher::PieceCount(size), 2U);
    const Services::ContentHasher::Digest pieces[] = {hasher.PieceDigest(opened, size, 0), hasher.PieceDigest(opened, size, 1)};
    EXPECT_EQ(hasher.WholeDigest(opened, size), Services::ContentHasher::Combined(size, pieces, 2));
    EXPECT_NE(hasher.WholeDigest(Services::ContentHasher::Open(other.string()), size), hasher.WholeDigest(opened, size));
}

// A digest is made only of exactly the bytes counted: a file longer or shorter than its
// counted size fails (it changed since), whether it is read whole or in pieces.
TEST(ContentHasher, ADigestFailsWhenTheFileIsNotTheSizeCounted) {
    Tests::TempDir tree;
    const std::size_t big = Services::ContentHasher::PieceBytes + 100;
    struct Case {
        std::size_t actual;
        std::size_t counted;
        bool fails;
    };
    const Case cases[] = {{5000, 5000, false}, {5000, 4999, true}, {5000, 5001, true},
                          {big, big, false},   {big, big - 1, true}, {big, big + 1, true}};
    Services::ContentHasher hasher;
    for (const auto& c : cases) {
        auto path = tree.Write("f" + std::to_string(c.actual), Bytes(c.actual, 'z')).string();
        auto file = Services::ContentHasher::Open(path);
        bool failed = false;
        try {
            hasher.WholeDigest(file, c.counted);
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails) << c.actual << " counted as " << c.counted;
    }
}

// A file opened within its open folder is the file of that name there and nothing else: a
// link, a folder, a pipe or a name that is not one component is refused (the link is not
// followed), a missing file is reported by its full path, and a regular file reads as it
// does when opened by its full path.
TEST(ContentHasher, AFileOpenedInItsFolderIsOnlyItsOwnRegularFile) {
    Tests::TempDir tree;
    const auto bytes = Bytes(9000, 'o');
    const auto regular = tree.Write("sub/file.bin", bytes);
    tree.Write("outside.bin", bytes);
    tree.MakeDir("sub/folder");
    std::filesystem::create_symlink(tree.Path() / "outside.bin", tree.Path() / "sub/link.bin");
    ASSERT_EQ(::mkfifo((tree.Path() / "sub/pipe").c_str(), 0600), 0);
    const std::string folder = (tree.Path() / "sub").string();
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    Services::ContentHasher hasher;
    auto byPath = Services::ContentHasher::Open(regular.string());
    auto inFolder = Services::ContentHasher::OpenAt(fd, folder, "file.bin");
    EXPECT_EQ(inFolder.When(), byPath.When());
    EXPECT_EQ(hasher.Fingerprint(inFolder, bytes.size()), hasher.Fingerprint(byPath, bytes.size()));
    EXPECT_EQ(hasher.WholeDigest(inFolder, bytes.size()), hasher.WholeDigest(byPath, bytes.size()));

    const std::vector<std::string> refused{"link.bin", "folder", "pipe", "", ".", "..", "../outside.bin",
                                           std::string("file.bin\0x", 10), "missing.bin"};
    for (const auto& name : refused) {
        try {
            Services::ContentHasher::OpenAt(fd, folder, name);
            ADD_FAILURE() << "opened '" << name << "'";
        } catch (const std::exception& e) {
            if (name == "missing.bin") {
                EXPECT_NE(std::string(e.what()).find(folder + "/missing.bin"), std::string::npos) << e.what();
            }
        }
    }
    ::close(fd);
}

// The fingerprint taken from the page cache alone is the fingerprint read from the drive, at
// every size where the two samples lie apart, touch, overlap or are read at once (or the
// file whole); a file
// just written is in the cache, and one put out of it is either fingerprinted the same or
// left to the read that waits.
TEST(ContentHasher, AFingerprintFromTheCacheIsTheFingerprintRead) {
    Tests::TempDir tree;
    Services::ContentHasher hasher;
    EXPECT_FALSE(hasher.CachedFingerprint(Services::ContentHasher::Open(tree.Write("short", Bytes(2047, 's')).string()), 2047));
    for (std::size_t size : {2048u, 3000u, 4095u, 4096u, 6143u, 6144u, 9000u, 14336u, 14337u, 20000u, 300000u}) {
        const auto path = tree.Write("f" + std::to_string(size), Bytes(size, static_cast<char>(size % 97))).string();
        auto file = Services::ContentHasher::Open(path);
        const auto read = hasher.Fingerprint(file, size);
        const auto cached = hasher.CachedFingerprint(file, size);
        ASSERT_TRUE(cached) << size;
        EXPECT_EQ(*cached, read) << size;
        // Read whole (small files only), the same fingerprint, and the bytes in hand give the
        // digest of the whole content; any other read lets go of them.
        const bool whole = Services::ContentHasher::ReadWhole(size);
        EXPECT_EQ(hasher.FingerprintWhole(file, size), read) << size;
        EXPECT_EQ(hasher.HeldDigest(size).has_value(), whole) << size;
        const auto cachedWhole = hasher.CachedFingerprintWhole(file, size);
        ASSERT_TRUE(cachedWhole) << size;
        EXPECT_EQ(*cachedWhole, read) << size;
        const auto held = hasher.HeldDigest(size);
        EXPECT_FALSE(hasher.HeldDigest(size + 1)) << size;
        const auto digest = hasher.WholeDigest(file, size);
        if (whole) {
            ASSERT_TRUE(held) << size;
            EXPECT_EQ(*held, digest) << size;
        }
        EXPECT_FALSE(hasher.HeldDigest(size)) << size;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::fdatasync(fd); // written out, so the cache may let go of it
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        auto again = Services::ContentHasher::Open(path);
        if (auto evicted = hasher.CachedFingerprint(again, size)) {
            EXPECT_EQ(*evicted, read) << size;
        }
    }
}

// More folders than the table keeps open while it keys: the files of every folder are keyed
// (those beyond by their full path), copies across folders share a key, a file put in place
// of its folder's planned file as a link is not read through the link, and once the workers
// end no folder is left open.
TEST(ContentKeyTable, FilesOfMoreFoldersThanAreKeptOpenAreAllKeyed) {
    Tests::TestDispatcher();
    Tests::TempDir tree;
    // The usual descriptor limit: a quarter of it, 256 folders, is kept open.
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    struct Restore {
        struct rlimit was;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &was); }
    } restore{limit};
    auto usual = limit;
    usual.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    constexpr int Folders = 300;
    std::vector<std::filesystem::path> files;
    for (int f = 0; f < Folders; ++f) {
        // Every folder holds a copy of one content and a file of its own, of the same size.
        const auto folder = "d" + std::to_string(f);
        files.push_back(tree.Write(folder + "/copy.bin", Bytes(5000, 'c')));
        auto own = Bytes(5000, 'c');
        own.replace(3000, folder.size(), folder); // inside the first sample
        files.push_back(tree.Write(folder + "/own.bin", own));
    }
    const Found found(tree.Path());
    // Swapped for a link to a copy after the walk found it: never read through the link.
    const auto swapped = files[2 * (Folders - 1) + 1];
    std::filesystem::remove(swapped);
    std::filesystem::create_symlink(files[0], swapped);
    const auto before = openDescriptors();

    ContentKeyTable keys;
    StartOn(keys, found, files);
    std::set<std::uint64_t> own;
    const auto copyKey = KeyOf(keys, found, files[0]);
    ASSERT_NE(copyKey, 0U);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto key = KeyOf(keys, found, files[i]);
        if (files[i] == swapped) {
            EXPECT_EQ(key, 0U);
        } else if (i % 2 == 0) {
            EXPECT_EQ(key, copyKey) << files[i];
        } else {
            EXPECT_NE(key, 0U) << files[i];
            EXPECT_NE(key, copyKey) << files[i];
            EXPECT_TRUE(own.insert(key).second) << files[i];
        }
    }
    Tests::Await(keys.Drained());
    EXPECT_TRUE(keys.Idle());
    EXPECT_EQ(openDescriptors(), before);
}

// Many size groups at once, some needing digests and some not, small files keyed by their
// digest alone among them: the workers hand out every group, each file gets its key, only
// copies share one, and the workers end.
TEST(ContentKeyTable, ManySizeGroupsAreAllKeyedAndTheWorkersEnd) {
    Tests::TestDispatcher();
    Tests::TempDir tree;
    std::vector<std::filesystem::path> files;
    std::vector<int> content; // files with the same number have the same bytes
    for (int group = 0; group < 120; ++group) {
        const std::size_t size = group % 3 == 0 ? 1000 + group : 9000 + group; // a third below 2048 bytes
        for (int k = 0; k < 3; ++k) {
            auto bytes = Bytes(size, static_cast<char>(group));
            if (k == 1 && group % 2 == 0) bytes[size / 2 + 7] ^= 1; // outside the samples: a digest tells it apart
            const int id = group * 3 + (k == 1 && group % 2 == 0 ? 1 : 0);
            files.push_back(tree.Write("g" + std::to_string(group) + "_" + std::to_string(k) + ".bin", bytes));
            content.push_back(id);
        }
    }
    const Found found(tree.Path());
    ContentKeyTable keys;
    StartOn(keys, found, files);
    KeysByContent got;
    ExpectKeysFollowContent(keys, found, files, content, got);
    if (testing::Test::HasFatalFailure()) return;
    Tests::Await(keys.Drained());
    EXPECT_TRUE(keys.Idle());
}

// The table knows a file by its query and its place there: files at the same place in two
// queries' lists are told apart, a place given twice does no harm, and a file asked for
// at a place that was not planned (or with another size) is keyed on its own, with the same
// key as its planned copy.
TEST(ContentKeyTable, FilesAreKnownByTheirQueryAndPlace) {
    Tests::TestDispatcher();
    Tests::TempDir tree;
    const auto same = Bytes(9000, 's');
    auto other = same;
    other[4000] ^= 0x11; // inside the first sample
    // Each folder's files in name order: x.bin is place 0, y.bin place 1.
    auto one = tree.MakeDir("one");
    auto two = tree.MakeDir("two");
    tree.Write("one/x.bin", same);
    tree.Write("one/y.bin", other);
    tree.Write("two/x.bin", other);
    tree.Write("two/y.bin", same);
    const Found first(one), second(two);
    ASSERT_EQ(first.IndexOf(one / "x.bin"), second.IndexOf(two / "x.bin"));

    ContentKeyTable keys;
    std::vector<ContentKeyTable::Candidate> candidates{
        first.CandidateOf(one / "x.bin", 0), first.CandidateOf(one / "y.bin", 0), first.CandidateOf(one / "x.bin", 0),
        second.CandidateOf(two / "x.bin", 1), second.CandidateOf(two / "y.bin", 1)};
    Tests::Await(keys.Start({first.Files, second.Files}, std::move(candidates)));
    const auto oneX = KeyOf(keys, first, one / "x.bin");
    const auto oneY = KeyOf(keys, first, one / "y.bin");
    const auto twoX = KeyOf(keys, second, two / "x.bin");
    const auto twoY = KeyOf(keys, second, two / "y.bin");
    for (auto key : {oneX, oneY, twoX, twoY}) EXPECT_NE(key, 0U);
    EXPECT_EQ(oneX, twoY);
    EXPECT_EQ(oneY, twoX);
    EXPECT_NE(oneX, oneY);

    // Not planned: a query the table was not given, and a size the place was not planned with.
    const Found again(two);
    auto file = again.Files->FileAt(again.IndexOf(two / "y.bin"));
    EXPECT_EQ(Tests::Await(keys.KeyOf(file, again.PlaceOf(two / "y.bin"), 9000, std::nullopt)), oneX);
    Tests::TempDir grown;
    auto longer = grown.Write("x.bin", same + "z");
    const Found moved(grown.Path());
    auto file2 = moved.Files->FileAt(0);
    EXPECT_NE(Tests::Await(keys.KeyOf(file2, {first.Files.get(), 0}, 9001, std::nullopt)), oneX);
    Tests::Await(keys.Drained());
    EXPECT_TRUE(keys.Idle());
}

// Small files are fingerprinted from one read of their whole content, and a file whose
// fingerprint was met before is digested from that same read: its key is the one the digest
// read on its own gives, copies share it,
// files that share only their samples do not, and no second read is made for those digests.
TEST(ContentKeyTable, SmallFilesAreDigestedFromTheReadOfTheirFingerprint) {
    Tests::TestDispatcher();
    Tests::TempDir tree;
    constexpr std::size_t Size = 9000;
    static_assert(Size <= Services::ContentHasher::WholeReadBytes);
    std::vector<std::filesystem::path> files;
    std::vector<int> content; // the same number: the same bytes
    for (int n = 0; n < 300; ++n) {
        auto bytes = Bytes(Size, static_cast<char>(n % 89));
        const auto tag = std::to_string(n);
        std::copy(tag.begin(), tag.end(), bytes.begin() + 3000); // inside the first sample
        files.push_back(tree.Write("f" + std::to_string(n) + ".bin", bytes));
        content.push_back(n);
        if (n % 3 == 0) { // a copy
            files.push_back(tree.Write("f" + std::to_string(n) + "_copy.bin", bytes));
            content.push_back(n);
        }
        if (n % 5 == 0) { // the same samples, another byte before them
            bytes[100] ^= 0x33;
            files.push_back(tree.Write("f" + std::to_string(n) + "_near.bin", bytes));
            content.push_back(1000 + n);
        }
    }
    const Found found(tree.Path());
    std::mutex mutex;
    std::set<Services::ContentHasher::Digest> proposed;
    ContentKeyTable keys([&](const Services::ContentHasher::Digest& d) {
        std::lock_guard lock(mutex);
        proposed.insert(d);
        std::uint64_t key = 0;
        std::memcpy(&key, d.data(), sizeof key);
        return key;
    });
    StartOn(keys, found, files);
    KeysByContent got;
    ExpectKeysFollowContent(keys, found, files, content, got);
    if (testing::Test::HasFatalFailure()) return;
    Tests::Await(keys.Drained());
    // The first file of a fingerprint keeps its key and its copies take it; every other
    // content that shares it (here the near twins) asks for a key of its digest, which is the
    // digest of its whole content read on its own.
    std::set<Services::ContentHasher::Digest> expected;
    Services::ContentHasher hasher;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (content[i] >= 1000) expected.insert(hasher.WholeDigest(Services::ContentHasher::Open(files[i].string()), Size));
    EXPECT_EQ(expected.size(), 60U);
    EXPECT_TRUE(proposed == expected) << proposed.size() << " digests asked for a key";
    // The later-read file of every pair of equal fingerprints (160 here), but for the rare
    // pair two workers read at the very same time.
    EXPECT_GE(keys.LastStatistics().DigestsFromFingerprintReads, 150U);
}

// One large size group met among pairs of other sizes, whose keys the walk asks for while
// the group is being read: whatever the group's size (at and around its segment bounds), the
// size read whole or by samples, and however many workers share it, copies share a key
// across segments, files that share only their samples do not, and every file gets a key.
// A file rewritten after it was read is keyed by its new bytes.
TEST(ContentKeyTable, ALargeGroupAmongPairsIsKeyedAlikeHoweverItIsSharedOut) {
    Tests::TestDispatcher();
    struct Case {
        std::size_t Members;
        std::size_t Size;
        unsigned Workers;
    };
    const Case cases[] = {{2, 9000, 1},   {64, 9000, 2},  {65, 9000, 1},  {129, 20000, 3},
                          {130, 9000, 4}, {700, 20000, 1}, {700, 9000, 2}, {1500, 9000, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Members << " files of " << c.Size << " B, " << c.Workers << " workers");
        Tests::TempDir tree;
        std::vector<std::filesystem::path> files;
        std::vector<int> content; // the same number: the same bytes
        const auto groupBytes = [&](int n) {
            auto bytes = Bytes(c.Size, static_cast<char>(n % 83));
            const auto tag = std::to_string(n);
            std::copy(tag.begin(), tag.end(), bytes.begin() + 3000); // inside the first sample
            return bytes;
        };
        // Copies at the group's first, 65th and last places; a file sharing only the first
        // one's samples just after it.
        const auto last = static_cast<int>(c.Members) - 1;
        for (int rank = 0; rank <= last; ++rank) {
            int id = rank;
            auto bytes = groupBytes(rank);
            if (rank == 64 || (rank == last && rank > 1)) {
                id = 0;
                bytes = groupBytes(0);
            } else if (rank == 1 && c.Members > 2) {
                id = 100000;
                bytes = groupBytes(0);
                bytes[c.Size / 2 + 5] ^= 0x40; // between the samples
            }
            files.push_back(tree.Write("g" + std::to_string(rank) + ".bin", bytes));
            content.push_back(id);
            if (rank % 7 == 3) { // a pair of its own size, every other one a copy
                const auto size = 2500 + static_cast<std::size_t>(rank);
                auto pair = Bytes(size, static_cast<char>(rank));
                files.push_back(tree.Write("p" + std::to_string(rank) + "a.bin", pair));
                content.push_back(200000 + rank);
                if (rank % 2 == 1) pair[size / 2] ^= 1;
                files.push_back(tree.Write("p" + std::to_string(rank) + "b.bin", pair));
                content.push_back(200000 + rank + (rank % 2 == 1 ? 100000 : 0));
            }
        }
        const Found found(tree.Path());
        ContentKeyTable keys({}, c.Workers);
        StartOn(keys, found, files);
        KeysByContent got;
        ExpectKeysFollowContent(keys, found, files, content, got);
        if (testing::Test::HasFatalFailure()) return;
        Tests::Await(keys.Drained());
        EXPECT_TRUE(keys.Idle());
        if (c.Members < 64) continue;

        // Rewritten once read: one as a copy of the first file's bytes, one with new bytes
        // (written again until its status shows the change: the clock moves in ticks).
        const auto rewrite = [&](const std::string& name, const std::string& bytes) {
            struct stat before {}, after {};
            ASSERT_EQ(::stat((tree.Path() / name).c_str(), &before), 0);
            do {
                tree.Write(name, bytes);
                ASSERT_EQ(::stat((tree.Path() / name).c_str(), &after), 0);
            } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
        };
        rewrite("g5.bin", groupBytes(0));
        rewrite("g6.bin", groupBytes(999999));
        EXPECT_EQ(KeyOf(keys, found, tree.Path() / "g5.bin"), got.Of[0]);
        const auto renewed = KeyOf(keys, found, tree.Path() / "g6.bin");
        EXPECT_NE(renewed, 0U);
        EXPECT_FALSE(got.Distinct.contains(renewed));
    }
}

// The keying the walk needs before a point of its way counts every member of each size group
// whose second file lies before that point (the walk's first wait on the group), the groups
// of unique sizes none; once the workers are done all of it is keyed.
TEST(ContentKeyTable, TheKeyingBeforeAPointCountsTheGroupsTheWalkWaitsOnBeforeIt) {
    Tests::TestDispatcher();
    Tests::TempDir tree;
    // Walk order a1 b1 a2 c1 b2 u1 c2 c3: a's second file at 2, b's at 4, c's at 6; u is alone.
    const std::vector<std::pair<std::string, std::size_t>> planned{{"a1", 9001}, {"b1", 9002}, {"a2", 9001}, {"c1", 9003},
                                                                   {"b2", 9002}, {"u1", 9004}, {"c2", 9003}, {"c3", 9003}};
    std::vector<std::filesystem::path> files;
    for (const auto& [name, size] : planned) files.push_back(tree.Write(name + ".bin", Bytes(size, name[1])));
    const Found found(tree.Path());
    ContentKeyTable keys;
    EXPECT_EQ(keys.KeyingBefore(1.0).All, 0.0); // nothing planned
    StartOn(keys, found, files);
    Tests::Await(keys.Drained());
    const std::vector<std::pair<double, double>> cases{// reach (of 8 files) → members of the groups before it
                                                       {0.0, 0},     {2.0 / 8, 0}, {2.5 / 8, 2}, {4.0 / 8, 2},
                                                       {4.5 / 8, 4}, {6.0 / 8, 4}, {6.5 / 8, 7}, {1.0, 7}};
    for (const auto& [reach, members] : cases) {
        const auto keying = keys.KeyingBefore(reach);
        EXPECT_EQ(keying.All, members) << reach;
        EXPECT_DOUBLE_EQ(keying.Done, members) << reach;
    }
}
