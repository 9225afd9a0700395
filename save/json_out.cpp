// The JSON forms kept in the manifest and printed by --json.
#include "json_out.h"

#include <cstdio>

#include "gbk_text.h"

namespace qz::save {

// Each byte becomes two digits, high nibble first: byte 171 gives 171 >> 4 = 10, so 'a', then 171
// & 15 = 11, so 'b'. An empty view gives an empty string.
std::string hex_of(std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// Both keys come from the same bytes, so the exact bytes stay in the JSON next to the converted
// text.
void put_address(nlohmann::json& object, std::string_view address)
{
    object["address"] = utf8_from_gbk(address);
    object["address_hex"] = hex_of(address);
}

nlohmann::json header_json(const MovieHeader& header)
{
    nlohmann::json background = nullptr;
    if (header.background) {
        char rgb[16];
        // Six upper-case hex digits, zero-padded: a background of 255 prints as #0000FF. Without a
        // background the key stays JSON null.
        std::snprintf(rgb, sizeof rgb, "#%06X", static_cast<unsigned>(*header.background));
        background = rgb;
    }
    nlohmann::json attributes = nullptr;
    // The raw number and its flag names are kept together. Missing attributes give null rather
    // than 0, so "absent" and "no flags set" stay distinct.
    if (header.file_attributes)
        attributes = {{"value", *header.file_attributes}, {"flags", file_attribute_names(*header.file_attributes)}};
    return {
        {"signature", header.signature},
        {"version", header.version},
        {"declared_length", header.declared_length},
        {"file_length", header.file_length},
        {"width", header.width_px()},
        {"height", header.height_px()},
        {"frame_rate", header.frame_rate},
        {"frame_count", header.frame_count},
        {"background", background},
        {"avm", header.actionscript3() ? "AVM2" : "AVM1"},
        {"file_attributes", attributes},
    };
}

void put_facts(nlohmann::json& object, const MovieFacts& facts)
{
    // Each optional value becomes JSON null when unknown, so every key is present in the object
    // either way.
    object["sha256"] = facts.sha256 ? nlohmann::json(hex_of(*facts.sha256)) : nlohmann::json(nullptr);
    object["compressed_length"] = facts.content.file_length;
    object["uncompressed_length"] = facts.content.uncompressed_length
                                        ? nlohmann::json(*facts.content.uncompressed_length)
                                        : nlohmann::json(nullptr);
    object["warnings"] = facts.warnings;
}

}  // namespace qz::save
