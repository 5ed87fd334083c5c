#pragma once
// CRC-32 of the zip family: reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, result
// complemented. Archive entries carry it as their file checksum, and the entry cipher's key schedule
// reads the same 256-entry table.

#include <array>
#include <cstdint>
#include <span>

namespace vm {

// crc32Table()[b]: the register after shifting byte b through eight rounds.
const std::array<std::uint32_t, 256>& crc32Table() noexcept;

// Continues a finished checksum over more bytes; start from 0. Computed by zlib.
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept;

inline std::uint32_t crc32(std::span<const std::uint8_t> bytes) noexcept { return crc32(0, bytes); }

}  // namespace vm
