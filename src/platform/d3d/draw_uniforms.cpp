// Uniforms of a draw: camera-space transforms and normal matrices, lights in camera space, material,
// stage data; each group uploaded to a program only when it changed since that program last saw it.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d/device_core.h"
#include "platform/d3d/gl_enums.h"
#include "platform/d3dx/math.h"

namespace vm::d3d::detail {

namespace {

// Inverse of the upper 3 × 3 of a row-vector matrix, row-major; the zero matrix when singular.
void Inverse3(const Matrix& m, float out[9]) {
    // Computed by cofactors: A, B, C are the cofactors of the first row, and det expands along it.
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // A zero or non-finite determinant yields the zero matrix rather than dividing by it.
    if (det == 0.0f || !std::isfinite(det)) {
        std::fill(out, out + 9, 0.0f);
        return;
    }
    const float k = 1.0f / det;
    out[0] = A * k, out[1] = -(b * i - c * h) * k, out[2] = (b * f - c * e) * k;
    out[3] = B * k, out[4] = (a * i - c * g) * k, out[5] = -(a * f - c * d) * k;
    out[6] = C * k, out[7] = -(a * h - b * g) * k, out[8] = (a * e - b * d) * k;
}

}  // namespace

// Derived data (world-view matrices, camera-space lights) is recomputed only when marked dirty;
// uploads are then decided per program by comparing the program's seen version of each group with
// the device's version.
void DeviceCore::UploadUniforms(Program* p, bool pretransformed) {
    // Only the matrices the program blends with: one unless vertex blending is on.
    const std::uint32_t needed = pretransformed ? 0u : key.blendWeights + 1u;
    if (transformDirty) {
        // A transform change invalidates every cached world-view matrix; the loop below refills
        // only as many as this draw needs.
        computedMatrices = 0;
        transformDirty = false;
    }
    // Matrices already computed since the last change are kept: needing 1 and then 3 computes
    // index 0 first and later only indices 1 and 2.
    for (std::uint32_t i = computedMatrices; i < needed; ++i) {
        const Matrix m = d3dx::multiply(world[i], view);
        std::memcpy(wv[i], m.m, sizeof wv[i]);
        // The inverse of each world-view 3 × 3 is kept next to it for transforming normals.
        Inverse3(m, nrm[i]);
    }
    computedMatrices = std::max(computedMatrices, needed);
    if (lightsDirty) {
        lightCount = 0;
        for (std::uint32_t i = 0; i < kMaxLights; ++i) {
            if (!lightOn[i]) continue;
            const Light& L = lights[i];
            // Each enabled light takes 7 vec4 rows (28 floats), packed without gaps, so disabled
            // lights leave no holes.
            float* d = &lightData[lightCount++ * 7][0];
            const Vector3 pos = L.Position, dir = L.Direction;
            const auto& v = view.m;
            // The position is transformed by the full view matrix, translation included.
            d[0] = pos.x * v[0][0] + pos.y * v[1][0] + pos.z * v[2][0] + v[3][0];
            d[1] = pos.x * v[0][1] + pos.y * v[1][1] + pos.z * v[2][1] + v[3][1];
            d[2] = pos.x * v[0][2] + pos.y * v[1][2] + pos.z * v[2][2] + v[3][2];
            d[3] = 1;
            // The direction uses the view rotation only, then is normalised; a zero-length
            // direction stays zero.
            float dx = dir.x * v[0][0] + dir.y * v[1][0] + dir.z * v[2][0];
            float dy = dir.x * v[0][1] + dir.y * v[1][1] + dir.z * v[2][1];
            float dz = dir.x * v[0][2] + dir.y * v[1][2] + dir.z * v[2][2];
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (len > 0) dx /= len, dy /= len, dz /= len;
            d[4] = dx, d[5] = dy, d[6] = dz, d[7] = 0;
            const ColorValue* cols[3] = {&L.Diffuse, &L.Specular, &L.Ambient};
            for (int c = 0; c < 3; ++c) {
                d[8 + c * 4] = cols[c]->r, d[9 + c * 4] = cols[c]->g, d[10 + c * 4] = cols[c]->b;
                d[11 + c * 4] = cols[c]->a;
            }
            d[20] = L.Attenuation0, d[21] = L.Attenuation1, d[22] = L.Attenuation2, d[23] = L.Range;
            // Theta and Phi are full cone angles; halving gives the cosines of the inner and outer
            // half-angles.
            d[24] = std::cos(L.Theta * 0.5f), d[25] = std::cos(L.Phi * 0.5f), d[26] = L.Falloff;
            d[27] = static_cast<float>(static_cast<std::uint32_t>(L.Type));
        }
        lightsDirty = false;
    }
    // Programs that have already seen the current transform version skip the upload, so switching
    // programs sends only the groups that went stale.
    if (p->seen[kGroupTransform] != version[kGroupTransform]) {
        const GLsizei n = static_cast<GLsizei>(needed);
        // Pretransformed draws need no matrices, so world-view, normal and projection matrices are
        // left unsent for them.
        if (n > 0) {
            glUniformMatrix4fv(p->uWV, n, GL_FALSE, &wv[0][0]);
            glUniformMatrix3fv(p->uNrm, n, GL_TRUE, &nrm[0][0]);
            glUniformMatrix4fv(p->uProj, 1, GL_FALSE, &proj.m[0][0]);
        }
        // Widths and heights of 0 are treated as 1 to avoid dividing by zero; a 640-wide viewport
        // gives a scale of 0.003125.
        const float vw = static_cast<float>(std::max<std::uint32_t>(viewport.Width, 1));
        const float vh = static_cast<float>(std::max<std::uint32_t>(viewport.Height, 1));
        glUniform4f(p->uScreen, static_cast<float>(viewport.X), static_cast<float>(viewport.Y), 2.0f / vw, 2.0f / vh);
        const float range = viewport.MaxZ - viewport.MinZ;
        // An empty depth range gives a scale of 0 instead of infinity.
        glUniform2f(p->uDepth, viewport.MinZ, range != 0.0f ? 1.0f / range : 0.0f);
        p->seen[kGroupTransform] = version[kGroupTransform];
    }
    if (p->seen[kGroupLights] != version[kGroupLights]) {
        if (p->uLight >= 0 && lightCount > 0) glUniform4fv(p->uLight, lightCount * 7, &lightData[0][0]);
        if (p->uLightCount >= 0) glUniform1i(p->uLightCount, lightCount);
        p->seen[kGroupLights] = version[kGroupLights];
    }
    if (p->seen[kGroupMaterial] != version[kGroupMaterial]) {
        if (p->uMat >= 0) {
            float m[6][4];
            const ColorValue* cols[4] = {&material.Diffuse, &material.Ambient, &material.Specular, &material.Emissive};
            for (int c = 0; c < 4; ++c)
                m[c][0] = cols[c]->r, m[c][1] = cols[c]->g, m[c][2] = cols[c]->b, m[c][3] = cols[c]->a;
            // Row 4 carries the specular power, row 5 the global ambient colour from the render
            // state.
            m[4][0] = material.Power, m[4][1] = m[4][2] = m[4][3] = 0;
            ColorToFloats(rs[Rs(RenderState::Ambient)], m[5]);
            glUniform4fv(p->uMat, 6, &m[0][0]);
        }
        p->seen[kGroupMaterial] = version[kGroupMaterial];
    }
    if (p->seen[kGroupStage] != version[kGroupStage]) {
        if (p->uTexM >= 0) {
            float t[2][16];
            std::memcpy(t[0], texture[0].m, sizeof t[0]);
            std::memcpy(t[1], texture[1].m, sizeof t[1]);
            glUniformMatrix4fv(p->uTexM, 2, GL_FALSE, &t[0][0]);
        }
        float tf[4];
        ColorToFloats(rs[Rs(RenderState::TextureFactor)], tf);
        if (p->uTFactor >= 0) glUniform4fv(p->uTFactor, 1, tf);
        // Only the low byte of AlphaRef counts, so 0x1FF gives 255.
        if (p->uAlphaRef >= 0) glUniform1f(p->uAlphaRef, static_cast<float>(rs[Rs(RenderState::AlphaRef)] & 0xFF));
        p->seen[kGroupStage] = version[kGroupStage];
    }
}

}  // namespace vm::d3d::detail
