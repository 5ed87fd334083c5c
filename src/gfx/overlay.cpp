/*
 * Lays out and draws an on-screen clock and frames-per-second counter as textured glyph quads.
 * layoutClock and layoutFps turn a time or a count into GlyphPlacement lists, each a glyph index
 * plus a position spaced glyphWidth × advance apart. drawOverlay sets blend state, runs the
 * layouts for whichever switches are on, and hands each placement to drawGlyph. drawGlyph draws
 * every glyph in two passes through one rectangle slot of the QuadBufferPool. loadGlyphs must run
 * first to fill the glyph texture slots from the media archive.
 */
#include "gfx/overlay.h"

#include <cstdio>
#include <string>

#include "archive/media_archive.h"
#include "archive/resource/media_resource.h"
#include "base/log_file.h"

namespace vm::gfx {

namespace {

// Indexed by glyph number. Entries 0 to 9 are the digits, so a digit character minus '0' is its
// own index. In ASCII, ':' minus '0' is 10, which lands on the digit_ddot entry. Both layout
// functions rely on this order.
constexpr const char* kGlyphNames[kGlyphCount] = {"digit_0.JPG", "digit_1.JPG", "digit_2.JPG",    "digit_3.JPG",
                                                  "digit_4.JPG", "digit_5.JPG", "digit_6.JPG",    "digit_7.JPG",
                                                  "digit_8.JPG", "digit_9.JPG", "digit_ddot.JPG", "digit_dot.JPG",
                                                  "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"};
// Joined in front of each name in loadGlyphs to form archive paths such as Digits\digit_0.JPG. The
// same prefix is passed to the texture table as the group.
constexpr const char* kGlyphGroup = "Digits\\";

}  // namespace

// Returns one placement per drawn glyph, left to right. In 24-hour mode the eight characters of
// "HH:MM:SS" sit at clockX + p·step. In 12-hour mode the hour is rewritten, a leading zero is left
// blank, and A or P plus M follow, all shifted two steps left. Example: 14:05:09 gives "2:05:09PM"
// with position 0 empty and M at clockX + 7·step, where the 24-hour clock puts its last digit.
std::vector<GlyphPlacement> layoutClock(const LocalTime& time, bool clock24h, const OverlayParams& params) {
    char text[16];
    // Each field is taken modulo 100, so a value from 0 up prints as exactly two digits and the
    // colons stay at positions 2 and 5.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour % 100, time.minute % 100, time.second % 100);
    const float step = params.glyphWidth * params.advance;
    std::vector<GlyphPlacement> out;
    if (clock24h) {
        for (int p = 0; p < 8; ++p)
            out.push_back({text[p] - '0', params.clockX + static_cast<float>(p) * step, params.clockY});
        return out;
    }
    // Two steps further left, so the longer text ends where the 24-hour clock does.
    const float x0 = params.clockX - 2 * step;
    // Hours 1 to 11 are AM and keep the digits already printed in text. For 09, tens is 0, so the
    // first position is skipped below.
    int h = time.hour;
    bool am = true;
    int tens = text[0] - '0', units = text[1] - '0';
    // From 12 on the time is PM. Hours 13 to 23 drop by 12 (23 becomes 11, tens 1, units 1), while
    // 12 stays 12.
    if (h >= 12) {
        am = false;
        if (h != 12) h -= 12;
        tens = h < 10 ? 0 : 1;
        units = h < 10 ? h : h - 10;
    }
    // h is 0 only when the original hour was 0, so midnight shows as 12 AM.
    if (h == 0) {
        tens = 1;
        units = 2;
    }
    // Positions 2 to 7 take the colons and the minute and second digits straight from text. Only
    // the hour positions are overridden.
    for (int p = 0; p < 8; ++p) {
        int glyph = text[p] - '0';
        if (p == 0) {
            if (tens == 0) continue;  // position stays empty
            glyph = tens;
        } else if (p == 1) {
            glyph = units;
        }
        out.push_back({glyph, x0 + static_cast<float>(p) * step, params.clockY});
    }
    out.push_back({am ? kGlyphA : kGlyphP, x0 + 8 * step, params.clockY});
    out.push_back({kGlyphM, x0 + 9 * step, params.clockY});
    return out;
}

// Prints the count with %i and maps each character to a glyph: digits map to themselves, and a '-'
// (below '0' in ASCII) becomes the dot glyph. Example: 60 gives glyphs 6 and 0 at fpsX and fpsX +
// step.
std::vector<GlyphPlacement> layoutFps(int framesPerSecond, const OverlayParams& params) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", framesPerSecond);
    const float step = params.glyphWidth * params.advance;
    std::vector<GlyphPlacement> out;
    for (int p = 0; text[p] != '\0'; ++p) {
        int glyph = text[p] - '0';
        if (glyph < 0) glyph = kGlyphDot;
        out.push_back({glyph, params.fpsX + static_cast<float>(p) * step, params.fpsY});
    }
    return out;
}

// Extracts each of the kGlyphCount pictures from the glyph archive and loads it into the texture
// table, storing the result in glyphs[i]. If the archive or a file is missing, a line is logged
// and that slot is left as it was. The completion line is written whether or not any load failed.
void Overlay::loadGlyphs(engine::TextureTable& table, LogFile* log) noexcept {
    MediaBlob blob = loadMediaBlob(kGlyphArchive);
    for (int i = 0; i < kGlyphCount; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "%s%s", kGlyphGroup, kGlyphNames[i]);
        std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        if (!blob.data || !MediaArchive::extractFile(path, blob, kGlyphArchivePassword, bytes, size)) {
            if (log) log->writeLine(std::string("Cannot load ") + path);
            continue;
        }
        MediaFile file(bytes);
        // The entry's plain name and the group are passed as well as the bytes and size.
        glyphs[static_cast<std::size_t>(i)] = table.LoadFromMemory(file.get(), size, kGlyphNames[i], kGlyphGroup);
    }
    if (log) log->writeLine("Load Digit textures complete");
}

// Draws one glyph in two passes. The rectangle slot is rewritten before each DrawPrimitive, and it
// relies on drawOverlay having bound that slot to stream 0.
void Overlay::drawGlyph(d3d::Device* device, QuadBufferPool& pool, int rectBuffer, engine::TextureTable& table,
                        const GlyphPlacement& g) noexcept {
    // Glyph numbers come from layout, but a bad one must never index past the table.
    const int index = g.glyph >= 0 && g.glyph < kGlyphCount ? glyphs[static_cast<std::size_t>(g.glyph)].index : -1;
    table.BindTexture(0, index);
    // Darkening: destination × (1 − texel) over a rectangle 7 % larger, lifting the glyph off bright
    // backgrounds.
    device->SetRenderState(d3d::RenderState::SrcBlend, d3d::Blend::Zero);
    device->SetRenderState(d3d::RenderState::DestBlend, d3d::Blend::InvSrcColor);
    // The darkening quad uses a white vertex colour and the full 0 to 1 texture coordinates.
    pool.setQuad(rectBuffer, g.x, g.y, params.glyphWidth * 1.07f, params.glyphHeight * 1.07f, 0xFFFFFFFFu, 0, 0, 1, 1);
    device->DrawPrimitive(d3d::PrimitiveType::TriangleStrip, 0, 2);
    // Glow: additive in the glyph colour.
    device->SetRenderState(d3d::RenderState::SrcBlend, d3d::Blend::SrcAlpha);
    device->SetRenderState(d3d::RenderState::DestBlend, d3d::Blend::One);
    // Packs the glyph colour as ARGB with full alpha. For example, red 255, green 128, blue 0
    // gives 0xFFFF8000.
    const std::uint32_t color = 0xFF000000u + params.red * 65536u + params.green * 256u + params.blue;
    pool.setQuad(rectBuffer, g.x, g.y, params.glyphWidth, params.glyphHeight, color, 0, 0, 1, 1);
    device->DrawPrimitive(d3d::PrimitiveType::TriangleStrip, 0, 2);
}

// Sets overlay state, then draws the clock and the FPS counter when their switches are on.
// Afterwards it turns depth testing on and alpha blending off, whatever they were before. It does
// nothing without a device.
void Overlay::drawOverlay(d3d::Device* device, QuadBufferPool& pool, int rectBuffer, engine::TextureTable& table,
                          const OverlaySwitches& switches, const LocalTime& time, int framesPerSecond) noexcept {
    if (!device) return;
    device->SetRenderState(d3d::RenderState::ZEnable, d3d::ZBuffer::False);
    device->SetRenderState(d3d::RenderState::AlphaBlendEnable, true);
    device->SetTexture(0, nullptr);
    device->SetRenderState(d3d::RenderState::AlphaRef, std::uint32_t{0});
    // The rectangle slot is bound once here. Every glyph quad is rewritten into it by drawGlyph.
    pool.bind(0, rectBuffer);
    try {
        if (switches.showTime)
            for (const GlyphPlacement& g : layoutClock(time, switches.clock24h, params))
                drawGlyph(device, pool, rectBuffer, table, g);
        if (switches.showFps)
            for (const GlyphPlacement& g : layoutFps(framesPerSecond, params))
                drawGlyph(device, pool, rectBuffer, table, g);
    } catch (const std::bad_alloc&) {
        // An overlay that cannot be laid out this frame is simply not drawn.
    }
    // Also reached after a caught allocation failure, so the depth and blend state is restored
    // either way.
    device->SetRenderState(d3d::RenderState::ZEnable, d3d::ZBuffer::True);
    device->SetRenderState(d3d::RenderState::AlphaBlendEnable, false);
}

}  // namespace vm::gfx
