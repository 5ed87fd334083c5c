/*
 * Builds a binary X token stream in one byte vector: the constructor copies the header as given,
 * each helper appends a little-endian WORD token id and then its payload, and open/close bracket
 * data objects. compressXFile separately rewrites a finished uncompressed file into MSZIP blocks,
 * each deflated with the plain bytes of the block before it as preset dictionary.
 */
#include "platform/d3dx/xfile/x_token_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vm::d3dx {

XTokenWriter::XTokenWriter(std::string_view header) { out_.assign(header.begin(), header.end()); }

void XTokenWriter::u16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void XTokenWriter::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void XTokenWriter::raw(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

void XTokenWriter::token(Token t) { u16(t); }

// A name is the Name token, a 32-bit byte count and the bytes with no terminator: "Mesh" gives 01
// 00, 04 00 00 00, then four bytes.
void XTokenWriter::name(std::string_view s) {
    token(Name);
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
}

void XTokenWriter::string(std::string_view s) {
    token(String);
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
    token(Semicolon);
}

// The count is of values, not bytes: three DWORDs write 06 00, 03 00 00 00, then 12 bytes.
void XTokenWriter::integers(std::span<const std::uint32_t> values) {
    token(IntegerList);
    u32(static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t v : values) u32(v);
}

void XTokenWriter::floats(std::span<const float> values) {
    token(FloatList);
    u32(static_cast<std::uint32_t>(values.size()));
    const std::size_t at = out_.size();
    out_.resize(at + values.size() * 4);
    if (!values.empty()) std::memcpy(out_.data() + at, values.data(), values.size() * 4);  // little-endian host
}

void XTokenWriter::open(std::string_view type, std::string_view objectName) {
    name(type);
    // An empty object name writes nothing, leaving the object unnamed rather than giving it a
    // zero-length Name token.
    if (!objectName.empty()) name(objectName);
    token(OBrace);
}

XResult compressXFile(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& out) {
    constexpr std::size_t kHeader = 16;
    constexpr std::size_t kBlock = 32768;
    if (plain.size() < kHeader || std::memcmp(plain.data(), "xof ", 4) != 0) return XResult::BadFileType;
    const bool text = std::memcmp(plain.data() + 8, "txt ", 4) == 0;
    if (!text && std::memcmp(plain.data() + 8, "bin ", 4) != 0) return XResult::BadFileType;
    if (plain.size() > 0xFFFFFFFFu) return XResult::TooLarge;
    // The 16 header bytes are kept and only the format field at offset 8 is replaced; the four
    // bytes after them hold the uncompressed size, header included.
    out.assign(plain.begin(), plain.begin() + kHeader);
    std::memcpy(out.data() + 8, text ? "tzip" : "bzip", 4);
    const auto total = static_cast<std::uint32_t>(plain.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(total >> (8 * i)));
    const std::uint8_t* dict = nullptr;
    std::size_t dictSize = 0;
    std::vector<std::uint8_t> packed;
    // A body of 40000 bytes gives blocks of 32768 and 7232; each block record is its plain size,
    // its packed size plus 2 for the CK signature, the signature, then the deflate data.
    for (std::size_t at = kHeader; at < plain.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, plain.size() - at);
        z_stream z{};
        // Negative window bits give raw deflate with no zlib header or checksum, since the CK
        // signature frames each block.
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return XResult::OutOfMemory;
        if (dictSize) deflateSetDictionary(&z, dict, static_cast<uInt>(dictSize));
        packed.resize(deflateBound(&z, n));
        z.next_in = const_cast<Bytef*>(plain.data() + at);
        z.avail_in = static_cast<uInt>(n);
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        const int r = deflate(&z, Z_FINISH);
        const std::size_t size = packed.size() - z.avail_out;
        deflateEnd(&z);
        // Both sizes are 16-bit fields, so a block that cannot fit fails the whole call, leaving
        // the partial output in out.
        if (r != Z_STREAM_END || size + 2 > 0xFFFF) return XResult::BadCompression;
        const auto put16 = [&](std::size_t v) {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        put16(n);
        put16(size + 2);
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
        // The dictionary points into plain, so it stays valid for the next block.
        dict = plain.data() + at;
        dictSize = n;
    }
    return XResult::Ok;
}

}  // namespace vm::d3dx
