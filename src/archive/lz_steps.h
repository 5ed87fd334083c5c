#pragma once
// The LZ half of the RAR 2.0 parser: literal/length, distance and repeat-length codes turned into
// command blocks (unpack_commands.h), with the match history the format keeps. Shared by the
// parser proper (rar20_parser.h) and by its scout (lz_scout.h), which parses ahead from a guessed
// position.

#include <algorithm>
#include <array>
#include <cstdint>

#include "archive/bit_reader.h"
#include "archive/huffman_table.h"
#include "archive/lz_lookup.h"
#include "archive/unpack_commands.h"

namespace vm {

// The tables of an LZ table set: literals and lengths, distances, repeat lengths, and the lookups
// the fast steps read lengths and distances with (build() after changing ld or dd).
struct LzTables {
    HuffmanTable ld, dd, rd;
    LzLookup lookup;
    void build() noexcept { lookup.build(ld, dd); }
};

// The last four distances, the last match and where the next distance goes.
struct LzHistory {
    std::array<std::uint32_t, 4> oldDist{};
    std::uint32_t oldDistIndex = 0;  // counts up without bound; used modulo 4
    std::uint32_t lastDist = 0;
    std::uint32_t lastLength = 0;
};

// Where steps start: each step's bit position (from origin on) and how full the block was there.
struct StepMark {
    std::uint32_t bit = 0;
    std::uint16_t byteCount = 0;
    std::uint16_t commandCount = 0;
};
struct StepMarks {
    std::uint64_t origin = 0;
    StepMark* marks = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
};
static_assert(CommandBlock::kByteCapacity <= 0xFFFF && CommandBlock::kCommandCapacity <= 0xFFFF);

// Fills command blocks handed out by a sink. Bytes [0, byteCount) of the block's store are taken,
// those from mark on by no command yet (literals that the next command will take first).
class BlockWriter {
public:
    // A careful step takes at most one byte and two commands (a match and the literal run before
    // it).
    static constexpr std::uint32_t kReserveBytes = 8;
    static constexpr std::uint32_t kReserveCommands = 4;

    // The first block is handed on after about firstBlockBytes of output, each later one after
    // twice as many as the one before, up to a block's capacity.
    BlockWriter(CommandSink& sink, std::uint32_t firstBlockBytes) noexcept
        : sink_(sink), target_(std::clamp<std::uint32_t>(firstBlockBytes, 1, CommandBlock::kByteCapacity)) {
        start(sink_.open());
    }

    bool full() const noexcept {
        return bytesLeft() < kReserveBytes || commandsLeft() < kReserveCommands || out_ - blockStart_ >= target_;
    }
    // Output a fast LZ run may reach before its last step, which may add three literals. (Its
    // commands are bounded apart: a repeat of a match of length 0, as a fresh history holds, is a
    // command without output.)
    std::int64_t lzRoom() const noexcept {
        return std::min<std::int64_t>(std::int64_t{bytesLeft()} - 3, static_cast<std::int64_t>(targetLeft()));
    }
    // Bytes an audio run may take.
    std::uint32_t audioRoom() const noexcept {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytesLeft(), targetLeft()));
    }
    // Where the next audio codes go.
    std::uint8_t* free() const noexcept { return block_->bytes + byteCount_; }

    void closeLiterals() noexcept {
        if (byteCount_ == mark_) return;
        block_->commands[commandCount_++] = CommandBlock::lz(byteCount_ - mark_, 0, 0);
        mark_ = byteCount_;
    }
    void literal(std::uint32_t symbol) noexcept {
        block_->bytes[byteCount_++] = static_cast<std::uint8_t>(symbol);
        ++out_;
    }
    // A match command built by CommandBlock::match, without its literal count.
    void match(std::uint64_t command) noexcept {
        block_->commands[commandCount_++] = command | (byteCount_ - mark_);
        mark_ = byteCount_;
        out_ += CommandBlock::length(command);
    }
    // count coded deltas just written at free(), after closeLiterals().
    void audio(std::uint32_t count, unsigned channels, unsigned first) noexcept {
        block_->commands[commandCount_++] = CommandBlock::audio(count, channels, first);
        byteCount_ += count;
        mark_ = byteCount_;
        out_ += count;
    }

    // Hands the block on; unless it was the last, the next one is opened.
    void submit(bool last) noexcept;
    // Completes the block like submit, but keeps it: nothing more is written.
    void close() noexcept;

    // Counts output that blocks from elsewhere stand for, handed on between this writer's blocks.
    void advance(std::uint64_t bytes) noexcept {
        out_ += bytes;
        blockStart_ += bytes;
    }

    // Output bytes the commands written so far stand for.
    std::uint64_t out() const noexcept { return out_; }
    std::uint32_t byteCount() const noexcept { return byteCount_; }
    std::uint32_t commandCount() const noexcept { return commandCount_; }

private:
    template <bool kMarked>
    friend BitReader lzSteps(BitReader in, BlockWriter& w, std::uint64_t end, LzHistory& history,
                             const LzTables& tables, StepMarks* marks) noexcept;

    void start(CommandBlock& b) noexcept {
        block_ = &b;
        byteCount_ = mark_ = commandCount_ = 0;
        blockStart_ = out_;
    }
    std::uint32_t bytesLeft() const noexcept { return CommandBlock::kByteCapacity - byteCount_; }
    std::uint32_t commandsLeft() const noexcept { return CommandBlock::kCommandCapacity - commandCount_; }
    std::uint64_t targetLeft() const noexcept { return blockStart_ + target_ - out_; }

    CommandSink& sink_;
    CommandBlock* block_ = nullptr;
    std::uint32_t byteCount_ = 0, mark_ = 0, commandCount_ = 0;
    std::uint64_t out_ = 0;         // output the commands stand for, since the writer was made
    std::uint64_t blockStart_ = 0;  // out_ when the block was opened
    std::uint32_t target_;          // output after which the block is handed on
};

// The rest of a match after its code, whose LzLookup entry (of a symbol >= 256, not 269) has been
// consumed: extra bits, the distance code, the history; needs a refilled reader. Updates the
// history as the format does and returns the match as a command (CommandBlock::match) without its
// literal count.
std::uint64_t decodeMatch(BitReader& in, std::uint32_t entry, LzHistory& history, const LzTables& tables) noexcept;

// The match a command of decodeMatch's stands for when the history is h, not the one it was
// decoded with; updates h as decoding it would have. Returns the command with its length and
// distance set accordingly.
std::uint64_t replayMatch(std::uint64_t command, LzHistory& h) noexcept;

// LZ steps while the output is below end, the block has commands to spare and the input holds 8
// more bytes; stops before a table switch. end must leave room for the steps in the block (see
// BlockWriter::lzRoom).
BitReader lzRun(BitReader in, BlockWriter& w, std::uint64_t end, LzHistory& history, const LzTables& tables) noexcept;
// The same, noting where every step starts while marks has room (and stopping when it has none
// left for a step of three literals).
BitReader lzRunMarked(BitReader in, BlockWriter& w, std::uint64_t end, LzHistory& history, const LzTables& tables,
                      StepMarks& marks) noexcept;

// One LZ step the careful way, on a reader refilled to at least 16 bits; a table switch symbol is
// consumed and left to the caller. The block must not be full.
enum class LzStep { Literal, Match, TableSwitch };
LzStep lzStep(BitReader& in, BlockWriter& w, LzHistory& history, const LzTables& tables) noexcept;

}  // namespace vm
