// The archive client's HTTP over libcurl, for the native builds.
#pragma once

#include <mutex>
#include <vector>

#include "archive_client.h"
#include "transport_curl.h"

namespace qz::archive {

// A transfer that moves no byte for this long has stalled.
inline constexpr long kStallSeconds = 30;

// Easy handles are kept for the run, one for each request at once, so that
// connections to the archive are reused; certificates are always checked
// against the system's CAs.
class CurlArchiveHttp final : public ArchiveHttp {
public:
    // A request under way ends once `stop` (not owned) is set.
    explicit CurlArchiveHttp(const ArchiveStop* stop = nullptr, long stall_seconds = kStallSeconds);
    HttpAnswer get(const std::string& url, std::uint64_t limit) override;

private:
    OwnedCurl take();
    void give_back(OwnedCurl easy);

    const ArchiveStop* stop_;  // not owned
    long stall_seconds_;
    std::mutex mutex_;  // guards idle_
    std::vector<OwnedCurl> idle_;
};

}  // namespace qz::archive
