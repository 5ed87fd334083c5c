#pragma once
// GLSL programs from source: compile and link, with the compiler's complaint in the log on failure.

#include <string>

#include "platform/d3d/gl_api.h"

namespace vm::d3d::detail {

// The linked program, or 0 when a stage does not compile or the program does not link.
GLuint Link(const std::string& vs, const std::string& fs);

}  // namespace vm::d3d::detail
