#pragma once
// The process's exit statuses: what a script, a screen-saver daemon or a test can tell from the status
// alone. README.md and the man page show this table; keep them in step.

#include <array>

namespace vm {

enum ExitStatus : int {
    kExitOk = 0,            // ran and ended as asked: by the user, SIGTERM, --frames, or its host window going
    kExitNoDisplay = 1,     // no display, no window to draw into, or no usable graphics device
    kExitBadArguments = 2,  // a switch with a missing or bad value, or /p without a window
    kExitNotWritten = 3,    // the picture asked for with --snapshot could not be written
    kExitRefused = 4,       // another instance's saver windows or settings dialog are open on this display
};

struct ExitStatusRow {
    ExitStatus status;
    const char* meaning;
};

inline constexpr std::array<ExitStatusRow, 5> kExitStatusTable{{
    {kExitOk, "ended as asked: by the user, SIGTERM, --frames, or its host window going"},
    {kExitNoDisplay, "no display, no window to draw into, or no usable OpenGL device"},
    {kExitBadArguments, "bad arguments: a switch with a missing or bad value, /p without a window"},
    {kExitNotWritten, "the --snapshot picture could not be written"},
    {kExitRefused, "refused: the saver or its settings dialog is open on this display"},
}};

}  // namespace vm
