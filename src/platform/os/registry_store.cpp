/*
 * Converts a registry document to and from GKeyFile INI text, and keeps its keys and values in
 * creation order with case-blind lookup. keys_ holds the keys. keyIndex_ maps a lower-cased path
 * to a keys_ slot, and valueIndex_, kept parallel to keys_, maps lower-cased value names to slots
 * in that key's values. createKey and set are the only methods that add entries; parse first
 * clears all three containers and then refills them through set. On disk each value is a type
 * prefix followed by either eight hex digits or an escaped string.
 */
#include "platform/os/registry_store.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace vm::os {
namespace {

// Only ASCII A to Z change, so bytes 0x80 and above stay as they are whatever the locale.
char lowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare case-blind: the indexes hold them lower-cased.
std::string indexName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = lowerAscii(c);
    return lower;
}

// GKeyFile's idea of white space around names, values and lines.
bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Uses isBlank, so it strips the same white space that GKeyFile would.
std::string_view trimLeft(std::string_view s) noexcept {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trimRight(std::string_view s) noexcept {
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A space counts as printable, but a tab or any byte from 0x80 up does not.
bool isPrintable(char c) noexcept { return c >= 0x20 && c <= 0x7E; }

constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kStringPrefix = "sz:";

// Example: the bytes 'a', backslash, space become "a\x5c\x20". The backslash is always escaped,
// and the space only because it is last.
std::string encodeString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Reserves the unescaped length; each escape adds three more bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // GKeyFile keeps inner blanks but a trailing one is easy to lose when people edit the file.
        const bool trailingBlank = b == ' ' && i + 1 == text.size();
        // Because every backslash is escaped, each backslash in the output starts an escape, and
        // decodeString can rely on that.
        if (b < 0x20 || b > 0x7E || b == '\\' || trailingBlank) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decodeString(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // An escape needs four characters: a trailing "\x4" (i=0, size 3, 3 >= 3) fails, as does
        // any backslash not followed by 'x'.
        if (i + 3 >= in.size()) return false;
        if (in[i + 1] != 'x') return false;
        const int hi = hexDigit(in[i + 2]);
        const int lo = hexDigit(in[i + 3]);
        if (hi < 0 || lo < 0) return false;
        // "\x7e" gives 7*16+14 = 126.
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    // The limit applies to the decoded bytes, so escapes cannot push the content past 32 KiB.
    return out.size() <= kRegMaxStringBytes;
}

bool decodeValue(std::string_view raw, RegValue& out) {
    if (raw.starts_with(kDwordPrefix)) {
        const std::string_view digits = raw.substr(kDwordPrefix.size());
        // More than eight digits cannot fit in 32 bits. "dword:00000002" gives 2, "dword:" fails,
        // and "dword:2x" fails below because parsing stops before the end.
        if (digits.empty() || digits.size() > 8) return false;
        std::uint32_t v = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
        out = RegValue{RegValueType::Dword, v, {}};
        return true;
    }
    // Prefixes match case-sensitively, so "DWORD:" or "Sz:" is an undecodable value.
    if (raw.starts_with(kStringPrefix)) {
        out = RegValue{RegValueType::String, 0, {}};
        return decodeString(raw.substr(kStringPrefix.size()), out.text);
    }
    return false;
}

// The inverse of decodeValue: 2 becomes "dword:00000002" and the string "x" becomes "sz:x".
std::string encodeValue(const RegValue& v) {
    if (v.type == RegValueType::String) return std::string(kStringPrefix) + encodeString(v.text);
    // Eight hex digits plus the terminating NUL.
    char buf[9];
    g_snprintf(buf, sizeof buf, "%08x", v.dword);
    return std::string(kDwordPrefix) + buf;
}

// These deleters let unique_ptr release the GLib objects on every return path.
struct KeyFileDeleter {
    void operator()(GKeyFile* f) const noexcept { g_key_file_free(f); }
};
struct GFreeDeleter {
    void operator()(gchar* p) const noexcept { g_free(p); }
};

}  // namespace

// Example: "A\B" is valid, while "A\\B", "\A" and "A\" each contain an empty segment and fail.
bool isValidRegKeyPath(std::string_view path) noexcept {
    if (path.empty() || path.size() > kRegMaxPathBytes) return false;
    std::size_t start = 0;
    // The "<=" also checks the segment after the last backslash. That segment ends at size, so
    // start becomes size+1 and the loop stops.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view seg = path.substr(start, end - start);
        if (seg.empty() || seg.front() == ' ' || seg.back() == ' ') return false;
        for (char c : seg) {
            if (!isPrintable(c) || c == '[' || c == ']') return false;
        }
        start = end + 1;
    }
    return true;
}

bool isValidRegValueName(std::string_view name) noexcept {
    if (name.empty() || name.size() > kRegMaxNameBytes) return false;
    // A leading '#' would turn the written line into a comment when parse reads it back.
    if (name.front() == ' ' || name.back() == ' ' || name.front() == '#') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return isPrintable(c) && c != '=' && c != '[' && c != ']'; });
}

// The pointer is into keys_, so it stays usable only until keys_ grows.
RegistryDocument::Key* RegistryDocument::findKey(std::string_view path) noexcept {
    const auto it = keyIndex_.find(indexName(path));
    return it == keyIndex_.end() ? nullptr : &keys_[it->second];
}

const RegistryDocument::Key* RegistryDocument::key(std::string_view path) const noexcept {
    // The const lookup reuses the non-const one so that there is a single search path.
    return const_cast<RegistryDocument*>(this)->findKey(path);
}

bool RegistryDocument::hasKey(std::string_view path) const noexcept { return key(path) != nullptr; }

const RegValue* RegistryDocument::find(std::string_view path, std::string_view name) const noexcept {
    const auto k = keyIndex_.find(indexName(path));
    if (k == keyIndex_.end()) return nullptr;
    // valueIndex_ slots line up with keys_ slots, so the key's index selects its name map.
    const auto& names = valueIndex_[k->second];
    const auto v = names.find(indexName(name));
    return v == names.end() ? nullptr : &keys_[k->second].values[v->second].second;
}

void RegistryDocument::createKey(std::string_view path) {
    // try_emplace inserts only when the name is absent, so the first spelling stays: "Soft\A"
    // followed by "SOFT\a" leaves "Soft\A".
    if (keyIndex_.try_emplace(indexName(path), keys_.size()).second) {
        keys_.push_back(Key{std::string(path), {}});
        // Adds the value map at the same slot as the new key.
        valueIndex_.emplace_back();
    }
}

void RegistryDocument::set(std::string_view path, std::string_view name, RegValue value) {
    createKey(path);
    // createKey has just ensured the entry exists, so at() finds it.
    const std::size_t k = keyIndex_.at(indexName(path));
    auto& values = keys_[k].values;
    // A new name is appended at values.size(). An existing name gets the new value but keeps its
    // first spelling and position.
    const auto [it, added] = valueIndex_[k].try_emplace(indexName(name), values.size());
    if (added) {
        values.emplace_back(std::string(name), std::move(value));
    } else {
        values[it->second].second = std::move(value);
    }
}

std::string RegistryDocument::serialize() const {
    std::unique_ptr<GKeyFile, KeyFileDeleter> file(g_key_file_new());
    for (const Key& k : keys_) {
        for (const auto& [name, value] : k.values) {
            // Groups come into being only through values, so a key without values is not written.
            g_key_file_set_value(file.get(), k.path.c_str(), name.c_str(), encodeValue(value).c_str());
        }
    }
    // A null group and null key put the comment at the top of the file.
    g_key_file_set_comment(file.get(), nullptr, nullptr,
                           " Vaultmere 3D Screensaver settings: dword:HEX numbers, sz:TEXT strings (\\xHH escapes)",
                           nullptr);
    gsize length = 0;
    std::unique_ptr<gchar, GFreeDeleter> data(g_key_file_to_data(file.get(), &length, nullptr));
    // A null result from the conversion gives an empty string.
    return data ? std::string(data.get(), length) : std::string();
}

std::size_t RegistryDocument::parse(std::string_view text) {
    // All three are cleared together so that no index points at a stale slot.
    keys_.clear();
    keyIndex_.clear();
    valueIndex_.clear();
    std::size_t skipped = 0;
    std::string group;        // the current header's path
    bool groupValid = false;  // false before the first header and under a bad one
    while (!text.empty()) {
        // A last line without '\n' runs to the end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimLeft(line);
        // Lines are trimmed on the left first, so an indented '#' line is still a comment.
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // The path runs to the last ']' on the line.
            const std::size_t close = line.rfind(']');
            // "[A\B] x" gives "A\B", and text after the last ']' is ignored. "[" alone gives no
            // path and is invalid.
            group = close == std::string_view::npos ? std::string() : std::string(line.substr(1, close - 1));
            groupValid = close != std::string_view::npos && isValidRegKeyPath(group);
            // A bad header counts once, and every entry under it counts again below.
            if (!groupValid) ++skipped;
            continue;
        }
        const std::size_t eq = line.find('=');
        RegValue value;
        if (!groupValid || eq == std::string_view::npos) {
            ++skipped;
            continue;
        }
        // "Show = dword:2" gives the name "Show" and the value "dword:2".
        const std::string_view name = trimRight(line.substr(0, eq));
        if (!isValidRegValueName(name) || !decodeValue(trimLeft(line.substr(eq + 1)), value)) {
            ++skipped;
            continue;
        }
        set(group, name, std::move(value));
    }
    return skipped;
}

}  // namespace vm::os
