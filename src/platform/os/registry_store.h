#pragma once
// The registry's data model and its file format, without any I/O.
//
// A document holds keys by path ("Software\Maker\Product"), each with named values of two types:
// 32-bit numbers and 8-bit strings. Paths and value names compare case-blind (ASCII), keeping the
// spelling they were first created with.
//
// On disk a document is a GKeyFile INI text: one group per key path, one entry per value, the type as a
// prefix, for example
//     [Software\BRASSWICK Studio\Vaultmere 3D Screensaver]
//     ShowFPS=dword:00000002
//     Path=sz:/home/me/audio
// String bytes outside 0x20..0x7E (and a backslash, and a trailing blank) are written as \xHH, so any
// 8-bit string survives unchanged. Keys without values are not written.
//
// Reading is line by line and forgiving, since people edit this file: a damaged line costs only its own
// value (see parse).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vm::os {

enum class RegValueType { Dword, String };

struct RegValue {
    RegValueType type = RegValueType::Dword;
    std::uint32_t dword = 0;
    std::string text;

    friend bool operator==(const RegValue&, const RegValue&) = default;
};

// Limits that keep names usable as INI groups and keys and bound what a file can make us hold.
inline constexpr std::size_t kRegMaxPathBytes = 512;
inline constexpr std::size_t kRegMaxNameBytes = 255;
inline constexpr std::size_t kRegMaxStringBytes = 32 * 1024;

// Backslash-separated segments of printable ASCII without '[' and ']', none empty, no blank at either end.
bool isValidRegKeyPath(std::string_view path) noexcept;
// Printable ASCII without '=', '[' and ']'; no blank at either end, not starting with '#'.
bool isValidRegValueName(std::string_view name) noexcept;

class RegistryDocument {
public:
    struct Key {
        std::string path;
        std::vector<std::pair<std::string, RegValue>> values;
    };

    bool hasKey(std::string_view path) const noexcept;
    // Null when the key or the value is missing.
    const RegValue* find(std::string_view path, std::string_view name) const noexcept;
    const Key* key(std::string_view path) const noexcept;
    // Creates the key when missing. Names must be valid (callers check).
    void createKey(std::string_view path);
    void set(std::string_view path, std::string_view name, RegValue value);
    const std::vector<Key>& keys() const noexcept { return keys_; }
    bool empty() const noexcept { return keys_.empty(); }

    // The INI text described above.
    std::string serialize() const;
    // Replaces the content with the text, read line by line as GKeyFile reads it: blank lines, "#"
    // comments, "[key path]" headers and "name=value" entries (blanks around "=" and a trailing CR are
    // dropped; a later entry of the same name wins). Every other line is skipped, and so is an entry
    // with a bad name or an undecodable value, an entry before the first header, and every entry under
    // a header whose path is not valid; all other values count. Returns the number of lines skipped.
    // Time and memory are linear in the length of the text.
    std::size_t parse(std::string_view text);

private:
    Key* findKey(std::string_view path) noexcept;
    std::vector<Key> keys_;
    // Lower-cased path to its index in keys_, and per key lower-cased value name to its index in values,
    // so that a file of n values loads in O(n).
    std::unordered_map<std::string, std::size_t> keyIndex_;
    std::vector<std::unordered_map<std::string, std::size_t>> valueIndex_;
};

}  // namespace vm::os
