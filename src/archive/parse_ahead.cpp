#include "archive/parse_ahead.h"

#include <new>
#include <system_error>

namespace vm {

ParseAhead::~ParseAhead() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  parserBell_.ring();
  thread_.join();
}

bool ParseAhead::start(Rar20Parser& parser) noexcept {
  parser_ = &parser;
  blocks_.reset(new (std::nothrow) CommandBlock[kBlocks]);
  if (blocks_ == nullptr) return false;
  try {
    thread_ = std::thread([this] { parseJobs(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ParseAhead::run(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                     UnpackWindow& window) noexcept {
  job_ = {packed, unpackedSize, solid};
  posted_.fetch_add(1, std::memory_order_release);
  parserBell_.ring();

  std::uint32_t n = done_.load(std::memory_order_relaxed);
  for (;;) {
    callerBell_.wait([&] { return filled_.load(std::memory_order_acquire) != n; });
    const CommandBlock& b = block(n);
    window.execute(b);
    const bool last = b.last;
    done_.store(++n, std::memory_order_release);
    parserBell_.ring();
    if (last) return;
  }
}

void ParseAhead::parseJobs() noexcept {
  std::uint32_t taken = 0;
  for (;;) {
    parserBell_.wait([&] {
      return stop_.load(std::memory_order_acquire) ||
             posted_.load(std::memory_order_acquire) != taken;
    });
    if (stop_.load(std::memory_order_acquire)) return;
    ++taken;
    const Job job = job_;
    parser_->parse(job.packed, job.unpackedSize, job.solid, *this, kFirstBlockBytes);
  }
}

CommandBlock& ParseAhead::open() noexcept {
  // A slot is free once the caller has carried out the block that last used it.
  parserBell_.wait(
      [&] { return nextFill_ - done_.load(std::memory_order_acquire) < kBlocks; });
  return block(nextFill_);
}

CommandBlock& ParseAhead::submit(CommandBlock& filled) noexcept {
  filled_.store(++nextFill_, std::memory_order_release);
  callerBell_.ring();
  if (filled.last) return filled;  // not filled again: the job is over
  return open();
}

}  // namespace vm
