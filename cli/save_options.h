// save's command line: the folder, the pages and how they are fetched.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive_options.h"
#include "save_plan.h"

namespace qz::cli {

struct SaveOptions : save::FetchSettings {
    std::string out = ".";
    bool quiet = false;
    bool json = false;
    std::vector<std::string> accounts;
    std::vector<std::string> page_files;
    std::string warc;  // the WARC to add the fetches to; empty: none
    ArchiveOptions archive;
};

// Parses the arguments after "save"; nullopt with `problem` set on a usage
// error.
std::optional<SaveOptions> parse_save_options(int argc, char** argv, std::string& problem);

}  // namespace qz::cli
