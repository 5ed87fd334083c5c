#include "platform/d3d/gl_program.h"

#include <SDL2/SDL.h>

namespace vm::d3d::detail {

namespace {

GLuint Compile(GLenum type, const std::string& src, std::string* log) {
    GLuint sh = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(sh, sizeof buf - 1, nullptr, buf);
        *log += buf;
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

}  // namespace

GLuint Link(const std::string& vs, const std::string& fs) {
    std::string log;
    GLuint v = Compile(GL_VERTEX_SHADER, vs, &log);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, &log);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        SDL_Log("vaultmere device: shader compile failed: %s", log.c_str());
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace vm::d3d::detail
