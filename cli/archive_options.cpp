// The archive's options.
#include "archive_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace qz::cli {
namespace {

bool is_web_address(std::string_view text)
{
    return (text.starts_with("http://") && text.size() > 7) || (text.starts_with("https://") && text.size() > 8);
}

}  // namespace

bool take_archive_option(int argc, char** argv, int& i, ArchiveOptions& options, std::string& problem)
{
    std::string_view arg = argv[i];
    // Raises off to fallback but leaves only alone, so "--archive=only --at 20100101" stays only;
    // naming an address or a date never lowers the choice.
    auto turn_on = [&] {
        if (options.use == ArchiveUse::off)
            options.use = ArchiveUse::fallback;
    };
    if (arg == "--archive") {
        turn_on();
        // The next argument is taken as the archive only when it reads as an address; otherwise it
        // is left for the caller, so "--archive 12345" keeps 12345 as an operand.
        if (i + 1 < argc && is_web_address(argv[i + 1]))
            options.archive = argv[++i];
        return true;
    }
    if (arg.starts_with("--archive=")) {
        std::string_view value = arg.substr(10);
        if (value == "fallback") {
            options.use = ArchiveUse::fallback;
        } else if (value == "only") {
            options.use = ArchiveUse::only;
        } else if (is_web_address(value)) {
            turn_on();
            options.archive = std::string(value);
        } else {
            // A bad value still returns true, so the caller knows the option was taken and reads
            // `problem` instead of calling it unknown.
            problem =
                "--archive= wants fallback, only or an http:// or https:// address, not '" + std::string(value) + "'";
        }
        return true;
    }
    if (arg == "--archive-rate" || arg == "--at" || arg == "--archive-timeout") {
        // With no value left, i is not moved and only `problem` is set.
        if (i + 1 >= argc) {
            problem = std::string(arg) + " needs a value";
            return true;
        }
        const char* value = argv[++i];
        if (arg == "--at") {
            // The archive is turned on even when the date is rejected; `problem` then ends the
            // command anyway.
            options.at = archive::timestamp_of(value);
            if (!options.at)
                problem = std::string("--at wants a date YYYYMMDD or YYYYMMDDhhmmss, not '") + value + "'";
            turn_on();
            return true;
        }
        char* end = nullptr;
        // strtol and strtod set errno only on a range error, so a value left from earlier calls
        // would reject good input without this reset.
        errno = 0;
        if (arg == "--archive-timeout") {
            long seconds = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || errno != 0 || seconds < 1 || seconds > 3600)
                problem = std::string("--archive-timeout wants whole seconds from 1 to 3600, not '") + value + "'";
            else
                options.stall_seconds = seconds;
            return true;
        }
        double rate = std::strtod(value, &end);
        // The negated form also rejects NaN, as every comparison with it is false; "0.0005" fails
        // below kSlowestRate, and "1e6" fails the strict upper bound.
        if (end == value || *end != '\0' || errno != 0 || !(rate == 0 || (rate >= kSlowestRate && rate < 1e6)))
            problem = std::string("--archive-rate wants 0 (no limit) or at least 0.001 requests a second, not '") +
                      value + "'";
        else
            options.rate = rate;
        return true;
    }
    return false;
}

}  // namespace qz::cli
