/*
 * Reads a screen-saver command line: it skips the program name, finds the first slash or dash, and
 * maps the letter after it to a run mode. Only A, C and P also read a parent window number.
 */
#include "app/run_mode.h"

#include <cctype>
#include <limits>

namespace vm {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips to the first digit, so "/p:1234" and "/p 1234" both give 1234. No digits or overflow gives
// 0.
std::uint64_t readNumber(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !isDigit(text[pos])) ++pos;
    std::uint64_t value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        auto digit = static_cast<std::uint64_t>(text[pos] - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

ParsedCommandLine parseCommandLine(std::string_view text) {
    ParsedCommandLine result;
    std::size_t pos = 0;
    // A quoted program name may hold spaces, so it ends at the closing quote.
    if (!text.empty() && text[0] == '"') {
        pos = text.find('"', 1);
        pos = pos == std::string_view::npos ? text.size() : pos + 1;
    } else {
        pos = text.find(' ');
        pos = pos == std::string_view::npos ? text.size() : pos + 1;
    }
    while (pos < text.size() && text[pos] != '/' && text[pos] != '-') ++pos;
    if (pos >= text.size()) return result;
    ++pos;
    // A dash at the very end gives '\0', which selects Saver.
    char letter = pos < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos]))) : '\0';
    switch (letter) {
        case 'A': result.mode = RunMode::ChangePassword; break;
        case 'C': result.mode = RunMode::Config; break;
        case 'P': result.mode = RunMode::Preview; break;
        case 'T': result.mode = RunMode::Test; return result;
        default: result.mode = RunMode::Saver; return result;
    }
    // For "x.scr /c:5678", the letter is C and the number is 5678.
    result.parentWindow = readNumber(text, pos + 1);
    return result;
}

}  // namespace vm
