// SettingsStore: def_settings parsing quirks, defaults, registry encodings and crash-safe writes.

#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/registry.h"
#include "platform/os/registry_store_file.h"
#include "settings/text_encoding.h"

namespace vm {
namespace {

using os::RegHive;
using os::RegValue;
using os::RegValueType;

constexpr std::string_view kBadFormatUtf8 = "неправильный формат файла def_settings.txt";
constexpr std::string_view kMissingKeyUtf8 = "Не найден параметр в файле def_settings.txt";

// Views the string's bytes in place without copying, so the span is valid only while s lives; a
// temporary string passed straight into loadDefaults lasts to the end of that full expression,
// which covers the call.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One recorded message box. Both text and caption take part in ==, so an assertion checks which
// key a missing-key message names as well as its wording.
struct Shown {
    std::string text;
    std::string caption;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// A store whose message boxes are recorded instead of shown.
struct RecordingStore {
    // The callback captures this and appends to shown, so a RecordingStore is used where it is
    // built; a copy's store would still record into the original's vector.
    RecordingStore() {
        store.setMessageBox([this](std::string_view text, std::string_view caption) {
            shown.push_back({std::string(text), std::string(caption)});
        });
    }
    SettingsStore store;
    std::vector<Shown> shown;
};

// Each case parses one def_settings text and looks one key up. Blanks are removed anywhere ("8 0
// 0" gives "800"). Control bytes below 0x20 and bytes with the high bit set vanish, while 0x7F
// stays. Values are lower-cased, text after ';' is dropped, and only the first '=' splits. Only CR
// ends a line, so the LF-only file is one line: "A=1\nB=2;x\nC=3\n" yields a = "1b=2" once the LFs
// are removed and the comment is cut, and c is never seen.
TEST(DefSettings, LineAndByteQuirks) {
    struct Case {
        const char* name;
        std::string text;
        std::string key;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"BlanksAndTrailingCommentIgnored", "Music = true;\r\n", "music", "true"},
        {"KeyIsCaseBlind", "music=true", "MUSIC", "true"},
        {"BlankInsideAWordRemoved", "MW = 8 0 0\r\n", "MW", "800"},
        {"TabsAndControlsRemoved", "K\t=\x01v\x1Fw\r\n", "k", "vw"},
        {"Cp1251LettersRemovedFromValues", "Mirror=tr\xF3ue ; \xEA\xEE\xEC\xEC\xE5\xED\xF2\r\n", "mirror", "true"},
        {"DelIsKept",
         "K=a\x7F"
         "b",
         "k",
         "a\x7F"
         "b"},
        {"ValueLowerCased", "Url=HTTP://Example/A\r\n", "url", "http://example/a"},
        {"FurtherEqualsStayInValue", "K=a=b", "k", "a=b"},
        {"FirstEntryWins", "K=1\r\nK=2\r\n", "k", "1"},
        {"LoneCrEndsALine", "A=1\rB=2", "b", "2"},
        {"CrLfIsOneLineEnd", "A=1\r\n\r\nB=2", "b", "2"},
        {"LfOnlyFileIsOneLine", "A=1\nB=2;x\nC=3\n", "a", "1b=2"},
        {"LfOnlyFileHidesLaterKeys", "A=1\nB=2;x\nC=3\n", "c", std::nullopt},
        {"CommentOnlyLineSkipped", "; nothing\r\nK=v", "k", "v"},
        {"EmptyValue", "K=\r\n", "k", ""},
        {"NulBytesRemoved", std::string("K=a\0b", 5), "k", "ab"},
    };
    for (const Case& c : cases) {
        DefSettingsTable table;
        // find returns an empty optional for an absent key, which the LfOnlyFileHidesLaterKeys
        // case expects. An empty string means the key exists with no value.
        table.parse(bytesOf(c.text), nullptr);
        EXPECT_EQ(table.find(c.key), c.expected) << c.name;
    }
}

// A line without '=' is reported once while parsing, with the bad-format text and an empty
// caption, and is still stored. The line minus its comment becomes both key and value, so
// "NoEquals;comment" is kept as NoEquals=NoEquals. "Also bad" answers the lookup alsobad with
// alsobad once its blank is removed.
TEST(DefSettings, LineWithoutEqualsIsReportedAndKept) {
    RecordingStore r;
    r.store.loadDefaults(bytesOf("NoEquals;comment\r\nBL=true\r\nAlso bad\r\n"));
    // The two bad lines first (while parsing), then every setting key but BL as missing.
    ASSERT_GE(r.shown.size(), 2u);
    EXPECT_EQ(r.shown[0], (Shown{std::string(kBadFormatUtf8), ""}));
    EXPECT_EQ(r.shown[1], (Shown{std::string(kBadFormatUtf8), ""}));
    // The stored key keeps its original case; only lookup ignores case.
    EXPECT_EQ(r.store.table().entries()[0].key, "NoEquals");
    EXPECT_EQ(r.store.table().entries()[0].value, "NoEquals");
    EXPECT_EQ(r.store.lookup("alsobad"), "alsobad");
}

// Keys K0 to K149 are offered, but the table stops at kCapacity entries, so with a capacity of one
// hundred only K0 through K99 are kept.
TEST(DefSettings, TableHoldsOneHundredPairs) {
    std::string text;
    for (int i = 0; i < 150; ++i) text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    text += "no equals here\r\n";  // past the capacity: neither stored nor reported
    RecordingStore r;
    r.store.loadDefaults(bytesOf(text));
    EXPECT_EQ(r.store.table().entries().size(), DefSettingsTable::kCapacity);
    for (const Shown& s : r.shown) EXPECT_NE(s.text, kBadFormatUtf8);
    r.shown.clear();
    // k99 is the hundredth entry, so it is found, and a successful lookup shows nothing.
    EXPECT_EQ(r.store.lookup("k99"), "99");
    EXPECT_TRUE(r.shown.empty());
    // K100 was never stored, so lookup returns an empty string and shows the missing-key message
    // with the key, spelled as passed, as its caption.
    EXPECT_EQ(r.store.lookup("K100"), "");
    EXPECT_EQ(r.shown, (std::vector<Shown>{{std::string(kMissingKeyUtf8), "K100"}}));
}

// defSettingsNumber maps "true" to 1 and "false" to 0. Any other text yields its leading signed
// integer, or 0 when there is none, saturating at the int32 limits: "12abc" gives 12 and eleven
// nines give INT32_MAX.
TEST(DefSettings, TypedValues) {
    struct Case {
        const char* value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"true", 1},
        {"false", 0},
        {"75", 75},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-5", -5},
        {"+7", 7},
        {"99999999999", std::numeric_limits<std::int32_t>::max()},
        {"-99999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(defSettingsNumber(c.value), c.expected) << c.value;
}

// Loads the def_settings resource built into the program. It must parse without a single message
// and differs from the built-in SettingsRecord only in ExitOnMouseMove and MusicVolume.
TEST(DefSettings, ShippedResourceGivesTheDefaults) {
    RecordingStore r;
    r.store.loadDefaults();
    // The streamed caption is evaluated only when the expectation fails, that is when shown is
    // non-empty, so front() is never called on an empty vector.
    EXPECT_TRUE(r.shown.empty()) << r.shown.front().caption;
    SettingsRecord expected;
    expected.ExitOnMouseMove = false;
    expected.MusicVolume = 75;
    EXPECT_EQ(r.store.defaults(), expected);
    // SceneOptions fields go CLAqua, BL, Mirror, as the scene write below shows, so the shipped
    // defaults turn BL and Mirror on.
    EXPECT_EQ(r.store.sceneDefaults(), (SceneOptions{false, true, true}));
    EXPECT_EQ(r.store.lookup("main_web_site_url"), "http://www.brasswick-studio.example/");
}

// Only MusicVolume and Mirror are given. Every other record field keeps its built-in value, not
// the shipped one, and each of the fourteen missing keys is reported once, in exactly the listed
// order. Each caption is the key's def_settings name (MW, MH, UseDktpSet), not the record's field
// name.
TEST(DefSettings, MissingKeysKeepBuiltInsAfterAMessageEach) {
    RecordingStore r;
    r.store.loadDefaults(bytesOf("MusicVolume=33\r\nMirror=false"));
    EXPECT_EQ(r.store.defaults(), (SettingsRecord{.MusicVolume = 33}));
    // Mirror=false overrides its default, while CLAqua and BL keep theirs.
    EXPECT_EQ(r.store.sceneDefaults(), (SceneOptions{false, true, false}));
    std::vector<std::string> captions;
    for (const Shown& s : r.shown) {
        EXPECT_EQ(s.text, kMissingKeyUtf8);
        captions.push_back(s.caption);
    }
    const std::vector<std::string> order = {
        "BL", "CLAqua", "DigClock_24H", "ExitOnMouseMove", "FSAA",     "GammControl", "MBitCount", "MH",
        "MW", "Music",  "SFX",          "ShowFPS",         "ShowTime", "UseDktpSet"};
    EXPECT_EQ(captions, order);
}

// DigClock_24H and GammControl keep only the low eight bits of the number. So 256 gives 0 (false,
// and gamma 0), 257 gives 1 (true), and 300 gives 300 - 256 = 44. ShowFPS is not narrowed, so 256
// is still non-zero and true.
TEST(DefSettings, ByteFieldsTakeTheLowByte) {
    struct Case {
        const char* name;
        std::string text;
        bool digClock;
        std::uint8_t gamma;
        bool showFps;
    };
    const Case cases[] = {
        {"Plain", "DigClock_24H=true\rGammControl=150\rShowFPS=true", true, 150, true},
        {"256IsAFalseByte", "DigClock_24H=256\rGammControl=256\rShowFPS=256", false, 0, true},
        {"257IsATrueByte", "DigClock_24H=257\rGammControl=300\rShowFPS=0", true, 44, false},
    };
    for (const Case& c : cases) {
        RecordingStore r;
        r.store.loadDefaults(bytesOf(c.text));
        EXPECT_EQ(r.store.defaults().DigClock_24H, c.digClock) << c.name;
        EXPECT_EQ(r.store.defaults().GmCntrl, c.gamma) << c.name;
        EXPECT_EQ(r.store.defaults().ShowFPS, c.showFps) << c.name;
    }
}

// The message texts are kept in code page 1251 and shown after conversion to UTF-8. A byte with no
// character in that code page becomes U+FFFD, whose UTF-8 form is EF BF BD.
TEST(SettingsMessages, ShownAsReadableText) {
    EXPECT_EQ(cp1251ToUtf8(SettingsStore::kBadFormatText1251), kBadFormatUtf8);
    EXPECT_EQ(cp1251ToUtf8(SettingsStore::kMissingKeyText1251), kMissingKeyUtf8);
    EXPECT_EQ(cp1251ToUtf8("\xA8\xB8\x98\xB9"), "Ёё\xEF\xBF\xBD№");
    EXPECT_EQ(latin1ToUtf8("caf\xE9"), "café");
}

// Every test starts and ends on an empty in-memory registry, so values seeded by one test never
// reach the next.
class SettingsRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { os::useInMemoryRegistry(); }
    void TearDown() override { os::useInMemoryRegistry(); }
    // Seeds one DWORD under the settings key. The ASSERT returns only from this helper, so a
    // failed seed is reported but the calling test goes on.
    static void put(std::string_view name, std::uint32_t v) {
        ASSERT_EQ(os::seedRegistryValue(RegHive::CurrentUser, SettingsStore::kRegistryKey, name,
                                        RegValue{RegValueType::Dword, v, {}}),
                  os::kRegOk);
    }
    // Returns the DWORD under the settings key, or nothing when the key cannot be opened or the
    // value cannot be read as a DWORD.
    static std::optional<std::uint32_t> get(std::string_view name) {
        os::RegKey key;
        std::uint32_t v = 0;
        if (os::regOpenKey(RegHive::CurrentUser, SettingsStore::kRegistryKey, os::RegAccess::Read, key) != os::kRegOk ||
            os::regQueryDword(key, name, v) != os::kRegOk) {
            return std::nullopt;
        }
        return v;
    }
    SettingsStore store;
};

// In the registry a boolean is 2 for true and 1 for false; any other DWORD is ignored and the
// built-in stays, so 0 leaves ShowFPS false and 3 leaves ShowTime true. A number of 0 is ignored
// (MusicVolume keeps 60), and a DWORD is read as signed (0xFFFFFFFF is -1). Gamma keeps its low
// byte: 0x12C is 300 and gives 44, while 0x100 gives 0. MusicVolume is held within 1 to 100: 500
// gives 100, and 0xFFFFFFF6, which is -10, gives 1.
TEST_F(SettingsRegistryTest, ReadEncodings) {
    struct Case {
        const char* name;
        const char* value;
        std::uint32_t stored;
        void (*check)(const SettingsRecord&);
    };
    const Case cases[] = {
        {"BoolTwoIsTrue", "ShowFPS", 2, [](const SettingsRecord& r) { EXPECT_TRUE(r.ShowFPS); }},
        {"BoolOneIsFalse", "ShowTime", 1, [](const SettingsRecord& r) { EXPECT_FALSE(r.ShowTime); }},
        {"BoolZeroIgnored", "ShowFPS", 0, [](const SettingsRecord& r) { EXPECT_FALSE(r.ShowFPS); }},
        {"BoolThreeIgnored", "ShowTime", 3, [](const SettingsRecord& r) { EXPECT_TRUE(r.ShowTime); }},
        {"ByteBoolTwo", "DigClock_24H", 2, [](const SettingsRecord& r) { EXPECT_TRUE(r.DigClock_24H); }},
        {"NumberKept", "Width", 1024, [](const SettingsRecord& r) { EXPECT_EQ(r.Width, 1024); }},
        {"NumberZeroIgnored", "MusicVolume", 0, [](const SettingsRecord& r) { EXPECT_EQ(r.MusicVolume, 60); }},
        {"GammaLowByte", "GmCntrl", 0x12C, [](const SettingsRecord& r) { EXPECT_EQ(r.GmCntrl, 44); }},
        {"GammaHighOnlyGivesZero", "GmCntrl", 0x100, [](const SettingsRecord& r) { EXPECT_EQ(r.GmCntrl, 0); }},
        {"GammaZeroIgnored", "GmCntrl", 0, [](const SettingsRecord& r) { EXPECT_EQ(r.GmCntrl, 100); }},
        {"NegativeNumber", "Height", 0xFFFFFFFFu, [](const SettingsRecord& r) { EXPECT_EQ(r.Height, -1); }},
        // Regression: an edited volume of 500 reached the mixer as 500.
        {"VolumeAboveRangeHeldAt100", "MusicVolume", 500,
         [](const SettingsRecord& r) { EXPECT_EQ(r.MusicVolume, 100); }},
        {"VolumeNegativeHeldAt1", "MusicVolume", 0xFFFFFFF6u,
         [](const SettingsRecord& r) { EXPECT_EQ(r.MusicVolume, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per TEST_F, not once per case, so each case clears the registry itself
        // and leaves only its own value.
        os::useInMemoryRegistry();
        put(c.value, c.stored);
        SettingsRecord record;  // built-in values
        // A key holding only one value still reads as success; absent values leave the record as
        // it was.
        EXPECT_EQ(store.readRegistry(record), os::kRegOk);
        c.check(record);
    }
}

// A string stored where a DWORD belongs is skipped, even though its text would be a valid boolean,
// and the record keeps every built-in.
TEST_F(SettingsRegistryTest, StringWhereANumberBelongsIsIgnored) {
    ASSERT_EQ(os::seedRegistryValue(RegHive::CurrentUser, SettingsStore::kRegistryKey, "ShowFPS",
                                    RegValue{RegValueType::String, 0, "2"}),
              os::kRegOk);
    SettingsRecord record;
    store.readRegistry(record);
    EXPECT_EQ(record, SettingsRecord{});
}

// Writing reverses the read encodings: booleans go out as 2 or 1 and numbers as they are. Reading
// the values back therefore rebuilds a record equal to the one written.
TEST_F(SettingsRegistryTest, WriteEncodingsAndRoundTrip) {
    SettingsRecord record{.ShowFPS = true,
                          .ExitOnMouseMove = false,
                          .ShowTime = false,
                          .Music = true,
                          .SFX = false,
                          .MusicVolume = 42,
                          .Width = 1280,
                          .Height = 1024,
                          .BitCount = 16,
                          .FSAA = 4,
                          .UseDesktopSettings = false,
                          .DigClock_24H = true,
                          .GmCntrl = 200};
    ASSERT_EQ(store.writeRegistry(record), os::kRegOk);
    struct Case {
        const char* name;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"ShowFPS", 2},
        {"ExitOnMouseMove", 1},
        {"ShowTime", 1},
        {"Music", 2},
        {"SFX", 1},
        {"MusicVolume", 42},
        {"Width", 1280},
        {"Height", 1024},
        {"BitCount", 16},
        {"FSAA", 4},
        {"UseDesktopSettings", 1},
        {"DigClock_24H", 2},
        {"GmCntrl", 200},
    };
    for (const Case& c : cases) EXPECT_EQ(get(c.name), c.expected) << c.name;

    SettingsRecord back;
    ASSERT_EQ(store.readRegistry(back), os::kRegOk);
    EXPECT_EQ(back, record);
}

// With nothing stored, readSceneOptions succeeds and leaves its argument untouched.
TEST_F(SettingsRegistryTest, SceneOptions) {
    store.loadDefaults();
    SceneOptions live;  // the saver starts with all three off
    ASSERT_EQ(store.readSceneOptions(live), os::kRegOk);
    EXPECT_EQ(live, (SceneOptions{false, false, false}));

    // The configuration dialog restores the defaults, then the registry overrides what it holds.
    put("Mirror", 1);
    // Mirror=1 means off, and BL=7 is neither 1 nor 2, so it is ignored. restoreSceneDefaults
    // first sets the shipped {false, true, true}; the read then turns Mirror off and leaves BL on,
    // giving {false, true, false}.
    put("BL", 7);
    store.restoreSceneDefaults(live);
    store.readSceneOptions(live);
    EXPECT_EQ(live, (SceneOptions{false, true, false}));

    // CLAqua on and Mirror on go out as 2, and BL off goes out as 1.
    ASSERT_EQ(store.writeSceneOptions(SceneOptions{true, false, true}), os::kRegOk);
    EXPECT_EQ(get("CLAqua"), 2u);
    EXPECT_EQ(get("BL"), 1u);
    EXPECT_EQ(get("Mirror"), 2u);
}

// On a first run the registry is empty, so the live record seeded from the shipped defaults comes
// through the read unchanged. loadDefaults runs first so that defaults() holds the shipped values.
TEST_F(SettingsRegistryTest, FirstRunUsesTheShippedDefaults) {
    store.loadDefaults();
    SettingsRecord live = store.defaults();
    SceneOptions scene;
    store.readRegistry(live);
    store.readSceneOptions(scene);
    EXPECT_TRUE(live.ShowTime);
    EXPECT_FALSE(live.ShowFPS);
    EXPECT_TRUE(live.Music);
    EXPECT_EQ(live.MusicVolume, 75);
    EXPECT_TRUE(live.UseDesktopSettings);
    EXPECT_EQ(live.GmCntrl, 100);
    EXPECT_FALSE(scene.Mirror);
}

// The settings file is damaged or cannot be written: reading changes nothing, writing reports the failure.
class SettingsFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer. The registry is then
    // redirected to a file in the new directory that does not exist yet.
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vm-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        file_ = (dir_ / "registry.ini").string();
        os::useRegistryFile(file_);
    }
    // The crash simulation is cleared before switching back, so no later test inherits an armed
    // crash.
    void TearDown() override {
        os::simulateRegistryWriteCrash(std::nullopt);
        os::useInMemoryRegistry();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string file_;
    SettingsStore store;
};

// Unparseable contents read as an empty registry: the read succeeds and changes nothing. A
// following write replaces the file, so the record round-trips.
TEST_F(SettingsFileTest, CorruptOrUnwritableFile) {
    const SettingsRecord changed{.ShowFPS = true, .MusicVolume = 10};
    {
        std::FILE* f = std::fopen(file_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "\x7f"
            "ELF garbage [[[\n\n=",
            f);
        std::fclose(f);
    }
    SettingsRecord record;
    EXPECT_EQ(store.readRegistry(record), os::kRegOk);
    EXPECT_EQ(record, SettingsRecord{});
    ASSERT_EQ(store.writeRegistry(changed), os::kRegOk);
    EXPECT_EQ(store.readRegistry(record), os::kRegOk);
    EXPECT_EQ(record, changed);

    std::filesystem::remove(file_);
    // With a directory at the path, a read still leaves the record at its built-ins, and both
    // writers return a negative status.
    std::filesystem::create_directory(file_);  // a folder where the file belongs: unreadable and unwritable
    SettingsRecord untouched;
    store.readRegistry(untouched);
    EXPECT_EQ(untouched, SettingsRecord{});
    EXPECT_LT(store.writeRegistry(changed), 0);
    EXPECT_LT(store.writeSceneOptions(SceneOptions{true, true, true}), 0);
}

// One damaged line costs only its own value; the file as the person left it is kept beside the new one.
TEST_F(SettingsFileTest, ADamagedLineCostsOnlyItsOwnValue) {
    // Values are hexadecimal: 00000002 gives ShowFPS true, 00000400 gives Width 1024 and 00000096
    // gives GmCntrl 150. The two damaged lines leave MusicVolume and Height at their built-ins.
    const std::string text =
        "[Software\\BRASSWICK Studio\\Vaultmere 3D Screensaver]\n"
        "ShowFPS=dword:00000002\n"
        "MusicVolume=dword:2x\n"  // a typo: MusicVolume keeps its default
        "Width=dword:00000400\n"
        "Height 768\n"  // no '=': Height keeps its default
        "GmCntrl=dword:00000096\n";
    {
        std::FILE* f = std::fopen(file_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    SettingsRecord record;
    EXPECT_EQ(store.readRegistry(record), os::kRegOk);
    SettingsRecord expected;
    expected.ShowFPS = true;
    expected.Width = 1024;
    expected.GmCntrl = 150;
    EXPECT_EQ(record, expected);

    // Rewriting a file that had damaged lines keeps its original bytes beside it under the
    // .corrupt suffix.
    ASSERT_EQ(store.writeRegistry(record), os::kRegOk);
    std::FILE* aside = std::fopen((file_ + ".corrupt").c_str(), "rb");
    ASSERT_NE(aside, nullptr);
    // One byte more than expected is requested, so a longer kept file shows up as a mismatch
    // instead of being cut to size.
    std::string kept(text.size() + 1, '\0');
    kept.resize(std::fread(kept.data(), 1, kept.size(), aside));
    std::fclose(aside);
    EXPECT_EQ(kept, text);
}

// Each round first writes oldRecord cleanly, then arms one simulated crash and writes newRecord.
// Besides the four named steps, crashes during the write itself fall every 1 + size/30 bytes from
// 0 up to size. For a 300-byte file that is every 11 bytes, 0 through 297.
TEST_F(SettingsFileTest, WriteInterruptedAnywhereLeavesOldOrNewSettings) {
    const SettingsRecord oldRecord{.ShowFPS = true, .MusicVolume = 20, .Width = 640, .GmCntrl = 90};
    const SettingsRecord newRecord{.ShowFPS = false, .MusicVolume = 80, .Width = 1920, .GmCntrl = 150};
    ASSERT_EQ(store.writeRegistry(newRecord), os::kRegOk);
    const std::size_t size = std::filesystem::file_size(file_);

    std::vector<os::RegWriteCrash> crashes = {{os::RegWriteStep::CreateTemp, 0},
                                              {os::RegWriteStep::SyncFile, 0},
                                              {os::RegWriteStep::Rename, 0},
                                              {os::RegWriteStep::SyncFolder, 0}};
    for (std::size_t b = 0; b <= size; b += 1 + size / 30) crashes.push_back({os::RegWriteStep::Write, b});
    for (const os::RegWriteCrash& crash : crashes) {
        SCOPED_TRACE(::testing::Message()
                     << "step " << static_cast<int>(crash.step) << " bytes " << crash.bytesWritten);
        // Clearing the crash stands for a fresh process, so the old settings are written in full
        // before the next crash is armed.
        os::simulateRegistryWriteCrash(std::nullopt);  // the next "process" starts
        ASSERT_EQ(store.writeRegistry(oldRecord), os::kRegOk);
        os::simulateRegistryWriteCrash(crash);
        store.writeRegistry(newRecord);
        SettingsRecord seen;
        store.readRegistry(seen);
        // Until the rename the old settings stand in full; after it the new ones do.
        EXPECT_EQ(seen, crash.step == os::RegWriteStep::SyncFolder ? newRecord : oldRecord);
    }
}

}  // namespace
}  // namespace vm
