#include "archive/parse_ahead.h"

#include <sched.h>

#include <new>
#include <system_error>

namespace vm {

ParseAhead::~ParseAhead() {
    if (!thread_.joinable()) return;
    stop_.store(true, std::memory_order_release);
    parserBell_.ring();
    thread_.join();
}

bool ParseAhead::start(Rar20Parser& parser, const ScoutPlan& plan) noexcept {
    parser_ = &parser;
    plan_ = plan;
    // Untouched pages cost nothing: the scout's blocks only when it sets out.
    blocks_.reset(new (std::nothrow) CommandBlock[kBlocks + kScoutBlocks]);
    if (blocks_ == nullptr) return false;
    for (std::uint32_t i = 0; i < kScoutBlocks; ++i) scoutFree_[i] = &blocks_[kBlocks + i];
    scoutFreeCount_ = kScoutBlocks;
    const int callerCpu = sched_getcpu();
    try {
        thread_ = std::thread([this, callerCpu] {
            leaveCpu(callerCpu);
            parseJobs();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// A new thread may start on its creator's processor, and two threads that keep handing work to
// each other can stay there for many milliseconds while another processor idles. Moving away
// once, by a brief affinity that leaves out the creator's processor, puts them apart.
void ParseAhead::leaveCpu(int callerCpu) noexcept {
    cpu_set_t allowed;
    if (callerCpu < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    if (CPU_COUNT(&allowed) < 2 || !CPU_ISSET(callerCpu, &allowed)) return;
    cpu_set_t others = allowed;
    CPU_CLR(callerCpu, &others);
    if (sched_setaffinity(0, sizeof others, &others) == 0) (void)sched_setaffinity(0, sizeof allowed, &allowed);
}

// The caller's thread ------------------------------------------------------------------------

void ParseAhead::run(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                     UnpackWindow& window) noexcept {
    job_ = {packed, unpackedSize, solid};
    posted_.fetch_add(1, std::memory_order_release);
    parserBell_.ring();

    std::uint32_t n = done_.load(std::memory_order_relaxed);
    for (;;) {
        tendScout();
        if (filled_.load(std::memory_order_acquire) != n) {
            CommandBlock* const b = queue_[n % kQueue];
            window.execute(*b);
            const bool last = b->last;
            if (b < &blocks_[kBlocks]) {
                parserFreed_.store(parserFreed_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            } else {
                scoutFree_[scoutFreeCount_++] = b;
            }
            done_.store(++n, std::memory_order_release);
            parserBell_.ring();
            if (last) {
                tendScout();  // the parser let its last scout go before this block
                return;
            }
            continue;
        }
        if (scouting_) {
            const LzScout::Progress p = scout_.work(kScoutBudget);
            if (p == LzScout::Progress::Done) {
                scout_.end();
                scouting_ = false;
            }
            // A scout waiting for a block gets one back from the queue, which the bell announces.
            if (p != LzScout::Progress::Waiting) continue;
        }
        callerBell_.wait([&] { return filled_.load(std::memory_order_acquire) != n || scoutCalls(); });
    }
}

bool ParseAhead::scoutCalls() const noexcept {
    const std::uint32_t posted = scoutPosted_.load(std::memory_order_acquire);
    const std::uint32_t asked = haltAsked_.load(std::memory_order_acquire);
    return scoutSettled_.load(std::memory_order_acquire) != settledSeen_ || posted != scoutBegun_ ||
           asked != scoutHalted_.load(std::memory_order_relaxed);
}

void ParseAhead::tendScout() noexcept {
    // Outing k is settled before outing k + 1 is posted, but the two may be seen in either order.
    const std::uint32_t settled = scoutSettled_.load(std::memory_order_acquire);
    if (settled != settledSeen_) {
        const std::span<CommandBlock* const> filled = scout_.blocks();
        for (std::size_t i = 0; i < filled.size() && i < settleFirst_; ++i) scoutFree_[scoutFreeCount_++] = filled[i];
        settledSeen_ = settled;
    }
    const std::uint32_t posted = scoutPosted_.load(std::memory_order_acquire);
    if (posted != scoutBegun_ && settledSeen_ == scoutBegun_) {
        scout_.begin(scoutJob_.packed, scoutJob_.from, scoutJob_.until, *this);
        scoutBegun_ = posted;
        scouting_ = true;
    }
    const std::uint32_t asked = haltAsked_.load(std::memory_order_acquire);
    if (asked != scoutHalted_.load(std::memory_order_relaxed) && asked == scoutBegun_) {
        if (scouting_) scout_.end();
        scouting_ = false;
        scoutHalted_.store(asked, std::memory_order_release);
        parserBell_.ring();
    }
}

CommandBlock* ParseAhead::take() noexcept { return scoutFreeCount_ > 0 ? scoutFree_[--scoutFreeCount_] : nullptr; }

// The parser's thread ------------------------------------------------------------------------

void ParseAhead::parseJobs() noexcept {
    std::uint32_t taken = 0;
    for (;;) {
        parserBell_.wait(
            [&] { return stop_.load(std::memory_order_acquire) || posted_.load(std::memory_order_acquire) != taken; });
        if (stop_.load(std::memory_order_acquire)) return;
        ++taken;
        const Job job = job_;
        parser_->parse(job.packed, job.unpackedSize, job.solid, *this, kFirstBlockBytes, this);
    }
}

void ParseAhead::queue(CommandBlock& block) noexcept {
    queue_[nextFill_ % kQueue] = &block;
    filled_.store(++nextFill_, std::memory_order_release);
    callerBell_.ring();
}

CommandBlock& ParseAhead::open() noexcept {
    // The parser's blocks come back in the order they were queued.
    parserBell_.wait([&] { return parserTaken_ - parserFreed_.load(std::memory_order_acquire) < kBlocks; });
    return blocks_[parserTaken_++ % kBlocks];
}

CommandBlock& ParseAhead::submit(CommandBlock& filled) noexcept {
    queue(filled);
    if (filled.last) return filled;  // not filled again: the job is over
    return open();
}

void ParseAhead::post(std::span<const std::uint8_t> packed, std::uint64_t from, std::size_t until) noexcept {
    scoutJob_ = {packed, from, until};
    scoutPosted_.fetch_add(1, std::memory_order_release);
    callerBell_.ring();
}

void ParseAhead::halt() noexcept {
    const std::uint32_t outing = scoutPosted_.load(std::memory_order_relaxed);
    haltAsked_.store(outing, std::memory_order_release);
    callerBell_.ring();
    parserBell_.wait([&] { return scoutHalted_.load(std::memory_order_acquire) == outing; });
}

void ParseAhead::settle(std::size_t first) noexcept {
    const std::span<CommandBlock* const> filled = scout_.blocks();
    for (std::size_t i = first; i < filled.size(); ++i) queue(*filled[i]);
    settleFirst_ = first;
    scoutSettled_.fetch_add(1, std::memory_order_release);
    callerBell_.ring();
}

}  // namespace vm
