#include "archive/audio_code_parse.h"

#include <algorithm>

namespace vm {

void AudioCodeTables::build(const std::array<HuffmanTable, 4>& md, unsigned channels) noexcept {
  md_ = &md;
  for (unsigned c = 0; c < channels && c < 4; ++c) codes_[c].build(md[c]);
}

struct AudioCodeParser {
  // Out of line, so the hot path's table index is one shift of the bit buffer. The reader goes
  // by value, so the hot path's reader never has its address taken and stays in registers.
  [[gnu::noinline]] static BitReader longCode(BitReader in, const HuffmanTable& table,
                                              std::uint32_t& symbol) noexcept {
    const HuffmanTable::Result r = table.decode(in.peek16());
    in.skip(r.length);
    symbol = r.symbol;
    return in;
  }

  [[gnu::always_inline]] static inline std::uint32_t code(BitReader& in, const AudioCodeTable& codes,
                                                          const HuffmanTable& table) noexcept {
    const std::uint32_t e = codes.entry(in.peek16());
    if (AudioCodeTable::length(e) == 0) [[unlikely]] {
      std::uint32_t symbol;
      in = longCode(in, table, symbol);
      return symbol;
    }
    in.skipEntry(e);
    return AudioCodeTable::symbol(e);
  }

  template <unsigned C>
  static AudioCodeRun run(BitReader& reader, const AudioCodeTables& t, unsigned first,
                          std::size_t limit, std::uint8_t* out) noexcept {
    BitReader in = reader;  // a local the compiler keeps in registers across the byte stores
    AudioCodeRun r;
    unsigned c = first;
    // A refill leaves at least 56 bits and a code takes at most 15: three codes per refill.
    while (r.count < limit && in.refillFast()) {
      const std::size_t n = std::min<std::size_t>(3, limit - r.count);
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t s = code(in, t.codes_[c], (*t.md_)[c]);
        if (s == 256) {
          r.tableSwitch = true;
          reader = in;
          return r;
        }
        out[r.count++] = static_cast<std::uint8_t>(s);
        if (++c == C) c = 0;
      }
    }
    reader = in;
    return r;
  }
};

template <unsigned C>
AudioCodeRun parseAudioCodes(BitReader& in, const AudioCodeTables& tables, unsigned first,
                             std::size_t limit, std::uint8_t* out) noexcept {
  return AudioCodeParser::run<C>(in, tables, first, limit, out);
}

#define VM_AUDIO_CODES(C)                                                                     \
  template AudioCodeRun parseAudioCodes<C>(BitReader&, const AudioCodeTables&, unsigned,     \
                                           std::size_t, std::uint8_t*) noexcept;
VM_AUDIO_CODES(1)
VM_AUDIO_CODES(2)
VM_AUDIO_CODES(3)
VM_AUDIO_CODES(4)
#undef VM_AUDIO_CODES

}  // namespace vm
