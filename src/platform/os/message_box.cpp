// Message boxes: shown where a person can answer them, written to standard error where nobody can.

#include <atomic>
#include <string>

#include "platform/os/forked_children.h"
#include "platform/os/system.h"
#include "platform/os/termination.h"

namespace vm::os {
namespace {

std::atomic<MessageBoxAudience> gAudience{MessageBoxAudience::Person};

// Box texts are 8-bit (Latin-1 range) and may run over lines; a terminal wants one line of UTF-8.
void appendUtf8(std::string& out, std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r') {
            out.push_back(' ');
        } else if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
}

}  // namespace

void setMessageBoxAudience(MessageBoxAudience audience) noexcept { gAudience.store(audience); }

MessageBoxAudience messageBoxAudience() noexcept { return gAudience.load(); }

int messageBox(WindowHandle owner, std::string_view text, std::string_view caption, MessageBoxIcon icon) {
    if (gAudience.load() == MessageBoxAudience::Nobody || !platform().hasDisplay()) {
        std::string line = "vaultmere: ";
        if (!caption.empty()) {
            appendUtf8(line, caption);
            line += ": ";
        }
        appendUtf8(line, text);
        platform().writeDiagnostic(line);
        return 1;
    }
    // A modal box pumps none of our messages: a termination request must end the process, and the
    // box's helper process (SDL forks one) must end with it.
    ImmediateTerminationScope modal;
    ChildrenEndWithUs helpers;
    return platform().messageBox(owner, text, caption, icon);
}

}  // namespace vm::os
