#include "archive/rar20_unpacker.h"

#include <new>
#include <thread>

namespace vm {

// Both halves on the caller's thread: each block is carried out as soon as it is filled, while
// it is still in the cache.
class Rar20Unpacker::InlineSteps final : public CommandSink {
public:
    InlineSteps(UnpackWindow& window, CommandBlock& block) noexcept : window_(window), block_(block) {}
    CommandBlock& open() noexcept override { return block_; }
    CommandBlock& submit(CommandBlock& filled) noexcept override {
        window_.execute(filled);
        return block_;
    }

private:
    UnpackWindow& window_;
    CommandBlock& block_;
};

Rar20Unpacker::Rar20Unpacker() noexcept = default;
Rar20Unpacker::~Rar20Unpacker() = default;

bool Rar20Unpacker::init(ParseThread use, const ScoutPlan& plan) noexcept {
    use_ = use;
    plan_ = plan;
    if (use_ == ParseThread::ForLargeEntries && std::thread::hardware_concurrency() < 2) use_ = ParseThread::Never;
    // Untouched pages of the block cost nothing.
    block_.reset(new (std::nothrow) CommandBlock);
    return block_ != nullptr && window_.init();
}

bool Rar20Unpacker::parseAhead(std::size_t packedSize) noexcept {
    if (use_ == ParseThread::Never || aheadFailed_) return false;
    if (use_ == ParseThread::ForLargeEntries && packedSize < kParseAheadBytes) return false;
    if (ahead_ == nullptr) {
        ahead_.reset(new (std::nothrow) ParseAhead);
        if (ahead_ == nullptr || !ahead_->start(parser_, plan_)) {
            ahead_.reset();
            aheadFailed_ = true;
            return false;
        }
    }
    return true;
}

std::uint32_t Rar20Unpacker::unpack(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                                    std::uint8_t* output) noexcept {
    if (output == nullptr) return unpack(packed, unpackedSize, solid, static_cast<UnpackSink*>(nullptr));
    BufferSink sink(output);
    return unpack(packed, unpackedSize, solid, &sink);
}

std::uint32_t Rar20Unpacker::unpack(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize, bool solid,
                                    UnpackSink* sink) noexcept {
    if (block_ == nullptr || !window_.ready()) return 0;
    if (!solid) {
        parser_.reset();
        window_.reset();
    }
    window_.begin(sink, unpackedSize);
    if (parseAhead(packed.size())) {
        ahead_->run(packed, unpackedSize, solid, window_);
    } else {
        InlineSteps steps(window_, *block_);
        parser_.parse(packed, unpackedSize, solid, steps, CommandBlock::kByteCapacity);
    }
    return window_.end();
}

}  // namespace vm
