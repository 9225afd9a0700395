// The digest helpers over whichever library computes the digests.
#include "digest.h"

namespace qz::save {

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
    for (auto byte : digest) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

}  // namespace qz::save
