/*
 * Reads the built-in defaults from the def_settings text and moves the user's settings between a
 * SettingsRecord or SceneOptions and one registry key of the current user. loadDefaults parses the
 * bytes into table_, resets defaults_ and sceneDefaults_ to their built-in values, then overwrites
 * each field whose key is found, showing a message through show_ for each missing key. Every
 * registry operation opens the key, reads or writes its values, and closes it again. Reads change
 * a field only when the stored value is one its encoding recognises. Writes store every value,
 * then flush and close, and return the first failure.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <string>

#include "platform/os/registry.h"
#include "platform/os/resources.h"
#include "platform/os/system.h"
#include "settings/text_encoding.h"

namespace vm {
namespace {

using os::RegAccess;
using os::RegHive;
using os::RegKey;

// True and false are stored as 2 and 1, not 1 and 0, so that the 0 queryOrZero gives for an absent
// value means neither.
constexpr std::uint32_t kRegTrue = 2;
constexpr std::uint32_t kRegFalse = 1;

void showOnPlatform(std::string_view text, std::string_view caption) {
    os::messageBox(os::WindowHandle::None, text, caption);
}

// An absent or unreadable value reads as 0, which every encoding treats as "leave the field alone".
std::uint32_t queryOrZero(const RegKey& key, std::string_view name) {
    std::uint32_t v = 0;
    os::regQueryDword(key, name, v);
    return v;
}

// Any value other than 2 or 1 keeps the field: a hand-edited 5 leaves the built-in value in place.
void readBool(const RegKey& key, std::string_view name, bool& field) {
    const std::uint32_t v = queryOrZero(key, name);
    if (v == kRegTrue) field = true;
    if (v == kRegFalse) field = false;
}

// Zero keeps the field; a stored 0xFFFFFFFF becomes -1 through the cast.
void readNumber(const RegKey& key, std::string_view name, std::int32_t& field) {
    if (const std::uint32_t v = queryOrZero(key, name); v != 0) field = static_cast<std::int32_t>(v);
}

std::uint32_t encodeBool(bool b) { return b ? kRegTrue : kRegFalse; }

// The first failure wins, so a caller learns that something was not saved.
void keepFirstError(int& result, int r) {
    if (result == os::kRegOk) result = r;
}

}  // namespace

// Starts with the platform message box, so loadDefaults can report problems without any setup.
SettingsStore::SettingsStore() : show_(showOnPlatform) {}

// An empty function brings back the platform box, so show_ is never empty when it is called.
void SettingsStore::setMessageBox(MessageBoxFn show) { show_ = show ? std::move(show) : MessageBoxFn(showOnPlatform); }

// A missing resource gives empty bytes, an empty table, and so one missing-key message for each of
// the sixteen keys.
void SettingsStore::loadDefaults() { loadDefaults(os::findResource(kResourceType, kResourceId)); }

void SettingsStore::loadDefaults(std::span<const std::uint8_t> bytes) {
    // The parser's line text is dropped: each bad line gives the same fixed message with an empty
    // caption.
    table_.parse(bytes, [this](std::string_view) { show_(cp1251ToUtf8(kBadFormatText1251), ""); });

    // Reset first, so a second call does not keep values from an earlier text whose keys are now
    // missing.
    defaults_ = SettingsRecord{};
    sceneDefaults_ = kBuiltInSceneDefaults;
    auto setBool = [this](std::string_view key, bool& field) {
        if (const auto v = lookupNumber(key)) field = *v != 0;
    };
    auto setByteBool = [this](std::string_view key, bool& field) {
        // Only the low byte counts: 256 reads as false and 257 as true.
        if (const auto v = lookupNumber(key)) field = (*v & 0xFF) != 0;
    };
    auto setNumber = [this](std::string_view key, std::int32_t& field) {
        if (const auto v = lookupNumber(key)) field = *v;
    };
    // This order decides the order of the messages for missing keys.
    setBool("BL", sceneDefaults_.BL);
    setBool("CLAqua", sceneDefaults_.CLAqua);
    setBool("mirror", sceneDefaults_.Mirror);
    setByteBool("DigClock_24H", defaults_.DigClock_24H);
    setBool("ExitOnMouseMove", defaults_.ExitOnMouseMove);
    setNumber("FSAA", defaults_.FSAA);
    // Only the low byte is kept: 300 becomes 44.
    if (const auto v = lookupNumber("GammControl")) defaults_.GmCntrl = static_cast<std::uint8_t>(*v & 0xFF);
    setNumber("MBitCount", defaults_.BitCount);
    setNumber("MH", defaults_.Height);
    setNumber("MW", defaults_.Width);
    setBool("Music", defaults_.Music);
    setBool("SFX", defaults_.SFX);
    setNumber("MusicVolume", defaults_.MusicVolume);
    setBool("ShowFPS", defaults_.ShowFPS);
    setBool("ShowTime", defaults_.ShowTime);
    setBool("UseDktpSet", defaults_.UseDesktopSettings);
}

std::string SettingsStore::lookup(std::string_view key) const {
    // The table's own copy is returned; the header says it is lower-cased.
    if (auto v = table_.find(key)) return std::move(*v);
    show_(cp1251ToUtf8(kMissingKeyText1251), key);
    return {};
}

std::optional<std::int32_t> SettingsStore::lookupNumber(std::string_view key) const {
    // A missing key shows its name as the caption and yields nullopt, so the caller's field keeps
    // its built-in value.
    if (auto v = table_.find(key)) return defSettingsNumber(*v);
    show_(cp1251ToUtf8(kMissingKeyText1251), key);
    return std::nullopt;
}

int SettingsStore::readRegistry(SettingsRecord& record) const {
    RegKey key;
    // If the key cannot be opened, the record is returned untouched together with the registry
    // code.
    if (const int r = os::regCreateKey(RegHive::CurrentUser, kRegistryKey, RegAccess::Read, key); r != os::kRegOk) {
        return r;
    }
    readBool(key, "ShowFPS", record.ShowFPS);
    readBool(key, "DigClock_24H", record.DigClock_24H);
    // Gamma uses no boolean encoding: any non-zero value sets the low byte, so 0x1C8 gives 200.
    if (const std::uint32_t v = queryOrZero(key, "GmCntrl"); v != 0)
        record.GmCntrl = static_cast<std::uint8_t>(v & 0xFF);
    readBool(key, "ShowTime", record.ShowTime);
    readBool(key, "ExitOnMouseMove", record.ExitOnMouseMove);
    readBool(key, "SFX", record.SFX);
    readBool(key, "Music", record.Music);
    // A hand-edited value outside the trackbar's range would reach the mixer unchecked.
    if (const std::uint32_t v = queryOrZero(key, "MusicVolume"); v != 0) {
        record.MusicVolume = std::clamp(static_cast<std::int32_t>(v), 1, 100);
    }
    readBool(key, "UseDesktopSettings", record.UseDesktopSettings);
    readNumber(key, "Height", record.Height);
    readNumber(key, "Width", record.Width);
    readNumber(key, "BitCount", record.BitCount);
    readNumber(key, "FSAA", record.FSAA);
    // Only the close result is reported, because failures of single values turn into 0 inside
    // queryOrZero.
    return os::regCloseKey(key);
}

int SettingsStore::writeRegistry(const SettingsRecord& record) const {
    RegKey key;
    if (const int r = os::regCreateKey(RegHive::CurrentUser, kRegistryKey, RegAccess::Write, key); r != os::kRegOk) {
        return r;
    }
    int result = os::kRegOk;
    // Each write runs even after an earlier one failed; only the first failure code is kept.
    auto set = [&](std::string_view name, std::uint32_t v) { keepFirstError(result, os::regSetDword(key, name, v)); };
    set("ShowFPS", encodeBool(record.ShowFPS));
    set("DigClock_24H", encodeBool(record.DigClock_24H));
    set("ShowTime", encodeBool(record.ShowTime));
    set("ExitOnMouseMove", encodeBool(record.ExitOnMouseMove));
    set("SFX", encodeBool(record.SFX));
    set("Music", encodeBool(record.Music));
    set("UseDesktopSettings", encodeBool(record.UseDesktopSettings));
    set("GmCntrl", record.GmCntrl);
    set("Height", static_cast<std::uint32_t>(record.Height));
    set("Width", static_cast<std::uint32_t>(record.Width));
    set("BitCount", static_cast<std::uint32_t>(record.BitCount));
    set("FSAA", static_cast<std::uint32_t>(record.FSAA));
    set("MusicVolume", static_cast<std::uint32_t>(record.MusicVolume));
    // Flush and close failures count too, but only if every value was written.
    keepFirstError(result, os::regFlushKey(key));
    keepFirstError(result, os::regCloseKey(key));
    return result;
}

// Same key as readRegistry, so base settings and scene options live side by side.
int SettingsStore::readSceneOptions(SceneOptions& options) const {
    RegKey key;
    if (const int r = os::regCreateKey(RegHive::CurrentUser, kRegistryKey, RegAccess::Read, key); r != os::kRegOk) {
        return r;
    }
    readBool(key, "CLAqua", options.CLAqua);
    readBool(key, "BL", options.BL);
    readBool(key, "Mirror", options.Mirror);
    return os::regCloseKey(key);
}

int SettingsStore::writeSceneOptions(const SceneOptions& options) const {
    RegKey key;
    if (const int r = os::regCreateKey(RegHive::CurrentUser, kRegistryKey, RegAccess::Write, key); r != os::kRegOk) {
        return r;
    }
    int result = os::kRegOk;
    // Same encoding as the booleans in writeRegistry: 2 for true, 1 for false.
    keepFirstError(result, os::regSetDword(key, "CLAqua", encodeBool(options.CLAqua)));
    keepFirstError(result, os::regSetDword(key, "BL", encodeBool(options.BL)));
    keepFirstError(result, os::regSetDword(key, "Mirror", encodeBool(options.Mirror)));
    keepFirstError(result, os::regFlushKey(key));
    keepFirstError(result, os::regCloseKey(key));
    return result;
}

}  // namespace vm
