// A row's or a capture's bytes on one line of text.
#pragma once

#include <string>
#include <string_view>

namespace qz::cli {

// Bytes outside printable ASCII, and the backslash, as \xHH.
std::string printable(std::string_view text);

}  // namespace qz::cli
