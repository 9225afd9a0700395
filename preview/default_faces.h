// Flash's own names for its default faces, _sans, _serif and _typewriter,
// given to the player as names the preview page has faces for.
//
// Ruffle draws text in other device fonts with the page's own text engine,
// which finds a system face for each character; for these three names it
// keeps a face of its own that has Latin letters only, so the Chinese words
// of a field in _sans drew nothing. Renamed, they take the page's way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// The names the page's style sheet gives faces to, in place of _sans,
// _serif and _typewriter.
inline constexpr char kPageSansFace[] = "qzflash-sans";
inline constexpr char kPageSerifFace[] = "qzflash-serif";
inline constexpr char kPageTypewriterFace[] = "qzflash-typewriter";

// A movie this much larger uncompressed is handed over as it is.
inline constexpr std::uint64_t kLargestRenamedMovie = std::uint64_t(256) << 20;

// The movie, uncompressed, with every font definition, font class and face
// of its fields' starting HTML that names a default face renamed; nullopt
// when nothing names one, or the movie cannot be read whole (damaged,
// larger than kLargestRenamedMovie uncompressed): it then plays as it is.
std::optional<std::string> with_page_default_faces(std::string_view movie);

}  // namespace qz
