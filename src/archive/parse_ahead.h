#pragma once
// The decoder's parser on a thread of its own: while the caller's thread carries out one block of
// commands, the parser already fills the next ones. A block changes hands through a ring of
// kBlocks blocks; each side waits only when the ring is empty or full.
//
// One job at a time: run() posts an entry, executes its blocks as they come and returns when the
// entry's last block is done, so between runs the parser's state belongs to the caller again.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

#include "archive/doorbell.h"
#include "archive/rar20_parser.h"
#include "archive/unpack_commands.h"
#include "archive/unpack_window.h"

namespace vm {

class ParseAhead final : private CommandSink {
 public:
  // Enough blocks for either side to run ahead of the other by a few hundred microseconds. Each
  // is fresh memory, whose first touch is dear on a virtual machine.
  static constexpr std::uint32_t kBlocks = 4;
  // The first block of an entry is handed over after this much output, so the caller starts
  // early; later blocks grow to the full size.
  static constexpr std::uint32_t kFirstBlockBytes = 2048;

  ParseAhead() noexcept = default;
  ~ParseAhead();
  ParseAhead(const ParseAhead&) = delete;
  ParseAhead& operator=(const ParseAhead&) = delete;

  // Allocates the blocks and starts the thread, which parses with parser (it must outlive this
  // object). False when either cannot be had; run() must not be called then.
  bool start(Rar20Parser& parser) noexcept;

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

  void parseJobs() noexcept;  // the thread
  CommandBlock& block(std::uint32_t n) noexcept { return blocks_[n % kBlocks]; }
  // CommandSink, called on the thread.
  CommandBlock& open() noexcept override;
  CommandBlock& submit(CommandBlock& filled) noexcept override;

  Rar20Parser* parser_ = nullptr;
  std::unique_ptr<CommandBlock[]> blocks_;

  // Counters that only grow (modulo 2^32): block n of the stream lives in slot n % kBlocks.
  std::atomic<std::uint32_t> filled_{0};  // blocks the parser handed over
  std::atomic<std::uint32_t> done_{0};    // blocks the caller carried out
  std::atomic<std::uint32_t> posted_{0};  // jobs posted
  std::atomic<bool> stop_{false};
  Job job_;                     // written by the caller before posted_ grows
  std::uint32_t nextFill_ = 0;  // the thread's copy of filled_

  Doorbell parserBell_;  // the thread waits here for a job or a free block
  Doorbell callerBell_;  // the caller waits here for a filled block
  std::thread thread_;
};

}  // namespace vm
