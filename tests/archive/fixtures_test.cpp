// Archives written by the original archiver, read from the shared fixtures folder by path.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/media_archive.h"

namespace vm {
namespace {

// The fixture folder comes from the build-defined VM_FIXTURES_DIR with "rar" appended, and every
// test looks up its files under it.
const std::filesystem::path kRarDir = std::filesystem::path(VM_FIXTURES_DIR) / "rar";

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector rather than
// an error.
std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A missing fixture skips the test instead of failing it, and GTEST_SKIP returns from the test.
// The macro expands to an unbraced if, so it must stand alone as a statement.
#define REQUIRE_FIXTURE(file)                                                          \
    if (!std::filesystem::exists(kRarDir / (file)))                                    \
    GTEST_SKIP() << "fixture " << (kRarDir / (file)).string() << " is missing; these " \
                 << "tests need the shared fixtures folder beside the repository"

// Extracts one named entry and reports success through ok. On failure the call must leave data
// null and size zero, which is checked here.
std::vector<std::uint8_t> extract(const std::vector<std::uint8_t>& archive, const char* name, bool& ok) {
    MediaBlob blob{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ok = MediaArchive::extractFile(name, blob, nullptr, data, size);
    // The buffer goes into MediaFile before either return, and the returned vector copies it while
    // `own` is still in scope.
    MediaFile own(data);
    if (!ok) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        return {};
    }
    return {data, data + size};
}

// Stored, the five compression levels and the multimedia mode all give back the original.
TEST(RealArchives, EveryEntryOfTheLevelsArchiveExtractsToTheOriginal) {
    REQUIRE_FIXTURE("test_v2.rar");
    REQUIRE_FIXTURE("etalon.bin");
    const std::vector<std::uint8_t> archive = readFile(kRarDir / "test_v2.rar");
    const std::vector<std::uint8_t> original = readFile(kRarDir / "etalon.bin");
    // Checking the reference size first makes a wrong or truncated fixture show up once, not as a
    // failure for every entry.
    ASSERT_EQ(original.size(), 16384u);
    for (const char* name : {"p0.bin", "p1.bin", "p2.bin", "p3.bin", "p4.bin", "p5.bin", "pMM.bin"}) {
        bool ok = false;
        const std::vector<std::uint8_t> got = extract(archive, name, ok);
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(got, original) << name;
    }
}

TEST(RealArchives, SmallArchivesWithCommentsAndUnixOwner) {
    REQUIRE_FIXTURE("rar202-comment-nopsw.rar");
    REQUIRE_FIXTURE("rar2-unix-owner.rar");
    struct Case {
        const char* archive;
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        // File headers that carry a comment after the name: data start at the header's end.
        {"rar202-comment-nopsw.rar", "FILE1.TXT", "file1\r\n"},
        {"rar202-comment-nopsw.rar", "file2.txt", "file2\r\n"},
        {"rar2-unix-owner.rar", "file.txt", "foo\n"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        // The archive vector is a temporary that lives to the end of this statement, so extract
        // copies the entry out while the archive is still alive.
        const std::vector<std::uint8_t> got = extract(readFile(kRarDir / c.archive), c.name, ok);
        EXPECT_TRUE(ok) << c.archive << ' ' << c.name;
        EXPECT_EQ(std::string(got.begin(), got.end()), c.expected) << c.archive << ' ' << c.name;
    }
}

}  // namespace
}  // namespace vm
