// One frame = 1000 subset draws, each with its own world transform, material and texture, as the
// engine draws the church. "Device" goes through the D3D stand-in; "RawGl" makes the equivalent GL
// calls itself (uniform uploads, texture bind, indexed draw) with the very shader the device
// generates for that state, on its own headless context. The ratio of the two is the layer's cost.
//
// Each iteration times the submission only; the GPU (llvmpipe) finishes outside the timed part.
// Run: build/bench/d3d/bench_d3d --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// On a loaded machine llvmpipe's rasteriser threads may busy-wait inside the timed part at random;
// LP_NUM_THREADS=0 renders on the calling thread instead (both engines pay it alike).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/d3d/gl_api.h"
#include "platform/d3d/gl_context.h"
#include "platform/d3d/shader_key.h"
#include "platform/d3dx/math.h"

using namespace vm::d3d;

namespace {

// Draws per timed frame; items processed and us_per_draw are multiples of it.
constexpr int kDraws = 1000;
// Draw i binds texture i % 8, so consecutive draws always switch textures.
constexpr int kTextures = 8;

// Position sits at byte 0, normal at 12 and texture coordinate at 24, with a stride of 32;
// BM_RawGl's attribute offsets rely on this layout.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// A small box: 24 vertices, 12 triangles, like a modest mesh subset.
void Box(std::vector<Vertex>* v, std::vector<std::uint16_t>* idx) {
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        const float* N = n[f];
        // Two axes spanning the face.
        const float a[3] = {std::fabs(N[0]) > 0 ? 0.0f : 1.0f, 0, std::fabs(N[0]) > 0 ? 1.0f : 0.0f};
        // x faces span z and y, y faces span x and z, and z faces span x and y; each vertex N +
        // s·a + t·b with s, t = ±1 is a corner of the cube from -1 to 1, and its texture
        // coordinate is 0 or 1.
        const float b[3] = {N[1] != 0 ? 0.0f : 0.0f, N[1] != 0 ? 0.0f : 1.0f, N[1] != 0 ? 1.0f : 0.0f};
        // Indices of each face are offset by the vertices already added, 4 per face.
        const std::uint16_t base = static_cast<std::uint16_t>(v->size());
        for (int k = 0; k < 4; ++k) {
            const float s = (k & 1) ? 1.0f : -1.0f, t = (k & 2) ? 1.0f : -1.0f;
            v->push_back({N[0] + s * a[0] + t * b[0], N[1] + s * a[1] + t * b[1], N[2] + s * a[2] + t * b[2], N[0],
                          N[1], N[2], (s + 1) / 2, (t + 1) / 2});
        }
        // Two triangles per quad share corners 1 and 2; the six faces give the 36 indices drawn
        // later.
        const std::uint16_t q[6] = {0, 1, 2, 2, 1, 3};
        for (auto i : q) idx->push_back(static_cast<std::uint16_t>(base + i));
    }
}

Matrix World(int i) {
    // Uniform scale 0.02 with translation in the fourth row: draw i sits at column i % 40, row i /
    // 40 (0 to 24) and depth 5 + i % 7; for i = 41 that is x = -0.95, y = -0.92, z = 11.
    Matrix m;
    const float s = 0.02f;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    m.m[3][0] = static_cast<float>(i % 40) * 0.05f - 1.0f;
    m.m[3][1] = static_cast<float>(i / 40) * 0.08f - 1.0f;
    m.m[3][2] = 5.0f + static_cast<float>(i % 7);
    return m;
}

Matrix Ortho() {
    Matrix m;
    // Scales depth by 0.01, so world depths 5 to 11 become 0.05 to 0.11.
    m.m[0][0] = 1, m.m[1][1] = 1, m.m[2][2] = 0.01f;
    return m;
}

Material MaterialOf(int i) {
    Material m;
    // Red repeats every 5 draws and green every 3, so colours repeat every 15; draw 7 gets red 0.4
    // and green 1/3.
    m.Diffuse = {static_cast<float>(i % 5) / 5, static_cast<float>(i % 3) / 3, 1, 1};
    m.Ambient = {0.2f, 0.2f, 0.2f, 1};
    return m;
}

Light PointLight(float x) {
    Light l;
    l.Type = LightType::Point;
    l.Diffuse = {0.9f, 0.9f, 0.8f, 1};
    l.Position = {x, 0.5f, 2};
    l.Range = 100;
    // Linear attenuation only; a range of 100 reaches every box, whose depths stay within 5 to 11.
    l.Attenuation1 = 0.2f;
    return l;
}

void BM_Device(benchmark::State& state) {
    // Everything before the loop is untimed setup.
    ObjectOptions o;
    o.headless = true;
    auto d3d = Direct3D::Create(kSdkVersion, o);
    if (!d3d) {
        state.SkipWithError("no GL");
        return;
    }
    PresentParameters pp;
    pp.BackBufferWidth = pp.BackBufferHeight = 64;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = Format::D24S8;
    std::unique_ptr<Device> dev;
    d3d->CreateDevice(0, DevType::Hal, PresentTarget::Headless(64, 64), create::kHardwareVertexProcessing, &pp, &dev);
    std::vector<Vertex> verts;
    std::vector<std::uint16_t> idx;
    Box(&verts, &idx);
    std::unique_ptr<VertexBuffer> vb;
    std::unique_ptr<IndexBuffer> ib;
    // The same FVF code describes the buffer and, below, the vertex shader slot.
    const std::uint32_t fmt = fvf::kXyz | fvf::kNormal | fvf::kTex1;
    dev->CreateVertexBuffer(static_cast<std::uint32_t>(verts.size() * sizeof(Vertex)), usage::kWriteOnly, fmt,
                            Pool::Managed, &vb);
    dev->CreateIndexBuffer(static_cast<std::uint32_t>(idx.size() * 2), usage::kWriteOnly, Format::Index16,
                           Pool::Managed, &ib);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, verts.data(), verts.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib->Unlock();
    std::unique_ptr<Texture> tex[kTextures];
    for (int t = 0; t < kTextures; ++t) {
        dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex[t]);
        // Each texture is one opaque grey in steps of 0x20 per index; texture 3 is 0xFF606060.
        std::vector<std::uint32_t> px(16, 0xFF000000u | static_cast<std::uint32_t>(t * 0x202020));
        tex[t]->UpdateLevel(0, px.data(), 16);
    }
    dev->SetTransform(TransformState::Projection, Ortho());
    dev->SetLight(0, PointLight(-1));
    dev->SetLight(1, PointLight(1));
    dev->LightEnable(0, true);
    dev->LightEnable(1, true);
    dev->SetTextureStageState(0, TextureStageState::MinFilter, TextureFilter::Linear);
    dev->SetTextureStageState(0, TextureStageState::MagFilter, TextureFilter::Linear);
    // As in D3D8, the FVF code goes where a vertex shader would, selecting the fixed-function path
    // that KeyOfTheScene mirrors.
    dev->SetVertexShader(fmt);
    dev->SetStreamSource(0, vb.get(), sizeof(Vertex));
    dev->SetIndices(ib.get(), 0);
    Matrix worlds[kDraws];
    Material mats[kDraws];
    // Per-draw state is built before timing, so the loop measures submission only.
    for (int i = 0; i < kDraws; ++i) worlds[i] = World(i), mats[i] = MaterialOf(i);
    Image img;
    for (auto _ : state) {
        // Each iteration is one frame: clear, 1000 draws, end scene.
        dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0, 1.0f, 0);
        dev->BeginScene();
        for (int i = 0; i < kDraws; ++i) {
            dev->SetTransform(TransformState::World, worlds[i]);
            dev->SetMaterial(mats[i]);
            dev->SetTexture(0, tex[i % kTextures].get());
            // 24 vertices from base 0 and 12 triangles from index 0: the whole box.
            dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 24, 0, 12);
        }
        dev->EndScene();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    // Read once, after the timed loop.
    dev->ReadRenderTarget(&img);  // keeps the work observable
    benchmark::DoNotOptimize(img.pixels.data());
    state.SetItemsProcessed(state.iterations() * kDraws);
    // Inverting the rate of draws per second gives time per draw; kIs1000 scales the unit prefixes
    // by 1000.
    state.counters["us_per_draw"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kDraws),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// The shader the device generates for the state above: two point lights, stage 0 texture × diffuse.
detail::ShaderKey KeyOfTheScene() {
    // Must match, field for field, the key the device builds for BM_Device's state; otherwise
    // BM_RawGl would time a different shader and the ratio would mean nothing.
    detail::ShaderKey k{};
    k.lighting = 1;
    k.hasNormal = 1;
    k.localViewer = 1;
    k.stage[0] = {static_cast<std::uint8_t>(TextureOp::Modulate),
                  texarg::kTexture,
                  texarg::kCurrent,
                  static_cast<std::uint8_t>(TextureOp::SelectArg1),
                  texarg::kTexture,
                  texarg::kCurrent,
                  0,
                  2,
                  0,
                  0,
                  1};
    return k;
}

GLuint CompileProgram(const std::string& vs, const std::string& fs) {
    auto stage = [](GLenum type, const std::string& src) {
        GLuint s = glCreateShader(type);
        const char* t = src.c_str();
        glShaderSource(s, 1, &t, nullptr);
        glCompileShader(s);
        return s;
    };
    // Compiles both stages and links them; the program must be made current before its uniforms
    // are set.
    GLuint p = glCreateProgram();
    glAttachShader(p, stage(GL_VERTEX_SHADER, vs));
    glAttachShader(p, stage(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(p);
    return p;
}

void BM_RawGl(benchmark::State& state) {
    std::string error;
    auto ctx = detail::GlContext::Create(PresentTarget::Headless(64, 64), &error);
    if (!ctx) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string vs, fs;
    // Same generator the device uses, so both engines run the same GLSL.
    detail::GenerateShaders(KeyOfTheScene(), &vs, &fs);
    const GLuint prog = CompileProgram(vs, fs);
    glUseProgram(prog);
    // Looked up once; per-draw uploads use only these locations.
    const GLint uWV = glGetUniformLocation(prog, "uWV"), uNrm = glGetUniformLocation(prog, "uNrm"),
                uProj = glGetUniformLocation(prog, "uProj"), uMat = glGetUniformLocation(prog, "uMat"),
                uLight = glGetUniformLocation(prog, "uLight"), uLightCount = glGetUniformLocation(prog, "uLightCount");
    // The sampler reads unit 0, the active unit, so the glBindTexture calls in the loop feed it.
    glUniform1i(glGetUniformLocation(prog, "uTex0"), 0);
    GLuint fbo, color, depth;
    // An offscreen 64×64 colour buffer with 24-bit depth and stencil, the same size and depth
    // format as the device's back buffer.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 64, 64);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, 64, 64);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    std::vector<Vertex> verts;
    std::vector<std::uint16_t> idx;
    Box(&verts, &idx);
    GLuint vao, vbo, ibo;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    // Locations 0, 2 and 5 must agree with the generated shader's attributes, and offsets 0, 12
    // and 24 with Vertex.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
    GLuint tex[kTextures];
    glGenTextures(kTextures, tex);
    for (int t = 0; t < kTextures; ++t) {
        glBindTexture(GL_TEXTURE_2D, tex[t]);
        std::vector<std::uint32_t> px(16, 0xFF000000u | static_cast<std::uint32_t>(t * 0x202020));
        // BGRA with 8_8_8_8_REV reads each uint32 as A8R8G8B8 on any host, the device texture's
        // format.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Max level 0 makes the single level complete, so the linear min filter needs no mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    const Matrix proj = Ortho();
    glUniformMatrix4fv(uProj, 1, GL_FALSE, &proj.m[0][0]);
    // Room for 8 lights of 7 vec4 each, so light i starts at float 28·i; within a light, position
    // is floats 0–2, diffuse 8–10, linear attenuation 21, range 23 and type 27.
    float lights[56][4] = {};
    const Light L[2] = {PointLight(-1), PointLight(1)};
    for (int i = 0; i < 2; ++i) {
        float* d = &lights[i * 7][0];
        d[0] = L[i].Position.x, d[1] = L[i].Position.y, d[2] = L[i].Position.z;
        d[8] = L[i].Diffuse.r, d[9] = L[i].Diffuse.g, d[10] = L[i].Diffuse.b;
        d[21] = L[i].Attenuation1, d[23] = L[i].Range;
        d[27] = 1;  // point
    }
    // Only the two lights in use, 14 vec4, are uploaded.
    glUniform4fv(uLight, 14, &lights[0][0]);
    glUniform1i(uLightCount, 2);
    Matrix worlds[kDraws];
    Material mats[kDraws];
    for (int i = 0; i < kDraws; ++i) worlds[i] = World(i), mats[i] = MaterialOf(i);
    const Matrix view;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kDraws; ++i) {
            // What a hand-written renderer does per object: world-view, normal matrix, material,
            // texture, draw.
            float wv[16];
            const Matrix worldView = vm::d3dx::multiply(worlds[i], view);
            std::memcpy(wv, worldView.m, sizeof wv);
            // Reciprocals of the diagonal equal the inverse transpose only because the world
            // matrix has scale and translation without rotation; for scale 0.02 each entry is 50,
            // as long as the view product keeps that diagonal.
            float nrm[9] = {1 / wv[0], 0, 0, 0, 1 / wv[5], 0, 0, 0, 1 / wv[10]};
            glUniformMatrix4fv(uWV, 1, GL_FALSE, wv);
            // For a diagonal matrix the transpose flag changes nothing.
            glUniformMatrix3fv(uNrm, 1, GL_TRUE, nrm);
            const Material& m = mats[i];
            // Six vec4 for uMat: diffuse, ambient, then four zero rows.
            const float mat[6][4] = {{m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a},
                                     {m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a},
                                     {0, 0, 0, 0},
                                     {0, 0, 0, 0},
                                     {0, 0, 0, 0},
                                     {0, 0, 0, 0}};
            glUniform4fv(uMat, 6, &mat[0][0]);
            glBindTexture(GL_TEXTURE_2D, tex[i % kTextures]);
            // 36 indices, 12 triangles, the same work as the device draw.
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    state.counters["us_per_draw"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kDraws),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// First use of a state combination compiles its program; lights are uniforms, so only the first of
// these draws compiles (the rest show the cost of changing the set of enabled lights).
void BM_NewStateFirstDraw(benchmark::State& state) {
    ObjectOptions o;
    o.headless = true;
    auto d3d = Direct3D::Create(kSdkVersion, o);
    PresentParameters pp;
    pp.BackBufferWidth = pp.BackBufferHeight = 16;
    pp.Windowed = true;
    std::unique_ptr<Device> dev;
    if (!d3d || d3d->CreateDevice(0, DevType::Hal, PresentTarget::Headless(16, 16), create::kHardwareVertexProcessing,
                                  &pp, &dev) != kOk) {
        state.SkipWithError("no GL");
        return;
    }
    const Vertex tri[3] = {{0, 0, 1, 0, 0, -1, 0, 0}, {0, 1, 1, 0, 0, -1, 0, 0}, {1, 0, 1, 0, 0, -1, 0, 0}};
    dev->SetVertexShader(fvf::kXyz | fvf::kNormal | fvf::kTex1);
    // All eight lights are defined once; iterations change only which are enabled.
    for (int i = 0; i < 8; ++i) dev->SetLight(static_cast<std::uint32_t>(i), PointLight(0));
    std::uint32_t mask = 1;
    for (auto _ : state) {
        // Bit i of mask enables light i; mask counts 1, 2, 3, and so on, so each iteration enables
        // a set not seen before.
        for (std::uint32_t i = 0; i < 8; ++i) dev->LightEnable(i, (mask >> i) & 1u);
        // One triangle from user memory is enough to make the device use the new state.
        dev->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vertex));
        ++mask;
    }
}

// At least 2 s per benchmark, so frame-to-frame noise averages out over more iterations.
BENCHMARK(BM_RawGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Device)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// A fixed 40 iterations keeps mask within 1 to 40, every set distinct.
BENCHMARK(BM_NewStateFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unrecognised flags end the run with status 1 instead of running with defaults.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
