#pragma once
// Decoder of RAR 2.0 compressed entries (unpack versions 13..20): LZ77 over a 1 MiB window whose
// literals, lengths and distances are Huffman-coded with tables that travel in compressed form, and
// the multimedia mode, which codes the byte deltas of up to four interleaved channels through
// adaptive predictors (audio_predictor.h).
//
// One instance serves one request, on the caller's thread. Entries of a solid archive are fed in
// archive order: a solid entry continues the window, the tables and the match history of the one
// before it; a non-solid entry starts from a cleared state.
//
// Untrusted input: any packed bytes decode without reading or writing out of bounds. Corrupt data
// yield wrong bytes, which the caller's CRC check rejects. Past the end of the data the decoder reads
// zero bits and stops once more than kOverreadBytes of them have been consumed, so a lying size
// cannot spin it. A last match that runs past the entry's size is refused: the bytes handed over
// then fall short of the size.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "archive/audio_predictor.h"
#include "archive/bit_reader.h"
#include "archive/huffman_table.h"

namespace vm {

// Receives an entry's decoded bytes in order, in pieces of at most a few tens of KiB, handed over
// while they are still in the cache. A piece is valid only during the call.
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

class Rar20Unpacker {
public:
    static constexpr std::uint32_t kWindowSize = 0x100000;
    static constexpr std::uint32_t kOverreadBytes = 8;

    // Allocates the window. False when memory is short; unpack must not be called then.
    bool init() noexcept;

    // Decodes one entry from packed and hands its bytes to sink, never more than unpackedSize in all;
    // sink is null for an entry decoded only to carry a solid stream forward. Returns the number of
    // bytes handed over; anything but unpackedSize means the data were cut short or overran the size.
    std::uint32_t unpack(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                         UnpackSink* sink) noexcept;
    // The same into output, a buffer of unpackedSize bytes (or null).
    std::uint32_t unpack(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                         std::uint8_t* output) noexcept;

    // CRC-32 of the bytes the last unpack handed over.
    std::uint32_t outputCrc() const noexcept { return crc_; }

private:
    // Forgets what a solid stream carries.
    void reset() noexcept;
    // A table set: the mode, then either the LZ tables or one table per audio channel.
    void readTables(BitReader& in) noexcept;
    // Hands the window bytes not yet handed over to the sink.
    void flush() noexcept;

    std::unique_ptr<std::uint8_t[]> window_;  // a ring of two windows (see the source)
    std::uint64_t pos_ = 0;                   // bytes written since the last reset; the ring index is pos_ mod its size
    std::uint64_t flushed_ = 0;               // bytes handed over (or passed over) since the last reset

    // Literals and lengths (298 symbols), distances (48), repeat lengths (28), code lengths (19).
    HuffmanTable ld_, dd_, rd_, bd_;
    std::array<HuffmanTable, 4> md_;  // one per audio channel: 256 deltas and the table switch
    std::array<std::uint8_t, 4 * 257> prevLengths_{};

    // The match history: the ring of the last four distances and the last match.
    std::array<std::uint32_t, 4> oldDist_{};
    std::uint32_t oldDistIndex_ = 0;  // counts up without bound; used modulo 4
    std::uint32_t lastDist_ = 0;
    std::uint32_t lastLength_ = 0;

    bool audio_ = false;
    std::uint32_t channels_ = 1;
    std::uint32_t curChannel_ = 0;
    std::int32_t channelDelta_ = 0;
    std::array<AudioPredictor, 4> predictors_{};

    // The entry under way.
    UnpackSink* sink_ = nullptr;
    std::uint32_t outputSize_ = 0;
    std::uint32_t produced_ = 0;
    bool overrun_ = false;
    std::uint32_t crc_ = 0;
};

}  // namespace vm
