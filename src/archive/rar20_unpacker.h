#pragma once
// Decoder of RAR 2.0 compressed entries (unpack versions 13..20): LZ77 over a 1 MiB window with
// Huffman-coded literals, lengths and distances, and the multimedia mode that codes byte deltas of
// up to four interleaved channels through adaptive predictors.
//
// Two halves do the work: the parser reads the bit stream into command blocks, the window carries
// them out and hands the bytes on. Nothing the parser decides depends on a decoded byte, so for a
// large entry the parser runs ahead on a second thread while the caller's thread executes, and
// scouts ahead through long LZ stretches between blocks (see ParseAhead and LzScout); small
// entries, and machines with one processor, run both halves in turn on the caller's thread. The
// sink is only ever called on the caller's thread.
//
// One instance serves one extraction request. Entries of a solid archive are fed in archive order;
// a solid entry continues the window, the tables and the match history of the one before it, a
// non-solid entry starts from a cleared state.
//
// Untrusted input: any packed bytes decode without reading or writing out of bounds. Corrupt data
// yield wrong bytes (the caller's CRC check rejects them); data that run out stop decoding once more
// than kOverreadBytes of zero padding have been consumed, so a lying size cannot spin the decoder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "archive/parse_ahead.h"
#include "archive/rar20_parser.h"
#include "archive/unpack_commands.h"
#include "archive/unpack_window.h"

namespace vm {

class Rar20Unpacker {
public:
    static constexpr std::uint32_t kWindowSize = UnpackWindow::kWindowSize;
    static constexpr std::uint32_t kRingSize = UnpackWindow::kRingSize;
    static constexpr std::size_t kOverreadBytes = Rar20Parser::kOverreadBytes;

    // Entries whose packed data reach this size are parsed on a second thread: below it, starting
    // the thread and handing blocks over cost more than they save.
    static constexpr std::size_t kParseAheadBytes = 64 * 1024;

    // When the parser runs on a second thread.
    enum class ParseThread {
        ForLargeEntries,  // from kParseAheadBytes on, where the machine has a second processor
        Never,
        Always,  // every entry: for tests of the threaded path
    };

    Rar20Unpacker() noexcept;
    ~Rar20Unpacker();
    Rar20Unpacker(const Rar20Unpacker&) = delete;
    Rar20Unpacker& operator=(const Rar20Unpacker&) = delete;

    // Allocates the window. False when memory is short; unpack must not be called then. The thread
    // starts with the first entry that uses it; without it the entry decodes on the caller's thread.
    // With the thread, the caller's thread scouts as plan says (tests send it out often).
    bool init(ParseThread use = ParseThread::ForLargeEntries, const ScoutPlan& plan = {}) noexcept;

    // Decodes one entry from packed and hands its bytes to sink, never more than unpackedSize in all;
    // sink is null for an entry decoded only to carry a solid stream forward. Returns the number of
    // bytes handed over; anything but unpackedSize means the data were cut short or overran their size.
    std::uint32_t unpack(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                         UnpackSink* sink) noexcept;
    // The same into output, a buffer of unpackedSize bytes (or null).
    std::uint32_t unpack(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                         std::uint8_t* output) noexcept;

    // CRC-32 of the bytes the last unpack handed over, computed as they were handed over.
    std::uint32_t outputCrc() const noexcept { return window_.crc(); }

    // Times the scout's steps were adopted so far: for tests and diagnostics.
    std::uint32_t scoutAdoptions() const noexcept { return parser_.adoptions(); }

private:
    class InlineSteps;

    bool parseAhead(std::size_t packedSize) noexcept;

    Rar20Parser parser_;
    UnpackWindow window_;
    std::unique_ptr<CommandBlock> block_;  // for the halves in turn
    ParseThread use_ = ParseThread::ForLargeEntries;
    ScoutPlan plan_;
    // Started on first use, and dropped for good if it cannot be had. Declared last: its thread
    // uses parser_, so it stops first.
    std::unique_ptr<ParseAhead> ahead_;
    bool aheadFailed_ = false;
};

}  // namespace vm
