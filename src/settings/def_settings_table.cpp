/*
 * Parses a plain-text table of key=value lines into a bounded list of entries and looks keys up
 * ignoring ASCII case. parse keeps only printable ASCII, cuts comments and splits each line at its
 * first '='. defSettingsNumber turns a looked-up value into a clamped 32-bit integer.
 */
#include "settings/def_settings_table.h"

#include <algorithm>
#include <limits>

namespace vm {
namespace {

// Only A..Z are folded; every other byte is left as it is.
char lowerAscii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool sameKey(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace

void DefSettingsTable::parse(std::span<const std::uint8_t> bytes,
                             const std::function<void(std::string_view line)>& onBadLine) {
    entries_.clear();
    std::size_t pos = 0;
    std::string line;
    // Lines after kCapacity entries are not read.
    while (pos < bytes.size() && entries_.size() < kCapacity) {
        line.clear();
        // A line ends only at CR; an LF without a CR is a control byte and is dropped like the
        // blanks, so it does not end a line.
        while (pos < bytes.size() && bytes[pos] != '\r') {
            // Kept bytes are 0x21..0x7F: as signed chars everything from 0x80 up is below the blank.
            if (bytes[pos] > 0x20 && bytes[pos] < 0x80) line += static_cast<char>(bytes[pos]);
            ++pos;
        }
        if (pos < bytes.size()) {
            ++pos;  // the CR
            // CR LF counts as one line end.
            if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
        }
        // A semicolon starts a comment: "Gamma = 120 ; x" becomes "Gamma=120", since the blanks
        // were already dropped.
        if (const auto semicolon = line.find(';'); semicolon != std::string::npos) line.resize(semicolon);
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            // A line without '=' is reported and still kept, with the whole line as both key and
            // value.
            if (onBadLine) onBadLine(line);
            entries_.push_back({line, line});
        } else {
            // Split at the first '='; any later ones stay in the value.
            entries_.push_back({line.substr(0, eq), line.substr(eq + 1)});
        }
    }
}

std::optional<std::string> DefSettingsTable::find(std::string_view key) const {
    // A linear search where the first match wins, so a repeated key keeps its first value.
    for (const Entry& e : entries_) {
        if (sameKey(e.key, key)) return lowered(e.value);
    }
    return std::nullopt;
}

std::int32_t defSettingsNumber(std::string_view value) noexcept {
    // Only the exact lower-case words match, which suits the lower-cased values that find returns.
    if (value == "true") return 1;
    if (value == "false") return 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    std::int64_t n = 0;
    // The limit is one above INT32_MAX, so "-2147483648" comes out exact while larger magnitudes
    // saturate.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    // Parsing stops at the first non-digit: "12ab" gives 12, and no digits give 0.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = std::min(n * 10 + (value[i] - '0'), kLimit);  // saturate instead of overflowing
    }
    if (negative) n = -n;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vm
