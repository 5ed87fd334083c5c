/*
 * Encodes one entry by appending it to the shared history and coding it as LZ, as multimedia
 * deltas, or both, each from its own copy of the coder state. Only the kept candidate's state
 * becomes state_, so a following solid entry continues from exactly what the decoder saw.
 * settingsFor turns the level into parser effort, and chooseChannels trial-codes 1 to 4
 * interleaved channels to pick one.
 */
#include "rarpack/rar20_encoder.h"

#include <algorithm>

#include "rarpack/block_coder.h"
#include "rarpack/huffman_builder.h"
#include "rarpack/lz_parser.h"

namespace vm::rarpack {
namespace {

// Levels 1 to 4 have their own settings; any other value falls to the deepest chain and three
// re-pricing rounds of the optimal parse.
ParseSettings settingsFor(unsigned level) {
    ParseSettings s;
    switch (level) {
        case 1:
            s.chainDepth = 4;
            s.niceLength = 32;
            break;
        case 2:
            s.chainDepth = 12;
            s.niceLength = 64;
            break;
        case 3: s.chainDepth = 48; break;
        case 4:
            s.chainDepth = 64;
            s.optimal = true;
            s.iterations = 1;
            break;
        default:
            s.chainDepth = 512;
            s.optimal = true;
            s.iterations = 3;
            s.niceLength = 258;
            break;
    }
    return s;
}

SymbolStream lzSymbols(const std::vector<Op>& ops) {
    SymbolStream s;
    s.symbols.reserve(ops.size());
    for (const Op& op : ops) {
        // One coded symbol per op, in parse order.
        s.symbols.push_back(codeOp(op));
    }
    return s;
}

SymbolStream audioSymbols(std::span<const uint8_t> data, unsigned channels, CoderState& state) {
    SymbolStream s;
    s.audio = true;
    s.channels = channels;
    s.symbols.reserve(data.size());
    // The channel runs on from the previous entry, but restarts at 0 when the stored channel is
    // not below the new count.
    unsigned channel = state.channel < channels ? state.channel : 0;
    for (uint8_t b : data) {
        CodedSymbol c;
        c.channel = static_cast<uint8_t>(channel);
        c.symbol = state.audioModel.encode(channel, b);
        s.symbols.push_back(c);
        // Bytes are dealt round-robin: with 2 channels they go to 0, 1, 0, 1 and so on.
        channel = (channel + 1) % channels;
    }
    return s;
}

// Channel count whose delta statistics code smallest, by entropy of the per-channel tables.
unsigned chooseChannels(std::span<const uint8_t> data, const CoderState& state) {
    unsigned best = 1;
    uint64_t bestBits = UINT64_MAX;
    for (unsigned channels = 1; channels <= 4; ++channels) {
        // A trial copy, so that adapting the model during trial coding leaves the caller's state
        // untouched.
        CoderState trial = state;
        const SymbolStream s = audioSymbols(data, channels, trial);
        uint64_t bits = 0;
        for (unsigned c = 0; c < channels; ++c) {
            uint32_t freq[kAudioSymbols] = {};
            uint8_t len[kAudioSymbols] = {};
            for (const CodedSymbol& sym : s.symbols)
                if (sym.channel == c) ++freq[sym.symbol];
            buildCodeLengths(freq, kMaxCodeLength, len);
            bits += codedBits(freq, len) + 400;  // about one channel's table
        }
        // Strict comparison keeps the smaller channel count on a tie.
        if (bits < bestBits) {
            bestBits = bits;
            best = channels;
        }
    }
    return best;
}

}  // namespace

Rar20Encoder::Rar20Encoder(const EncoderOptions& options) : options_(options) { reset(); }

Rar20Encoder::~Rar20Encoder() = default;

void Rar20Encoder::reset() {
    history_.clear();
    // The finder holds a reference to history_; recreating it empties its tables to match the
    // cleared history.
    finder_ = std::make_unique<MatchFinder>(history_);
    state_ = CoderState{};
    started_ = false;
}

std::vector<uint8_t> Rar20Encoder::encode(std::span<const uint8_t> data, bool guardSymbol) {
    // A non-solid archive, or the first entry of a solid one, starts from a fresh history, finder
    // and coder state.
    if (!continuesStream()) reset();
    const auto begin = static_cast<uint32_t>(history_.size());
    history_.insert(history_.end(), data.begin(), data.end());
    const auto end = static_cast<uint32_t>(history_.size());

    BlockOptions blockOptions;
    // Tables go at the start only before anything has been written in this stream.
    blockOptions.tablesAtStart = !started_;
    blockOptions.switchAtEnd = options_.solid;
    blockOptions.guardSymbol = guardSymbol;

    struct Candidate {
        BitWriter out;
        CoderState state;
    };
    std::vector<Candidate> candidates;
    if (options_.multimedia != Multimedia::Force) {
        Candidate c{BitWriter{}, state_};
        const std::vector<Op> ops = parseLz(*finder_, history_, begin, end, c.state.match, settingsFor(options_.level));
        codeBlocks(c.out, c.state, lzSymbols(ops), blockOptions);
        candidates.push_back(std::move(c));
    } else {
        // No LZ parse runs here, so the finder is indexed up to end directly and every position of
        // this entry stays findable for later find calls.
        finder_->insertUpTo(end);
    }
    if (options_.multimedia != Multimedia::Off) {
        Candidate c{BitWriter{}, state_};
        const unsigned channels = chooseChannels(data, c.state);
        const SymbolStream s = audioSymbols(data, channels, c.state);
        codeBlocks(c.out, c.state, s, blockOptions);
        candidates.push_back(std::move(c));
    }
    // Multimedia coding takes several times as long to decode as LZ, so in Auto mode it has to
    // save at least 1/64 of LZ's size to be chosen. Sample-like data save a quarter or more; data
    // that neither mode compresses (JPEG, say) only a hair, which is not worth the decoding time.
    Candidate* best = &candidates.front();
    if (candidates.size() == 2) {
        const uint64_t lzBits = candidates[0].out.bitCount();
        // The threshold is lzBits minus 1/64 of itself: with 6400 LZ bits, multimedia is kept at
        // 6300 bits or fewer.
        if (candidates[1].out.bitCount() <= lzBits - lzBits / kMultimediaMinGain) best = &candidates[1];
    }
    // Adopting the winner's state keeps the encoder in step with the decoder, which only ever sees
    // the chosen coding.
    state_ = best->state;
    started_ = true;
    return best->out.finish();
}

}  // namespace vm::rarpack
