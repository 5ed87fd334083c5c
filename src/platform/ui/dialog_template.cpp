/*
 * Parses the text form of a dialog template into a DialogTemplate, all or nothing.
 * parseDialogTemplate cuts the bytes into lines, and splitLine cuts each line into words. Each
 * statement's words are then checked by number, text, kindOf and parseControl, and the first
 * failure at any level returns nullopt for the whole template. Words are views into the input
 * bytes, so they live only while parsing, and texts are copied out as strings. loadDialogTemplate
 * fetches the bytes from the executable's resources and hands them to the parser.
 */
#include "platform/ui/dialog_template.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "platform/os/resources.h"

namespace vm::ui {
namespace {

// One word of a line: its characters without the surrounding quotes, and whether it was quoted.
// The flag keeps a quoted "5" from being read as a number and a plain word from being read as a
// text.
struct Word {
    std::string_view text;
    bool quoted = false;
};

// Splits one line into words; false for an unterminated quote.
bool splitLine(std::string_view line, std::vector<Word>& words) {
    words.clear();
    std::size_t i = 0;
    // Blanks, tabs and carriage returns all separate words, so lines ending in CR LF parse like LF
    // ones. A quote or '#' has its meaning only at the start of a word: a quote inside a plain
    // word stays part of it, and "ab"cd gives a text followed by a plain word.
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // The rest of the line is a comment.
            break;
        } else if (c == '"') {
            // A text runs to the next quote, so it can never hold one; "" gives an empty quoted
            // word.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            words.push_back({line.substr(i + 1, close - i - 1), true});
            i = close + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
            words.push_back({line.substr(i, end - i), false});
            i = end;
        }
    }
    return true;
}

// Decimal with an optional '-', or 0x hex; the whole word, within [low, high].
std::optional<std::int64_t> number(const Word& word, std::int64_t low, std::int64_t high) {
    // Quoted words are never numbers. A leading '+' is refused because from_chars does not take
    // one, and "0x" alone stays decimal and then fails on the 'x'.
    if (word.quoted || word.text.empty()) return std::nullopt;
    std::string_view digits = word.text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The whole word must be used: "12ab" stops at 'a' and fails. A value beyond int64 gives an
    // error before the range is checked. Example: "0x7FFF" with the range 0..32767 gives 32767,
    // while "0x8000" fails.
    if (error != std::errc{} || end != digits.data() + digits.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Checks UTF-8 as the standard defines it. The lead byte gives the count of continuation bytes and
// the first payload bits, and each continuation byte must be 10xxxxxx. The decoded code point must
// need that many bytes, be at most U+10FFFF and not be a surrogate.
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t follow = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            follow = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            follow = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Too few bytes remain for the sequence: a character cut off at the end.
        if (text.size() - i <= follow) return false;
        for (std::size_t k = 1; k <= follow; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80) return false;
            code = code << 6 | (byte & 0x3F);
        }
        // The smallest code point for each sequence length. For example, C0 80 decodes to 0, which
        // is below 0x80, so it is refused as overlong.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[follow] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += follow + 1;
    }
    return true;
}

// A text must be quoted, at most kMaxTextBytes long and valid UTF-8. It is copied because the word
// only views the input.
std::optional<std::string> text(const Word& word) {
    if (!word.quoted || word.text.size() > DialogTemplate::kMaxTextBytes || !validUtf8(word.text)) {
        return std::nullopt;
    }
    return std::string(word.text);
}

// Names are matched exactly, case included; an unknown name gives nullopt, which fails the
// control.
std::optional<ControlKind> kindOf(std::string_view name) {
    static constexpr std::pair<std::string_view, ControlKind> kKinds[] = {
        {"GROUPBOX", ControlKind::GroupBox},     {"DROPDOWN", ControlKind::DropDown},
        {"CHECKBOX", ControlKind::CheckBox},     {"RADIOBUTTON", ControlKind::RadioButton},
        {"TRACKBAR", ControlKind::Trackbar},     {"LTEXT", ControlKind::Text},
        {"CTEXT", ControlKind::CentredText},     {"PICTURE", ControlKind::Picture},
        {"PUSHBUTTON", ControlKind::PushButton}, {"DEFPUSHBUTTON", ControlKind::DefPushButton},
    };
    for (const auto& [word, kind] : kKinds) {
        if (word == name) return kind;
    }
    return std::nullopt;
}

// CONTROL kind id x y width height [options]
bool parseControl(std::span<const Word> words, ControlTemplate& control) {
    // words[0] is CONTROL. Kind, id and the four coordinates are all required, so a line of fewer
    // than seven words fails.
    if (words.size() < 7 || words[1].quoted) return false;
    const std::optional<ControlKind> kind = kindOf(words[1].text);
    const auto id = number(words[2], -1, 65535);
    if (!kind || !id) return false;
    // x, y, width and height in that order, each in 0..kMaxCoordinate; zero sizes pass.
    int coordinates[4];
    for (int k = 0; k < 4; ++k) {
        const auto value = number(words[3 + static_cast<std::size_t>(k)], 0, DialogTemplate::kMaxCoordinate);
        if (!value) return false;
        coordinates[k] = static_cast<int>(*value);
    }
    // control is filled only after every required word has passed. If an option fails later, the
    // caller drops the control anyway.
    control.kind = *kind;
    control.id = static_cast<int>(*id);
    control.rect = {coordinates[0], coordinates[1], coordinates[2], coordinates[3]};
    // Options may come in any order and may repeat; a repeated TEXT or BITMAP keeps the last
    // value. A TEXT or BITMAP that is the last word has no value, so it falls to the final else
    // and fails.
    for (std::size_t i = 7; i < words.size(); ++i) {
        const Word& option = words[i];
        if (option.quoted) return false;
        if (option.text == "TEXT" && i + 1 < words.size()) {
            const auto value = text(words[++i]);
            if (!value) return false;
            control.text = *value;
        } else if (option.text == "BITMAP" && i + 1 < words.size()) {
            const auto value = number(words[++i], 1, 65535);
            if (!value) return false;
            control.bitmap = static_cast<int>(*value);
        } else if (option.text == "TABGROUP") {
            control.tabGroup = true;
        } else if (option.text == "NOTICKS") {
            control.noTicks = true;
        } else if (option.text == "CENTERIMAGE") {
            control.centreImage = true;
        } else if (option.text == "SUNKEN") {
            control.sunken = true;
        } else if (option.text == "DISABLED") {
            control.disabled = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// Linear search in template order. With duplicate ids, including several -1 controls, the earliest
// one wins.
const ControlTemplate* DialogTemplate::find(int id) const noexcept {
    for (const ControlTemplate& control : controls) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

std::optional<DialogTemplate> parseDialogTemplate(std::span<const std::uint8_t> bytes) {
    // The size cap is applied before any scanning.
    if (bytes.size() > DialogTemplate::kMaxBytes) return std::nullopt;
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    DialogTemplate result;
    bool sized = false;
    std::vector<Word> words;
    std::size_t start = 0;
    // Lines end at '\n', and a final line without one is still read. A trailing newline adds no
    // empty line, since start then equals the size.
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(start, end - start);
        start = end + 1;
        if (!splitLine(line, words)) return std::nullopt;
        // Blank and comment-only lines are skipped.
        if (words.empty()) continue;
        if (words[0].quoted) return std::nullopt;
        const std::string_view statement = words[0].text;
        // Everything else belongs to a dialog that has been declared.
        if (statement != "DIALOG" && !sized) return std::nullopt;
        if (statement == "DIALOG") {
            // A second DIALOG fails, as does one with other than two numbers.
            if (sized || words.size() != 3) return std::nullopt;
            const auto width = number(words[1], 1, DialogTemplate::kMaxCoordinate);
            const auto height = number(words[2], 1, DialogTemplate::kMaxCoordinate);
            if (!width || !height) return std::nullopt;
            result.width = static_cast<int>(*width);
            result.height = static_cast<int>(*height);
            sized = true;
        } else if ((statement == "STYLE" || statement == "EXSTYLE") && words.size() == 2) {
            const auto value = number(words[1], 0, 0xFFFFFFFF);
            if (!value) return std::nullopt;
            (statement == "STYLE" ? result.style : result.exStyle) = static_cast<std::uint32_t>(*value);
        } else if (statement == "FONT" && words.size() == 3) {
            const auto points = number(words[1], 1, 255);
            const auto face = text(words[2]);
            if (!points || !face) return std::nullopt;
            result.fontPoints = static_cast<int>(*points);
            result.fontFace = *face;
        } else if (statement == "CAPTION" && words.size() == 2) {
            const auto caption = text(words[1]);
            if (!caption) return std::nullopt;
            result.caption = *caption;
        } else if (statement == "CONTROL") {
            // The 256th CONTROL fails the whole template rather than being dropped.
            if (result.controls.size() == DialogTemplate::kMaxControls) return std::nullopt;
            ControlTemplate control;
            if (!parseControl(words, control)) return std::nullopt;
            result.controls.push_back(std::move(control));
        } else {
            return std::nullopt;
        }
    }
    // Empty input, or input with only blank and comment lines, never declared a size.
    if (!sized) return std::nullopt;
    return result;
}

std::optional<DialogTemplate> loadDialogTemplate(int resourceId) {
    const os::ResourceBytes bytes = os::findResource("DIALOG", resourceId);
    // An empty resource is treated the same as a missing one.
    if (bytes.empty()) return std::nullopt;
    return parseDialogTemplate(bytes);
}

}  // namespace vm::ui
