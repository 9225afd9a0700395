// --json: one document on standard output.
#include "json_print.h"

#include <cstdio>
#include <string>

namespace qz::cli {

void print_json(const nlohmann::json& document)
{
    std::string text = document.dump(2, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace qz::cli
