// The usage text: what every usage error prints, and --help.
#include <cstdio>
#include <string>

#include "commands.h"

namespace qz::cli {
namespace {

constexpr const char* kUsage =
    "usage: qzflash-cli rows [--json] [FILE] | query ACCOUNT"
    " | search [--json] [ARCHIVE] ACCOUNT | info [--json] FILE|URL... | --version | --help\n"
    "       qzflash-cli captures [--json] [--archive URL] [--archive-rate R] ACCOUNT|ADDRESS\n"
    "       qzflash-cli save [--out DIR] [--jobs N] [--rate R] [--retries K] [--max-size SIZE]"
    " [--connect-timeout S] [--stall-timeout S] [--warc FILE] [--quiet] [--json] [ARCHIVE]"
    " (ACCOUNT... | --page FILE)\n"
    "       ARCHIVE: --archive[=fallback|only] [--archive URL] [--archive-rate R] [--archive-timeout S]"
    " [--at YYYYMMDD[hhmmss]]\n";

}  // namespace

int usage(const std::string& problem)
{
    std::fprintf(stderr, "qzflash-cli: %s; %s", problem.c_str(), kUsage);
    return kExitUsage;
}

int help()
{
    std::fputs(kUsage, stdout);
    return kExitOk;
}

}  // namespace qz::cli
