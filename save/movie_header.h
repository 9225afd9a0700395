// The header of a Flash movie: signature, version, lengths, stage, frames,
// the background colour and the file attributes, read from the movie's first
// bytes only; and what only the whole movie tells: its real uncompressed
// length, and where it breaks its own header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

struct MovieHeader {
    std::string signature;  // "FWS", "CWS" or "ZWS"
    int version = 0;
    std::uint32_t declared_length = 0;  // the movie's own length field (uncompressed)
    std::uint64_t file_length = 0;      // bytes the file really has
    // Stage rectangle in twips (1/20 pixel), as stored.
    std::int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    double frame_rate = 0;  // frames per second (8.8 fixed point)
    std::uint16_t frame_count = 0;
    std::optional<std::uint32_t> background;  // 0xRRGGBB
    // The FileAttributes tag's flags (little-endian), when one of the first
    // tags is FileAttributes; movies before version 8 have none.
    std::optional<std::uint32_t> file_attributes;

    double width_px() const { return (static_cast<double>(x_max) - x_min) / 20.0; }
    double height_px() const { return (static_cast<double>(y_max) - y_min) / 20.0; }
    // The player runs ActionScript 3 (AVM2) only when FileAttributes asks.
    bool actionscript3() const { return file_attributes && (*file_attributes & kFileAttributeActionScript3); }

    static constexpr std::uint32_t kFileAttributeActionScript3 = 0x08;
};

// The names of the flags set in a FileAttributes value, highest bit first;
// bits without a name come last as "0x..".
std::vector<std::string> file_attribute_names(std::uint32_t flags);

struct MovieReading {
    std::optional<MovieHeader> header;  // absent when `failure` says why
    std::string failure;                // one line; empty on success
};

// Bytes of a file read from its start that are enough for any header: the
// decoders stop long before, and a caller that has more need not pass it.
inline constexpr std::size_t kMovieHeaderWindow = std::size_t(1) << 20;

// Reads the header from `prefix`, the first bytes of a file of `file_length`
// bytes in all (prefix.size() <= file_length). Compressed movies are inflated
// only as far as the header and the first tags go; nothing past `prefix` is
// ever touched. A truncated movie or anything that is not a movie fails.
MovieReading read_movie_header(std::string_view prefix, std::uint64_t file_length);

// Whether this build can inflate ZWS (LZMA) movies.
bool movie_lzma_available();

// What only the whole movie tells, counted as its bytes stream by.
struct MovieContent {
    std::uint64_t file_length = 0;
    // 8 (the preamble) plus every byte the body inflates to; absent when it
    // is not a movie, or a ZWS movie and this build has no LZMA.
    std::optional<std::uint64_t> uncompressed_length;
    // Why the compressed body stops short of its end; empty when it ends
    // where its own stream says (the count above is then what it held so far).
    std::string damage;
};

// Inflates the whole movie into nothing, only counting, so that its real
// length is known without holding it; move-only.
class MovieCounter {
public:
    MovieCounter();
    ~MovieCounter();
    MovieCounter(MovieCounter&&) noexcept;
    MovieCounter& operator=(MovieCounter&&) noexcept;
    MovieCounter(const MovieCounter&) = delete;
    MovieCounter& operator=(const MovieCounter&) = delete;

    // The file's bytes in order, in chunks of any size.
    void update(std::string_view bytes);
    MovieContent finish();

    // Inflating stops past this many bytes, more than any movie can declare,
    // so a small bomb costs seconds, not hours.
    static constexpr std::uint64_t kCountLimit = (std::uint64_t(1) << 32) + 8;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole movie uncompressed, as an FWS movie whose length field is its
// real length; nullopt when it is not a movie, its compressed body is cut or
// damaged, it is a ZWS movie and this build has no LZMA, or it would be
// longer than `limit` bytes.
std::optional<std::string> inflated_movie(std::string_view movie, std::uint64_t limit);

// One line each where the movie breaks its own header: a compression its
// version predates, a declared length other than the real one, a stage of
// no size, a compressed body that is cut or damaged. `content` may be null
// (only the header known).
std::vector<std::string> movie_warnings(const MovieHeader& header, const MovieContent* content);

}  // namespace qz
