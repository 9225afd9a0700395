// The digest helpers over whichever library computes the digests.
#include "digest.h"

namespace qz::save {

// Each byte adds eight bits and each letter takes five, so 5 bytes make 8 letters; "f" (0x66)
// gives 01100 = 12, 'M', then the 3 leftover bits 110 shifted to 11000 = 24, 'Y', padded to
// "MY======".
std::string base32(std::string_view bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : bytes) {
        // At most 4 bits wait between bytes, so no more than 12 are ever in use and keeping 16 is
        // enough.
        buffer = (buffer << 8 | static_cast<unsigned char>(c)) & 0xFFFF;
        bits += 8;
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0)
        out += kAlphabet[(buffer << (5 - bits)) & 31];
    while (out.size() % 8)
        out += '=';
    return out;
}

Sha256 sha256(std::string_view bytes)
{
    Sha256Stream stream;
    stream.update(bytes.data(), bytes.size());
    return stream.finish();
}

Sha1 sha1(std::string_view bytes)
{
    Sha1Stream stream;
    stream.update(bytes.data(), bytes.size());
    return stream.finish();
}

std::string hex_of(const Sha256& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // High nibble first: 0xAB gives "ab".
    for (auto byte : digest) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

}  // namespace qz::save
