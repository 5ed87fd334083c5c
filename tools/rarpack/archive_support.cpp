/*
 * Binds the archive writer to the shared CRC-32 and the RAR 2.0 cipher.
 */
#include "rarpack/archive_support.h"

#include "archive/crc32.h"
#include "archive/rar20_cipher.h"

namespace vm::rarpack {

uint32_t checksum(std::span<const uint8_t> bytes) { return vm::crc32(bytes); }

void encryptPacked(const std::string& password, std::vector<uint8_t>& packed) {
    // Rounds the size up to whole cipher blocks with zero padding. With a block size of B, B + 1
    // bytes become 2B.
    packed.resize((packed.size() + Rar20Cipher::kBlockSize - 1) / Rar20Cipher::kBlockSize * Rar20Cipher::kBlockSize, 0);
    Rar20Cipher cipher;
    cipher.setPassword(password);
    cipher.encrypt(packed);
}

}  // namespace vm::rarpack
