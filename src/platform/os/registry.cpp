/*
 * A RegKey owns a State that holds a copy of one key's values, taken from a freshly loaded hive at
 * open, and the sets made through it that are not yet persisted. Queries read that copy. Flush and
 * close hand the pending sets to commit, which re-reads the CurrentUser file under a lock, applies
 * only those names and replaces the file. The backend (file path, or in-memory documents) is
 * picked on first use. LocalMachine lives only in memory and can be filled only by
 * seedRegistryValue.
 */
#include "platform/os/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/os/registry_store_file.h"

namespace vm::os {

// key.values and pending both go through putIn, so each holds one entry per case-blind name.
struct RegKey::State {
    RegHive hive = RegHive::CurrentUser;
    RegAccess access = RegAccess::Read;
    RegistryDocument::Key key;                              // the values as read at open, plus this handle's own sets
    std::vector<std::pair<std::string, RegValue>> pending;  // sets not yet persisted, one per name
};

namespace {

// path is fixed lazily by backend(); useRegistryFile overrides it and empties both in-memory
// documents.
struct Backend {
    bool chosen = false;
    std::string path;  // empty: CurrentUser in memory
    RegistryDocument memoryUser;
    RegistryDocument machine;
};

Backend& backend() {
    static Backend b;
    if (!b.chosen) {
        b.path = defaultRegistryPath();
        b.chosen = true;
    }
    return b;
}

// Returns a copy, so a handle never sees later changes until it is reopened. CurrentUser in file
// mode is read from disk on every call.
RegistryDocument loadHive(RegHive hive) {
    Backend& b = backend();
    if (hive == RegHive::LocalMachine) return b.machine;
    if (b.path.empty()) return b.memoryUser;
    RegistryDocument doc;
    readRegistryFile(b.path, doc);  // whatever went wrong, the values that could be read count
    return doc;
}

void apply(RegistryDocument& doc, const std::string& path,
           const std::vector<std::pair<std::string, RegValue>>& values) {
    for (const auto& [name, value] : values) doc.set(path, name, value);
}

// Writes values into the CurrentUser hive on top of its latest content.
int commit(const std::string& keyPath, const std::vector<std::pair<std::string, RegValue>>& values) {
    // In memory mode there is no file to lock or re-read, so the values go straight into
    // memoryUser.
    Backend& b = backend();
    if (b.path.empty()) {
        apply(b.memoryUser, keyPath, values);
        return kRegOk;
    }
    // Re-reading under the lock keeps values other processes saved since this key was opened; only
    // the pending names are overwritten.
    RegistryFileLock lock(b.path);
    RegistryDocument doc;
    switch (readRegistryFile(b.path, doc)) {
        case RegFileState::Missing:
        case RegFileState::Loaded: break;
        // The damaged file is set aside before it is replaced; if that fails nothing is written
        // and the caller's pending sets stay for a retry.
        case RegFileState::Damaged:
            if (setAsideDamagedRegistryFile(b.path) != 0) return kRegIoError;
            break;
        case RegFileState::Unreadable: return kRegIoError;  // replacing what we cannot read could destroy it
    }
    apply(doc, keyPath, values);
    if (replaceRegistryFile(b.path, doc.serialize()) != 0) return kRegIoError;
    removeStaleRegistryTemporaries(b.path);
    return kRegOk;
}

// A missing CurrentUser key opened with create gets an empty copy and is written to the file only
// once a set is flushed. LocalMachine refuses Write access even for an existing key, and refuses
// creating a missing one, but allows reading keys that exist.
int openKey(RegHive hive, std::string_view path, RegAccess access, bool create, RegKey::State& out) {
    if (!isValidRegKeyPath(path)) return kRegInvalidArgument;
    const RegistryDocument doc = loadHive(hive);
    const RegistryDocument::Key* existing = doc.key(path);
    if (hive == RegHive::LocalMachine && (access == RegAccess::Write || (!existing && create))) {
        return kRegAccessDenied;
    }
    if (!existing && !create) return kRegNotFound;
    out.hive = hive;
    out.access = access;
    out.key = existing ? *existing : RegistryDocument::Key{std::string(path), {}};
    return kRegOk;
}

// Only ASCII letters are folded: "Speed" equals "SPEED", while bytes of 0x80 and above must match
// exactly.
bool sameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

using ValueList = std::vector<std::pair<std::string, RegValue>>;

RegValue* findIn(ValueList& list, std::string_view name) noexcept {
    for (auto& [n, v] : list) {
        if (sameName(n, name)) return &v;
    }
    return nullptr;
}

// An existing entry keeps its first spelling: setting "Speed" and then "SPEED" leaves one entry
// named "Speed" holding the second value.
void putIn(ValueList& list, std::string_view name, const RegValue& value) {
    if (RegValue* v = findIn(list, name)) {
        *v = value;
    } else {
        list.emplace_back(std::string(name), value);
    }
}

// Only strings have a size limit; a Dword is always accepted once the handle, access and name
// pass.
int setValue(RegKey::State* s, std::string_view name, const RegValue& value) {
    if (!s) return kRegInvalidArgument;
    if (s->access != RegAccess::Write) return kRegAccessDenied;
    if (!isValidRegValueName(name)) return kRegInvalidArgument;
    if (value.type == RegValueType::String && value.text.size() > kRegMaxStringBytes) return kRegInvalidArgument;
    putIn(s->key.values, name, value);  // the handle sees its own sets at once
    putIn(s->pending, name, value);
    return kRegOk;
}

}  // namespace

RegKey::RegKey() noexcept = default;
// Closing flushes a write key; its result is dropped here, so pending sets that fail to persist
// are lost.
RegKey::~RegKey() {
    if (state_) regCloseKey(*this);
}
RegKey::RegKey(RegKey&&) noexcept = default;
// The key held before is closed, and so flushed, before the other one's state is taken over.
RegKey& RegKey::operator=(RegKey&& other) noexcept {
    if (this != &other) {
        if (state_) regCloseKey(*this);
        state_ = std::move(other.state_);
    }
    return *this;
}

int regCreateKey(RegHive hive, std::string_view path, RegAccess access, RegKey& out) noexcept {
    // out is closed before the attempt, so on any failure it ends up closed rather than keeping
    // its old key.
    if (out.state_) regCloseKey(out);
    auto state = std::make_unique<RegKey::State>();
    const int r = openKey(hive, path, access, true, *state);
    if (r == kRegOk) out.state_ = std::move(state);
    return r;
}

int regOpenKey(RegHive hive, std::string_view path, RegAccess access, RegKey& out) noexcept {
    if (out.state_) regCloseKey(out);
    auto state = std::make_unique<RegKey::State>();
    const int r = openKey(hive, path, access, false, *state);
    if (r == kRegOk) out.state_ = std::move(state);
    return r;
}

int regQueryDword(const RegKey& key, std::string_view name, std::uint32_t& out) noexcept {
    if (!key.state_) return kRegInvalidArgument;
    // Access must be exactly Read, so a Write handle cannot query even the values it set itself.
    if (key.state_->access != RegAccess::Read) return kRegAccessDenied;
    const RegValue* v = findIn(key.state_->key.values, name);
    if (!v) return kRegNotFound;
    if (v->type != RegValueType::Dword) return kRegWrongType;
    out = v->dword;
    return kRegOk;
}

int regQueryString(const RegKey& key, std::string_view name, std::string& out, std::size_t maxBytes) noexcept {
    if (!key.state_) return kRegInvalidArgument;
    if (key.state_->access != RegAccess::Read) return kRegAccessDenied;
    const RegValue* v = findIn(key.state_->key.values, name);
    if (!v) return kRegNotFound;
    if (v->type != RegValueType::String) return kRegWrongType;
    // A string of exactly maxBytes is accepted: 10 bytes pass with maxBytes 10, and with 9 the
    // result is kRegMoreData and out is not touched.
    if (v->text.size() > maxBytes) return kRegMoreData;
    out = v->text;
    return kRegOk;
}

int regSetDword(RegKey& key, std::string_view name, std::uint32_t value) noexcept {
    return setValue(key.state_.get(), name, RegValue{RegValueType::Dword, value, {}});
}

int regSetString(RegKey& key, std::string_view name, std::string_view value) noexcept {
    return setValue(key.state_.get(), name, RegValue{RegValueType::String, 0, std::string(value)});
}

int regFlushKey(RegKey& key) noexcept {
    if (!key.state_) return kRegInvalidArgument;
    // With nothing pending there is no file I/O at all, so flushing a read-only or unchanged key
    // costs nothing.
    if (key.state_->pending.empty()) return kRegOk;
    const int r = commit(key.state_->key.path, key.state_->pending);
    if (r == kRegOk) key.state_->pending.clear();
    return r;
}

int regCloseKey(RegKey& key) noexcept {
    if (!key.state_) return kRegInvalidArgument;
    // Read handles are never flushed; the state is released whatever the flush returned.
    const int r = key.state_->access == RegAccess::Write ? regFlushKey(key) : kRegOk;
    key.state_.reset();
    return r;
}

int regReadDword(RegHive hive, std::string_view path, std::string_view name, std::uint32_t& out) noexcept {
    RegKey key;
    const int r = regOpenKey(hive, path, RegAccess::Read, key);
    return r == kRegOk ? regQueryDword(key, name, out) : r;
}

int regReadString(RegHive hive, std::string_view path, std::string_view name, std::string& out,
                  std::size_t maxBytes) noexcept {
    RegKey key;
    const int r = regOpenKey(hive, path, RegAccess::Read, key);
    return r == kRegOk ? regQueryString(key, name, out, maxBytes) : r;
}

// backend() runs first so a later first use cannot replace this path with the default one.
void useRegistryFile(std::string path) {
    Backend& b = backend();
    b.path = std::move(path);
    b.memoryUser = RegistryDocument{};
    b.machine = RegistryDocument{};
}

void useInMemoryRegistry() { useRegistryFile(std::string()); }

// Tried in order: XDG_CONFIG_HOME, HOME/.config, then the passwd home; only absolute paths count.
std::string defaultRegistryPath() {
    std::string base;
    // Relative XDG paths are invalid by that convention and ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        base = std::string(pw->pw_dir) + "/.config";
    } else {
        return {};
    }
    return base + "/vaultmere/registry.ini";
}

std::string registryFilePath() { return backend().path; }

// Unlike setValue this checks no string length; CurrentUser values go through commit, so in file
// mode they reach the file at once.
int seedRegistryValue(RegHive hive, std::string_view path, std::string_view name, const RegValue& value) {
    if (!isValidRegKeyPath(path) || !isValidRegValueName(name)) return kRegInvalidArgument;
    if (hive == RegHive::LocalMachine) {
        backend().machine.set(path, name, value);
        return kRegOk;
    }
    return commit(std::string(path), {{std::string(name), value}});
}

}  // namespace vm::os
