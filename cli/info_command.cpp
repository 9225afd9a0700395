// info: the movie header of each file and what the whole movie tells (its
// ActionScript machine, sizes, SHA-256 and warnings), as text or JSON.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "json_out.h"
#include "json_print.h"
#include "module_fetch.h"
#include "movie_file.h"
#include "save_plan.h"

namespace qz::cli {
using namespace save;

int info_command(int argc, char** argv)
{
    bool json = false;
    std::vector<std::string> operands;
    // --json may stand anywhere; any other argument starting with a dash is refused, while a lone
    // "-" is taken as a file name.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            return usage(std::string("unknown option '") + argv[i] + "'");
        else
            operands.emplace_back(argv[i]);
    }
    if (operands.empty())
        return usage("info takes one or more files or addresses");

    int status = kExitOk;
    nlohmann::json movies = nlohmann::json::array();
    for (const auto& operand : operands) {
        MovieFacts facts;
        // Only these lowercase prefixes are fetched; everything else, even a name that looks like
        // a host, is opened as a file.
        if (operand.rfind("http://", 0) == 0 || operand.rfind("https://", 0) == 0) {
            // The whole body, for its digest and real length: as large as
            // save would keep.
            std::string body, error;
            std::uint64_t length = 0;
            // The default fetch limit serves both as the most bytes kept and the largest size
            // allowed, so info reads what save would keep.
            std::uint64_t max_size = save::FetchSettings().max_size;
            // When the fetch fails, only the failure is set and the header stays empty, so the
            // check below reports it.
            if (fetch_url_prefix(operand, static_cast<std::size_t>(max_size), max_size, body, length, error))
                facts = examine_movie_bytes(body);
            else
                facts.reading.failure = "cannot fetch it: " + error;
        } else {
            facts = examine_movie_file(operand);
        }
        const MovieReading& reading = facts.reading;
        // An operand without a header sets exit status 1, but the loop goes on so each later
        // operand is still examined.
        if (!reading.header) {
            std::fprintf(stderr, "qzflash-cli: %s: %s\n", operand.c_str(), reading.failure.c_str());
            status = kExitFailed;
        }
        // In JSON a failed operand keeps its place with its failure; as text it shows only on
        // stderr.
        if (json) {
            nlohmann::json item = {{"file", operand}};
            if (reading.header) {
                item["header"] = header_json(*reading.header);
                put_facts(item, facts);
            } else {
                item["failure"] = reading.failure;
            }
            movies.push_back(std::move(item));
        } else if (reading.header) {
            std::string text = operand + ": " + describe_header(*reading.header) + "\n";
            for (const auto& line : describe_facts(facts))
                text += "  " + line + "\n";
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
    }
    // One document after all operands, printed even when some failed.
    if (json)
        print_json({{"modules", std::move(movies)}});
    return status;
}

}  // namespace qz::cli
