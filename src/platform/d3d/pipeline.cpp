// The pipeline for the current state: the shader key and its program, and the sampler of a stage.

#include <algorithm>
#include <string>
#include <utility>

#include "platform/d3d/device_core.h"
#include "platform/d3d/gl_enums.h"
#include "platform/d3d/gl_program.h"

namespace vm::d3d::detail {

// Returns a cached GL sampler for the stage's addressing, filtering and border colour, making one
// on first use. The key packs address U into bits 0–2, V into 3–5, mag into 6–7, min into 8–9, mip
// into 10–11 and the border colour into the top 32 bits. The masks keep out-of-range values from
// spilling into a neighbouring field. The map owns every sampler it holds.
GLuint DeviceCore::SamplerFor(std::uint32_t stage) {
    const auto* t = tss[stage];
    const std::uint32_t addrU = t[Ts(TextureStageState::AddressU)] & 7, addrV = t[Ts(TextureStageState::AddressV)] & 7;
    const std::uint32_t mag = t[Ts(TextureStageState::MagFilter)] & 3, min = t[Ts(TextureStageState::MinFilter)] & 3,
                        mip = t[Ts(TextureStageState::MipFilter)] & 3;
    const bool border = addrU == static_cast<std::uint32_t>(TextureAddress::Border) ||
                        addrV == static_cast<std::uint32_t>(TextureAddress::Border);
    // The border colour joins the key only when a border mode is in use, so stages that differ
    // only in an unused colour share a sampler.
    const std::uint64_t borderColor = border ? t[Ts(TextureStageState::BorderColor)] : 0;
    // Example: U 1, V 1, mag 2, min 2, mip 0 and no border give 1 | 8 | 128 | 512 = 649.
    const std::uint64_t k = addrU | addrV << 3 | mag << 6 | min << 8 | mip << 10 | borderColor << 32;
    auto it = samplers.find(k);
    if (it != samplers.end()) return it->second.get();
    GlSampler sampler = NewSampler();
    const GLuint s = sampler.get();
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlAddress(addrU)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlAddress(addrV)));
    const bool magLinear = mag >= static_cast<std::uint32_t>(TextureFilter::Linear);
    const bool minLinear = min >= static_cast<std::uint32_t>(TextureFilter::Linear);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // A Point mip filter picks the nearest level, Linear or above blends two levels, and anything
    // below Point leaves the min filter without mipmapping.
    if (mip == static_cast<std::uint32_t>(TextureFilter::Point))
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= static_cast<std::uint32_t>(TextureFilter::Linear))
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    // Set even when no border mode is used; a zero colour becomes four zero floats.
    float bc[4];
    ColorToFloats(static_cast<Color>(borderColor), bc);
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, bc);
    samplers.emplace(k, std::move(sampler));
    return s;
}

// Condenses the state that shapes the generated shaders into a ShaderKey; the key indexes the
// program cache, so equal keys must mean equal shaders.
void DeviceCore::BuildKey(const VertexLayout& l, ShaderKey* k) const {
    *k = ShaderKey{};
    const bool pre = l.pretransformed;
    k->pretransformed = pre;
    k->hasNormal = l.normal >= 0;
    k->hasDiffuse = l.diffuse >= 0;
    k->hasSpecular = l.specular >= 0;
    k->specular = rs[Rs(RenderState::SpecularEnable)] != 0;
    const bool lit = !pre && rs[Rs(RenderState::Lighting)] != 0;
    k->lighting = lit;
    if (lit) {
        const bool colorVertex = rs[Rs(RenderState::ColorVertex)] != 0;
        // Source 1 uses the vertex diffuse colour and 2 the vertex specular, but only when
        // ColorVertex is on and the layout carries that colour; every other case yields 0, the
        // material's own value.
        auto resolve = [&](RenderState s) -> std::uint8_t {
            const std::uint32_t v = rs[Rs(s)];
            if (!colorVertex) return 0;
            if (v == 1 && l.diffuse >= 0) return 1;
            if (v == 2 && l.specular >= 0) return 2;
            return 0;
        };
        k->diffuseSrc = resolve(RenderState::DiffuseMaterialSource);
        k->ambientSrc = resolve(RenderState::AmbientMaterialSource);
        k->specularSrc = resolve(RenderState::SpecularMaterialSource);
        k->emissiveSrc = resolve(RenderState::EmissiveMaterialSource);
        k->localViewer = rs[Rs(RenderState::LocalViewer)] != 0;
    }
    if (!pre) {
        // Blend weights are capped at 3 and the layout's weights at 4; with blending off the
        // vertex weights are zeroed so they do not split the key.
        k->blendWeights = static_cast<std::uint8_t>(std::min<std::uint32_t>(rs[Rs(RenderState::VertexBlend)], 3));
        k->vertexWeights = static_cast<std::uint8_t>(std::min<std::uint32_t>(l.blendWeights, 4));
        if (k->blendWeights == 0) k->vertexWeights = 0;
    }
    const std::uint32_t func = rs[Rs(RenderState::AlphaFunc)];
    // Left at 0 from the reset when the test is off or always passes, so those states share one
    // program.
    if (rs[Rs(RenderState::AlphaTestEnable)] && func != static_cast<std::uint32_t>(Cmp::Always))
        k->alphaFunc = static_cast<std::uint8_t>(func);
    for (std::uint32_t s = 0; s < kDrawnStages; ++s) {
        const auto* t = tss[s];
        const std::uint32_t op = t[Ts(TextureStageState::ColorOp)];
        // The first disabled stage ends the chain; later stages keep zeroed keys whatever their
        // state holds.
        if (op == static_cast<std::uint32_t>(TextureOp::Disable)) break;
        StageKey& sk = k->stage[s];
        sk.colorOp = static_cast<std::uint8_t>(op);
        sk.colorArg1 = static_cast<std::uint8_t>(t[Ts(TextureStageState::ColorArg1)]);
        sk.colorArg2 = static_cast<std::uint8_t>(t[Ts(TextureStageState::ColorArg2)]);
        sk.alphaOp = static_cast<std::uint8_t>(t[Ts(TextureStageState::AlphaOp)]);
        sk.alphaArg1 = static_cast<std::uint8_t>(t[Ts(TextureStageState::AlphaArg1)]);
        sk.alphaArg2 = static_cast<std::uint8_t>(t[Ts(TextureStageState::AlphaArg2)]);
        sk.hasTexture = textures[s] != nullptr;
        // Untextured stages fill no texture-coordinate fields, so their coordinate state cannot
        // split the key.
        if (!sk.hasTexture) continue;
        const std::uint32_t tci = t[Ts(TextureStageState::TexCoordIndex)];
        // The high 16 bits choose a generated camera-space source, the low 16 bits a vertex
        // coordinate set.
        const std::uint32_t mode = tci & 0xFFFF0000u, set = tci & 0xFFFFu;
        if (mode == texcoord::kCameraSpacePosition) {
            sk.texSource = kTexSrcCameraPosition;
        } else if (mode == texcoord::kCameraSpaceNormal) {
            sk.texSource = kTexSrcCameraNormal;
        } else if (mode == texcoord::kCameraSpaceReflectionVector) {
            sk.texSource = kTexSrcReflection;
        } else {
            // The set is capped at 7; a set past the layout's sets gets size 0.
            sk.texSource = static_cast<std::uint8_t>(std::min<std::uint32_t>(set, 7));
            sk.vertexSetSize = set < l.texCoordSets ? static_cast<std::uint8_t>(l.texCoordSize[set]) : 0;
        }
        const std::uint32_t ttf = t[Ts(TextureStageState::TextureTransformFlags)];
        // The low byte holds the coordinate count, capped at 4; the projected flag counts only
        // with a nonzero count.
        sk.transformCount = static_cast<std::uint8_t>(std::min<std::uint32_t>(ttf & 0xFF, 4));
        sk.projected = sk.transformCount > 0 && (ttf & texturetransform::kProjected) != 0;
    }
}

// Looks up or builds the program for a key, returning null when that key's program failed to
// compile or link.
Program* DeviceCore::ProgramFor(const ShaderKey& k) {
    auto it = programs.find(k);
    if (it != programs.end()) return it->second.id.get() ? &it->second : nullptr;
    std::string vs, fs;
    GenerateShaders(k, &vs, &fs);
    Program p;
    p.id = Link(vs, fs);
    if (const GLuint id = p.id.get()) {
        // The program must be bound for the glUniform1i calls below; binding through the shadow
        // keeps its record in line.
        gl.UseProgram(id);
        // Uniforms a key's shader lacks come back as -1, which GL's uniform calls ignore.
        p.uWV = glGetUniformLocation(id, "uWV");
        p.uNrm = glGetUniformLocation(id, "uNrm");
        p.uProj = glGetUniformLocation(id, "uProj");
        p.uScreen = glGetUniformLocation(id, "uScreen");
        p.uDepth = glGetUniformLocation(id, "uDepth");
        p.uMat = glGetUniformLocation(id, "uMat");
        p.uLight = glGetUniformLocation(id, "uLight");
        p.uLightCount = glGetUniformLocation(id, "uLightCount");
        p.uTexM = glGetUniformLocation(id, "uTexM");
        p.uTFactor = glGetUniformLocation(id, "uTFactor");
        p.uAlphaRef = glGetUniformLocation(id, "uAlphaRef");
        // Sampler uniforms are pointed at texture units 0 and 1 once, at creation.
        glUniform1i(glGetUniformLocation(id, "uTex0"), 0);
        glUniform1i(glGetUniformLocation(id, "uTex1"), 1);
    }
    // A failed program is remembered too, so a broken state costs one compile, not one per draw.
    auto [pos, inserted] = programs.emplace(k, std::move(p));
    (void)inserted;
    return pos->second.id.get() ? &pos->second : nullptr;
}

}  // namespace vm::d3d::detail
