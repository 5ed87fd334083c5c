#pragma once
// The Huffman half of the RAR 2.0 multimedia mode: reading a run of coded deltas, apart from the
// predictors that turn them into bytes (audio_run.h). The two halves share nothing but the coded
// bytes, so the predictors may run later, or on another thread.
//
// Each code is read with the table of its channel: code i of a run that starts on channel first
// belongs to channel (first + i) % C. Symbols 0..255 are coded deltas; symbol 256 switches tables.

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/audio_code_groups.h"
#include "archive/bit_reader.h"
#include "archive/huffman_table.h"

namespace vm {

// The lookup tables of one audio table set, derived from its channels' Huffman tables; rebuilt at
// every table switch. A lookup reads up to six codes (audio_code_groups.h). The Huffman tables
// stay the one statement of the format's rule: codes the lookup does not answer are decoded by
// them.
class AudioCodeTables {
public:
    // md[0..channels) are the channels' tables; they must outlive this object's use. channels is the
    // C that parseAudioCodes is called with.
    void build(const std::array<HuffmanTable, 4>& md, unsigned channels) noexcept;

private:
    friend struct AudioCodeParser;
    AudioCodeGroups groups_;
    const std::array<HuffmanTable, 4>* md_ = nullptr;
};

struct AudioCodeRun {
    std::size_t count = 0;     // codes read and written to out
    bool tableSwitch = false;  // stopped after consuming symbol 256, the code after the count read
};

// Bytes parseAudioCodes may write past out[limit - 1]. Codes are stored several at a time, so bytes
// past the last code read may be overwritten up to there.
inline constexpr std::size_t kAudioCodeSlack = 8;

// Reads up to limit codes of a C-channel block (C = 1..4) whose next code belongs to channel
// first (< C) and writes their symbols to out. Stops early after consuming symbol 256, or before a
// code when the reader is within 8 bytes of the end of its data (the caller's careful path reads
// those). Reads exactly the codes, and leaves the reader exactly where, one-at-a-time decoding
// with HuffmanTable::decode would.
template <unsigned C>
AudioCodeRun parseAudioCodes(BitReader& in, const AudioCodeTables& tables, unsigned first, std::size_t limit,
                             std::uint8_t* out) noexcept;

#define VM_AUDIO_CODES(C)                                                                                      \
    extern template AudioCodeRun parseAudioCodes<C>(BitReader&, const AudioCodeTables&, unsigned, std::size_t, \
                                                    std::uint8_t*) noexcept;
VM_AUDIO_CODES(1)
VM_AUDIO_CODES(2)
VM_AUDIO_CODES(3)
VM_AUDIO_CODES(4)
#undef VM_AUDIO_CODES

}  // namespace vm
