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
#include "archive/lz_scout.h"
#include "archive/lz_steps.h"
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

    // Times the scout's steps were adopted, since construction: for tests and diagnostics.
    std::uint32_t adoptions() const noexcept { return adoptions_; }

    // Parses one entry into blocks for out. A non-solid entry opens with its table set; a solid one
    // continues this parser's state. Stops once the commands stand for unpackedSize bytes (a last
    // match may overshoot: the window refuses such an entry) or the data have run out, then reads
    // ahead the table switch that ends the entry, so the next solid entry starts on the right tables.
    // The entry's first block is handed on after about firstBlockBytes of output, each later one
    // after twice as many as the one before, up to a block's capacity: a consumer on another thread
    // starts early, and then takes blocks seldom.
    //
    // With a scout (lz_scout.h), long LZ stretches are parsed by both: the scout sets out some way
    // ahead, and its steps are adopted where the parser meets them.
    void parse(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid, CommandSink& out,
               std::uint32_t firstBlockBytes, ScoutLink* scout = nullptr) noexcept;

private:
    // The scout's outing, if one is under way.
    struct ScoutTrip {
        ScoutLink* link = nullptr;
        bool out = false;
        bool meeting = false;      // the parser has reached the scout's start: looking for a common step
        std::uint64_t origin = 0;  // the scout's start, in bits
        std::size_t seen = 0;      // records before this one lie behind the parser
    };

    // Sends the scout ahead of in when enough data are left for it to be worth the trip.
    void postScout(ScoutTrip& trip, BitReader& in) noexcept;
    // At a step boundary of the parser's past the scout's start: if the scout passed it too, adopts
    // the scout's steps and moves the reader past them; gives the trip up once the scout's records
    // lie behind.
    void meetScout(ScoutTrip& trip, BitReader& in, BlockWriter& e, LzHistory& history,
                   std::int64_t& remaining) noexcept;
    void dropScout(ScoutTrip& trip, BitReader& in) noexcept;

    // Takes and returns the reader by value so the parse loop's reader never has its address taken
    // and stays in registers across the block stores.
    BitReader readTables(BitReader in) noexcept;

    LzTables lz_;
    HuffmanTable bd_;
    std::array<HuffmanTable, 4> md_;
    AudioCodeTables audioCodes_;
    std::array<std::uint8_t, 4 * 257> prevLengths_{};

    bool audio_ = false;
    std::uint32_t channels_ = 1;
    std::uint32_t curChannel_ = 0;
    LzHistory history_;
    std::uint32_t adoptions_ = 0;
};

}  // namespace vm
