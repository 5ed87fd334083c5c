#include "archive/rar20_parser.h"

#include <algorithm>

#include "archive/rar20_tables.h"

namespace vm {
namespace {

using rar20::kDistanceBase;
using rar20::kDistanceBits;
using rar20::kLengthBase;
using rar20::kLengthBits;
using rar20::kShortDistanceBase;
using rar20::kShortDistanceBits;

// Alphabets of one LZ table set, in transmission order.
constexpr std::size_t kLdSize = 298, kDdSize = 48, kRdSize = 28, kBdSize = 19;
constexpr std::size_t kLzTableSize = kLdSize + kDdSize + kRdSize;  // 374
constexpr std::size_t kAudioTableSize = 257;                        // 256 deltas + table switch

// Longest output of one LZ step: a match of 224 + 31 + 2 + 3 bytes.
constexpr std::int64_t kMaxStep = 260;

static_assert(kAudioCodeSlack <= CommandBlock::kByteSlack);

}  // namespace

// The block being filled: bytes [0, byteCount) of its store are taken, those from mark on by no
// command yet (literals that the next command will take first).
struct Rar20Parser::Emitter {
  // A step of the careful path takes at most one byte and two commands (a match and the literal
  // run before it); a fast LZ run needs room for a few commands beyond its last full step.
  static constexpr std::uint32_t kReserveBytes = 8;
  static constexpr std::uint32_t kReserveCommands = 2 * kMaxStep;

  Emitter(CommandSink& s, std::uint32_t firstBlockBytes) noexcept
      : sink(s), target(std::clamp<std::uint32_t>(firstBlockBytes, 1, CommandBlock::kByteCapacity)) {
    start(sink.open());
  }

  void start(CommandBlock& b) noexcept {
    block = &b;
    byteCount = mark = commandCount = 0;
    blockStart = out;
  }
  std::uint32_t bytesLeft() const noexcept { return CommandBlock::kByteCapacity - byteCount; }
  std::uint32_t commandsLeft() const noexcept { return CommandBlock::kCommandCapacity - commandCount; }
  std::uint64_t targetLeft() const noexcept { return blockStart + target - out; }  // when not full()

  bool full() const noexcept {
    return bytesLeft() < kReserveBytes || commandsLeft() < kReserveCommands ||
           out - blockStart >= target;
  }
  // Output a fast LZ run may reach before its last step: that step may add three literals or one
  // match of up to kMaxStep bytes, and its commands must leave one for the closing literal run.
  std::int64_t lzRoom() const noexcept {
    return std::min<std::int64_t>({std::int64_t{bytesLeft()} - 3,
                                   2 * (std::int64_t{commandsLeft()} - 1) - kMaxStep,
                                   static_cast<std::int64_t>(targetLeft())});
  }
  // Bytes an audio run may take.
  std::uint32_t audioRoom() const noexcept {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytesLeft(), targetLeft()));
  }

  void closeLiterals() noexcept {
    if (byteCount == mark) return;
    block->commands[commandCount++] = CommandBlock::lz(byteCount - mark, 0, 0);
    mark = byteCount;
  }
  void literal(std::uint32_t symbol) noexcept {
    block->bytes[byteCount++] = static_cast<std::uint8_t>(symbol);
    ++out;
  }
  void match(std::uint32_t length, std::uint32_t distance) noexcept {
    block->commands[commandCount++] = CommandBlock::lz(byteCount - mark, length, distance);
    mark = byteCount;
    out += length;
  }
  // count coded deltas just written at byteCount, after closeLiterals().
  void audio(std::uint32_t count, unsigned channels, unsigned first) noexcept {
    block->commands[commandCount++] = CommandBlock::audio(count, channels, first);
    byteCount += count;
    mark = byteCount;
    out += count;
  }

  void submit(bool last) noexcept {
    closeLiterals();
    block->commandCount = commandCount;
    block->last = last;
    if (last) {
      sink.submit(*block);
      return;
    }
    start(sink.submit(*block));
    target = std::min(2 * target, CommandBlock::kByteCapacity);
  }

  CommandSink& sink;
  CommandBlock* block = nullptr;
  std::uint32_t byteCount = 0, mark = 0, commandCount = 0;
  std::uint64_t out = 0;         // output bytes the entry's commands stand for so far
  std::uint64_t blockStart = 0;  // out when the block was opened
  std::uint32_t target;          // output after which the block is handed on
};

Rar20Parser::Rar20Parser() noexcept {
  const std::array<std::uint8_t, kLdSize> none{};
  ld_.build(none);
  dd_.build(std::span(none).first(kDdSize));
  rd_.build(std::span(none).first(kRdSize));
  bd_.build(std::span(none).first(kBdSize));
  for (auto& t : md_) t.build(std::span(none).first(kAudioTableSize));
  audioCodes_.build(md_, 4);
}

void Rar20Parser::reset() noexcept {
  audio_ = false;
  curChannel_ = 0;
  history_ = LzHistory{};
  prevLengths_.fill(0);
}

BitReader Rar20Parser::readTables(BitReader in) noexcept {
  in.refill();
  const std::uint32_t head = in.peek16();
  audio_ = (head & 0x8000) != 0;
  if ((head & 0x4000) == 0) prevLengths_.fill(0);  // fresh set; else lengths are deltas
  in.skip(2);

  std::size_t size = kLzTableSize;
  if (audio_) {
    channels_ = ((head >> 12) & 3) + 1;
    if (curChannel_ >= channels_) curChannel_ = 0;
    in.skip(2);
    size = channels_ * kAudioTableSize;
  }

  std::array<std::uint8_t, kBdSize> bitLengths{};
  for (auto& l : bitLengths) {
    in.refill();
    l = static_cast<std::uint8_t>(in.take(4));
  }
  bd_.build(bitLengths);

  std::array<std::uint8_t, 4 * kAudioTableSize> lengths{};
  for (std::size_t i = 0; i < size;) {
    in.refill();
    const HuffmanTable::Result r = bd_.decode(in.peek16());
    in.skip(r.length);
    if (r.symbol < 16) {
      lengths[i] = static_cast<std::uint8_t>((r.symbol + prevLengths_[i]) & 0xF);
      ++i;
    } else if (r.symbol == 16) {
      // Repeat of the previous length; at the very start there is none, and 0 is repeated.
      const std::size_t n = in.take(2) + 3;
      const std::uint8_t v = i > 0 ? lengths[i - 1] : 0;
      for (std::size_t k = 0; k < n && i < size; ++k) lengths[i++] = v;
    } else {
      const std::size_t n = r.symbol == 17 ? in.take(3) + 3 : in.take(7) + 11;
      for (std::size_t k = 0; k < n && i < size; ++k) lengths[i++] = 0;
    }
  }

  const std::span<const std::uint8_t> all(lengths);
  if (audio_) {
    for (std::size_t c = 0; c < channels_; ++c)
      md_[c].build(all.subspan(c * kAudioTableSize, kAudioTableSize));
    audioCodes_.build(md_, channels_);
  } else {
    ld_.build(all.subspan(0, kLdSize));
    dd_.build(all.subspan(kLdSize, kDdSize));
    rd_.build(all.subspan(kLdSize + kDdSize, kRdSize));
  }
  // Entries beyond this set keep their earlier values.
  std::copy_n(lengths.begin(), size, prevLengths_.begin());
  return in;
}

[[gnu::always_inline]] inline Rar20Parser::Match Rar20Parser::decodeMatch(
    BitReader& in, std::uint32_t symbol, LzHistory& h) noexcept {
  Match m;
  if (symbol >= 270) {
    const std::uint32_t n = symbol - 270;
    m.length = kLengthBase[n] + 3 + in.take(kLengthBits[n]);
    const std::uint32_t d = dd_.decodeEntry(in.bits());
    in.skipEntry(d);
    const std::uint32_t slot = HuffmanTable::entrySymbol(d);
    m.distance = kDistanceBase[slot] + 1 + in.take(kDistanceBits[slot]);
    m.length += (m.distance >= 0x2000) + (m.distance >= 0x40000);
  } else if (symbol == 256) {
    m = {h.lastLength, h.lastDist};
  } else if (symbol < 261) {
    m.distance = h.oldDist[(h.oldDistIndex - (symbol - 256)) & 3];
    const std::uint32_t l = rd_.decodeEntry(in.bits());
    in.skipEntry(l);
    const std::uint32_t slot = HuffmanTable::entrySymbol(l);
    m.length = kLengthBase[slot] + 2 + in.take(kLengthBits[slot]);
    m.length += (m.distance >= 0x101) + (m.distance >= 0x2000) + (m.distance >= 0x40000);
  } else {
    const std::uint32_t n = symbol - 261;
    m = {2, kShortDistanceBase[n] + 1 + in.take(kShortDistanceBits[n])};
  }
  h.lastDist = m.distance;
  h.oldDist[h.oldDistIndex++ & 3] = m.distance;
  h.lastLength = m.length;
  return m;
}

[[gnu::always_inline]] inline BitReader Rar20Parser::lzRun(BitReader in, Emitter& e,
                                                           std::uint64_t end,
                                                           LzHistory& history) noexcept {
  // Locals the compiler keeps in registers across the byte stores. A literal only advances i; a
  // match lowers the stop instead of moving i, so one compare bounds the output either way.
  std::uint8_t* const bytes = e.block->bytes;
  std::uint64_t* const commands = e.block->commands;
  std::uint32_t i = e.byteCount, mark = e.mark, n = e.commandCount;
  const std::int64_t start = std::int64_t{i} + static_cast<std::int64_t>(end - e.out);
  std::int64_t stop = start;
  // Entries below this are literals.
  constexpr std::uint32_t kFirstNonLiteral = 256u << 6;
  while (i < stop && in.refillFast()) {
    std::uint32_t c = ld_.decodeEntry(in.bits());
    if (c < kFirstNonLiteral) {
      // A refill leaves 56 bits and a code takes at most 15: room for three literals, but not
      // for a match after one.
      in.skipEntry(c);
      bytes[i++] = static_cast<std::uint8_t>(HuffmanTable::entrySymbol(c));
      c = ld_.decodeEntry(in.bits());
      if (c >= kFirstNonLiteral) continue;
      in.skipEntry(c);
      bytes[i++] = static_cast<std::uint8_t>(HuffmanTable::entrySymbol(c));
      c = ld_.decodeEntry(in.bits());
      if (c >= kFirstNonLiteral) continue;
      in.skipEntry(c);
      bytes[i++] = static_cast<std::uint8_t>(HuffmanTable::entrySymbol(c));
      continue;
    }
    const std::uint32_t symbol = HuffmanTable::entrySymbol(c);
    if (symbol == 269) break;  // the tables change: left to the caller
    in.skipEntry(c);
    const Match m = decodeMatch(in, symbol, history);
    commands[n++] = CommandBlock::lz(i - mark, m.length, m.distance);
    mark = i;
    stop -= m.length;
  }
  e.out += static_cast<std::uint64_t>(std::int64_t{i} - e.byteCount + (start - stop));
  e.byteCount = i;
  e.mark = mark;
  e.commandCount = n;
  return in;
}

void Rar20Parser::parse(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize,
                        bool solid, CommandSink& out, std::uint32_t firstBlockBytes) noexcept {
  BitReader in(packed);
  const std::uint64_t bitBudget = (std::uint64_t{packed.size()} + kOverreadBytes) * 8;
  in.refill();
  if (!solid) in = readTables(in);

  Emitter e(out, firstBlockBytes);
  // Steps run while remaining >= 0, i.e. while the output is short of the entry's size.
  std::int64_t remaining = std::int64_t{unpackedSize} - 1;
  // The match history in a local: block stores are byte stores, which may alias any member.
  LzHistory history = history_;

  while (remaining >= 0) {
    if (e.full()) e.submit(false);
    if (!in.refillFast()) {
      if (in.consumedBits() > bitBudget) break;  // the data ran out long ago
      in.refillSlow();
    }

    if (audio_) {
      e.closeLiterals();
      const auto limit =
          static_cast<std::size_t>(std::min<std::int64_t>(remaining + 1, e.audioRoom()));
      std::uint8_t* const to = e.block->bytes + e.byteCount;
      AudioCodeRun run;
      switch (channels_) {
        case 1: run = parseAudioCodes<1>(in, audioCodes_, curChannel_, limit, to); break;
        case 2: run = parseAudioCodes<2>(in, audioCodes_, curChannel_, limit, to); break;
        case 3: run = parseAudioCodes<3>(in, audioCodes_, curChannel_, limit, to); break;
        default: run = parseAudioCodes<4>(in, audioCodes_, curChannel_, limit, to); break;
      }
      if (run.count > 0) {
        const auto count = static_cast<std::uint32_t>(run.count);
        e.audio(count, channels_, curChannel_);
        remaining -= count;
        curChannel_ = (curChannel_ + count) % channels_;
      }
      if (run.tableSwitch) {
        in = readTables(in);
        continue;
      }
      if (run.count > 0) continue;
      // Within 8 bytes of the data's end: one code, the careful way, on this iteration's checks.
      const HuffmanTable::Result r = md_[curChannel_].decode(in.peek16());
      in.skip(r.length);
      if (r.symbol == 256) {
        in = readTables(in);
        continue;
      }
      *to = static_cast<std::uint8_t>(r.symbol);
      e.audio(1, channels_, curChannel_);
      if (++curChannel_ == channels_) curChannel_ = 0;
      --remaining;
      continue;
    }

    // A run of steps free of these checks while every step starts before the end of the entry (an
    // iteration of the run may take three literals, so it starts two bytes before) and fits the
    // block.
    const std::int64_t room = std::min(remaining - 1, e.lzRoom());
    if (room > 0) {
      const std::uint64_t before = e.out;
      in = lzRun(in, e, e.out + static_cast<std::uint64_t>(room), history);
      remaining -= static_cast<std::int64_t>(e.out - before);
      if (e.out != before) continue;
      // Nothing parsed (a table switch comes next): the one step below runs on this iteration's
      // checks.
    }

    const HuffmanTable::Result r = ld_.decode(in.peek16());
    in.skip(r.length);
    if (r.symbol < 256) {
      e.literal(r.symbol);
      --remaining;
    } else if (r.symbol == 269) {
      in = readTables(in);
    } else {
      const Match m = decodeMatch(in, r.symbol, history);
      e.match(m.length, m.distance);
      remaining -= m.length;
    }
  }
  history_ = history;

  // Read ahead the table switch that ends this entry, so the next solid entry starts on the right
  // tables.
  if (packed.size() >= in.consumedBits() / 8 + 5) {
    in.refill();
    const HuffmanTable::Result r =
        audio_ ? md_[curChannel_].decode(in.peek16()) : ld_.decode(in.peek16());
    in.skip(r.length);
    if (r.symbol == (audio_ ? 256u : 269u)) in = readTables(in);
  }
  e.submit(true);
}

}  // namespace vm
