#include "archive/unpack_window.h"

#include <algorithm>
#include <limits>

#include "archive/audio_run.h"
#include "archive/crc32.h"

namespace vm {
namespace {

// With a sink, bytes are handed over once this many are pending, while the sink (and the CRC) can
// still read them from the cache. A block stands for little more than 16 KiB, so pending bytes
// stay far below the ring's size and are never overwritten before they are handed over.
constexpr std::uint32_t kFlushDue = 1u << 16;
// Copies move 16 bytes at a time and may write up to 15 past their end.
constexpr std::uint32_t kCopyOverrun = 16;

static_assert(CommandBlock::kByteSlack >= kCopyOverrun);
static_assert(UnpackWindow::kRingSlack >= kCopyOverrun);

}  // namespace

bool UnpackWindow::init() noexcept {
    writtenSinceClear_ = 0;
    return ring_.allocate(kRingSize + kRingSlack);
}

void UnpackWindow::reset() noexcept {
    channelDelta_ = 0;
    for (auto& p : predictors_) p.reset();
    // Far matches of a fresh entry read zeros. Output fills the ring from 0 upward, so only the
    // bytes written since the last clear need clearing, and the few a copy wrote past them.
    std::memset(ring_.data(), 0,
                static_cast<std::size_t>(std::min<std::uint64_t>(writtenSinceClear_ + kCopyOverrun, kRingSize)));
    writtenSinceClear_ = 0;
    pos_ = 0;
    writePos_ = 0;
}

void UnpackWindow::begin(UnpackSink* sink, std::uint32_t outputSize) noexcept {
    sink_ = sink;
    flushDue_ = sink != nullptr ? kFlushDue : std::numeric_limits<std::uint32_t>::max();
    outputSize_ = outputSize;
    produced_ = 0;
    overrun_ = false;
    crc_ = 0xFFFFFFFFu;
}

bool UnpackWindow::flush(std::uint32_t upTo) noexcept {
    const std::uint32_t n = (upTo - writePos_) & kRingMask;
    writePos_ = upTo;
    if (sink_ == nullptr || n == 0) return true;
    if (overrun_ || std::uint64_t{produced_} + n > outputSize_) {
        overrun_ = true;
        return false;
    }
    const std::uint8_t* w = ring_.data();
    const std::uint32_t from = (upTo - n) & kRingMask;
    const auto hand = [&](std::span<const std::uint8_t> piece) {
        if (piece.empty()) return;
        crc_ = crc32Update(crc_, piece);
        sink_->take(piece);
    };
    const std::uint32_t first = std::min(n, kRingSize - from);
    hand({w + from, first});
    hand({w, n - first});
    produced_ += n;
    return true;
}

namespace {

// Copies a match inside the ring w; returns the position after the copied bytes (not yet
// wrapped). distance is the format's, 0..kWindowSize (0 reads as kWindowSize).
[[gnu::always_inline]] inline std::uint32_t copyMatch(std::uint8_t* w, std::uint32_t pos, std::uint32_t length,
                                                      std::uint32_t distance) noexcept {
    constexpr std::uint32_t kWindow = UnpackWindow::kWindowSize;
    constexpr std::uint32_t kRing = UnpackWindow::kRingSize;
    // 1..kWindowSize: distance 0 reads the byte a whole window back, as the format's window does.
    distance = ((distance - 1) & (kWindow - 1)) + 1;
    const std::uint32_t src = (pos - distance) & UnpackWindow::kRingMask;
    if (pos + length <= kRing && src + length <= kRing) {
        std::uint8_t* d = w + pos;
        const std::uint8_t* s = w + src;
        if (distance >= 16) {
            // Each 16-byte chunk is loaded before it is stored and never reads bytes this copy has yet
            // to write. The last chunk may run up to 15 bytes past the match: those bytes lie ahead of
            // the decoder, in the half of the ring no match reads, or in the slack.
            for (std::uint32_t i = 0; i < length; i += 16) std::memcpy(d + i, s + i, 16);
        } else if (distance == 1) {
            std::memset(d, *s, length);  // a run of one byte
        } else {
            for (std::uint32_t i = 0; i < length; ++i) d[i] = s[i];  // short period repeats its pattern
        }
        return pos + length;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        w[pos] = w[(pos - distance) & UnpackWindow::kRingMask];
        pos = (pos + 1) & UnpackWindow::kRingMask;
    }
    return pos;
}

}  // namespace

std::uint32_t UnpackWindow::lzSteps(const CommandBlock& block, std::uint32_t i, std::uint32_t to,
                                    const std::uint8_t*& bytes) noexcept {
    std::uint8_t* const w = ring_.data();
    const std::uint8_t* b = bytes;
    std::uint32_t pos = pos_;
    // Locals: ring stores are byte stores, which may alias any member.
    const std::uint32_t due = flushDue_;
    std::uint32_t flushed = writePos_;
    for (; i < to; ++i) {
        const std::uint64_t c = block.commands[i];
        if (c & CommandBlock::kAudio) break;
        const std::uint32_t literals = CommandBlock::count(c);
        if (pos + literals + kCopyOverrun <= kRingSize) {
            // The last chunk may read into the store's slack and write past the literals, ahead of
            // the decoder.
            for (std::uint32_t k = 0; k < literals; k += 16) std::memcpy(w + pos + k, b + k, 16);
            pos += literals;
        } else {
            for (std::uint32_t k = 0; k < literals; ++k) {
                w[pos] = b[k];
                pos = (pos + 1) & kRingMask;
            }
        }
        b += literals;
        pos = copyMatch(w, pos, CommandBlock::length(c), CommandBlock::distance(c)) & kRingMask;
        if (((pos - flushed) & kRingMask) >= due) {
            flush(pos);
            flushed = pos;
        }
    }
    pos_ = pos;
    bytes = b;
    return i;
}

void UnpackWindow::audioRun(std::uint64_t command, const std::uint8_t* codes) noexcept {
    const std::uint32_t n = CommandBlock::count(command);
    const unsigned channels = CommandBlock::channels(command);
    const unsigned first = CommandBlock::firstChannel(command) % channels;
    const auto run = [&](const std::uint8_t* from, std::uint32_t count, unsigned channel, std::uint8_t* out) {
        switch (channels) {
            case 1: runAudio<1>(from, count, predictors_, channelDelta_, channel, out); break;
            case 2: runAudio<2>(from, count, predictors_, channelDelta_, channel, out); break;
            case 3: runAudio<3>(from, count, predictors_, channelDelta_, channel, out); break;
            default: runAudio<4>(from, count, predictors_, channelDelta_, channel, out); break;
        }
    };
    // Split where the ring wraps.
    const std::uint32_t head = std::min(n, kRingSize - pos_);
    run(codes, head, first, ring_.data() + pos_);
    if (head < n) run(codes + head, n - head, (first + head) % channels, ring_.data());
    pos_ = (pos_ + n) & kRingMask;
    if (((pos_ - writePos_) & kRingMask) >= flushDue_) flush(pos_);
}

void UnpackWindow::execute(const CommandBlock& block) noexcept {
    const std::uint32_t start = pos_;
    const std::uint8_t* bytes = block.bytes + block.firstByte;
    const std::uint32_t count = std::min(block.commandCount, CommandBlock::kCommandCapacity);
    for (std::uint32_t i = block.firstCommand; i < count;) {
        i = lzSteps(block, i, count, bytes);
        if (i == count) break;
        audioRun(block.commands[i], bytes);
        bytes += CommandBlock::count(block.commands[i]);
        ++i;
    }
    // A block stands for less than a ring's worth of bytes.
    writtenSinceClear_ += (pos_ - start) & kRingMask;
}

std::uint32_t UnpackWindow::end() noexcept {
    flush(pos_);
    sink_ = nullptr;
    return produced_;
}

}  // namespace vm
