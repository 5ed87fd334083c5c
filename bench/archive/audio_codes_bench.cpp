// Reading multimedia codes: parseAudioCodes beside its first version (one code per lookup of an
// 11-bit table), on the same stream in the same run; and building its tables, as at every table
// switch, beside building the first version's. Streams are coded as the packer codes the corpus'
// multimedia entries: the predictors' coded deltas of a light map (3 channels) and of the organ
// recording (4 channels), one Huffman table per channel from their counts, at most 15 bits. The
// 1-channel stream codes the organ's left high bytes, an 8-bit mono sound.
// "old" is the first version, "new" the current one.
//   ninja -C build bench_archive && build/bench/archive/bench_archive --benchmark_filter=AudioCodes
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/audio_code_parse.h"
#include "archive/bit_reader.h"
#include "archive/huffman_table.h"
#include "bench_corpus.h"
#include "rarpack/audio_model.h"
#include "rarpack/bit_writer.h"
#include "rarpack/huffman_builder.h"

namespace {

using vm::AudioCodeRun;
using vm::BitReader;
using vm::HuffmanTable;

// parseAudioCodes as it started: one code per lookup of an 11-bit table.
namespace first {

// Every code of up to 11 bits answered by one load; entry: bits 0..5 length (0: longer), bits
// 6..14 symbol.
class CodeTable {
public:
    static constexpr unsigned kBits = 11;
    void build(const HuffmanTable& table) noexcept {
        for (std::uint32_t slot = 0; slot < entries_.size(); ++slot) {
            const HuffmanTable::Result r = table.decode(slot << (16 - kBits));
            entries_[slot] = static_cast<std::uint16_t>(r.length <= kBits ? r.symbol << 6 | r.length : 0);
        }
    }
    std::uint32_t entry(std::uint32_t window) const noexcept { return entries_[window >> (16 - kBits)]; }
    static constexpr std::uint32_t length(std::uint32_t entry) noexcept { return entry & 63; }
    static constexpr std::uint32_t symbol(std::uint32_t entry) noexcept { return entry >> 6; }

private:
    std::array<std::uint16_t, 1u << kBits> entries_{};
};

[[gnu::noinline]] BitReader longCode(BitReader in, const HuffmanTable& table, std::uint32_t& symbol) noexcept {
    const HuffmanTable::Result r = table.decode(in.peek16());
    in.skip(r.length);
    symbol = r.symbol;
    return in;
}

[[gnu::always_inline]] inline std::uint32_t code(BitReader& in, const first::CodeTable& codes,
                                                 const HuffmanTable& table) noexcept {
    const std::uint32_t e = codes.entry(in.peek16());
    if (first::CodeTable::length(e) == 0) [[unlikely]] {
        std::uint32_t symbol;
        in = longCode(in, table, symbol);
        return symbol;
    }
    in.skipEntry(e);
    return first::CodeTable::symbol(e);
}

template <unsigned C>
[[gnu::noinline]] AudioCodeRun parse(BitReader& reader, const std::array<first::CodeTable, 4>& codes,
                                     const std::array<HuffmanTable, 4>& md, unsigned first, std::size_t limit,
                                     std::uint8_t* out) noexcept {
    BitReader in = reader;
    AudioCodeRun r;
    unsigned c = first;
    while (r.count < limit && in.refillFast()) {
        const std::size_t n = std::min<std::size_t>(3, limit - r.count);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t s = code(in, codes[c], md[c]);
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

}  // namespace first

struct Stream {
    unsigned channels = 0;
    std::vector<std::uint8_t> symbols;  // coded deltas, channel i % channels
    std::vector<std::uint8_t> packed;   // their codes, then zero bytes past the reader's margin
    std::array<HuffmanTable, 4> md{};
    std::array<first::CodeTable, 4> codes{};
    double bitsPerCode = 0;
};

Stream code(const std::vector<std::uint8_t>& bytes, unsigned channels) {
    Stream s;
    s.channels = channels;
    vm::rarpack::AudioModel model;
    s.symbols.reserve(bytes.size());
    std::vector<std::array<std::uint32_t, 257>> freq(channels);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned>(i % channels);
        s.symbols.push_back(model.encode(c, bytes[i]));
        ++freq[c][s.symbols.back()];
    }
    std::vector<std::array<std::uint8_t, 257>> lengths(channels);
    std::vector<std::array<std::uint16_t, 257>> canonical(channels);
    for (unsigned c = 0; c < channels; ++c) {
        freq[c][256] = 1;  // the table switch keeps a code, as in the packer's blocks
        vm::rarpack::buildCodeLengths(freq[c], vm::rarpack::kMaxCodeLength, lengths[c]);
        vm::rarpack::buildCanonicalCodes(lengths[c], canonical[c]);
        s.md[c].build(lengths[c]);
        s.codes[c].build(s.md[c]);
    }
    vm::rarpack::BitWriter w;
    for (std::size_t i = 0; i < s.symbols.size(); ++i) {
        const auto c = static_cast<unsigned>(i % channels);
        w.put(canonical[c][s.symbols[i]], lengths[c][s.symbols[i]]);
    }
    s.bitsPerCode = static_cast<double>(w.bitCount()) / static_cast<double>(s.symbols.size());
    s.packed = w.finish();
    s.packed.resize(s.packed.size() + 16, 0);
    return s;
}

std::vector<std::uint8_t> entry(const std::string& name) {
    for (const auto& e : vm::bench::sceneLikeCorpus())
        if (e.name == name) return e.data;
    return {};
}

const Stream& stream(unsigned channels) {
    static const std::array<Stream, 3> streams = [] {
        const std::vector<std::uint8_t> light = entry("light_0.tga"), organ = entry("organ.raw");
        std::vector<std::uint8_t> mono;
        for (std::size_t i = 1; i < organ.size(); i += 4) mono.push_back(organ[i]);
        return std::array<Stream, 3>{code(mono, 1), code(light, 3), code(organ, 4)};
    }();
    return streams[channels == 1 ? 0 : channels == 3 ? 1 : 2];
}

template <unsigned C, bool kOld>
void BM_AudioCodes(benchmark::State& state) {
    const Stream& s = stream(C);
    vm::AudioCodeTables tables;
    tables.build(s.md, C);
    std::vector<std::uint8_t> out(s.symbols.size() + vm::kAudioCodeSlack);
    AudioCodeRun r;
    for (auto _ : state) {
        BitReader in(s.packed);
        if constexpr (kOld) {
            r = first::parse<C>(in, s.codes, s.md, 0, s.symbols.size(), out.data());
        } else {
            r = vm::parseAudioCodes<C>(in, tables, 0, s.symbols.size(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (r.count != s.symbols.size() || !std::equal(s.symbols.begin(), s.symbols.end(), out.begin()))
        state.SkipWithError("codes read differ from the codes written");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * s.symbols.size()));
    state.counters["bits/code"] = s.bitsPerCode;
}
BENCHMARK_TEMPLATE(BM_AudioCodes, 1, true)->Name("AudioCodes/1ch/old")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AudioCodes, 1, false)->Name("AudioCodes/1ch/new")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AudioCodes, 3, true)->Name("AudioCodes/3ch/old")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AudioCodes, 3, false)->Name("AudioCodes/3ch/new")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AudioCodes, 4, true)->Name("AudioCodes/4ch/old")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AudioCodes, 4, false)->Name("AudioCodes/4ch/new")->Unit(benchmark::kMillisecond);

// Building the tables, as at every table switch.
template <unsigned C, bool kOld>
void BM_AudioCodeTablesBuild(benchmark::State& state) {
    const Stream& s = stream(C);
    std::array<first::CodeTable, 4> codes;
    vm::AudioCodeTables tables;
    for (auto _ : state) {
        if constexpr (kOld) {
            for (unsigned c = 0; c < C; ++c) codes[c].build(s.md[c]);
            benchmark::DoNotOptimize(codes.data());
        } else {
            tables.build(s.md, C);
            benchmark::DoNotOptimize(&tables);
        }
    }
}
BENCHMARK_TEMPLATE(BM_AudioCodeTablesBuild, 1, true)->Name("AudioCodes/build/1ch/old");
BENCHMARK_TEMPLATE(BM_AudioCodeTablesBuild, 1, false)->Name("AudioCodes/build/1ch/new");
BENCHMARK_TEMPLATE(BM_AudioCodeTablesBuild, 3, true)->Name("AudioCodes/build/3ch/old");
BENCHMARK_TEMPLATE(BM_AudioCodeTablesBuild, 3, false)->Name("AudioCodes/build/3ch/new");
BENCHMARK_TEMPLATE(BM_AudioCodeTablesBuild, 4, true)->Name("AudioCodes/build/4ch/old");
BENCHMARK_TEMPLATE(BM_AudioCodeTablesBuild, 4, false)->Name("AudioCodes/build/4ch/new");

}  // namespace
