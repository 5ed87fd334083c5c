#pragma once
// GLSL programs from source: compile and link, with the compiler's complaint in the log on failure.

#include <string>

#include "platform/d3d/gl_name.h"

namespace vm::d3d::detail {

// The linked program, or none when a stage does not compile or the program does not link.
GlProgram Link(const std::string& vs, const std::string& fs);

}  // namespace vm::d3d::detail
