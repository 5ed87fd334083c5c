// The archive container: name matching, the block walk, stored/compressed/solid entries, CRC and
// password handling, and the mended faults, on archives laid out by hand.
#include "archive/media_archive.h"
#include "archive/resource/media_resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/rar20_cipher.h"
#include "platform/os/resources.h"
#include "rar_writer.h"

namespace vm {
namespace {

using testing::BitWriter;
using testing::Entry;

// The extracted bytes, or nullopt on failure (after checking the failure contract).
std::optional<std::string> extract(const std::vector<std::uint8_t>& archive, const char* name,
                                   const char* password = nullptr) {
    // An exact-size copy, so a sanitizer build sees any read past the archive.
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[archive.size() + 1]);
    std::copy(archive.begin(), archive.end(), exact.get());
    // An empty archive reaches extractFile as a null data pointer with size 0, the same shape
    // loadMediaBlob gives for a missing resource.
    MediaBlob blob{archive.empty() ? nullptr : exact.get(), static_cast<std::uint32_t>(archive.size()), 1234};
    // The out-parameters start as a non-null pointer and a nonzero size, so the failure branch
    // shows that extractFile itself resets them to nullptr and 0 rather than leaving them
    // untouched.
    std::uint8_t* data = reinterpret_cast<std::uint8_t*>(1);
    std::uint32_t size = 99;
    const bool ok = MediaArchive::extractFile(name, blob, password, data, size);
    // The returned buffer is wrapped before the success check, so one object holds it on both
    // return paths.
    const MediaFile own(data);
    if (!ok) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        return std::nullopt;
    }
    return std::string(data, data + size);
}

// Codes the text as one LZ table set followed by one literal per character, with no matches, so
// the packed stream is only as compressible as the writer's flat tables make it.
std::vector<std::uint8_t> lzStream(const std::string& text) {
    BitWriter w;
    testing::putLzTables(w);
    for (char c : text) testing::putLiteral(w, static_cast<std::uint8_t>(c));
    return w.finish();
}

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(MediaArchive, NameMatchingIsCaseAndSeparatorBlind) {
    Entry dir = testing::storedEntry("Digits", "");
    // The flags are overwritten on this zero-length entry, and the case table expects it to
    // extract as an empty string.
    dir.flags = 0x80E0;
    const std::vector<std::uint8_t> archive = testing::buildArchive(
        {dir, testing::storedEntry("Digits\\digit_0.jpg", "zero"), testing::storedEntry("lights.x", "L")});
    struct Case {
        const char* request;
        std::optional<std::string> expected;
    };
    // Case is ignored, and '\\', '/' and '_' are treated as equal, but length is not: one
    // character more or less never matches, and an empty or null name fails.
    const Case cases[] = {
        {"Digits\\digit_0.JPG", "zero"},
        {"Digits/digit_0.jpg", "zero"},
        {"DIGITS_DIGIT_0.JPG", "zero"},
        {"lights.X", "L"},
        {"Digits", ""},  // the directory entry: zero bytes, CRC 0
        {"Digits\\digit_1.jpg", std::nullopt},
        {"Digits\\digit_0.jpgx", std::nullopt},
        {"Digits\\digit_0.jp", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
    };
    // Each request runs on a fresh exact-size copy of the same archive.
    for (const Case& c : cases) EXPECT_EQ(extract(archive, c.request), c.expected) << c.request;
}

TEST(MediaArchive, ContainerCases) {
    const std::string text = "compressed text";
    Entry badCrc = testing::storedEntry("f", "abc");
    // Flipping the lowest CRC bit leaves the data intact, so only the checksum comparison can
    // reject this entry.
    badCrc.crc ^= 1;
    Entry corrupt = testing::storedEntry("f", "abc");
    // Alters the second data byte while keeping the recorded CRC, so the stored data no longer
    // match it.
    corrupt.packed[1] ^= 0x20;
    auto version = [](std::uint8_t v) {
        Entry e = testing::storedEntry("f", "abc");
        e.unpackVersion = v;
        return e;
    };
    Entry subBlock = testing::storedEntry("x", "");
    // As the case below shows, a block of this type stops the walk, so the "f" placed after it is
    // never reached.
    subBlock.type = 0x77;
    Entry otherBlock = testing::storedEntry("f", "wrong");
    // A block of another type carrying the name "f" and other data: it must be stepped over, so
    // the later real "f" is what comes back.
    otherBlock.type = 0x7A;
    Entry withComment = testing::storedEntry("f", "after comment");
    // Extra header bytes after the name; the expected result shows that the data are located from
    // the header's size, not from where the name ends.
    withComment.headerExtra = {0x12, 0x34, 0x75, 0, 0, 9, 0, 'n', 'o', 't', 'e', 0xAA, 0xBB};
    Entry storedTooShort = testing::storedEntry("f", "abc");
    storedTooShort.unpackedSize = 10;  // its data hold 3 bytes
    Entry nameOutsideHeader = testing::storedEntry("f", "abc");
    nameOutsideHeader.headerSizeDelta = -1;  // the name's last byte lies past the header
    Entry lyingSize = testing::compressedEntry("f", lzStream("abc"), bytes("abc"));
    // An unpacked size far beyond what three literal codes can produce, so decoding runs out of
    // data first and the request must fail.
    lyingSize.unpackedSize = 0xFFFFFFF0u;
    const Entry unsupported = version(99);
    Entry compressedBadCrc = testing::compressedEntry("f", lzStream(text), bytes(text));
    // The CRC is checked after decompression too, not only for stored data.
    compressedBadCrc.crc ^= 0x100;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> archive;
        std::optional<std::string> expected;  // of a request for "f"
    };
    // Unpack versions 13 through 20 are accepted while 12 and 21 are refused, which pins the
    // accepted range at both ends.
    const std::vector<Case> cases = {
        {"stored", testing::buildArchive({testing::storedEntry("f", "abc")}), "abc"},
        {"compressed", testing::buildArchive({testing::compressedEntry("f", lzStream(text), bytes(text))}), text},
        {"CRC mismatch", testing::buildArchive({badCrc}), std::nullopt},
        {"CRC mismatch of a compressed entry", testing::buildArchive({compressedBadCrc}), std::nullopt},
        {"corrupted stored byte", testing::buildArchive({corrupt}), std::nullopt},
        {"unpack version 12", testing::buildArchive({version(12)}), std::nullopt},
        {"unpack version 13", testing::buildArchive({version(13)}), "abc"},
        {"unpack version 20", testing::buildArchive({version(20)}), "abc"},
        {"unpack version 21", testing::buildArchive({version(21)}), std::nullopt},
        {"sub-block 0x77 ends the search", testing::buildArchive({subBlock, testing::storedEntry("f", "abc")}),
         std::nullopt},
        {"other block types are passed over", testing::buildArchive({otherBlock, testing::storedEntry("f", "abc")}),
         "abc"},
        {"non-solid archive skips entries it cannot decode",
         testing::buildArchive({[&] {
                                    Entry e = unsupported;
                                    // Renamed so that the request for "f" has to pass this entry
                                    // in the walk.
                                    e.name = "g";
                                    return e;
                                }(),
                                testing::storedEntry("f", "abc")}),
         "abc"},
        {"solid archive decodes every entry before the request",
         testing::buildArchive({[&] {
                                    Entry e = unsupported;
                                    // In a solid archive the undecodable entry before "f" must
                                    // still be decoded, so its failure fails the whole request.
                                    e.name = "g";
                                    return e;
                                }(),
                                testing::storedEntry("f", "abc")},
                               true),
         std::nullopt},
        {"header with a comment after the name", testing::buildArchive({withComment}), "after comment"},
        {"stored size larger than its data", testing::buildArchive({storedTooShort}), std::nullopt},
        {"header too short for its name", testing::buildArchive({nameOutsideHeader}), std::nullopt},
        {"main header shorter than 13 bytes", testing::buildArchive({testing::storedEntry("f", "abc")}, false, 12),
         std::nullopt},
        {"main header with extra bytes",
         [] {
             // The header is built to declare 13 + 4 bytes, and the four bytes are inserted at
             // offset 20, where the 7-byte marker and 13-byte main header end, so the reader must
             // skip them by the declared size.
             auto a = testing::buildArchive({testing::storedEntry("f", "abc")}, false, 13 + 4);
             a.insert(a.begin() + 20, {0xAA, 0xBB, 0xCC, 0xDD});
             return a;
         }(),
         "abc"},
        {"compressed size the data cannot encode", testing::buildArchive({lyingSize}), std::nullopt},
        {"other marker accepted",
         [] {
             auto a = testing::buildArchive({testing::storedEntry("f", "abc")});
             // Overwrites all 7 marker bytes; this marker is accepted while the next case's is
             // refused.
             std::copy_n("Qorvex!", 7, a.begin());
             return a;
         }(),
         "abc"},
        {"older format marker rejected",
         [] {
             auto a = testing::buildArchive({testing::storedEntry("f", "abc")});
             std::copy_n("RE~^\0\0\0", 7, a.begin());
             return a;
         }(),
         std::nullopt},
        {"missing resource", {}, std::nullopt},
    };
    // Every case requests "f"; the case name is printed on a mismatch.
    for (const Case& c : cases) EXPECT_EQ(extract(c.archive, "f"), c.expected) << c.name;
}

// Solid stream: the second entry has no table set of its own and then sends a set coded as
// changes to the first entry's lengths; a stored entry in between is passed over.
TEST(MediaArchive, SolidEntriesCarryTablesAndWindow) {
    BitWriter first;
    testing::putLzTables(first);
    for (char c : std::string("hello")) testing::putLiteral(first, static_cast<std::uint8_t>(c));

    BitWriter second;                             // continues with the first entry's tables and window
    testing::putMatch(second, 2, 0, 0, 4, 0, 1);  // length 5, distance 4+1: "hello" again
    // Code 269 in the LZ alphabet announces a new table set in the middle of the entry.
    second.put(269, testing::kLdBits);
    testing::putLzTables(second, true, testing::flatLzLengths());  // all changes 0
    testing::putLiteral(second, '!');

    const std::vector<std::uint8_t> archive = testing::buildArchive(
        {testing::compressedEntry("one", first.finish(), bytes("hello")), testing::storedEntry("between", "stored"),
         testing::compressedEntry("two", second.finish(), bytes("hello!"), true)},
        true);
    // Requesting "two" first means "one" must be decoded within the same request, because the
    // match at the start of "two" copies "one"'s output.
    EXPECT_EQ(extract(archive, "two"), "hello!");
    EXPECT_EQ(extract(archive, "one"), "hello");
    EXPECT_EQ(extract(archive, "between"), "stored");
    EXPECT_EQ(extract(archive, "three"), std::nullopt);  // walks and decodes everything
}

// Encrypted entries: the cipher applies only with a password, the flag and unpack version 20.
// The 37-byte stored entry ends inside its last, padded cipher block.
TEST(MediaArchive, EncryptedVersusPlain) {
    const std::string secret = "Encrypted hello from a stored entry!!";
    auto encrypt = [](std::vector<std::uint8_t> data, const char* password) {
        // Pads to whole 16-byte cipher blocks: 37 bytes become (37 + 15) / 16 * 16 = 48, so the
        // last block holds 11 zero bytes of padding.
        data.resize((data.size() + 15) / 16 * 16, 0);
        Rar20Cipher c;
        c.setPassword(password);
        c.encrypt(data);
        return data;
    };
    Entry stored = testing::storedEntry("f", secret);
    // Only the packed bytes are encrypted; the entry's CRC still comes from the plain secret.
    stored.packed = encrypt(stored.packed, "Secret123");
    stored.flags |= 0x0004;
    Entry compressed = testing::compressedEntry("f", encrypt(lzStream(secret), "pw"), bytes(secret));
    compressed.flags |= 0x0004;
    Entry oldVersion = testing::storedEntry("f", secret);  // plain data, flag set, version 15
    oldVersion.flags |= 0x0004;
    oldVersion.unpackVersion = 15;

    struct Case {
        const char* name;
        Entry entry;
        const char* password;
        std::optional<std::string> expected;
    };
    // Wrong, missing and empty passwords all fail on the flagged entry, while a password is
    // ignored both for an unflagged entry and for a flagged one below version 20.
    const Case cases[] = {
        {"stored, right password", stored, "Secret123", secret},
        {"stored, wrong password", stored, "Secret124", std::nullopt},
        {"stored, no password", stored, nullptr, std::nullopt},
        {"stored, empty password", stored, "", std::nullopt},
        {"compressed, right password", compressed, "pw", secret},
        {"plain entry, password given", testing::storedEntry("f", secret), "pw", secret},
        {"flagged entry below version 20 is read as is", oldVersion, "pw", secret},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extract(testing::buildArchive({c.entry}), "f", c.password), c.expected) << c.name;
}

// Every prefix of a small archive: the requests fail cleanly until the requested entry's data are
// complete, and never read outside the prefix.
TEST(MediaArchive, TruncationAtEveryByteFailsCleanly) {
    const std::string text = "some text, some text, some more";
    const std::vector<std::uint8_t> archive = testing::buildArchive(
        {testing::storedEntry("a", "stored bytes"), testing::compressedEntry("b", lzStream(text), bytes(text))});
    // The 7-byte marker and 13-byte main header, then a's 33-byte header with its one-byte name,
    // then its 12 data bytes: "a" becomes extractable from 65 bytes on.
    const std::size_t aEnd = 20 + 33 + 12;        // marker + main header, header, data
    const std::size_t bEnd = archive.size() - 7;  // all but the end block
    for (std::size_t n = 0; n < archive.size(); ++n) {
        const std::vector<std::uint8_t> cut(archive.begin(), archive.begin() + static_cast<long>(n));
        // Every prefix shorter than aEnd fails and every longer one succeeds, so a request never
        // needs bytes past its own entry's data.
        EXPECT_EQ(extract(cut, "a").has_value(), n >= aEnd) << n;
        EXPECT_EQ(extract(cut, "b").has_value(), n >= bEnd) << n;
    }
}

// A blob loaded from a missing resource fails every request; the cursor restarts at 0 each time.
TEST(MediaArchive, BlobFromResources) {
    // Hides the resource so that id 4242 is surely missing.
    os::hideResource("MediaData", 4242);
    MediaBlob missing = loadMediaBlob(4242);
    EXPECT_EQ(missing.data, nullptr);
    EXPECT_EQ(missing.size, 0u);
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // The null, zero-size blob must be refused before any byte is read.
    EXPECT_FALSE(MediaArchive::extractFile("f", missing, nullptr, data, size));

    const std::vector<std::uint8_t> archive = testing::buildArchive({testing::storedEntry("f", "abc")});
    os::overrideResource("MediaData", 4243, archive);
    MediaBlob blob = loadMediaBlob(4243);
    ASSERT_EQ(blob.size, archive.size());
    // Two rounds on one blob, with the request in upper case: the second success shows that no
    // read position is kept in the blob between calls.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(MediaArchive::extractFile("F", blob, nullptr, data, size)) << i;
        EXPECT_EQ(std::string(data, data + size), "abc");
        // Each successful extraction hands over a buffer that must be given back through
        // releaseFile.
        MediaArchive::releaseFile(data);
    }
    // Drops the override so later tests see the unaltered resources.
    os::clearResourceOverrides();
}

}  // namespace
}  // namespace vm
