// save's command line.
#include "save_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace qz::cli {
namespace {

constexpr double kLongestTimeout = 86400;  // seconds: WinINet takes milliseconds in 32 bits

bool parse_number(const char* text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && value >= 0 && value < 1e12;
}

// "256M", "1G", "4096", "512K".
bool parse_size(const char* text, std::uint64_t& value)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(text, &end, 10);
    if (end == text || errno != 0 || text[0] == '-')
        return false;
    int shift = 0;
    if (*end == 'K' || *end == 'k')
        shift = 10;
    else if (*end == 'M' || *end == 'm')
        shift = 20;
    else if (*end == 'G' || *end == 'g')
        shift = 30;
    if (shift)
        ++end;
    if (*end != '\0' || n > (~0ull >> shift))
        return false;
    value = static_cast<std::uint64_t>(n) << shift;
    return true;
}

}  // namespace

std::optional<SaveOptions> parse_save_options(int argc, char** argv, std::string& problem)
{
    SaveOptions options;
    for (int i = 0; i < argc; ++i) {
        if (take_archive_option(argc, argv, i, options.archive, problem)) {
            if (!problem.empty())
                return std::nullopt;
            continue;
        }
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                problem = arg + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        double number = 0;
        if (arg == "--quiet") {
            options.quiet = true;
            options.archive.tell_waits = false;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--out") {
            const char* v = value();
            if (!v)
                return std::nullopt;
            options.out = v;
        } else if (arg == "--warc") {
            const char* v = value();
            if (!v)
                return std::nullopt;
#ifdef _WIN32
            // WinINet takes chunked bodies apart before they reach us.
            problem = "--warc is not available in qzflash-cli.exe; use the Linux qzflash-cli";
            return std::nullopt;
#else
            if (!*v) {
                problem = "--warc needs a file name";
                return std::nullopt;
            }
            options.warc = v;
#endif
        } else if (arg == "--page") {
            const char* v = value();
            if (!v)
                return std::nullopt;
            options.page_files.emplace_back(v);
        } else if (arg == "--jobs" || arg == "--rate" || arg == "--retries" || arg == "--connect-timeout" ||
                   arg == "--stall-timeout") {
            const char* v = value();
            if (!v)
                return std::nullopt;
            if (!parse_number(v, number)) {
                problem = arg + " wants a number, not '" + v + "'";
                return std::nullopt;
            }
            if (arg == "--jobs") {
                if (number < 1 || number > 64 || number != static_cast<int>(number)) {
                    problem = "--jobs wants a whole number from 1 to 64";
                    return std::nullopt;
                }
                options.jobs = static_cast<int>(number);
            } else if (arg == "--rate") {
                if (number != 0 && number < kSlowestRate) {
                    problem = "--rate wants 0 (no limit) or at least 0.001 requests a second";
                    return std::nullopt;
                }
                options.rate = number;
            } else if (arg == "--retries") {
                if (number > 20 || number != static_cast<int>(number)) {
                    problem = "--retries wants a whole number up to 20";
                    return std::nullopt;
                }
                options.retries = static_cast<int>(number);
            } else {
                if (number > kLongestTimeout) {
                    problem = arg + " wants seconds up to 86400";
                    return std::nullopt;
                }
                (arg == "--connect-timeout" ? options.connect_timeout : options.stall_timeout) = number;
            }
        } else if (arg == "--max-size") {
            const char* v = value();
            if (!v)
                return std::nullopt;
            if (!parse_size(v, options.max_size) || options.max_size == 0) {
                problem = std::string("--max-size wants a size such as 256M, not '") + v + "'";
                return std::nullopt;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option '" + arg + "'";
            return std::nullopt;
        } else {
            options.accounts.push_back(arg);
        }
    }
    if (options.accounts.empty() && options.page_files.empty()) {
        problem = "save takes one or more accounts, or --page FILE";
        return std::nullopt;
    }
    return options;
}

}  // namespace qz::cli
