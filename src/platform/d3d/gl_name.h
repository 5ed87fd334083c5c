#pragma once
// One GL object name, owned: deleted when its owner lets go of it, 0 meaning none. A moved-from name
// is 0. Deleting needs the owning context current; the device makes it current before anything it
// owns can go (DeviceCore::Enter), and its context outlives every name it made.

#include <utility>

#include "platform/d3d/gl_api.h"

namespace vm::d3d::detail {

template <void (*Delete)(GLuint)>
class GlName {
public:
    GlName() noexcept = default;
    explicit GlName(GLuint name) noexcept : name_(name) {}
    ~GlName() { reset(); }
    GlName(GlName&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
    GlName& operator=(GlName&& other) noexcept {
        if (this != &other) reset(std::exchange(other.name_, 0));
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;

    GLuint get() const noexcept { return name_; }
    explicit operator bool() const noexcept { return name_ != 0; }
    // Deletes the name held and takes the one given.
    void reset(GLuint name = 0) noexcept {
        if (name_) Delete(name_);
        name_ = name;
    }

private:
    GLuint name_ = 0;
};

inline void DeleteTexture(GLuint n) { glDeleteTextures(1, &n); }
inline void DeleteBuffer(GLuint n) { glDeleteBuffers(1, &n); }
inline void DeleteFramebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
inline void DeleteRenderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
inline void DeleteVertexArray(GLuint n) { glDeleteVertexArrays(1, &n); }
inline void DeleteSampler(GLuint n) { glDeleteSamplers(1, &n); }
inline void DeleteProgram(GLuint n) { glDeleteProgram(n); }
inline void DeleteShader(GLuint n) { glDeleteShader(n); }

using GlTexture = GlName<&DeleteTexture>;
using GlBuffer = GlName<&DeleteBuffer>;
using GlFramebuffer = GlName<&DeleteFramebuffer>;
using GlRenderbuffer = GlName<&DeleteRenderbuffer>;
using GlVertexArray = GlName<&DeleteVertexArray>;
using GlSampler = GlName<&DeleteSampler>;
using GlProgram = GlName<&DeleteProgram>;
using GlShader = GlName<&DeleteShader>;

// Fresh names, with the context current.
inline GlTexture NewTexture() {
    GLuint n = 0;
    glGenTextures(1, &n);
    return GlTexture(n);
}
inline GlBuffer NewBuffer() {
    GLuint n = 0;
    glGenBuffers(1, &n);
    return GlBuffer(n);
}
inline GlFramebuffer NewFramebuffer() {
    GLuint n = 0;
    glGenFramebuffers(1, &n);
    return GlFramebuffer(n);
}
inline GlRenderbuffer NewRenderbuffer() {
    GLuint n = 0;
    glGenRenderbuffers(1, &n);
    return GlRenderbuffer(n);
}
inline GlVertexArray NewVertexArray() {
    GLuint n = 0;
    glGenVertexArrays(1, &n);
    return GlVertexArray(n);
}
inline GlSampler NewSampler() {
    GLuint n = 0;
    glGenSamplers(1, &n);
    return GlSampler(n);
}

}  // namespace vm::d3d::detail
