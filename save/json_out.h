// The JSON forms kept in the manifest and printed by --json.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "movie_file.h"
#include "movie_header.h"

namespace qz::save {

// The bytes as lower-case hex, two digits each.
std::string hex_of(std::string_view bytes);

// Adds an address (GBK bytes) to `object`: "address", its UTF-8 form (shown
// with \u escapes), and "address_hex", the raw bytes.
void put_address(nlohmann::json& object, std::string_view address);

// A movie header's fields; the background as "#RRGGBB" or null, the
// ActionScript machine as "AVM1" or "AVM2", the file attributes as
// {"value", "flags": [names]} or null.
nlohmann::json header_json(const MovieHeader& header);

// What only the whole movie tells, added to `object`: "sha256",
// "compressed_length" (the file), "uncompressed_length" (null when unknown)
// and "warnings".
void put_facts(nlohmann::json& object, const MovieFacts& facts);

}  // namespace qz::save
