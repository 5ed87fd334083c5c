#include "archive/rar20_unpacker.h"

#include <algorithm>
#include <new>

#include "archive/crc32.h"
#include "archive/rar20_tables.h"

namespace vm {
namespace {

using rar20::kDistanceBase;
using rar20::kDistanceBits;
using rar20::kLengthBase;
using rar20::kLengthBits;
using rar20::kShortDistanceBase;
using rar20::kShortDistanceBits;

// The bytes live in a ring twice the window's size, so that the half ahead of the decoder is never
// read as history: a copy may write a few bytes past its match's end. Allocated with kRingSlack more
// for copies that end near the ring's end.
constexpr std::uint32_t kRingSize = 2 * Rar20Unpacker::kWindowSize;
constexpr std::uint32_t kRingMask = kRingSize - 1;
constexpr std::uint32_t kRingSlack = 16;

// Alphabets of a table set, in the order their lengths travel.
constexpr std::size_t kLdSize = 298, kDdSize = 48, kRdSize = 28, kBdSize = 19;
constexpr std::size_t kLzTableSize = kLdSize + kDdSize + kRdSize;  // 374
constexpr std::size_t kAudioTableSize = 257;                       // 256 deltas and the table switch

constexpr std::uint32_t kTableSwitch = 269;  // LZ symbol that starts a new table set
constexpr std::uint32_t kAudioSwitch = 256;  // the same in an audio table

// Bytes are handed over once this many are pending, while they are still in the cache. No step
// writes more than 260 bytes, so pending bytes never reach round the ring.
constexpr std::uint64_t kFlushAt = 1u << 16;
static_assert(kFlushAt + 260 < kRingSize);

// A match of length bytes at distance back, into the ring w at pos (not wrapped); returns the
// position after it. Eight bytes at a time where the source is at least that far back (a chunk then
// reads only bytes written before it; the last may write up to seven past the match, ahead of the
// decoder), byte by byte where the match overlaps itself more closely, which repeats a short pattern
// as the format does, or where either end runs round the ring.
[[gnu::always_inline]] inline std::uint64_t copyMatch(std::uint8_t* w, std::uint64_t pos, std::uint32_t length,
                                                      std::uint32_t distance) noexcept {
    // 1..kWindowSize: distance 0 reads the byte a whole window back, as the format's window does.
    distance = ((distance - 1) & (Rar20Unpacker::kWindowSize - 1)) + 1;
    const auto to = static_cast<std::uint32_t>(pos) & kRingMask;
    const std::uint32_t from = (to - distance) & kRingMask;
    if (to + length <= kRingSize && from + length <= kRingSize) {  // chunks may run into the slack
        std::uint8_t* d = w + to;
        const std::uint8_t* s = w + from;
        if (distance >= 8) {
            for (std::uint32_t i = 0; i < length; i += 8) std::memcpy(d + i, s + i, 8);
        } else {
            for (std::uint32_t i = 0; i < length; ++i) d[i] = s[i];
        }
        return pos + length;
    }
    for (std::uint32_t i = 0; i < length; ++i, ++pos)
        w[pos & kRingMask] = w[(static_cast<std::uint32_t>(pos) - distance) & kRingMask];
    return pos;
}

}  // namespace

bool Rar20Unpacker::init() noexcept {
    window_.reset(new (std::nothrow) std::uint8_t[kRingSize + kRingSlack]());
    if (!window_) return false;
    const std::array<std::uint8_t, kLdSize> none{};
    ld_.build(none);
    dd_.build(std::span(none).first(kDdSize));
    rd_.build(std::span(none).first(kRdSize));
    bd_.build(std::span(none).first(kBdSize));
    for (auto& t : md_) t.build(std::span(none).first(kAudioTableSize));
    return true;
}

void Rar20Unpacker::reset() noexcept {
    // Far matches of a fresh entry read zeros; only the bytes written since the last reset need it,
    // and the few a copy wrote past them.
    std::memset(window_.get(), 0, static_cast<std::size_t>(std::min<std::uint64_t>(pos_ + 8, kRingSize + kRingSlack)));
    pos_ = flushed_ = 0;
    prevLengths_.fill(0);
    oldDist_.fill(0);
    oldDistIndex_ = lastDist_ = lastLength_ = 0;
    audio_ = false;
    curChannel_ = 0;
    channelDelta_ = 0;
    for (auto& p : predictors_) p.reset();
}

void Rar20Unpacker::readTables(BitReader& in) noexcept {
    in.refill();
    const std::uint32_t head = in.peek16();
    audio_ = (head & 0x8000) != 0;
    if ((head & 0x4000) == 0) prevLengths_.fill(0);  // a fresh set; otherwise lengths are changes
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
            // Repeats the length before; at the very start there is none, and 0 is repeated.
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
        for (std::size_t c = 0; c < channels_; ++c) md_[c].build(all.subspan(c * kAudioTableSize, kAudioTableSize));
    } else {
        ld_.build(all.subspan(0, kLdSize));
        dd_.build(all.subspan(kLdSize, kDdSize));
        rd_.build(all.subspan(kLdSize + kDdSize, kRdSize));
    }
    // Entries beyond this set keep their earlier values.
    std::copy_n(lengths.begin(), size, prevLengths_.begin());
}

void Rar20Unpacker::flush() noexcept {
    const std::uint64_t n = pos_ - flushed_;
    flushed_ = pos_;
    if (sink_ == nullptr || n == 0) return;
    if (overrun_ || produced_ + n > outputSize_) {
        overrun_ = true;  // nothing more is handed over
        return;
    }
    const auto from = static_cast<std::uint32_t>(pos_ - n) & kRingMask;
    const auto first = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, kRingSize - from));
    const std::span<const std::uint8_t> pieces[2] = {{window_.get() + from, first},
                                                     {window_.get(), static_cast<std::size_t>(n - first)}};
    for (const auto piece : pieces) {
        if (piece.empty()) continue;
        crc_ = crc32(crc_, piece);
        sink_->take(piece);
    }
    produced_ += static_cast<std::uint32_t>(n);
}

std::uint32_t Rar20Unpacker::unpack(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                                    std::uint8_t* output) noexcept {
    if (output == nullptr) return unpack(packed, unpackedSize, solid, static_cast<UnpackSink*>(nullptr));
    BufferSink sink(output);
    return unpack(packed, unpackedSize, solid, &sink);
}

std::uint32_t Rar20Unpacker::unpack(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                                    UnpackSink* sink) noexcept {
    if (!window_) return 0;
    if (!solid) reset();
    sink_ = sink;
    outputSize_ = unpackedSize;
    produced_ = 0;
    overrun_ = false;
    crc_ = 0;

    BitReader in(packed);
    const std::uint64_t bitBudget = (std::uint64_t{packed.size()} + kOverreadBytes) * 8;
    if (!solid) readTables(in);

    std::uint8_t* const w = window_.get();
    // Steps run while the output is short of the entry's size; the last match may overshoot it.
    std::int64_t remaining = std::int64_t{unpackedSize} - 1;
    // In locals: the window's byte stores may alias any member.
    std::uint64_t pos = pos_;
    std::uint64_t flushDue = flushed_ + kFlushAt;
    while (remaining >= 0) {
        if (pos >= flushDue) {
            pos_ = pos;
            flush();
            flushDue = flushed_ + kFlushAt;
        }
        // One refill per step: it leaves 56 bits, and the longest step (a length code with 5 extra
        // bits, a distance code with 16) reads 51. Within eight bytes of the end the refill turns
        // careful, and this is where data that ran out stop the entry.
        if (!in.fastAhead() && in.consumedBits() > bitBudget) break;
        in.refill();

        if (audio_) {
            const HuffmanTable::Result r = md_[curChannel_].decode(in.peek16());
            in.skip(r.length);
            if (r.symbol == kAudioSwitch) {
                readTables(in);
                continue;
            }
            w[pos++ & kRingMask] = predictors_[curChannel_].decode(static_cast<std::uint8_t>(r.symbol), channelDelta_);
            if (++curChannel_ == channels_) curChannel_ = 0;
            --remaining;
            continue;
        }

        const HuffmanTable::Result r = ld_.decode(in.peek16());
        in.skip(r.length);
        const std::uint32_t symbol = r.symbol;
        if (symbol < 256) {
            w[pos++ & kRingMask] = static_cast<std::uint8_t>(symbol);
            --remaining;
            // A code takes at most 15 of the refill's 56 bits: two more literals fit before the next,
            // away from the end of the data, where the budget is checked step by step.
            for (int k = 0; k < 2 && remaining >= 0 && in.fastAhead(); ++k) {
                const HuffmanTable::Result next = ld_.decode(in.peek16());
                if (next.symbol >= 256) break;
                in.skip(next.length);
                w[pos++ & kRingMask] = static_cast<std::uint8_t>(next.symbol);
                --remaining;
            }
            continue;
        }
        if (symbol == kTableSwitch) {
            readTables(in);
            continue;
        }

        std::uint32_t length, distance;
        if (symbol >= 270) {  // a length code, then a distance code, each with extra bits
            const std::uint32_t n = symbol - 270;
            length = kLengthBase[n] + 3 + in.take(kLengthBits[n]);
            const HuffmanTable::Result d = dd_.decode(in.peek16());
            in.skip(d.length);
            const std::uint32_t slot = d.symbol;
            distance = kDistanceBase[slot] + 1 + in.take(kDistanceBits[slot]);
            length += (distance >= 0x2000) + (distance >= 0x40000);
        } else if (symbol == 256) {  // the last match again
            length = lastLength_;
            distance = lastDist_;
        } else if (symbol < 261) {  // one of the last four distances, with a length code
            distance = oldDist_[(oldDistIndex_ - (symbol - 256)) & 3];
            const HuffmanTable::Result l = rd_.decode(in.peek16());
            in.skip(l.length);
            length = kLengthBase[l.symbol] + 2 + in.take(kLengthBits[l.symbol]);
            length += (distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
        } else {  // a short distance, length 2
            const std::uint32_t n = symbol - 261;
            length = 2;
            distance = kShortDistanceBase[n] + 1 + in.take(kShortDistanceBits[n]);
        }
        lastDist_ = distance;
        oldDist_[oldDistIndex_++ & 3] = distance;
        lastLength_ = length;
        pos = copyMatch(w, pos, length, distance);
        remaining -= length;
    }
    pos_ = pos;

    // Reads ahead the table switch that ends this entry, so that the next solid entry starts on the
    // right tables.
    if (packed.size() >= in.consumedBits() / 8 + 5) {
        in.refill();
        const HuffmanTable::Result r = audio_ ? md_[curChannel_].decode(in.peek16()) : ld_.decode(in.peek16());
        in.skip(r.length);
        if (r.symbol == (audio_ ? kAudioSwitch : kTableSwitch)) readTables(in);
    }
    flush();
    sink_ = nullptr;
    return produced_;
}

}  // namespace vm
