// libFuzzer target of the default faces' renaming: any bytes, as a movie
// or behind a plain movie's header; never a read past them. What comes out
// is a plain movie whose length field is its own, with nothing left to
// rename, so renaming it again gives nothing.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "default_faces.h"

namespace {

void check(std::string_view movie)
{
    std::optional<std::string> renamed = qz::with_page_default_faces(movie);
    if (!renamed)
        return;
    const auto* b = reinterpret_cast<const unsigned char*>(renamed->data());
    const std::uint32_t length =
        b[4] | std::uint32_t(b[5]) << 8 | std::uint32_t(b[6]) << 16 | std::uint32_t(b[7]) << 24;
    if (renamed->compare(0, 3, "FWS") != 0 || length != renamed->size())
        std::abort();
    if (qz::with_page_default_faces(*renamed))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    // The same bytes as the tags of a plain movie with a one-bit stage.
    std::string movie = std::string("FWS\x0a", 4) + std::string(4, '\0') + std::string("\x08\0\0\x18\x01\0", 6);
    movie += bytes;
    const auto total = static_cast<std::uint32_t>(movie.size());
    for (int i = 0; i < 4; ++i)
        movie[4 + i] = static_cast<char>(total >> (8 * i));
    check(movie);
    return 0;
}
