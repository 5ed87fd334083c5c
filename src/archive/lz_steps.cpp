/*
 * Decodes RAR 2.0 LZ symbols into match and literal commands for a BlockWriter's current block and
 * keeps the four-distance history the format needs. decodeMatch turns any non-literal symbol into
 * a match command; replayMatch redoes a command's history lookups against another history. lzRun
 * and lzRunMarked run the fast loop on a reader refilled eight bytes at a time, and lzStep decodes
 * one symbol the careful way. Each path updates the history in the same order as decoding, so
 * repeat codes stay consistent.
 */
#include "archive/lz_steps.h"

#include "archive/rar20_tables.h"

namespace vm {
namespace {

using rar20::kDistanceBase;
using rar20::kDistanceBits;
using rar20::kLengthBase;
using rar20::kLengthBits;
using rar20::kShortDistanceBase;
using rar20::kShortDistanceBits;

// Kinds of CommandBlock::match.
constexpr unsigned kOwnCodes = 0, kLastMatch = 1, kOldDistance = 2;  // 2..5: 1st..4th back

// Far distances lengthen a match whose length was coded apart from its distance.
std::uint32_t repeatLength(std::uint32_t coded, std::uint32_t distance) noexcept {
    // Adds one for each threshold the distance reaches. For example, coded 5 at distance 0x2000
    // gives 5 + 1 + 1 + 0 = 7.
    return coded + (distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
}

// Writes the distance into slot oldDistIndex & 3 and then bumps the index. Slot index - 1
// therefore always holds the newest distance.
void push(LzHistory& h, std::uint32_t length, std::uint32_t distance) noexcept {
    h.lastDist = distance;
    h.oldDist[h.oldDistIndex++ & 3] = distance;
    h.lastLength = length;
}

}  // namespace

// Ends the pending literal run with its own command first, so commandCount and output include it.
// last stays false here and submit sets it.
void BlockWriter::close() noexcept {
    closeLiterals();
    block_->commandCount = commandCount_;
    block_->firstCommand = 0;
    block_->firstByte = 0;
    block_->output = static_cast<std::uint32_t>(out_ - blockStart_);
    block_->last = false;
}

// A non-last block is replaced by the block the sink returns. Each later target doubles, up to the
// block capacity; for example, 4096 gives 8192 and then 16384.
void BlockWriter::submit(bool last) noexcept {
    close();
    block_->last = last;
    if (last) {
        sink_.submit(*block_);
        return;
    }
    start(sink_.submit(*block_));
    target_ = std::min(2 * target_, CommandBlock::kByteCapacity);
}

[[gnu::always_inline]] inline std::uint64_t decodeMatchInline(BitReader& in, std::uint32_t entry, LzHistory& h,
                                                              const LzTables& t) noexcept {
    const std::uint32_t symbol = LzLookup::symbol(entry);
    std::uint32_t length, distance;
    unsigned kind = kOwnCodes;
    std::uint32_t coded = 0;
    if (symbol >= 270) {
        if (entry & LzLookup::kResolvedLength) {
            length = LzLookup::length(entry);
        } else {
            const std::uint32_t n = symbol - 270;
            length = kLengthBase[n] + 3 + in.take(kLengthBits[n]);
        }
        const std::uint32_t d = t.lookup.distance(in.bits(), t.dd);
        in.skipEntry(d);
        if (d & LzLookup::kResolvedDistance) {
            distance = LzLookup::distanceOf(d);
        } else {
            const std::uint32_t slot = LzLookup::slot(d);
            distance = kDistanceBase[slot] + 1 + in.take(kDistanceBits[slot]);
        }
        // New matches add only the two far thresholds, not the 0x101 one that repeatLength uses.
        length += (distance >= 0x2000) + (distance >= 0x40000);
    } else if (symbol == 256) {
        kind = kLastMatch;
        length = h.lastLength;
        distance = h.lastDist;
    } else if (symbol < 261) {
        kind = kOldDistance + (symbol - 257);
        // Symbol 257 reads index - 1, the newest distance. For example, with index 6, symbol 258
        // reads slot (6 - 2) & 3 = 0.
        distance = h.oldDist[(h.oldDistIndex - (symbol - 256)) & 3];
        const std::uint32_t l = t.rd.decodeEntry(in.bits());
        in.skipEntry(l);
        const std::uint32_t slot = HuffmanTable::entrySymbol(l);
        // The coded length is kept in the command so that replayMatch can redo the
        // distance-dependent increase.
        coded = kLengthBase[slot] + 2 + in.take(kLengthBits[slot]);
        length = repeatLength(coded, distance);
    } else {
        const std::uint32_t n = symbol - 261;
        length = 2;
        // Symbols 261 and up are length-2 matches with a short distance from their own tables.
        distance = kShortDistanceBase[n] + 1 + in.take(kShortDistanceBits[n]);
    }
    push(h, length, distance);
    return CommandBlock::match(length, distance, kind, coded);
}

std::uint64_t decodeMatch(BitReader& in, std::uint32_t entry, LzHistory& history, const LzTables& tables) noexcept {
    return decodeMatchInline(in, entry, history, tables);
}

// Only repeat kinds look anything up. Commands with their own codes keep their length and distance
// and are only pushed into h.
std::uint64_t replayMatch(std::uint64_t command, LzHistory& h) noexcept {
    const unsigned kind = CommandBlock::kind(command);
    std::uint32_t length = CommandBlock::length(command);
    std::uint32_t distance = CommandBlock::distance(command);
    if (kind == kLastMatch) {
        length = h.lastLength;
        distance = h.lastDist;
    } else if (kind >= kOldDistance) {
        distance = h.oldDist[(h.oldDistIndex - (kind - kOldDistance + 1)) & 3];
        length = repeatLength(CommandBlock::codedLength(command), distance);
    }
    push(h, length, distance);
    return CommandBlock::withMatch(command, length, distance);
}

template <bool kMarked>
[[gnu::always_inline]] inline BitReader lzSteps(BitReader in, BlockWriter& w, std::uint64_t end, LzHistory& history,
                                                const LzTables& tables, StepMarks* marks) noexcept {
    // Locals the compiler keeps in registers across the byte stores. A literal only advances i; a
    // match lowers the stop instead of moving i, so one compare bounds the output either way.
    std::uint8_t* const bytes = w.block_->bytes;
    std::uint64_t* const commands = w.block_->commands;
    std::uint32_t i = w.byteCount_, mark = w.mark_, n = w.commandCount_;
    // This is the byte index at which output would reach end if every step were a literal.
    const std::int64_t start = std::int64_t{i} + static_cast<std::int64_t>(end - w.out_);
    // Each match lowers stop by its length, so the test i < stop bounds literals plus match output
    // against end.
    std::int64_t stop = start;
    // One command is kept for the literal run that closes the block.
    const std::uint32_t lastCommand = CommandBlock::kCommandCapacity - 1;
    // A local copy is used in the loop and written back once, after the loop.
    LzHistory h = history;
    std::uint32_t noted = kMarked ? marks->count : 0;
    const auto note = [&] {
        if constexpr (kMarked) {
            marks->marks[noted++] = {static_cast<std::uint32_t>(in.consumedBits() - marks->origin),
                                     static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(n)};
        }
    };
    constexpr std::uint32_t kFirstNonLiteral = LzLookup::kFirstNonLiteral;
    const LzLookup& lookup = tables.lookup;
    const HuffmanTable& ld = tables.ld;
    // One iteration can note up to three steps. The test n < lastCommand keeps the last command
    // free for closeLiterals.
    while (i < stop && n < lastCommand && (!kMarked || noted + 3 <= marks->capacity) && in.refillFast()) {
        note();
        std::uint32_t c = lookup.literal(in.bits(), ld);
        if (c < kFirstNonLiteral) {
            // A refill leaves 56 bits and a code takes at most 15: room for three literals, but not
            // for a match after one.
            in.skipEntry(c);
            bytes[i++] = static_cast<std::uint8_t>(LzLookup::symbol(c));
            c = lookup.literal(in.bits(), ld);
            if (c >= kFirstNonLiteral) continue;
            note();
            in.skipEntry(c);
            bytes[i++] = static_cast<std::uint8_t>(LzLookup::symbol(c));
            c = lookup.literal(in.bits(), ld);
            if (c >= kFirstNonLiteral) continue;
            note();
            in.skipEntry(c);
            bytes[i++] = static_cast<std::uint8_t>(LzLookup::symbol(c));
            continue;
        }
        // Symbol 269 is a table switch. Its entry is not consumed, and the mark just noted for it
        // is taken back.
        if (LzLookup::symbol(c) == 269) {
            if constexpr (kMarked) --noted;  // not a step: left to the caller
            break;
        }
        in.skipEntry(c);
        const std::uint64_t m = decodeMatchInline(in, c, h, tables);
        // The literals written since the last command are counted into this match, and mark moves
        // past them.
        commands[n++] = m | (i - mark);
        mark = i;
        stop -= CommandBlock::length(m);
    }
    if constexpr (kMarked) marks->count = noted;
    history = h;
    // out_ advances by the literal bytes written plus the total match length, which is start -
    // stop.
    w.out_ += static_cast<std::uint64_t>(std::int64_t{i} - w.byteCount_ + (start - stop));
    w.byteCount_ = i;
    w.mark_ = mark;
    w.commandCount_ = n;
    return in;
}

BitReader lzRun(BitReader in, BlockWriter& w, std::uint64_t end, LzHistory& history, const LzTables& tables) noexcept {
    return lzSteps<false>(in, w, end, history, tables, nullptr);
}

BitReader lzRunMarked(BitReader in, BlockWriter& w, std::uint64_t end, LzHistory& history, const LzTables& tables,
                      StepMarks& marks) noexcept {
    return lzSteps<true>(in, w, end, history, tables, &marks);
}

// This path decodes straight from ld on 16 peeked bits, not through the fast lookup. It needs only
// a 16-bit refill.
LzStep lzStep(BitReader& in, BlockWriter& w, LzHistory& history, const LzTables& tables) noexcept {
    const HuffmanTable::Result r = tables.ld.decode(in.peek16());
    in.skip(r.length);
    if (r.symbol < 256) {
        w.literal(r.symbol);
        return LzStep::Literal;
    }
    if (r.symbol == 269) return LzStep::TableSwitch;
    w.match(decodeMatch(in, std::uint32_t{r.symbol} << 6, history, tables));
    return LzStep::Match;
}

}  // namespace vm
