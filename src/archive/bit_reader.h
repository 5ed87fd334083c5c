#pragma once
// MSB-first bit reader over one entry's packed bytes, with a 64-bit buffer.
//
// refill() leaves at least 56 bits buffered: with eight bytes ahead it loads them in one go, near
// the end it reads byte by byte, and past the end it reads zero bits, as many as asked. The caller
// bounds its work with consumedBits().

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vm {

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) noexcept : data_(data.data()), size_(data.size()) {}

    // Whether the next refill is the one-load kind: at least eight bytes left.
    bool fastAhead() const noexcept { return next_ + 8 <= size_; }

    void refill() noexcept {
        if (fastAhead()) {
            std::uint64_t w;
            std::memcpy(&w, data_ + next_, 8);
            if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
            buf_ |= w >> count_;
            next_ += (63 - count_) >> 3;  // the whole bytes that fit below the buffered bits
            count_ |= 56;
            return;
        }
        // Near the end: byte by byte. The bits below the valid ones are zeros or the same input bits
        // a one-load refill put there, so OR-ing a byte in again is exact.
        while (count_ < 56) {
            const std::uint64_t b = next_ < size_ ? data_[next_] : 0;
            buf_ |= b << (56 - count_);
            ++next_;
            count_ += 8;
        }
    }

    // The next 16 bits, first bit in bit 15.
    std::uint32_t peek16() const noexcept { return static_cast<std::uint32_t>(buf_ >> 48); }

    void skip(unsigned n) noexcept {
        buf_ <<= n;
        count_ -= n;
    }

    // n in 0..16.
    std::uint32_t take(unsigned n) noexcept {
        const auto v = static_cast<std::uint32_t>((buf_ >> 1) >> (63 - n));  // n = 0 reads 0
        skip(n);
        return v;
    }

    // Bits consumed since the start, counting zero bits read past the end.
    std::uint64_t consumedBits() const noexcept { return std::uint64_t{next_} * 8 - count_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;   // index of the next byte to load (runs past size_ at the end)
    std::uint64_t buf_ = 0;  // the next bits from bit 63 down, count_ of them valid
    unsigned count_ = 0;
};

}  // namespace vm
