// A movie's header read from a file on disk, and what info shows of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest.h"
#include "movie_header.h"

namespace qz::save {

// Reads the first bytes of the file at `path` (a UTF-8 name; wide calls on
// Windows) and its header; a file that cannot be read fails with the reason.
MovieReading read_movie_file(const std::string& path);

// The header as one line of text: "FWS version 10, declared 1234 bytes, ...".
std::string describe_header(const MovieHeader& header);

// A movie read whole: its header, its real lengths and its SHA-256.
struct MovieFacts {
    MovieReading reading;
    MovieContent content;
    std::optional<Sha256> sha256;  // absent when the file could not be read
    std::vector<std::string> warnings;
};

// The file at `path`, read once from start to end.
MovieFacts examine_movie_file(const std::string& path);
// A movie already in memory, such as a fetched body.
MovieFacts examine_movie_bytes(std::string_view bytes);

// The lines info prints under the header's line, each without its newline:
// the ActionScript machine and FileAttributes, the sizes, the SHA-256, then
// one per warning.
std::vector<std::string> describe_facts(const MovieFacts& facts);

}  // namespace qz::save
