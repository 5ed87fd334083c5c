// Every case is packed, then extracted entry by entry through the saver's reader and as a whole
// by the independent unar; both must give back every byte.

#include <map>

#include <gtest/gtest.h>

#include "pack_support.h"

namespace vm::rarpack::test {
namespace {

struct Case {
    std::string name;
    std::vector<ArchiveEntry> entries;
    ArchiveOptions options;
    // unar drops the state of a solid stream at an entry it does not decode (an empty file or a
    // directory after the stream has started) and then fails the next entry; our reader does not.
    bool unarReadsIt = true;
};

// Cases print as their names in test output, not as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

ArchiveEntry file(std::string name, std::vector<uint8_t> data) { return {std::move(name), std::move(data), false}; }
ArchiveEntry directory(std::string name) { return {std::move(name), {}, true}; }

ArchiveOptions opts(unsigned level, bool solid = false, Multimedia mm = Multimedia::Off, std::string password = {}) {
    ArchiveOptions o;
    o.level = level;
    o.solid = solid;
    o.multimedia = mm;
    o.password = std::move(password);
    return o;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

std::vector<uint8_t> runs() {
    std::vector<uint8_t> v(300000, 0);
    for (size_t i = 100000; i < 180000; ++i) v[i] = 0xFF;
    for (size_t i = 180000; i < 181000; i += 97)
        v[i] = 7;  // breaks in a run: the repeat-last and old-distance codes pick it up again
    return v;
}

// A single byte repeated by a distance-1 match, then short periods that only overlap-copies make.
std::vector<uint8_t> overlapping() {
    std::vector<uint8_t> v{'x'};
    v.insert(v.end(), 10, 'x');
    for (size_t period = 2; period <= 9; ++period)
        for (size_t i = 0; i < 600; ++i) v.push_back(static_cast<uint8_t>('a' + i % period));
    return v;
}

// Repeats far apart: distances beyond 0x2000 and 0x40000 get longer minimum lengths.
std::vector<uint8_t> farRepeats() {
    const std::vector<uint8_t> a = randomBytes(20000, 11);
    return concat(
        {a, randomBytes(10000, 12), a, randomBytes(300000, 13), a, randomBytes(700000, 14), a, textBytes(200000, 15)});
}

std::vector<ArchiveEntry> manyEntries(bool withEmpty) {
    std::vector<ArchiveEntry> v{directory("Texture"), directory("Texture\\Sub")};
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> d = textBytes(static_cast<size_t>(500 + 300 * i), static_cast<uint32_t>(i % 5 + 1));
        if (withEmpty && i % 7 == 3) d.clear();
        v.push_back(file((i % 2 ? "Texture\\Sub\\f" : "Texture\\f") + std::to_string(i) + ".txt", d));
    }
    return v;
}

std::vector<ArchiveEntry> mixedMedia() {
    std::vector<uint8_t> mono8;
    for (const uint8_t b : sampleBytes(40000, 1))
        mono8.push_back(b);  // both bytes of each sample: a 2-channel byte pattern
    return {file("a.txt", textBytes(30000, 3)),  file("stereo.raw", sampleBytes(30000, 2)),
            file("b.txt", textBytes(20000, 4)),  file("mono.raw", mono8),
            file("c.bin", randomBytes(5000, 5)), file("quad.raw", sampleBytes(8000, 4))};
}

std::vector<Case> cases() {
    const auto text = textBytes(100000, 1);
    return {
        {"empty_file", {file("empty", {})}, opts(3)},
        {"empty_file_and_directory_inside_solid_stream",
         {file("a", textBytes(999, 2)), file("e", {}), directory("D"), file("b", textBytes(999, 2))},
         opts(5, true),
         false},
        {"one_byte_solid", {file("one", bytesOf("z"))}, opts(5, true)},
        {"tiny_text_stored_fallback", {file("t", bytesOf("abc"))}, opts(3)},
        {"text_fastest", {file("t.txt", text)}, opts(1)},
        {"text_fast", {file("t.txt", text)}, opts(2)},
        {"text_normal", {file("t.txt", text)}, opts(3)},
        {"text_good", {file("t.txt", text)}, opts(4)},
        {"text_best", {file("t.txt", text)}, opts(5)},
        {"random", {file("r.bin", randomBytes(70000, 9))}, opts(3, true)},
        {"long_runs", {file("runs.bin", runs())}, opts(5)},
        {"overlapping_matches", {file("o.bin", overlapping())}, opts(5)},
        {"over_one_mib_far_repeats", {file("big.bin", farRepeats())}, opts(3)},
        {"over_one_mib_solid_across_entries",
         {file("a.bin", farRepeats()), file("b.bin", randomBytes(40000, 11))},
         opts(2, true)},
        {"many_entries_solid", manyEntries(false), opts(3, true)},
        {"many_entries_solid_some_empty", manyEntries(true), opts(3, true), false},
        {"many_entries_not_solid", manyEntries(true), opts(4)},
        {"samples_multimedia_forced", {file("s.raw", sampleBytes(60000, 2))}, opts(3, false, Multimedia::Force)},
        {"mixed_media_solid_auto", mixedMedia(), opts(4, true, Multimedia::Auto)},
        {"mixed_media_solid_forced", mixedMedia(), opts(1, true, Multimedia::Force)},
        {"encrypted_solid",
         {file("a.txt", textBytes(33333, 1)), file("b.txt", textBytes(4097, 2)), file("c.raw", sampleBytes(5000, 2))},
         opts(3, true, Multimedia::Auto, "organ pipes")},
        {"encrypted_stored", {file("a.txt", textBytes(1001, 1)), file("e", {})}, opts(0, false, Multimedia::Off, "x")},
        {"digits_layout_stored",
         {directory("Digits"), file("Digits\\digit_0.jpg", randomBytes(3000, 1)),
          file("Digits\\digit_ddot.jpg", randomBytes(2000, 2))},
         opts(0)},
    };
}

class RoundTrip : public ::testing::TestWithParam<Case> {
protected:
    // Each case is packed once and shared by both checks.
    static const std::vector<uint8_t>& archiveOf(const Case& c) {
        static std::map<std::string, std::vector<uint8_t>> packed;
        auto it = packed.find(c.name);
        if (it == packed.end()) it = packed.emplace(c.name, pack(c.entries, c.options)).first;
        return it->second;
    }
};

TEST_P(RoundTrip, ReaderGivesBackEveryEntry) {
    const Case& c = GetParam();
    const std::vector<uint8_t>& archive = archiveOf(c);
    for (const ArchiveEntry& e : c.entries) {
        const auto got = readerExtract(archive, e.name, c.options.password.c_str());
        ASSERT_TRUE(got.has_value()) << e.name;
        EXPECT_TRUE(*got == e.data) << e.name << ": " << got->size() << " bytes back of " << e.data.size();
    }
}

TEST_P(RoundTrip, UnarGivesBackEveryEntry) {
    if (unarPath().empty())
        GTEST_SKIP() << "unar is not installed (Debian package unar); the independent check needs it";
    const Case& c = GetParam();
    if (!c.unarReadsIt) GTEST_SKIP() << "unar cannot continue a solid stream past an entry it does not decode";
    const std::vector<uint8_t>& archive = archiveOf(c);
    const auto dir = freshDirectory(c.name);
    ASSERT_TRUE(unarExtract(archive, dir, c.options.password));
    for (const ArchiveEntry& e : c.entries) {
        std::string path = e.name;
        for (char& ch : path)
            if (ch == '\\') ch = '/';
        if (e.directory) {
            EXPECT_TRUE(std::filesystem::is_directory(dir / "out" / path)) << e.name;
            continue;
        }
        const auto got = readWholeFile(dir / "out" / path);
        ASSERT_TRUE(got.has_value()) << e.name;
        EXPECT_TRUE(*got == e.data) << e.name;
    }
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

}  // namespace
}  // namespace vm::rarpack::test

namespace vm::rarpack::test {
namespace {

// Regression: at the fastest level the reference file's packed data ended exactly after its
// last symbol, and unar, which reads one symbol beyond, failed the entry. Every level and the
// multimedia mode must extract.
TEST(RoundTripReference, EveryLevelExtractsWithUnar) {
    const auto data = readWholeFile(std::filesystem::path(VM_FIXTURES_DIR) / "rar" / "etalon.bin");
    if (!data) GTEST_SKIP() << "fixture rar/etalon.bin missing under " << VM_FIXTURES_DIR;
    if (unarPath().empty()) GTEST_SKIP() << "unar is not installed (Debian package unar)";
    const auto dir = freshDirectory("reference");
    for (unsigned level = 1; level <= 5; ++level) {
        for (Multimedia mm : {Multimedia::Off, Multimedia::Force}) {
            ArchiveOptions o;
            o.level = level;
            o.multimedia = mm;
            const std::vector<ArchiveEntry> one = {{"p.bin", *data, false}};
            SCOPED_TRACE("level " + std::to_string(level) + (mm == Multimedia::Force ? " multimedia" : ""));
            ASSERT_TRUE(unarExtract(pack(one, o), dir, ""));
            EXPECT_TRUE(readWholeFile(dir / "out" / "p.bin") == *data);
        }
    }
    std::filesystem::remove_all(dir);
}

// Regression: unar fills its bit buffer a few bytes past the last code and failed solid
// multimedia entries whose data ended within that reach ("Attempted to read more data than was
// available"); which lengths failed depended on the codes at the end. Three-channel pixel rows of
// every length in a small range must all extract.
TEST(RoundTripReference, SolidMultimediaEntriesOfAnyLengthExtractWithUnar) {
    if (unarPath().empty()) GTEST_SKIP() << "unar is not installed (Debian package unar)";
    std::vector<uint8_t> pixels;
    uint32_t noise = 12345;
    for (size_t i = 0; i < 3000; ++i) {
        noise = noise * 1103515245u + 12345u;
        pixels.push_back(static_cast<uint8_t>(0x14 + 4 * (i % 3) + ((noise >> 16) & 7)));
    }
    const auto dir = freshDirectory("solid-multimedia-lengths");
    for (size_t length = 1990; length < 2010; ++length) {
        ArchiveOptions o;
        o.level = 3;
        o.solid = true;
        o.multimedia = Multimedia::Force;
        const std::vector<uint8_t> data(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(length));
        const std::vector<ArchiveEntry> one = {{"p.bin", data, false}};
        SCOPED_TRACE("length " + std::to_string(length));
        std::filesystem::remove_all(dir / "out");
        ASSERT_TRUE(unarExtract(pack(one, o), dir, ""));
        EXPECT_TRUE(readWholeFile(dir / "out" / "p.bin") == data);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vm::rarpack::test
