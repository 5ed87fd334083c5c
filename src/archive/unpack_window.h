#pragma once
// The output half of the RAR 2.0 decoder: carries out the parser's command blocks
// (unpack_commands.h) in a window of the last 1 MiB written, runs the multimedia mode's
// predictors, and hands the entry's bytes to a sink in pieces, taking their CRC-32 on the way.
// Everything a solid stream carries from entry to entry on this side (the window, the predictors
// and the last delta) lives here.
//
// Blocks come from the parser, whose counts stay within each block's store and capacity; any
// distance and length (from untrusted data) stays within the ring, and an entry whose commands
// stand for more bytes than its size is refused.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "archive/audio_predictor.h"
#include "archive/huge_page_memory.h"
#include "archive/unpack_commands.h"

namespace vm {

// Receives an entry's decoded bytes in order, in pieces handed over while they are still in the
// cache. A piece is valid only during the call.
class UnpackSink {
public:
    virtual void take(std::span<const std::uint8_t> bytes) noexcept = 0;

protected:
    ~UnpackSink() = default;
};

// Copies into a caller's buffer, which must hold every byte that will be handed over.
class BufferSink final : public UnpackSink {
public:
    explicit BufferSink(std::uint8_t* out) noexcept : out_(out) {}
    void take(std::span<const std::uint8_t> bytes) noexcept override {
        std::memcpy(out_, bytes.data(), bytes.size());
        out_ += bytes.size();
    }

private:
    std::uint8_t* out_;
};

class UnpackWindow {
public:
    // Matches reach at most kWindowSize back. The bytes live in a ring twice that size, so the half
    // ahead of the decoder is never read as history: copies may run past a match's end, and a match
    // needs no look at the ring's end unless its source lies before a wrap.
    static constexpr std::uint32_t kWindowSize = 0x100000;
    static constexpr std::uint32_t kRingSize = 2 * kWindowSize;
    static constexpr std::uint32_t kRingMask = kRingSize - 1;
    // Allocated beyond the ring for the bytes a copy may write past a step ending near it.
    static constexpr std::uint32_t kRingSlack = 64;

    UnpackWindow() = default;
    UnpackWindow(const UnpackWindow&) = delete;
    UnpackWindow& operator=(const UnpackWindow&) = delete;

    // Allocates the ring. False when memory is short; nothing else may be called then.
    bool init() noexcept;
    bool ready() const noexcept { return ring_.data() != nullptr; }
    // Forgets what a solid stream carries; a non-solid entry starts from here.
    void reset() noexcept;

    // Starts an entry of outputSize bytes whose bytes go to sink (null: decoded only to carry a
    // solid stream forward).
    void begin(UnpackSink* sink, std::uint32_t outputSize) noexcept;
    void execute(const CommandBlock& block) noexcept;
    // Ends the entry: hands over what is left and returns the bytes handed over in all; anything
    // but outputSize means the data were cut short or overran the size.
    std::uint32_t end() noexcept;
    // CRC-32 of the bytes the last entry handed over.
    std::uint32_t crc() const noexcept { return ~crc_; }

private:
    // Hands ring bytes [writePos_, upTo) to the sink; false (nothing handed over) on overrun.
    bool flush(std::uint32_t upTo) noexcept;
    // The LZ steps of commands[from, to); returns where it stopped: at to, or before an audio run.
    std::uint32_t lzSteps(const CommandBlock& block, std::uint32_t from, std::uint32_t to,
                          const std::uint8_t*& bytes) noexcept;
    void audioRun(std::uint64_t command, const std::uint8_t* codes) noexcept;

    // Fresh pages come zeroed without being touched, and a reset clears only what was used.
    HugePageMemory ring_;
    std::uint64_t writtenSinceClear_ = 0;
    std::uint32_t pos_ = 0;       // where the next byte goes
    std::uint32_t writePos_ = 0;  // first byte not yet handed over

    UnpackSink* sink_ = nullptr;
    std::uint32_t flushDue_ = 0;  // pending bytes at which a flush is due
    std::uint32_t outputSize_ = 0;
    std::uint32_t produced_ = 0;
    bool overrun_ = false;
    std::uint32_t crc_ = 0xFFFFFFFFu;  // running register over the output

    std::int32_t channelDelta_ = 0;
    std::array<AudioPredictor, 4> predictors_{};
};

}  // namespace vm
