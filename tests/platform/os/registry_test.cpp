// The registry stand-in: value round trips, access rules, damaged files and interrupted writes.

#include "platform/os/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/registry_store.h"
#include "platform/os/registry_store_file.h"

namespace vm::os {
namespace {

namespace fs = std::filesystem;

// The key path every registry test here reads and writes under the current-user hive; the
// round-trip test opens the same path in different letter case to show key paths match without
// regard to case.
constexpr std::string_view kKey = "Software\\BRASSWICK Studio\\Vaultmere 3D Screensaver";

// Each test gets its own new temporary directory and points the registry at a file in a subfolder
// of it that is not created here, so the first save has to make that folder itself.
class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's writable buffer;
        // a null result means no directory was made, and the ASSERT then ends SetUp before any
        // test body runs.
        std::string tmpl = (fs::temp_directory_path() / "vm-registry-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        file_ = (dir_ / "vaultmere" / "registry.ini").string();
        // Switching to the file store in SetUp means every test body runs against the file and
        // never against the in-memory store.
        useRegistryFile(file_);
    }
    void TearDown() override {
        // Any simulated crash is cleared before the store goes back to memory, so a crash set by
        // one test cannot leak into later tests, including those that do not use this fixture.
        simulateRegistryWriteCrash(std::nullopt);
        useInMemoryRegistry();
        fs::remove_all(dir_);
    }
    static void writeText(const std::string& path, const std::string& text) {
        // Parent folders are made here so a test can plant a file before the registry has created
        // its folder.
        fs::create_directories(fs::path(path).parent_path());
        // Binary mode keeps carriage returns and NUL bytes exactly as given, so a damaged-file
        // case reaches the parser byte for byte.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readText(const std::string& path) {
        std::string text;
        // A missing or unreadable file gives an empty string rather than a failure, which lets
        // callers compare it directly against the expected content.
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
            std::fclose(f);
        }
        return text;
    }
    // Opens kKey afresh (re-reading the file) and returns a dword, or -1 when it cannot be read.
    static long long readDword(std::string_view name) {
        // Both failures give -1: the key cannot be created, or the value is missing or has the
        // wrong type. The widening to long long keeps 0xFFFFFFFF as 4294967295, so a real value
        // can never be mistaken for -1.
        RegKey key;
        if (regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Read, key) != kRegOk) return -1;
        std::uint32_t v = 0;
        return regQueryDword(key, name, v) == kRegOk ? static_cast<long long>(v) : -1;
    }

    fs::path dir_;
    std::string file_;
};

// Values are written under one spelling, then read back through a differently cased key path and
// value names, so this checks both that names match without case and that each string survives the
// file byte for byte.
TEST_F(RegistryFileTest, ValuesSurviveTheFileWithEveryByte) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The strings cover the empty value, blanks, backslashes, line ends, control bytes, 8-bit
    // bytes and text that looks like the file's own group and entry syntax.
    const std::vector<Case> cases = {
        {"Empty", ""},
        {"Plain", "/home/someone/audio"},
        {"InnerAndTrailingBlanks", "  a b  "},
        {"BackslashesAndEscapeLookalikes", "C:\\Temp\\x41\\\\"},
        {"LineEndsAndControls", std::string("a\r\nb\tc\0d", 9)},
        {"EightBit", "\xC0\xFF\x80 caf\xE9"},
        {"IniSyntax", "[group]\nkey=value # not a comment ;"},
    };
    {
        RegKey key;
        ASSERT_EQ(regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Write, key), kRegOk);
        // ASSERT inside the loop stops at the first name the store refuses, naming that case.
        for (const Case& c : cases) ASSERT_EQ(regSetString(key, c.name, c.text), kRegOk) << c.name;
        ASSERT_EQ(regSetDword(key, "Zero", 0), kRegOk);
        ASSERT_EQ(regSetDword(key, "Max", 0xFFFFFFFFu), kRegOk);
        // Closing the write key is what saves the values, so it has to happen before the key is
        // reopened for reading below.
        ASSERT_EQ(regCloseKey(key), kRegOk);
    }
    RegKey key;
    ASSERT_EQ(
        regOpenKey(RegHive::CurrentUser, "software\\brasswick studio\\VAULTMERE 3D SCREENSAVER", RegAccess::Read, key),
        kRegOk);
    for (const Case& c : cases) {
        // The sentinel shows that a query really writes its result: for the Empty case the string
        // must change to empty, not stay as it was.
        std::string got = "untouched";
        EXPECT_EQ(regQueryString(key, c.name, got), kRegOk) << c.name;
        EXPECT_EQ(got, c.text) << c.name;
    }
    // Starting at 7 proves that reading Zero actually stores 0 rather than leaving v unchanged.
    std::uint32_t v = 7;
    EXPECT_EQ(regQueryDword(key, "zero", v), kRegOk);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(regQueryDword(key, "MAX", v), kRegOk);
    EXPECT_EQ(v, 0xFFFFFFFFu);
}

// This runs on the in-memory store. The machine-hive value is seeded directly, because writing
// that hive through a key is refused, as one of the cases below checks.
TEST(RegistryRules, AccessTypesAndNames) {
    useInMemoryRegistry();
    ASSERT_EQ(seedRegistryValue(RegHive::LocalMachine, "Software\\Microsoft\\DirectX", "DX8SDK Samples Path",
                                RegValue{RegValueType::String, 0, "/opt/media"}),
              kRegOk);
    RegKey w;
    ASSERT_EQ(regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Write, w), kRegOk);
    ASSERT_EQ(regSetDword(w, "Num", 5), kRegOk);
    ASSERT_EQ(regSetString(w, "Path", "abcdef"), kRegOk);
    ASSERT_EQ(regCloseKey(w), kRegOk);

    RegKey r;
    ASSERT_EQ(regOpenKey(RegHive::CurrentUser, kKey, RegAccess::Read, r), kRegOk);
    RegKey w2;
    ASSERT_EQ(regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Write, w2), kRegOk);
    RegKey closed;
    std::uint32_t n = 0;
    std::string s;

    struct Case {
        const char* name;
        int result;
        int expected;
    };
    // The results are computed while the array is built, left to right, so the calls run in the
    // listed order. "abcdef" is 6 bytes: a limit of 5 gives kRegMoreData and a limit of 6 gives
    // kRegOk, so the limit counts only the string's bytes. The refused set of Num to 1 is why Num
    // still reads 5 further down.
    const Case cases[] = {
        {"query missing value", regQueryDword(r, "Nope", n), kRegNotFound},
        {"number asked of a string", regQueryDword(r, "Path", n), kRegWrongType},
        {"string asked of a number", regQueryString(r, "Num", s), kRegWrongType},
        {"string longer than the limit", regQueryString(r, "Path", s, 5), kRegMoreData},
        {"string exactly at the limit", regQueryString(r, "Path", s, 6), kRegOk},
        {"set on a read key", regSetDword(r, "Num", 1), kRegAccessDenied},
        {"query on a write key", regQueryDword(w2, "Num", n), kRegAccessDenied},
        {"set with '=' in the name", regSetDword(w2, "a=b", 1), kRegInvalidArgument},
        {"set with an empty name", regSetDword(w2, "", 1), kRegInvalidArgument},
        {"set with a bracket", regSetDword(w2, "a[en]", 1), kRegInvalidArgument},
        {"oversized string", regSetString(w2, "Big", std::string(kRegMaxStringBytes + 1, 'x')), kRegInvalidArgument},
        {"query on a closed handle", regQueryDword(closed, "Num", n), kRegInvalidArgument},
        {"open a missing key", regOpenKey(RegHive::CurrentUser, "Software\\Nobody", RegAccess::Read, closed),
         kRegNotFound},
        {"path with an empty segment", regCreateKey(RegHive::CurrentUser, "Software\\\\X", RegAccess::Read, closed),
         kRegInvalidArgument},
        {"machine hive: write",
         regCreateKey(RegHive::LocalMachine, "Software\\Microsoft\\DirectX", RegAccess::Write, closed),
         kRegAccessDenied},
        {"machine hive: create a missing key",
         regCreateKey(RegHive::LocalMachine, "Software\\New", RegAccess::Read, closed), kRegAccessDenied},
    };
    // Each check carries its case name, so a failure points to the call that went wrong.
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    // The last string query that succeeded was the one at the limit of 6, so s holds the whole
    // value.
    EXPECT_EQ(s, "abcdef");

    // A lowercase path and a lowercase value name still find the value seeded with mixed case.
    ASSERT_EQ(regReadString(RegHive::LocalMachine, "software\\microsoft\\directx", "dx8sdk samples path", s), kRegOk);
    EXPECT_EQ(s, "/opt/media");
    // A key that was never written gives kRegNotFound from the one-call read, not some other
    // error.
    EXPECT_EQ(regReadDword(RegHive::CurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword", n), kRegNotFound);
    EXPECT_EQ(regReadDword(RegHive::CurrentUser, kKey, "Num", n), kRegOk);
    EXPECT_EQ(n, 5u);

    // Creating a key for reading works on a missing key and finds it empty.
    RegKey fresh;
    ASSERT_EQ(regCreateKey(RegHive::CurrentUser, "Control Panel\\Desktop", RegAccess::Read, fresh), kRegOk);
    EXPECT_EQ(regQueryDword(fresh, "ScreenSaveUsePassword", n), kRegNotFound);
}

// Each case plants raw file content, reads through new keys, then saves a value. It checks that
// good values survive the rewrite and that bad ones stay unread. A damaged file is copied aside as
// .corrupt exactly once, and a second save leaves that copy as it is.
TEST_F(RegistryFileTest, DamagedLinesAreSkippedGoodValuesCountAndNothingIsLost) {
    const std::string header = "[Software\\BRASSWICK Studio\\Vaultmere 3D Screensaver]\n";
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::pair<const char*, long long>> values;  // -1: not read
        bool keptAside;  // a damaged file is kept as .corrupt before the first save
    };
    // The dword values are hexadecimal: 00000320 is 800, 00000400 is 1024, 00000300 is 768 and
    // 00000020 is 32. In BadValuesAmongGoodOnes, E follows a malformed group header, so it is not
    // read under kKey even though the entry itself is well formed.
    const std::vector<Case> cases = {
        {"NotAKeyFile", "this is not\x01\x02 an ini file\n", {{"Width", -1}}, true},
        {"TruncatedMidLine", header + "Width=dword:00000320\nShowFPS=dwo", {{"Width", 800}, {"ShowFPS", -1}}, true},
        {"BinaryGarbage", std::string("\0\xff\xfe[\0]\n=\n", 9), {{"Width", -1}}, true},
        {"Oversized", std::string(kRegMaxFileBytes + 1, '#'), {{"Width", -1}}, true},
        {"BadValuesAmongGoodOnes",
         header + "A=dword:xyz\nWidth=dword:00000400\nB=sz:\\q\nC=what\nD=dword:123456789\n"
                  "this line is no entry\nHeight=dword:00000300\n[bad]]group]\nE=dword:1\n",
         {{"Width", 1024}, {"Height", 768}, {"A", -1}, {"B", -1}, {"C", -1}, {"D", -1}, {"E", -1}},
         true},
        {"EntryBeforeTheFirstHeader",
         "Width=dword:00000001\n" + header + "Height=dword:00000002\n",
         {{"Width", -1}, {"Height", 2}},
         true},
        {"LocaleSuffixAndBadNames",
         header + "Width[de]=dword:00000001\n#Height=dword:00000002\n=dword:3\n",
         {{"Width", -1}, {"Height", -1}},
         true},
        // Files a person edited: Windows line ends, blanks around '=', a later entry wins. Nothing to keep.
        {"EditedByHand",
         "# mine\r\n" + header + "  Width =  dword:00000010\r\nWidth=dword:00000020\r\n",
         {{"Width", 32}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is overwritten for each case, and the old .corrupt copy is removed, so the
        // check at the end sees only this case's copy.
        writeText(file_, c.content);
        fs::remove(file_ + ".corrupt");
        // These reads happen before any save, so they see the planted content exactly as written.
        for (const auto& [name, value] : c.values) EXPECT_EQ(readDword(name), value) << name;

        RegKey key;
        ASSERT_EQ(regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Write, key), kRegOk);
        // This save rewrites the file from what could be read. In TruncatedMidLine the
        // half-written ShowFPS read as -1 before; it now reads 2, which is why the loop below
        // skips that name.
        ASSERT_EQ(regSetDword(key, "ShowFPS", 2), kRegOk);
        ASSERT_EQ(regCloseKey(key), kRegOk);
        EXPECT_EQ(readDword("ShowFPS"), 2);
        for (const auto& [name, value] : c.values) {
            if (std::string_view(name) != "ShowFPS") {
                EXPECT_EQ(readDword(name), value) << name << " after a save";
            }
        }
        // Only damaged files are kept aside; the hand-edited file parses whole, so it leaves no
        // copy.
        EXPECT_EQ(fs::exists(file_ + ".corrupt"), c.keptAside);
        if (c.keptAside) {
            // The copy holds the original bytes exactly, including the oversized case of
            // kRegMaxFileBytes + 1 bytes.
            EXPECT_EQ(readText(file_ + ".corrupt"), c.content);
            // The saved file is whole again: a second save keeps the copy as it is.
            ASSERT_EQ(regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Write, key), kRegOk);
            ASSERT_EQ(regSetDword(key, "ShowFPS", 1), kRegOk);
            ASSERT_EQ(regCloseKey(key), kRegOk);
            EXPECT_EQ(readText(file_ + ".corrupt"), c.content);
        }
    }
}

// Both obstacles block any user, root included. Opening the key for writing and setting a value
// still succeed, because the failure only shows when the change is flushed.
TEST_F(RegistryFileTest, UnwritableOrUnreadableFileFailsClearly) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& dir, const std::string& file);
    };
    const Case cases[] = {
        // Running as root makes permission bits useless here; these block any user.
        {"FolderIsAFile",
         [](const fs::path& dir, const std::string&) {
             // A regular file with the folder's name stops the store from creating the folder.
             std::ofstream(dir / "vaultmere") << "a file where the folder should be";
         }},
        {"FileIsAFolder", [](const fs::path&, const std::string& file) { fs::create_directories(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the subfolder clears the previous case's obstacle before this case plants its
        // own.
        fs::remove_all(dir_ / "vaultmere");
        c.prepare(dir_, file_);
        EXPECT_EQ(readDword("ShowFPS"), -1);
        RegKey key;
        ASSERT_EQ(regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Write, key), kRegOk);
        ASSERT_EQ(regSetDword(key, "ShowFPS", 2), kRegOk);
        // The flush reports kRegIoError rather than dropping the change without a sign.
        EXPECT_EQ(regFlushKey(key), kRegIoError);
        // The failed change stays pending: once the obstacle is gone a flush delivers it.
        fs::remove_all(dir_ / "vaultmere");
        EXPECT_EQ(regFlushKey(key), kRegOk);
        // The reread opens a new key, so it sees what the flush put on disk, not this key's
        // pending value.
        EXPECT_EQ(readDword("ShowFPS"), 2);
    }
}

// Every value the old and the new content hold; a reader must see exactly one of the two sets.
TEST_F(RegistryFileTest, WriteInterruptedAnywhereLeavesOldOrNew) {
    // writeAll(base) gives names[i] the value base + i, so base 100 gives 100 to 104 and base 200
    // gives 200 to 204. The old and new sets share no value, so any mix of the two would show.
    const std::vector<std::string> names = {"ShowFPS", "Width", "Height", "GmCntrl", "MusicVolume"};
    // The result of each set is ignored; only the close result is returned, because closing is
    // where the save succeeds or fails.
    auto writeAll = [&](std::uint32_t base) {
        RegKey key;
        EXPECT_EQ(regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Write, key), kRegOk);
        for (std::size_t i = 0; i < names.size(); ++i) regSetDword(key, names[i], base + static_cast<std::uint32_t>(i));
        return regCloseKey(key);
    };
    auto snapshot = [&] {
        std::vector<long long> got;
        for (const auto& n : names) got.push_back(readDword(n));
        return got;
    };
    // Both snapshots come from saves with no crash, so they are the only two outcomes a reader may
    // see later.
    ASSERT_EQ(writeAll(100), kRegOk);
    const std::vector<long long> oldValues = snapshot();
    ASSERT_EQ(writeAll(200), kRegOk);
    const std::vector<long long> newValues = snapshot();
    // The size of the new content sets the range of byte offsets at which a crash is injected
    // during the Write step.
    const std::size_t fileSize = readText(file_).size();
    ASSERT_GT(fileSize, 0u);

    // Every step other than Write gets a single crash, at byte 0.
    std::vector<RegWriteCrash> crashes = {{RegWriteStep::CreateTemp, 0},
                                          {RegWriteStep::SyncFile, 0},
                                          {RegWriteStep::Rename, 0},
                                          {RegWriteStep::SyncFolder, 0}};
    // The stride 1 + fileSize / 40 is at least 1, so the loop always ends and makes about 40
    // offsets. For a 200-byte file the stride is 6, giving 0, 6, ..., 198 and skipping 200, which
    // is why the exact end is added next.
    for (std::size_t b = 0; b <= fileSize; b += 1 + fileSize / 40) crashes.push_back({RegWriteStep::Write, b});
    crashes.push_back({RegWriteStep::Write, fileSize});

    for (const RegWriteCrash& crash : crashes) {
        SCOPED_TRACE(::testing::Message()
                     << "step " << static_cast<int>(crash.step) << " after " << crash.bytesWritten << " bytes");
        simulateRegistryWriteCrash(std::nullopt);  // the next "process" starts
        // Clearing the crash first lets this save complete, so every injection starts from the old
        // content on disk.
        ASSERT_EQ(writeAll(100), kRegOk);
        simulateRegistryWriteCrash(crash);
        // The crashed save's result is deliberately ignored; only what a reader sees afterwards is
        // checked.
        writeAll(200);
        const std::vector<long long> seen = snapshot();
        // Only a crash after the rename may show the new content; it is then complete.
        EXPECT_EQ(seen, crash.step == RegWriteStep::SyncFolder ? newValues : oldValues);
    }
    // The next successful save sweeps away the temporaries the dead writers left.
    simulateRegistryWriteCrash(std::nullopt);
    // A clean save after all the injected crashes; the directory listing below shows what it left
    // behind.
    ASSERT_EQ(writeAll(300), kRegOk);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(file_).parent_path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // Exactly two names remain: the registry file and its lock file. The lock file stays between
    // saves, while the temporary files do not.
    EXPECT_EQ(left, (std::vector<std::string>{"registry.ini", "registry.ini.lock"}));
}

// Saving merges the key's change into the file as it is now, rather than writing back the file as
// it stood when the key was opened.
TEST_F(RegistryFileTest, FlushKeepsValuesWrittenMeanwhileByOthers) {
    RegKey mine;
    ASSERT_EQ(regCreateKey(RegHive::CurrentUser, kKey, RegAccess::Write, mine), kRegOk);
    ASSERT_EQ(regSetDword(mine, "ShowFPS", 2), kRegOk);
    // Another process saves a different value after our key was opened.
    ASSERT_EQ(seedRegistryValue(RegHive::CurrentUser, kKey, "Path", RegValue{RegValueType::String, 0, "/opt/a"}),
              kRegOk);
    // Closing saves ShowFPS; the Path value seeded in between must still be there afterwards.
    ASSERT_EQ(regCloseKey(mine), kRegOk);

    RegKey key;
    ASSERT_EQ(regOpenKey(RegHive::CurrentUser, kKey, RegAccess::Read, key), kRegOk);
    std::string path;
    EXPECT_EQ(regQueryString(key, "Path", path), kRegOk);
    EXPECT_EQ(path, "/opt/a");
    EXPECT_EQ(readDword("ShowFPS"), 2);
}

// XDG_CONFIG_HOME is used only when it is set, non-empty and absolute; otherwise the path falls
// back to HOME/.config.
TEST(RegistryPaths, DefaultFileFollowsXdgConfigHome) {
    struct Case {
        const char* name;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"XdgSet", "/x/cfg", "/home/u", "/x/cfg/vaultmere/registry.ini"},
        {"XdgEmpty", "", "/home/u", "/home/u/.config/vaultmere/registry.ini"},
        {"XdgRelativeIgnored", "rel/cfg", "/home/u", "/home/u/.config/vaultmere/registry.ini"},
        {"NoXdg", nullptr, "/home/v", "/home/v/.config/vaultmere/registry.ini"},
    };
    // The values are copied into strings before the loop changes the environment, since setenv may
    // invalidate the pointers getenv returned. Afterwards the raw pointers serve only to tell
    // whether each variable existed.
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";
    for (const Case& c : cases) {
        if (c.xdg) {
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        ::setenv("HOME", c.home, 1);
        // The expected path changes with each case, so defaultRegistryPath reads the environment
        // on every call.
        EXPECT_EQ(defaultRegistryPath(), c.expected) << c.name;
    }
    // A variable that was absent before is unset again rather than set to empty, which returns the
    // environment exactly to its earlier state.
    auto restore = [](const char* name, const char* old, const std::string& saved) {
        if (old) {
            ::setenv(name, saved.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    restore("XDG_CONFIG_HOME", oldXdg, savedXdg);
    restore("HOME", oldHome, savedHome);
}

}  // namespace
}  // namespace vm::os
