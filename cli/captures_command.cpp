// captures: the archive's captures of an account's page or of an address.
#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "archive_http.h"
#include "archive_options.h"
#include "archived_page.h"
#include "commands.h"
#include "printable.h"
#include "json_print.h"
#include "page_source.h"

namespace qz::cli {
namespace {

// Only a non-empty run of ASCII digits counts as an account, so "12345" is an account and "-",
// "12a" or an address are queried as given.
bool is_account(std::string_view operand)
{
    return !operand.empty() && operand.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

int captures_command(int argc, char** argv)
{
    ArchiveOptions options;
    bool json = false;
    std::string operand, problem;
    // Archive options are tried first, so their forms never reach the unknown-option branch; a
    // lone "-" counts as the operand, since only a dash followed by more is an option.
    for (int i = 0; i < argc; ++i) {
        if (take_archive_option(argc, argv, i, options, problem)) {
            if (!problem.empty())
                return usage(problem);
        } else if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usage(std::string("unknown option '") + argv[i] + "'");
        } else if (!operand.empty()) {
            return usage("captures takes one account or address");
        } else {
            operand = argv[i];
        }
    }
    if (operand.empty())
        return usage("captures takes one account or address");

    // No stop is given, so the archive's requests end only by the stall timeout; the archive is
    // asked whatever options.use says, as captures has no live source.
    archive::PlatformArchiveHttp http(nullptr, options.stall_seconds);
    archive::ArchiveClient client(http, archive_settings(options, nullptr));
    const bool account = is_account(operand);
    // An account queries the page service's address and narrows by a uin filter; any other operand
    // is queried as it stands, with no filter, shown as null in JSON.
    const std::string query = account ? archive::page_service_address() : operand;
    const std::string filter = account ? archive::parameter_filter("uin", operand) : std::string();
    const archive::CaptureList& list =
        account ? archive::account_page_captures(client, operand) : client.captures(operand, false);
    // A failure prints the archive's address and the reason on stderr and exits 1 with nothing on
    // stdout.
    if (!list.failure.empty()) {
        std::fprintf(stderr, "qzflash-cli: %s: %s\n", client.settings().archive.c_str(), list.failure.c_str());
        return kExitFailed;
    }
    // For an account, captures_of_account keeps only the captures of that account out of the wider
    // list.
    std::vector<archive::Capture> captures =
        account ? archive::captures_of_account(list.captures, operand) : list.captures;
    if (!json) {
        for (const auto& c : captures) {
            // Tab-separated fields; the original address goes through printable so that a tab or
            // newline inside it cannot split the line.
            std::string line = c.timestamp + "\t" + c.status + "\t" + c.mimetype + "\t" + c.length + "\t" + c.digest +
                               "\t" + printable(c.original) + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        return kExitOk;
    }
    // Each JSON row adds the ISO time and the capture's own address; "prefix" tells whether the
    // account form was queried.
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& c : captures)
        rows.push_back({{"timestamp", c.timestamp},
                        {"time", archive::iso_of(c.timestamp)},
                        {"original", c.original},
                        {"status", c.status},
                        {"mimetype", c.mimetype},
                        {"digest", c.digest},
                        {"length", c.length},
                        {"capture", archive::capture_address(client.settings().archive, c.timestamp, c.original)}});
    print_json({{"archive", client.settings().archive},
                {"query", query},
                {"prefix", account},
                {"filter", account ? nlohmann::json(filter) : nlohmann::json()},
                {"captures", std::move(rows)}});
    return kExitOk;
}

}  // namespace qz::cli
