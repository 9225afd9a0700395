// What a save run does, platform-neutral: its fetch settings, the modules of
// the pages (one per distinct address), their results, and the manifest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "movie_header.h"

namespace qz::save {

inline constexpr char kManifestName[] = "qzflash-manifest.json";

// How modules are fetched.
struct FetchSettings {
    int jobs = 4;
    double rate = 4;  // requests per second per host; 0: no limit
    int retries = 3;
    std::uint64_t max_size = std::uint64_t(256) << 20;
    double connect_timeout = 15;  // seconds
    double stall_timeout = 30;    // seconds without a byte
};

struct ModuleResult {
    bool done = false;     // saved now or already there
    bool already = false;  // nothing was written: the same bytes were there
    std::string failure;   // why not, when !done
    std::string file;      // relative to the output folder, "/"-separated
    long status = 0;       // HTTP status of the last answer
    std::uint64_t length = 0;
    std::string sha256;   // hex
    std::string fetched;  // UTC, ISO 8601
    MovieReading movie;
    int attempts = 0;
    // The live host is gone for it: no such host, no connection, a time-out,
    // 404 or 410, or 5xx after the retries. Only these go to the archive.
    bool gone = false;
    // Where the bytes came from when not from the live host: the archive's
    // capture of this time (14 digits), at its id_ address.
    std::string archived_at;
    std::string capture;
};

struct Module {
    std::string address;  // GBK bytes as extracted
    std::string name;     // save_name(address)
    std::vector<std::string> accounts;
    std::vector<std::string> pages;  // query addresses, page files or the captures of pages
    std::string page_date;           // 14 digits: the archive's capture nearest this is taken
    ModuleResult result;
};

// Adds the addresses of one page to `modules`, once per distinct address.
void add_page_modules(std::vector<Module>& modules, const std::vector<std::string>& addresses,
                      const std::string& account, const std::string& page);

// The manifest in `text`; nothing for text that is no JSON, or JSON nested
// deeper than a manifest ever is, which would exhaust the stack when it is
// written out again.
std::optional<nlohmann::json> read_manifest(std::string_view text);

// A manifest entry of the module, and the merge of a run into a manifest
// read from disk (null or anything unreadable starts a new one). Values of
// the wrong kind are kept as they are, never trusted.
nlohmann::json module_json(const Module& module);
nlohmann::json merged_manifest(nlohmann::json old, const std::vector<Module>& modules);

// What the manifest says about an address: the file, length and digest of a
// save that succeeded, if any, with its answer's status and time where the
// manifest gives them as numbers and text.
struct KnownFile {
    std::string file;
    std::uint64_t length = 0;
    std::string sha256;
    long status = 200;
    std::string fetched;
};
std::optional<KnownFile> known_file(const nlohmann::json& manifest, const std::string& address);

// The current time as "2026-12-11T18:20:00Z".
std::string utc_now();

}  // namespace qz::save
