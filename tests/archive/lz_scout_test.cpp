// The parser with its scout against the parser alone. The scout is sent out every few hundred
// bytes, so that each stream holds many meetings: on packer output of several kinds, and on
// hand-built streams for what a meeting has to get right (matches that repeat distances from
// before it, a repeat of a match of length 0, table switches, an entry that ends where the scout
// went, codes of one length that may never fall into step, and garbage).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/lz_scout.h"
#include "archive/rar20_parser.h"
#include "archive/rar20_unpacker.h"
#include "archive/unpack_window.h"
#include "rar_writer.h"
#include "rarpack/rar20_encoder.h"

namespace vm {
namespace {

using testing::BitWriter;

struct Entry {
    std::vector<std::uint8_t> packed;
    std::uint32_t size = 0;
};

struct Case {
    std::string name;
    std::vector<Entry> entries;  // the first non-solid, the rest solid
    unsigned minAdoptions = 0;   // taking turns
};

constexpr ScoutPlan kOften{256, 64};

struct Decoded {
    std::vector<std::vector<std::uint8_t>> entries;
    std::uint32_t adoptions = 0;
};

// Parser, scout and window on one thread, taking turns: the scout runs to its end as soon as it is
// sent out, so the parser always finds it done. The meetings and adoptions are then the same in
// every run, where on two threads they depend on how the threads are scheduled.
class InTurn final : public CommandSink, public ScoutLink, public BlockSource {
public:
    explicit InTurn(UnpackWindow& window) : window_(window) {}
    CommandBlock& open() noexcept override { return own_; }
    CommandBlock& submit(CommandBlock& filled) noexcept override {
        window_.execute(filled);
        return own_;
    }
    const ScoutPlan& plan() const noexcept override { return kOften; }
    LzScout& scout() noexcept override { return scout_; }
    void post(std::span<const std::uint8_t> packed, std::uint64_t from, std::size_t until) noexcept override {
        taken_ = 0;
        scout_.begin(packed, from, until, *this);
        while (scout_.work(4096) == LzScout::Progress::Working) {
        }
        scout_.end();
    }
    CommandBlock* take() noexcept override { return taken_ < LzScout::kMaxBlocks ? &pool_[taken_++] : nullptr; }
    void halt() noexcept override {}
    void settle(std::size_t first) noexcept override {
        const auto blocks = scout_.blocks();
        for (std::size_t i = first; i < blocks.size(); ++i) window_.execute(*blocks[i]);
    }

private:
    UnpackWindow& window_;
    CommandBlock own_;
    std::unique_ptr<CommandBlock[]> pool_{new CommandBlock[LzScout::kMaxBlocks]};
    std::size_t taken_ = 0;
    LzScout scout_;
};

Decoded decodeInTurn(const Case& c) {
    auto parser = std::make_unique<Rar20Parser>();
    auto window = std::make_unique<UnpackWindow>();
    EXPECT_TRUE(window->init());
    auto turns = std::make_unique<InTurn>(*window);
    Decoded d;
    for (std::size_t e = 0; e < c.entries.size(); ++e) {
        if (e == 0) {
            parser->reset();
            window->reset();
        }
        std::vector<std::uint8_t> out(c.entries[e].size, 0xCD);
        BufferSink sink(out.data());
        window->begin(&sink, c.entries[e].size);
        parser->parse(c.entries[e].packed, c.entries[e].size, e > 0, *turns, CommandBlock::kByteCapacity, turns.get());
        out.resize(window->end());
        d.entries.push_back(std::move(out));
    }
    d.adoptions = parser->adoptions();
    return d;
}

Decoded decode(const Case& c, Rar20Unpacker::ParseThread use) {
    Rar20Unpacker u;
    EXPECT_TRUE(u.init(use, kOften));
    Decoded d;
    for (std::size_t e = 0; e < c.entries.size(); ++e) {
        std::vector<std::uint8_t> out(c.entries[e].size, 0xCD);
        const std::uint32_t n = u.unpack(c.entries[e].packed, c.entries[e].size, e > 0, out.data());
        out.resize(n);
        d.entries.push_back(std::move(out));
    }
    d.adoptions = u.scoutAdoptions();
    return d;
}

void expectSame(const Decoded& want, const Decoded& got, const char* how) {
    SCOPED_TRACE(how);
    ASSERT_EQ(want.entries.size(), got.entries.size());
    for (std::size_t e = 0; e < want.entries.size(); ++e) {
        ASSERT_EQ(want.entries[e].size(), got.entries[e].size()) << "entry " << e;
        for (std::size_t i = 0; i < want.entries[e].size(); ++i)
            ASSERT_EQ(want.entries[e][i], got.entries[e][i]) << "entry " << e << ", byte " << i;
    }
}

// The parser alone against the scout taking turns (where every meeting happens, so the cases
// can say whether the scout's steps were adopted) and on two threads.
void expectSameAsAlone(const Case& c) {
    SCOPED_TRACE(c.name);
    const Decoded alone = decode(c, Rar20Unpacker::ParseThread::Never);
    const Decoded inTurn = decodeInTurn(c);
    expectSame(alone, inTurn, "taking turns");
    expectSame(alone, decode(c, Rar20Unpacker::ParseThread::Always), "on two threads");
    EXPECT_EQ(alone.adoptions, 0u);
    EXPECT_GE(inTurn.adoptions, c.minAdoptions);
}

struct Random {
    std::uint32_t x;
    std::uint32_t next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

std::vector<std::uint8_t> prose(std::size_t n, std::uint32_t seed) {
    static const char* const kWords[] = {"nave ", "candle ", "the ",  "organ ", "light ",
                                         "of ",   "stone ",  "glow ", "altar ", ".\r\n"};
    Random r{seed};
    std::vector<std::uint8_t> v;
    while (v.size() < n) {
        const std::string w = kWords[r.next() % std::size(kWords)];
        v.insert(v.end(), w.begin(), w.end());
    }
    v.resize(n);
    return v;
}

std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
    Random r{seed};
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(r.next() >> 24);
    return v;
}

// Floats that drift: short matches among literals, as camera tracks have.
std::vector<std::uint8_t> tracks(std::size_t n, std::uint32_t seed) {
    Random r{seed};
    std::vector<std::uint8_t> v;
    float p[6] = {};
    while (v.size() < n) {
        for (float& c : p) {
            c += static_cast<float>(static_cast<int>(r.next() % 200) - 100) / 1000.0f;
            const auto* b = reinterpret_cast<const std::uint8_t*>(&c);
            v.insert(v.end(), b, b + sizeof c);
        }
    }
    v.resize(n);
    return v;
}

Case packed(std::string name, const std::vector<std::vector<std::uint8_t>>& contents, unsigned minAdoptions) {
    rarpack::EncoderOptions options;
    options.solid = true;
    rarpack::Rar20Encoder encoder(options);
    Case c{std::move(name), {}, minAdoptions};
    for (const auto& content : contents)
        c.entries.push_back({encoder.encode(content), static_cast<std::uint32_t>(content.size())});
    return c;
}

TEST(LzScout, PackerOutputDecodesAsWithoutTheScout) {
    // Each outing of the scout takes in what its blocks hold, about 190 KB of output.
    expectSameAsAlone(packed("prose", {prose(300000, 1)}, 2));
    expectSameAsAlone(packed("tracks", {tracks(300000, 2)}, 2));
    // Codes of nearly one length fall into step late, or not within the scout's records.
    expectSameAsAlone(packed("noise", {noise(300000, 3)}, 0));
    expectSameAsAlone(packed(
        "solid mix", {prose(120000, 4), noise(70000, 5), tracks(90000, 6), prose(5000, 7), tracks(150000, 8)}, 2));
}

// The packer's stream of a prose entry, with a smaller size given: the entry ends where the scout
// went, and the parser must find that end itself.
TEST(LzScout, EntryEndingWithinTheScoutsStretch) {
    Case c = packed("cut short", {prose(300000, 9)}, 0);
    for (std::uint32_t size : {150000u, 299990u, 1000u}) {
        c.entries[0].size = size;
        c.name = "cut to " + std::to_string(size);
        c.minAdoptions = size > 100000 ? 1 : 0;
        expectSameAsAlone(c);
    }
}

// Hand-built streams on the flat tables of rar_writer.h: literals of 9 bits, distance slots of 6,
// repeat-length slots of 5.
std::vector<std::uint8_t> build(const std::function<void(BitWriter&, Random&)>& body, std::uint32_t seed) {
    BitWriter w;
    Random r{seed};
    testing::putLzTables(w);
    body(w, r);
    return w.finish();
}

void literalRun(BitWriter& w, Random& r, int n) {
    for (int i = 0; i < n; ++i) testing::putLiteral(w, static_cast<std::uint8_t>(r.next()));
}

// A match of any kind the format has, chosen at random: most of them repeat earlier distances,
// so what the scout reads before the meeting matters after it.
void anyMatch(BitWriter& w, Random& r) {
    const std::uint32_t kind = r.next() % 8;
    if (kind < 2) {
        testing::putMatch(w, r.next() % 8, 0, 0, 4 + r.next() % 8, r.next() & 1, 1);
    } else if (kind < 4) {
        w.put(256, testing::kLdBits);  // the last match again
    } else if (kind < 7) {
        w.put(257 + r.next() % 4, testing::kLdBits);  // the 1st..4th last distance
        w.put(r.next() % 8, testing::kRdBits);
    } else {
        w.put(261 + r.next() % 4, testing::kLdBits);  // a short distance
        w.put(r.next() & 3, 2);
    }
}

TEST(LzScout, HandBuiltStreams) {
    std::vector<Case> cases;
    const auto add = [&](std::string name, std::uint32_t size, const std::function<void(BitWriter&, Random&)>& body) {
        cases.push_back({std::move(name), {{build(body, 77), size}}, 0});
    };
    add("repeated distances on both sides of every meeting", 400000, [](BitWriter& w, Random& r) {
        for (int i = 0; i < 60000; ++i) {
            literalRun(w, r, static_cast<int>(r.next() % 3));
            anyMatch(w, r);
        }
    });
    add("a repeat of a match of length 0 first", 200000, [](BitWriter& w, Random& r) {
        for (int i = 0; i < 200; ++i) w.put(256, testing::kLdBits);
        for (int i = 0; i < 30000; ++i) {
            literalRun(w, r, 2);
            anyMatch(w, r);
        }
    });
    add("literals only, codes of one length", 100000, [](BitWriter& w, Random& r) { literalRun(w, r, 100000); });
    add("table switches, to LZ and to audio and back", 300000, [](BitWriter& w, Random& r) {
        std::vector<std::uint8_t> lengths = testing::flatLzLengths();
        for (int round = 0; round < 12; ++round) {
            for (int i = 0; i < 3000; ++i) {
                literalRun(w, r, 1);
                anyMatch(w, r);
            }
            w.put(269, testing::kLdBits);
            if (round % 3 == 2) {
                testing::putAudioTables(w, 2);
                for (int i = 0; i < 500; ++i) w.put(r.next() % 256, testing::kMdBits);
                w.put(256, testing::kMdBits);
                testing::putLzTables(w);
            } else {
                testing::putLzTables(w, true, lengths);  // the same lengths, sent as changes
            }
        }
        literalRun(w, r, 200000);
    });
    for (const Case& c : cases) expectSameAsAlone(c);

    // Garbage: whatever the parser alone makes of it, the scout must not change.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::vector<std::uint8_t> bytes = noise(60000, seed);
        bytes[0] = 0x00;  // an LZ table set
        expectSameAsAlone({"garbage " + std::to_string(seed), {{bytes, 500000}}, 0});
    }
}

}  // namespace
}  // namespace vm
