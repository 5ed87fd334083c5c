#pragma once
// Parsing LZ data ahead of the parser, from a byte of the entry's data that no step is known to
// start at. Huffman codes fall into step by themselves: parsing from a wrong bit position reads a
// few garbage steps, then lands on a true step boundary and from there on reads what the parser
// will read. The parser, arriving at the scout's start, looks among the scout's first recorded
// step boundaries for one it reaches too; from that step on the scout's commands are the entry's,
// save for matches that repeat earlier distances, which the scout took from its own history and
// the parser replays under the true one (adopt()).
//
// The scout parses with a copy of the tables in force when it set out and stops before any table
// switch, so its work is only worth something if the parser meets no table switch before the
// meeting point either (the parser's to check).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "archive/bit_reader.h"
#include "archive/lz_steps.h"
#include "archive/unpack_commands.h"

namespace vm {

// Where a scout takes its blocks from, as it needs them.
class BlockSource {
public:
    // A free block, or null when there is none at the moment.
    virtual CommandBlock* take() noexcept = 0;

protected:
    ~BlockSource() = default;
};

class LzScout final : private CommandSink {
public:
    // Blocks a scout may fill before the parser takes them.
    static constexpr std::size_t kMaxBlocks = 12;
    // Step boundaries recorded for the meeting, those of the first block: codes of many lengths
    // fall into step within a few dozen steps, codes of nearly one length (data that do not
    // compress) may take thousands.
    static constexpr std::uint32_t kRecords = CommandBlock::kByteCapacity;

    // Readies the next outing, with the tables in force; the scout must not be working.
    void prepare(const LzTables& tables) noexcept {
        tables_ = tables;
        published_.store(0, std::memory_order_relaxed);
        recording_.store(true, std::memory_order_relaxed);
    }
    // Sets out from bit from of packed with the prepared tables, to stop within 8 bytes of byte
    // until at the latest. It takes up to kMaxBlocks blocks from source as it fills them, and holds
    // them until the parser adopts them or lets them go.
    void begin(std::span<const std::uint8_t> packed, std::uint64_t from, std::size_t until,
               BlockSource& source) noexcept;

    enum class Progress {
        Working,  // more to do
        Waiting,  // more to do once source has a block
        Done,     // stopped for good: at a table switch, at its limit, or at kMaxBlocks blocks
    };
    // Parses about budget more bytes of output.
    Progress work(std::uint32_t budget) noexcept;
    // Ends the scout where it stands (a step boundary), closing its last block.
    void end() noexcept;

    // The records so far, bit positions counted from the scout's start; safe to read from another
    // thread while the scout works.
    std::span<const StepMark> records() const noexcept {
        return {records_.data(), published_.load(std::memory_order_acquire)};
    }
    // Whether more records may come.
    bool recording() const noexcept { return recording_.load(std::memory_order_acquire); }

    // After end(): the blocks the scout filled, in order.
    std::span<CommandBlock* const> blocks() const noexcept { return {blocks_.data(), used_}; }
    // After end(): where the parser goes on after adopting the scout's steps.
    std::uint64_t endBit() const noexcept { return endBit_; }

    struct Adoption {
        std::uint64_t output = 0;    // bytes the adopted steps stand for
        LzHistory history;           // the match history after them
        std::size_t firstBlock = 0;  // blocks before this one hold no adopted step
    };
    // After end(): makes the scout's blocks hold the entry's steps from the one that starts at
    // record r on, given the true history there: the steps before it are cut off, and matches that
    // repeat earlier distances are replayed until the scout's history agrees with the true one.
    Adoption adopt(const StepMark& r, LzHistory truth) noexcept;

private:
    CommandBlock& open() noexcept override;
    CommandBlock& submit(CommandBlock& filled) noexcept override;
    void stopRecording() noexcept { recording_.store(false, std::memory_order_release); }

    BitReader in_{{}};
    LzTables tables_;
    LzHistory history_;  // the scout's own, from nothing at its start
    std::optional<BlockWriter> writer_;
    std::uint64_t origin_ = 0;
    std::uint64_t endBit_ = 0;

    BlockSource* source_ = nullptr;
    std::array<CommandBlock*, kMaxBlocks> blocks_{};  // taken, in order
    std::size_t used_ = 0;

    std::array<StepMark, kRecords> records_;
    std::atomic<std::uint32_t> published_{0};
    std::atomic<bool> recording_{false};
};

// How far ahead the scout sets out, in bytes of packed data.
struct ScoutPlan {
    // Far enough that the meeting, the only work the parser and the scout share, is rare; near
    // enough that the scout's blocks hold what it parses by then.
    std::size_t lead = 48 * 1024;
    // The scout only sets out where it can parse at least this much before its limit.
    std::size_t minRun = 16 * 1024;
};

// The parser's side of a scout that works on another thread (see ParseAhead). Each post() is
// followed by one halt() and then one settle().
class ScoutLink {
public:
    static constexpr std::size_t kNone = ~std::size_t{0};

    virtual const ScoutPlan& plan() const noexcept = 0;
    // The scout, for prepare() before a post, records() while it is out, and adopt() after a halt.
    virtual LzScout& scout() noexcept = 0;
    // Sends the prepared scout out (see LzScout::begin).
    virtual void post(std::span<const std::uint8_t> packed, std::uint64_t from, std::size_t until) noexcept = 0;
    // Stops the scout and waits until it has ended.
    virtual void halt() noexcept = 0;
    // Queues the scout's blocks from first on for execution, after the blocks the parser has
    // handed over so far, and lets the others go; kNone lets all go.
    virtual void settle(std::size_t first) noexcept = 0;

protected:
    ~ScoutLink() = default;
};

}  // namespace vm
