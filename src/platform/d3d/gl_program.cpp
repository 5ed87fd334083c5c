/*
 * Turns GLSL vertex and fragment source into a linked program owned by a GlProgram, returning an
 * empty name on any failure. Compile appends each stage's info log to one string, which Link
 * prints.
 */
#include "platform/d3d/gl_program.h"

#include <SDL2/SDL.h>

namespace vm::d3d::detail {

namespace {

GlShader Compile(GLenum type, const std::string& src, std::string* log) {
    GlShader sh(glCreateShader(type));
    const char* text = src.c_str();
    glShaderSource(sh.get(), 1, &text, nullptr);
    glCompileShader(sh.get());
    GLint ok = 0;
    glGetShaderiv(sh.get(), GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        // The length passed is one byte short of the buffer, so the log always ends in a zero even
        // when truncated.
        glGetShaderInfoLog(sh.get(), sizeof buf - 1, nullptr, buf);
        *log += buf;
        return {};
    }
    return sh;
}

}  // namespace

GlProgram Link(const std::string& vs, const std::string& fs) {
    std::string log;
    // Both stages compile before either is checked, so the log carries the complaints of both.
    const GlShader v = Compile(GL_VERTEX_SHADER, vs, &log);
    const GlShader f = Compile(GL_FRAGMENT_SHADER, fs, &log);
    if (!v || !f) {
        SDL_Log("vaultmere device: shader compile failed: %s", log.c_str());
        return {};
    }
    GlProgram p(glCreateProgram());
    glAttachShader(p.get(), v.get());
    glAttachShader(p.get(), f.get());
    glLinkProgram(p.get());
    // The shaders are deleted on return; attached, they live on until the program goes.
    GLint ok = 0;
    glGetProgramiv(p.get(), GL_LINK_STATUS, &ok);
    if (!ok) return {};
    return p;
}

}  // namespace vm::d3d::detail
