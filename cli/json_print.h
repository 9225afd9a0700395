// --json: one document on standard output.
#pragma once

#include <nlohmann/json.hpp>

namespace qz::cli {

// Writes `document`, non-ASCII as \u escapes so that any console code page
// shows it unharmed.
void print_json(const nlohmann::json& document);

}  // namespace qz::cli
