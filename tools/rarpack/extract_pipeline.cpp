/*
 * Hands decoded entries from the decoder's thread to a writer thread through a fixed pool of
 * chunks. On the decoder side, begin, write and end only queue steps: write copies bytes into the
 * current chunk and sends it as a Data step when it is full or when the entry ends. On the writer
 * thread, run takes steps in queue order and perform applies them to the TreeWriter, then returns
 * each Data chunk to the free list. mutex_ guards the queue, the free list, the counters of queued
 * chunks and the idle and closing flags. current_ and filled_ are used only by the decoder side,
 * and open_, why_ and the counts only by the writer.
 */
#include "rarpack/extract_pipeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vm::rarpack {
namespace {

// Text printed after FAILED for a non-Ok status; a value outside the listed ones falls through to
// "failed".
const char* statusText(MediaEntryStatus s)
{
    switch (s) {
    case MediaEntryStatus::Ok:
        return "ok";
    case MediaEntryStatus::CrcMismatch:
        return "CRC mismatch or wrong password";
    case MediaEntryStatus::Unsupported:
        return "unsupported unpack version";
    case MediaEntryStatus::Damaged:
        return "damaged";
    case MediaEntryStatus::OutOfMemory:
        return "out of memory";
    }
    return "failed";
}

} // namespace

ExtractPipeline::ExtractPipeline(TreeWriter& tree)
    : tree_(tree)
{
    // If the pool cannot be had, the free list stays empty and no thread starts, so ready() is
    // false and finish returns at once.
    if (!memory_.allocate(kChunkSize * kChunks))
        return;
    // Taken from the back, chunk 0 first.
    for (std::size_t i = kChunks; i > 0; --i)
        free_.push_back(i - 1);
    // ready() is true exactly when this assignment ran, which only happens after the pool was
    // allocated.
    writer_ = std::thread([this] { run(); });
}

// Joining here keeps the writer thread from outliving the members it reads.
ExtractPipeline::~ExtractPipeline() { finish(); }

void ExtractPipeline::finish()
{
    // Reached on a second call, or when the thread never started.
    if (!writer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        // Clearing writerIdle_ stops push or takeFreeChunk from sending a second wake-up. run
        // drains every queued step before it sees closing_ with an empty queue and returns.
        closing_ = true;
        writerIdle_ = false;
    }
    work_.notify_one();
    writer_.join();
}

// Only Data steps count toward the wake threshold. With kWakeChunks 4, an idle writer sleeps
// through Begin, End and three Data pushes, and the fourth Data push wakes it.
void ExtractPipeline::push(Step step)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (step.kind == StepKind::Data)
            ++queuedChunks_;
        steps_.push_back(std::move(step));
        // Woken once a batch is ready rather than per step: each wake-up of an idle thread costs
        // both threads system time, which a second busy core turns into wall time.
        wake = writerIdle_ && queuedChunks_ >= kWakeChunks;
        // Clearing the flag under the lock records that a wake-up is on its way, so later pushes
        // do not notify again.
        if (wake)
            writerIdle_ = false;
    }
    if (wake)
        work_.notify_one();
}

std::size_t ExtractPipeline::takeFreeChunk()
{
    std::unique_lock lock(mutex_);
    if (free_.empty() && writerIdle_) {
        // Not reached while a batch is smaller than the pool, but the decoder must never wait on
        // a writer that is not coming.
        writerIdle_ = false;
        work_.notify_one();
    }
    // Sleeps until run returns a chunk; the predicate absorbs spurious wake-ups.
    space_.wait(lock, [this] { return !free_.empty(); });
    const std::size_t chunk = free_.back();
    free_.pop_back();
    return chunk;
}

void ExtractPipeline::sendChunk()
{
    // No chunk is being filled, for example for an empty entry or one whose size is a multiple of
    // kChunkSize, so nothing is sent.
    if (current_ == kChunks)
        return;
    Step step;
    step.kind = StepKind::Data;
    step.chunk = current_;
    step.size = filled_;
    // Resetting before the push makes the next write take a fresh chunk; the sent chunk is the
    // writer's until run frees it.
    current_ = kChunks;
    filled_ = 0;
    push(std::move(step));
}

bool ExtractPipeline::begin(const MediaEntryInfo& info)
{
    Step step;
    step.kind = StepKind::Begin;
    step.name = info.name;
    step.directory = info.directory();
    push(std::move(step));
    return true;
}

void ExtractPipeline::write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        if (current_ == kChunks)
            current_ = takeFreeChunk();
        // Example: with 100 KiB already in the chunk and 300 KiB given, 156 KiB fill the chunk and
        // it is sent, then the other 144 KiB go into a newly taken chunk.
        const std::size_t n = std::min(bytes.size(), kChunkSize - filled_);
        std::memcpy(memory_.data() + current_ * kChunkSize + filled_, bytes.data(), n);
        filled_ += n;
        bytes = bytes.subspan(n);
        if (filled_ == kChunkSize)
            sendChunk();
    }
}

bool ExtractPipeline::end(const MediaEntryInfo& info, MediaEntryStatus status)
{
    // The partial last chunk goes first, so the End step follows all of the entry's data in the
    // queue.
    sendChunk();
    Step step;
    step.kind = StepKind::End;
    step.name = info.name;
    step.directory = info.directory();
    if (status != MediaEntryStatus::Ok)
        step.failure = statusText(status);
    push(std::move(step));
    return true;
}

void ExtractPipeline::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (steps_.empty()) {
            if (closing_)
                return;
            // writerIdle_ is set only here, under the lock and just before waiting, so a notify is
            // sent only when the writer is asleep.
            writerIdle_ = true;
            work_.wait(lock);
        }
        writerIdle_ = false;
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (step.kind == StepKind::Data)
            --queuedChunks_;
        // Unlocked during the file work, so the decoder can queue steps and take chunks meanwhile.
        lock.unlock();
        perform(step);
        lock.lock();
        // The chunk is freed only after perform, because its bytes are read from the pool until
        // then.
        if (step.kind == StepKind::Data) {
            free_.push_back(step.chunk);
            space_.notify_one();
        }
    }
}

void ExtractPipeline::perform(Step& step)
{
    switch (step.kind) {
    case StepKind::Begin:
        ++total_;
        why_.clear();
        // A directory opens no file, so open_ is false for it and its Data steps, if any, are
        // ignored.
        open_ = !step.directory && tree_.beginFile(step.name, why_) == 0;
        return;
    case StepKind::Data:
        if (open_)
            open_ = tree_.append({memory_.data() + step.chunk * kChunkSize, step.size}, why_) == 0;
        return;
    case StepKind::End:
        // A non-Ok status discards the temporary file, and its text replaces any write error in
        // why_.
        if (!step.failure.empty()) {
            tree_.abandonFile();
            why_ = step.failure;
        } else if (step.directory ? tree_.makeDirectory(step.name, why_) == 0
                                  : open_ && tree_.commitFile(why_) == 0) {
            return;
        }
        // Counted and printed by the writer, so the report follows archive order.
        ++failed_;
        std::printf("FAILED %s (%s)\n", step.name.c_str(), why_.c_str());
        return;
    }
}

} // namespace vm::rarpack
