// Where a message box goes: a box where a person can answer it, one line on standard error where
// nobody can (a hack, a preview, a scripted run) or where there is no display.

#include <gtest/gtest.h>

#include "platform/os/fake/fake_platform.h"
#include "platform/os/system.h"

namespace vm::os {
namespace {

TEST(MessageBox, ShownOnlyWhereSomebodyCanAnswerIt) {
    struct Case {
        const char* name;
        MessageBoxAudience audience;
        bool display;
        const char* text;
        const char* caption;
        bool shown;
        std::string line;  // on standard error when not shown
    };
    const Case cases[] = {
        {"a person at a display", MessageBoxAudience::Person, true, "Could not find any compatible Direct3D\ndevices.",
         "Error!", true, ""},
        {"nobody: one line, the line feeds as blanks", MessageBoxAudience::Nobody, true,
         "Could not find any compatible Direct3D\ndevices.", "Error!", false,
         "vaultmere: Error!: Could not find any compatible Direct3D devices."},
        {"a person but no display", MessageBoxAudience::Person, false, "Warning", "Cant create log  file", false,
         "vaultmere: Cant create log  file: Warning"},
        {"no caption", MessageBoxAudience::Nobody, true, "text", "", false, "vaultmere: text"},
        {"8-bit text as UTF-8", MessageBoxAudience::Nobody, true, "caf\xe9", "", false, "vaultmere: caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        ScopedPlatform installed(fake);
        fake.display = c.display;
        setMessageBoxAudience(c.audience);
        EXPECT_EQ(messageBox(WindowHandle::None, c.text, c.caption, MessageBoxIcon::Error), 1) << c.name;
        EXPECT_EQ(fake.boxes.size(), c.shown ? 1u : 0u) << c.name;
        EXPECT_EQ(fake.diagnostics, c.shown ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.name;
    }
    EXPECT_EQ(messageBoxAudience(), MessageBoxAudience::Person) << "a fresh process again after the platform goes";
}

}  // namespace
}  // namespace vm::os
