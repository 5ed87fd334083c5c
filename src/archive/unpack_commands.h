#pragma once
// What the two halves of the RAR 2.0 decoder hand each other. The parser (rar20_parser.h) reads
// the bit stream and writes commands; the window (unpack_window.h) carries them out: copies
// literals and matches, runs the audio predictors, hands bytes to the sink. Nothing the parser
// decides depends on a decoded byte, so the halves may run one after the other or on two threads.
//
// A block holds one stretch of an entry: command words in order, and the bytes they take, in the
// same order, from the block's byte store.
//
// Command word (64 bits):
//   LZ step     bit 63 = 0
//               bits  0..15  literal count: bytes taken from the store first (0..kByteCapacity)
//               bits 16..24  match length after them, 0..260 (0: literals only)
//               bits 25..27  where the match came from, so it can be replayed under another
//                            history (replayMatch): 0 its own codes, 1 the last match again,
//                            2..5 the 1st..4th last distance with a coded length
//               bits 32..52  match distance as the format gives it, 0..0x100000
//               bits 53..61  kinds 2..5: the coded length, before the bonus for far distances
//   audio run   bit 63 = 1
//               bits  0..15  coded deltas taken from the store (1..kByteCapacity)
//               bits 16..17  channels - 1
//               bits 18..19  channel of the first delta

#include <cstddef>
#include <cstdint>

namespace vm {

struct CommandBlock {
    // 16 KiB of literals and a quarter as many commands, 48 KiB in all, keep a block, and the few
    // in flight between two threads, within the second-level cache. Matches average well over four
    // bytes, so a block rarely fills its commands before its bytes.
    static constexpr std::uint32_t kByteCapacity = 16 * 1024;
    static constexpr std::uint32_t kCommandCapacity = kByteCapacity / 4;
    // Copies read, and the audio code reader writes, a little past the last byte of the store.
    static constexpr std::uint32_t kByteSlack = 32;

    static constexpr std::uint64_t kAudio = std::uint64_t{1} << 63;

    static constexpr std::uint64_t lz(std::uint32_t literals, std::uint32_t length, std::uint32_t distance) noexcept {
        return literals | std::uint64_t{length} << 16 | std::uint64_t{distance} << 32;
    }
    // A match without its literal count.
    static constexpr std::uint64_t match(std::uint32_t length, std::uint32_t distance, unsigned kind,
                                         std::uint32_t codedLength) noexcept {
        return lz(0, length, distance) | std::uint64_t{kind} << 25 | std::uint64_t{codedLength} << 53;
    }
    static constexpr std::uint64_t audio(std::uint32_t count, unsigned channels, unsigned first) noexcept {
        return kAudio | count | std::uint64_t{channels - 1} << 16 | std::uint64_t{first} << 18;
    }
    static constexpr std::uint32_t count(std::uint64_t c) noexcept { return c & 0xFFFF; }
    static constexpr std::uint32_t length(std::uint64_t c) noexcept { return (c >> 16) & 0x1FF; }
    static constexpr std::uint32_t distance(std::uint64_t c) noexcept {
        return static_cast<std::uint32_t>(c >> 32) & 0x1FFFFF;
    }
    static constexpr unsigned kind(std::uint64_t c) noexcept { return (c >> 25) & 7; }
    static constexpr std::uint32_t codedLength(std::uint64_t c) noexcept { return (c >> 53) & 0x1FF; }
    // The same command with another length and distance.
    static constexpr std::uint64_t withMatch(std::uint64_t c, std::uint32_t length, std::uint32_t distance) noexcept {
        constexpr std::uint64_t kFields = std::uint64_t{0x1FF} << 16 | std::uint64_t{0x1FFFFF} << 32;
        return (c & ~kFields) | std::uint64_t{length} << 16 | std::uint64_t{distance} << 32;
    }
    static constexpr unsigned channels(std::uint64_t c) noexcept { return ((c >> 16) & 3) + 1; }
    static constexpr unsigned firstChannel(std::uint64_t c) noexcept { return (c >> 18) & 3; }

    std::uint32_t commandCount = 0;
    // Where execution starts: a block the scout filled may begin with steps that are not the
    // entry's (see lz_scout.h). The first command's literal count is then what is left of it.
    std::uint32_t firstCommand = 0;
    std::uint32_t firstByte = 0;
    std::uint32_t output = 0;  // bytes the commands stand for
    bool last = false;         // the entry's last block
    std::uint64_t commands[kCommandCapacity];
    std::uint8_t bytes[kByteCapacity + kByteSlack];
};

// Receives the parser's blocks of one entry, in order.
class CommandSink {
public:
    // The block to fill first.
    virtual CommandBlock& open() noexcept = 0;
    // Takes a filled block (filled.last marks the entry's end) and, unless it was the last, returns
    // the next one to fill.
    virtual CommandBlock& submit(CommandBlock& filled) noexcept = 0;

protected:
    ~CommandSink() = default;
};

}  // namespace vm
