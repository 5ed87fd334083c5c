#include "archive/lz_scout.h"

#include <algorithm>

namespace vm {

void LzScout::begin(std::span<const std::uint8_t> packed, std::uint64_t from, std::size_t until,
                    BlockSource& source) noexcept {
    in_ = BitReader(packed);
    in_.limitFast(until);
    in_.seek(from);
    history_ = LzHistory{};
    origin_ = from;
    endBit_ = from;
    source_ = &source;
    used_ = 0;
    writer_.reset();
}

// The writer opens, and moves on to, the block work() has just taken.
CommandBlock& LzScout::open() noexcept { return *blocks_[used_ - 1]; }
CommandBlock& LzScout::submit(CommandBlock&) noexcept { return *blocks_[used_ - 1]; }

LzScout::Progress LzScout::work(std::uint32_t budget) noexcept {
    if (!writer_) {
        CommandBlock* const b = source_->take();
        if (b == nullptr) return Progress::Waiting;
        blocks_[used_++] = b;
        writer_.emplace(static_cast<CommandSink&>(*this), CommandBlock::kByteCapacity);
    }
    BlockWriter& w = *writer_;
    const std::uint64_t goal = w.out() + budget;
    while (w.out() < goal) {
        if (w.full()) {
            // Records hold positions in the first block only.
            stopRecording();
            if (used_ == kMaxBlocks) return Progress::Done;
            CommandBlock* const b = source_->take();
            if (b == nullptr) return Progress::Waiting;
            blocks_[used_++] = b;
            w.submit(false);
        }
        if (!in_.refillFast()) return Progress::Done;  // at its limit
        const std::uint64_t end =
            w.out() + static_cast<std::uint64_t>(std::min<std::int64_t>(w.lzRoom(), goal - w.out()));
        const std::uint64_t before = in_.consumedBits();
        if (recording()) {
            StepMarks marks{origin_, records_.data(), published_.load(std::memory_order_relaxed), kRecords};
            in_ = lzRunMarked(in_, w, end, history_, tables_, marks);
            published_.store(marks.count, std::memory_order_release);
            if (marks.count + 3 > kRecords) {
                stopRecording();
                continue;
            }
        } else {
            in_ = lzRun(in_, w, end, history_, tables_);
        }
        // Nothing read: a table switch comes next, which the parser reads itself.
        if (in_.consumedBits() == before) return Progress::Done;
    }
    return Progress::Working;
}

void LzScout::end() noexcept {
    stopRecording();
    endBit_ = in_.consumedBits();
    if (writer_) writer_->close();
    writer_.reset();
}

LzScout::Adoption LzScout::adopt(const StepMark& r, LzHistory truth) noexcept {
    Adoption a;
    for (std::size_t b = 0; b < used_; ++b) a.output += blocks_[b]->output;

    // Cut off the steps before r: the first block's commands before it, and the literals after
    // them that steps before r wrote.
    CommandBlock& first = *blocks_[0];
    std::uint32_t taken = 0, trimmed = 0;
    for (std::uint32_t c = 0; c < r.commandCount; ++c) {
        const std::uint64_t command = first.commands[c];
        taken += CommandBlock::count(command);
        trimmed += CommandBlock::count(command) + CommandBlock::length(command);
    }
    const std::uint32_t pending = r.byteCount - taken;
    trimmed += pending;
    a.output -= trimmed;
    first.output -= trimmed;
    if (r.commandCount < first.commandCount) {
        first.commands[r.commandCount] -= pending;  // the count field, in the low bits
        first.firstCommand = r.commandCount;
        first.firstByte = r.byteCount;
    } else {
        a.firstBlock = 1;  // r ends the first block
    }

    // Replay matches under the true history until four in a row come out as the scout read them:
    // then both histories hold the same last four distances and the same last match, and every
    // later match reads the same from either.
    LzHistory& h = truth;
    unsigned agreeing = 0;
    for (std::size_t b = a.firstBlock; b < used_; ++b) {
        CommandBlock& block = *blocks_[b];
        for (std::uint32_t c = block.firstCommand; c < block.commandCount; ++c) {
            const std::uint64_t command = block.commands[c];
            // Literal runs have neither length nor kind; a repeat of the last match may have length 0.
            if (CommandBlock::length(command) == 0 && CommandBlock::kind(command) == 0) continue;
            const std::uint64_t replayed = replayMatch(command, h);
            if (replayed == command) {
                if (++agreeing == 4) {
                    a.history = history_;
                    return a;
                }
                continue;
            }
            agreeing = 0;
            a.output += CommandBlock::length(replayed);
            a.output -= CommandBlock::length(command);
            block.commands[c] = replayed;
            block.output += CommandBlock::length(replayed) - CommandBlock::length(command);
        }
    }
    a.history = h;
    return a;
}

}  // namespace vm
