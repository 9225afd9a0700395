// The archive client's HTTP over WinINet, for qzflash-cli.exe.
#pragma once

#include "archive_client.h"
#include "transport_wininet.h"

namespace qz::archive {

// One internet handle kept for the run; certificates are always checked
// against the system's CAs.
class WinInetArchiveHttp final : public ArchiveHttp {
public:
    // An answer that sends no byte for `stall_seconds` has stalled; one
    // under way ends at its next read once `stop` (not owned) is set.
    explicit WinInetArchiveHttp(const ArchiveStop* stop = nullptr, long stall_seconds = 30);
    HttpAnswer get(const std::string& url, std::uint64_t limit) override;

private:
    InternetHandle session_;
    const ArchiveStop* stop_;  // not owned
    long stall_seconds_;
};

}  // namespace qz::archive
