// The wrapped GL entry points: each forwards to the real one (__real_) and, while the trace records,
// keeps the call with its arguments, copying what the pointers point at.

#include "gl_trace.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/d3d/gl_api.h"

namespace vm::bench {

// One recorder for the whole process, built on first use and shared by every wrapper below and by
// the benchmark that starts, stops and replays it.
GlTrace& GlTrace::instance() {
    static GlTrace trace;
    return trace;
}

// Drops the previous recording and its counters, so each start begins an empty trace rather than
// appending to the last one.
void GlTrace::start() {
    calls_.clear();
    draws_ = 0;
    uploaded_ = 0;
    recording_ = true;
}

// Only ends recording; the kept calls and the counters stay, so replay, calls, draws and
// uploadedBytes still describe the last recording.
void GlTrace::stop() { recording_ = false; }

// Runs the kept calls in recorded order. Each closure calls the __real_ entry point, so replay
// bypasses the wrappers and adds nothing to the trace; it leaves the list unchanged and can run
// once per iteration.
void GlTrace::replay() const {
    for (const auto& call : calls_) call();
}

namespace {

// Assumes data points at count elements and copies them into a shared vector, so the copy lives as
// long as the closure that captures it by value, through every copy std::function makes.
template <class T>
std::shared_ptr<std::vector<T>> copyOf(const T* data, std::size_t count) {
    return std::make_shared<std::vector<T>>(data, data + count);
}

// A null pointer yields no copy, so a recorded glBufferData(t, 4096, nullptr, usage) replays with
// nullptr again while still adding 4096 to the upload count.
std::shared_ptr<std::vector<std::uint8_t>> bytesOf(const void* data, std::size_t size) {
    if (!data) return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(data);
    return std::make_shared<std::vector<std::uint8_t>>(p, p + size);
}

}  // namespace

}  // namespace vm::bench

using vm::bench::bytesOf;
using vm::bench::copyOf;
using vm::bench::GlTrace;

// One macro per shape: arguments passed by value, recorded by value.
#define VM_TRACE_CALL(name, draw, params, args)                              \
    extern "C" void __real_##name params;                                    \
    extern "C" void __wrap_##name params {                                   \
        GlTrace& trace = GlTrace::instance();                                \
        if (trace.recording()) trace.add([=] { __real_##name args; }, draw); \
        __real_##name args;                                                  \
    }

// The draw flag is true only for glDrawElements, glDrawElementsBaseVertex and glDrawArrays, which
// is what draws() counts. The pointer arguments of glVertexAttribPointer and the draw calls are
// kept as values, not copied, and replay as the same offsets into whatever buffer the recorded
// binds left bound.
VM_TRACE_CALL(glUseProgram, false, (GLuint p), (p))
VM_TRACE_CALL(glUniform1i, false, (GLint l, GLint v), (l, v))
VM_TRACE_CALL(glUniform1f, false, (GLint l, GLfloat v), (l, v))
VM_TRACE_CALL(glUniform2f, false, (GLint l, GLfloat a, GLfloat b), (l, a, b))
VM_TRACE_CALL(glUniform4f, false, (GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d), (l, a, b, c, d))
VM_TRACE_CALL(glActiveTexture, false, (GLenum t), (t))
VM_TRACE_CALL(glBindTexture, false, (GLenum t, GLuint n), (t, n))
VM_TRACE_CALL(glBindSampler, false, (GLuint u, GLuint s), (u, s))
VM_TRACE_CALL(glBindBuffer, false, (GLenum t, GLuint b), (t, b))
VM_TRACE_CALL(glBindVertexArray, false, (GLuint v), (v))
VM_TRACE_CALL(glVertexAttribPointer, false,
              (GLuint i, GLint n, GLenum t, GLboolean norm, GLsizei stride, const void* offset),
              (i, n, t, norm, stride, offset))
VM_TRACE_CALL(glEnableVertexAttribArray, false, (GLuint i), (i))
VM_TRACE_CALL(glDisableVertexAttribArray, false, (GLuint i), (i))
VM_TRACE_CALL(glDrawElements, true, (GLenum m, GLsizei n, GLenum t, const void* offset), (m, n, t, offset))
VM_TRACE_CALL(glDrawElementsBaseVertex, true, (GLenum m, GLsizei n, GLenum t, const void* offset, GLint base),
              (m, n, t, offset, base))
VM_TRACE_CALL(glDrawArrays, true, (GLenum m, GLint first, GLsizei n), (m, first, n))
VM_TRACE_CALL(glEnable, false, (GLenum c), (c))
VM_TRACE_CALL(glDisable, false, (GLenum c), (c))
VM_TRACE_CALL(glDepthMask, false, (GLboolean f), (f))
VM_TRACE_CALL(glDepthFunc, false, (GLenum f), (f))
VM_TRACE_CALL(glBlendFunc, false, (GLenum s, GLenum d), (s, d))
VM_TRACE_CALL(glBlendEquation, false, (GLenum e), (e))
VM_TRACE_CALL(glFrontFace, false, (GLenum f), (f))
VM_TRACE_CALL(glPolygonMode, false, (GLenum f, GLenum m), (f, m))
VM_TRACE_CALL(glViewport, false, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
VM_TRACE_CALL(glScissor, false, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
VM_TRACE_CALL(glDepthRange, false, (GLdouble n, GLdouble f), (n, f))
VM_TRACE_CALL(glClear, false, (GLbitfield m), (m))
VM_TRACE_CALL(glClearColor, false, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
VM_TRACE_CALL(glClearDepth, false, (GLdouble d), (d))
VM_TRACE_CALL(glClearStencil, false, (GLint s), (s))
VM_TRACE_CALL(glBindFramebuffer, false, (GLenum t, GLuint f), (t, f))
VM_TRACE_CALL(glTexParameteri, false, (GLenum t, GLenum p, GLint v), (t, p, v))
VM_TRACE_CALL(glSamplerParameteri, false, (GLuint s, GLenum p, GLint v), (s, p, v))
VM_TRACE_CALL(glPixelStorei, false, (GLenum p, GLint v), (p, v))

// Calls that pass data by pointer keep a copy.
extern "C" void __real_glUniform4fv(GLint l, GLsizei n, const GLfloat* v);
// The array is copied when the call is made, because the caller may change it afterwards. n counts
// vec4s, so n = 3 copies 12 floats.
extern "C" void __wrap_glUniform4fv(GLint l, GLsizei n, const GLfloat* v) {
    GlTrace& trace = GlTrace::instance();
    if (trace.recording()) {
        auto data = copyOf(v, static_cast<std::size_t>(n) * 4);
        trace.add([=] { __real_glUniform4fv(l, n, data->data()); }, false);
    }
    __real_glUniform4fv(l, n, v);
}

extern "C" void __real_glUniformMatrix3fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v);
// Each 3x3 matrix is 9 floats, so n = 2 copies 18 floats; the transpose flag is replayed
// unchanged.
extern "C" void __wrap_glUniformMatrix3fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
    GlTrace& trace = GlTrace::instance();
    if (trace.recording()) {
        auto data = copyOf(v, static_cast<std::size_t>(n) * 9);
        trace.add([=] { __real_glUniformMatrix3fv(l, n, t, data->data()); }, false);
    }
    __real_glUniformMatrix3fv(l, n, t, v);
}

extern "C" void __real_glUniformMatrix4fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v);
// Each 4x4 matrix is 16 floats, so n = 2 copies 32 floats.
extern "C" void __wrap_glUniformMatrix4fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
    GlTrace& trace = GlTrace::instance();
    if (trace.recording()) {
        auto data = copyOf(v, static_cast<std::size_t>(n) * 16);
        trace.add([=] { __real_glUniformMatrix4fv(l, n, t, data->data()); }, false);
    }
    __real_glUniformMatrix4fv(l, n, t, v);
}

extern "C" void __real_glSamplerParameterfv(GLuint s, GLenum p, const GLfloat* v);
// Copies four floats whatever p is, the size of a four-component sampler parameter.
extern "C" void __wrap_glSamplerParameterfv(GLuint s, GLenum p, const GLfloat* v) {
    GlTrace& trace = GlTrace::instance();
    if (trace.recording()) {
        auto data = copyOf(v, 4);
        trace.add([=] { __real_glSamplerParameterfv(s, p, data->data()); }, false);
    }
    __real_glSamplerParameterfv(s, p, v);
}

extern "C" void __real_glBufferData(GLenum t, GLsizeiptr size, const void* data, GLenum usage);
// Counts size toward uploadedBytes whether or not data is null, because the byte count is added
// apart from the copy.
extern "C" void __wrap_glBufferData(GLenum t, GLsizeiptr size, const void* data, GLenum usage) {
    GlTrace& trace = GlTrace::instance();
    if (trace.recording()) {
        auto bytes = bytesOf(data, static_cast<std::size_t>(size));
        trace.add([=] { __real_glBufferData(t, size, bytes ? bytes->data() : nullptr, usage); }, false);
        trace.addUpload(static_cast<std::size_t>(size));
    }
    __real_glBufferData(t, size, data, usage);
}

extern "C" void __real_glBufferSubData(GLenum t, GLintptr offset, GLsizeiptr size, const void* data);
// Each update keeps its own copy, so a buffer rewritten twice in one frame replays both contents
// in order. For example, two 256-byte updates add 512 to uploadedBytes.
extern "C" void __wrap_glBufferSubData(GLenum t, GLintptr offset, GLsizeiptr size, const void* data) {
    GlTrace& trace = GlTrace::instance();
    if (trace.recording()) {
        auto bytes = bytesOf(data, static_cast<std::size_t>(size));
        trace.add([=] { __real_glBufferSubData(t, offset, size, bytes->data()); }, false);
        trace.addUpload(static_cast<std::size_t>(size));
    }
    __real_glBufferSubData(t, offset, size, data);
}

extern "C" GLenum __real_glGetError();
// The recorded call throws its result away on replay but takes the same place in the call order;
// the caller gets the result of the live call.
extern "C" GLenum __wrap_glGetError() {
    GlTrace& trace = GlTrace::instance();
    if (trace.recording()) trace.add([] { __real_glGetError(); }, false);
    return __real_glGetError();
}
