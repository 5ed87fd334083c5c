#pragma once
// The bit-stream half of the RAR 2.0 decoder: table sets, LZ symbols with their match history, and
// the multimedia mode's coded deltas, turned into command blocks (unpack_commands.h) for the window
// to carry out. Everything a solid stream carries from entry to entry on this side (the tables,
// the last distances, the mode and the current audio channel) lives here.
//
// Untrusted input: any packed bytes parse without reading out of bounds. Data that run out stop
// the entry once more than kOverreadBytes of zero padding have been consumed, so a lying size
// cannot spin the parser.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/audio_code_parse.h"
#include "archive/bit_reader.h"
#include "archive/huffman_table.h"
#include "archive/unpack_commands.h"

namespace vm {

class Rar20Parser {
 public:
  static constexpr std::size_t kOverreadBytes = 8;

  Rar20Parser() noexcept;
  Rar20Parser(const Rar20Parser&) = delete;
  Rar20Parser& operator=(const Rar20Parser&) = delete;

  // Forgets what a solid stream carries; a non-solid entry starts from here.
  void reset() noexcept;

  // Parses one entry into blocks for out. A non-solid entry opens with its table set; a solid one
  // continues this parser's state. Stops once the commands stand for unpackedSize bytes (a last
  // match may overshoot: the window refuses such an entry) or the data have run out, then reads
  // ahead the table switch that ends the entry, so the next solid entry starts on the right tables.
  // The entry's first block is handed on after about firstBlockBytes of output, each later one
  // after twice as many as the one before, up to a block's capacity: a consumer on another thread
  // starts early, and then takes blocks seldom.
  void parse(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
             CommandSink& out, std::uint32_t firstBlockBytes) noexcept;

 private:
  struct Emitter;

  // The last four distances, the last match and where the next distance goes.
  struct LzHistory {
    std::array<std::uint32_t, 4> oldDist{};
    std::uint32_t oldDistIndex = 0;  // counts up without bound; used modulo 4
    std::uint32_t lastDist = 0;
    std::uint32_t lastLength = 0;
  };
  struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
  };

  // Takes and returns the reader by value so the parse loop's reader never has its address taken
  // and stays in registers across the block stores.
  BitReader readTables(BitReader in) noexcept;
  // The rest of a match symbol after its code (>= 256, not 269): extra bits, the distance code, the
  // history; needs a refilled reader. Updates the history as the format does.
  Match decodeMatch(BitReader& in, std::uint32_t symbol, LzHistory& history) noexcept;
  // LZ steps while the output count is below end and the input holds 8 more bytes; stops before a
  // table switch. Literals go to e's store, matches become commands.
  BitReader lzRun(BitReader in, Emitter& e, std::uint64_t end, LzHistory& history) noexcept;

  HuffmanTable ld_, dd_, rd_, bd_;
  std::array<HuffmanTable, 4> md_;
  AudioCodeTables audioCodes_;
  std::array<std::uint8_t, 4 * 257> prevLengths_{};

  bool audio_ = false;
  std::uint32_t channels_ = 1;
  std::uint32_t curChannel_ = 0;
  LzHistory history_;
};

}  // namespace vm
