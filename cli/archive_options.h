// The archive's options, shared by captures, search and save.
#pragma once

#include <optional>
#include <string>

#include "capture.h"

namespace qz::cli {

enum class ArchiveUse {
    off,       // the live service and hosts only
    fallback,  // the archive where they give nothing
    only,      // the archive alone
};

struct ArchiveOptions {
    ArchiveUse use = ArchiveUse::off;
    std::string archive = archive::kDefaultArchive;
    double rate = 1;                // requests a second; 0: no limit
    std::optional<std::string> at;  // 14 digits
    long stall_seconds = 30;        // an answer that sends no byte this long has stalled
    bool tell_waits = true;         // a line on standard error for each wait the archive asks for
};

// The slowest a rate option may ask for, in requests a second (0, for no
// limit, aside): slower, the wait between requests outgrows the clock.
inline constexpr double kSlowestRate = 0.001;

// Takes argv[i], and its value, when it is one of
//   --archive [URL]   the archive (fallback), at URL when the next argument
//                     is an http:// or https:// address
//   --archive=fallback|only|URL
//   --archive-rate R  requests a second to the archive; 0: no limit
//   --archive-timeout S  seconds without a byte before an answer has stalled
//   --at YYYYMMDD[hhmmss]  the date to come nearest; implies --archive
// and returns true, leaving i on the last argument taken; false for any
// other argument. `problem` is set on a usage error (true returned).
bool take_archive_option(int argc, char** argv, int& i, ArchiveOptions& options, std::string& problem);

}  // namespace qz::cli
