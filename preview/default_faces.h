// Flash's own names for its default faces, _sans, _serif and _typewriter,
// given to the player as names the preview page has faces for.
//
// Ruffle draws text in other device fonts with the page's own text engine,
// which finds a system face for each character; for these three names it
// keeps a face of its own that has Latin letters only, so the Chinese words
// of a field in _sans drew nothing. Renamed, they take the page's way: in
// font definitions and fields, and in the strings of the movie's scripts,
// which set them at run time through a TextFormat or HTML text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// The names the page's style sheet gives faces to, in place of _sans,
// _serif and _typewriter. Each is as long as the name it stands for, so a
// script's string is renamed in place and its code keeps every offset.
inline constexpr char kPageSansFace[] = "qsans";
inline constexpr char kPageSerifFace[] = "qserif";
inline constexpr char kPageTypewriterFace[] = "qtypewriter";
static_assert(sizeof kPageSansFace == sizeof "_sans" && sizeof kPageSerifFace == sizeof "_serif" &&
              sizeof kPageTypewriterFace == sizeof "_typewriter");

// A movie this much larger uncompressed is handed over as it is.
inline constexpr std::uint64_t kLargestRenamedMovie = std::uint64_t(256) << 20;

// The movie, uncompressed, with every font definition, font class, face of
// its fields' starting HTML, and string of its scripts (ActionScript 1 and 2
// in frames, sprites and initialisers, ActionScript 3's string constants)
// that names a default face, alone or as a face of HTML text, renamed; nullopt
// when nothing names one, or the movie cannot be read whole (damaged,
// larger than kLargestRenamedMovie uncompressed): it then plays as it is.
std::optional<std::string> with_page_default_faces(std::string_view movie);

}  // namespace qz
