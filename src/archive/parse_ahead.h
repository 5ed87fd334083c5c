#pragma once
// The decoder's parser on a thread of its own: while the caller's thread carries out one block of
// commands, the parser already fills the next ones. Blocks change hands through a queue; each side
// waits only when there is nothing to take or nowhere to write.
//
// In long LZ stretches the parser alone would leave the caller's thread mostly waiting, so the
// caller's thread also scouts (lz_scout.h): between blocks it parses ahead from where the parser
// sent the scout, and the parser adopts the scout's steps where they meet. The scout's blocks join
// the queue behind the parser's own blocks up to the meeting.
//
// One job at a time: run() posts an entry, executes its blocks as they come and returns when the
// entry's last block is done, so between runs the parser's state belongs to the caller again.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

#include "archive/doorbell.h"
#include "archive/lz_scout.h"
#include "archive/rar20_parser.h"
#include "archive/unpack_commands.h"
#include "archive/unpack_window.h"

namespace vm {

class ParseAhead final : private CommandSink, private ScoutLink, private BlockSource {
public:
    // The parser's own blocks: enough for either side to run ahead of the other by a few hundred
    // microseconds. Each is fresh memory, whose first touch is dear on a virtual machine.
    static constexpr std::uint32_t kBlocks = 4;
    // The first block of an entry is handed over after this much output, so the caller starts
    // early; later blocks grow to the full size.
    static constexpr std::uint32_t kFirstBlockBytes = 2048;
    // Output the caller's thread scouts between looks at the queue: the parser waits for the scout
    // to stop for at most about this long.
    static constexpr std::uint32_t kScoutBudget = 2048;

    ParseAhead() noexcept = default;
    ~ParseAhead();
    ParseAhead(const ParseAhead&) = delete;
    ParseAhead& operator=(const ParseAhead&) = delete;

    // Allocates the blocks and starts the thread, which parses with parser (it must outlive this
    // object) and sends the scout out as plan says. False when either cannot be had; run() must not
    // be called then.
    bool start(Rar20Parser& parser, const ScoutPlan& plan) noexcept;

    // Parses an entry (see Rar20Parser::parse) on the thread and carries out its blocks in window on
    // the caller's thread, which must have begun the entry.
    void run(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
             UnpackWindow& window) noexcept;

private:
    struct Job {
        std::span<const std::uint8_t> packed;
        std::uint32_t unpackedSize = 0;
        bool solid = false;
    };
    struct ScoutJob {
        std::span<const std::uint8_t> packed;
        std::uint64_t from = 0;
        std::size_t until = 0;
    };
    static constexpr std::uint32_t kScoutBlocks = LzScout::kMaxBlocks;
    static constexpr std::uint32_t kQueue = kBlocks + kScoutBlocks;  // every block at once

    void parseJobs() noexcept;  // the thread
    static void leaveCpu(int callerCpu) noexcept;
    void queue(CommandBlock& block) noexcept;

    // CommandSink, called on the thread.
    CommandBlock& open() noexcept override;
    CommandBlock& submit(CommandBlock& filled) noexcept override;

    // ScoutLink, called on the thread.
    const ScoutPlan& plan() const noexcept override { return plan_; }
    LzScout& scout() noexcept override { return scout_; }
    void post(std::span<const std::uint8_t> packed, std::uint64_t from, std::size_t until) noexcept override;
    void halt() noexcept override;
    void settle(std::size_t first) noexcept override;

    // The caller's side of the scout: takes back what the parser let go, sets the scout out, and
    // stops it when asked.
    void tendScout() noexcept;
    bool scoutCalls() const noexcept;
    // BlockSource, for the scout on the caller's thread.
    CommandBlock* take() noexcept override;

    Rar20Parser* parser_ = nullptr;
    // kBlocks for the parser, then kScoutBlocks for the scout.
    std::unique_ptr<CommandBlock[]> blocks_;

    // Counters that only grow (modulo 2^32). Block n of the queue sits in queue_[n % kQueue].
    std::array<CommandBlock*, kQueue> queue_{};
    std::atomic<std::uint32_t> filled_{0};       // blocks the parser queued
    std::atomic<std::uint32_t> done_{0};         // blocks the caller carried out
    std::atomic<std::uint32_t> parserFreed_{0};  // of those, the parser's own
    std::atomic<std::uint32_t> posted_{0};       // jobs posted
    std::atomic<bool> stop_{false};
    Job job_;                        // written by the caller before posted_ grows
    std::uint32_t nextFill_ = 0;     // the thread's copy of filled_
    std::uint32_t parserTaken_ = 0;  // the parser's blocks it has opened

    // Scout outing k: posted, halted and settled by the parser, begun and halted by the caller.
    ScoutPlan plan_;
    LzScout scout_;
    ScoutJob scoutJob_;                // written before scoutPosted_ grows
    std::size_t settleFirst_ = kNone;  // written before scoutSettled_ grows
    std::atomic<std::uint32_t> scoutPosted_{0};
    std::atomic<std::uint32_t> haltAsked_{0};
    std::atomic<std::uint32_t> scoutHalted_{0};
    std::atomic<std::uint32_t> scoutSettled_{0};
    // The caller's side.
    std::uint32_t scoutBegun_ = 0;
    std::uint32_t settledSeen_ = 0;
    bool scouting_ = false;  // the scout has work left
    std::array<CommandBlock*, kScoutBlocks> scoutFree_{};
    std::size_t scoutFreeCount_ = 0;

    Doorbell parserBell_;  // the thread waits here for a job, a free block or a halted scout
    Doorbell callerBell_;  // the caller waits here for a block or the scout's orders
    std::thread thread_;
};

}  // namespace vm
