#include "archive/rar20_parser.h"

#include <algorithm>

namespace vm {
namespace {

// Alphabets of one LZ table set, in transmission order.
constexpr std::size_t kLdSize = 298, kDdSize = 48, kRdSize = 28, kBdSize = 19;
constexpr std::size_t kLzTableSize = kLdSize + kDdSize + kRdSize;  // 374
constexpr std::size_t kAudioTableSize = 257;                       // 256 deltas + table switch

// The scout stops this far before the data's end, so that the parser finds the entry's end itself.
constexpr std::size_t kScoutTail = 64;
// While meeting the scout, the parser looks for a common step boundary after about this much
// output at a time.
constexpr std::int64_t kMeetStride = 256;
// The parser gives up a meeting this far past the scout's start: the codes have not fallen into
// step within the scout's records, or the scout never got going...
constexpr std::uint64_t kGiveUpBits = std::uint64_t{1} << 17;
// ...or this far past the scout's last record while it is still recording: it lags behind.
constexpr std::uint64_t kBehindBits = 4096;

static_assert(kAudioCodeSlack <= CommandBlock::kByteSlack);

}  // namespace

Rar20Parser::Rar20Parser() noexcept {
    const std::array<std::uint8_t, kLdSize> none{};
    lz_.ld.build(none);
    lz_.dd.build(std::span(none).first(kDdSize));
    lz_.rd.build(std::span(none).first(kRdSize));
    lz_.build();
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
        for (std::size_t c = 0; c < channels_; ++c) md_[c].build(all.subspan(c * kAudioTableSize, kAudioTableSize));
        audioCodes_.build(md_, channels_);
    } else {
        lz_.ld.build(all.subspan(0, kLdSize));
        lz_.dd.build(all.subspan(kLdSize, kDdSize));
        lz_.rd.build(all.subspan(kLdSize + kDdSize, kRdSize));
        lz_.build();
    }
    // Entries beyond this set keep their earlier values.
    std::copy_n(lengths.begin(), size, prevLengths_.begin());
    return in;
}

void Rar20Parser::postScout(ScoutTrip& trip, BitReader& in) noexcept {
    const std::size_t at = static_cast<std::size_t>(in.consumedBits() / 8);
    const ScoutPlan& plan = trip.link->plan();
    const std::size_t until = in.size() > kScoutTail ? in.size() - kScoutTail : 0;
    if (at + plan.lead + plan.minRun > until) return;
    const std::size_t from = at + plan.lead;
    trip.link->scout().prepare(lz_);
    trip.link->post(in.data(), std::uint64_t{from} * 8, until);
    trip.out = true;
    trip.meeting = false;
    trip.origin = std::uint64_t{from} * 8;
    trip.seen = 0;
    // The fast loops stop short of the scout's start, where the meeting begins.
    in.limitFast(from);
}

void Rar20Parser::dropScout(ScoutTrip& trip, BitReader& in) noexcept {
    trip.link->halt();
    trip.link->settle(ScoutLink::kNone);
    trip.out = false;
    trip.meeting = false;
    in.limitFast(in.size());
}

void Rar20Parser::meetScout(ScoutTrip& trip, BitReader& in, BlockWriter& e, LzHistory& history,
                            std::int64_t& remaining) noexcept {
    LzScout& scout = trip.link->scout();
    const std::uint64_t at = in.consumedBits();
    if (at < trip.origin) return;
    const std::uint64_t offset = at - trip.origin;
    const std::span<const StepMark> records = scout.records();
    const auto next = std::lower_bound(records.begin() + static_cast<std::ptrdiff_t>(trip.seen), records.end(), offset,
                                       [](const StepMark& m, std::uint64_t o) { return m.bit < o; });
    trip.seen = static_cast<std::size_t>(next - records.begin());
    if (next != records.end() && next->bit == offset) {
        // A step boundary of both: from here on the scout read what the parser would.
        const StepMark meeting = *next;
        trip.link->halt();
        e.submit(false);
        const LzScout::Adoption a = scout.adopt(meeting, history);
        // Steps past the entry's end are the parser's to find; such a trip is given up.
        const bool fits = static_cast<std::int64_t>(a.output) <= remaining;
        trip.link->settle(fits ? a.firstBlock : ScoutLink::kNone);
        trip.out = false;
        trip.meeting = false;
        if (fits) {
            ++adoptions_;
            remaining -= static_cast<std::int64_t>(a.output);
            e.advance(a.output);
            history = a.history;
            in.seek(scout.endBit());
        }
        return;
    }
    // Past every boundary the scout recorded: it is done recording, or lags behind the parser and
    // will not catch up. Or so far past its start that the codes will not fall into step.
    const bool passed =
        next == records.end() && (!scout.recording() || records.empty() || offset > records.back().bit + kBehindBits);
    if (passed || offset > kGiveUpBits) dropScout(trip, in);
}

void Rar20Parser::parse(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid, CommandSink& out,
                        std::uint32_t firstBlockBytes, ScoutLink* scout) noexcept {
    BitReader in(packed);
    const std::uint64_t bitBudget = (std::uint64_t{packed.size()} + kOverreadBytes) * 8;
    in.refill();
    if (!solid) in = readTables(in);

    BlockWriter e(out, firstBlockBytes);
    // Steps run while remaining >= 0, i.e. while the output is short of the entry's size.
    std::int64_t remaining = std::int64_t{unpackedSize} - 1;
    // The match history in a local: block stores are byte stores, which may alias any member.
    LzHistory history = history_;
    ScoutTrip trip{scout};

    while (remaining >= 0) {
        if (e.full()) e.submit(false);
        if (!in.refillFast()) {
            if (trip.out && !trip.meeting) {
                // Short of the scout's start: from here on the parser looks for it between runs.
                trip.meeting = true;
                in.limitFast(in.size());
                continue;
            }
            if (in.consumedBits() > bitBudget) break;  // the data ran out long ago
            in.refillSlow();
        }

        if (audio_) {
            e.closeLiterals();
            const auto limit = static_cast<std::size_t>(std::min<std::int64_t>(remaining + 1, e.audioRoom()));
            std::uint8_t* const to = e.free();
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

        if (trip.link != nullptr && !trip.out) postScout(trip, in);

        // A run of steps free of these checks while every step starts before the end of the entry (an
        // iteration of the run may take three literals, so it starts two bytes before) and fits the
        // block. While meeting the scout, short runs, each ending on a step boundary to look for.
        std::int64_t room = std::min(remaining - 1, e.lzRoom());
        if (trip.meeting) room = std::min<std::int64_t>(room, kMeetStride);
        const std::uint64_t before = e.out();
        const std::uint64_t bitsBefore = in.consumedBits();
        if (room > 0) in = lzRun(in, e, e.out() + static_cast<std::uint64_t>(room), history, lz_);
        // Nothing read (a table switch comes next, or the entry's end is near): the one step below
        // runs on this iteration's checks.
        if (in.consumedBits() == bitsBefore && lzStep(in, e, history, lz_) == LzStep::TableSwitch) {
            if (trip.out) dropScout(trip, in);  // its tables are stale
            in = readTables(in);
        }
        remaining -= static_cast<std::int64_t>(e.out() - before);
        if (trip.meeting && trip.out) meetScout(trip, in, e, history, remaining);
    }
    if (trip.out) dropScout(trip, in);
    history_ = history;

    // Read ahead the table switch that ends this entry, so the next solid entry starts on the right
    // tables.
    if (packed.size() >= in.consumedBits() / 8 + 5) {
        in.refill();
        const HuffmanTable::Result r = audio_ ? md_[curChannel_].decode(in.peek16()) : lz_.ld.decode(in.peek16());
        in.skip(r.length);
        if (r.symbol == (audio_ ? 256u : 269u)) in = readTables(in);
    }
    e.submit(true);
}

}  // namespace vm
