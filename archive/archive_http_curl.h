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

// A client of `settings`' archive over libcurl for the Linux window, whose
// searches, previews and saves keep one pace between them: its requests and
// waits end once `stop` (not owned) is set.
class SharedPaceArchive {
public:
    explicit SharedPaceArchive(const ArchiveStop& stop, ArchiveSettings settings = {});
    ArchiveClient& client() { return client_; }

private:
    CurlArchiveHttp http_;
    ArchiveClient client_;
};

}  // namespace qz::archive
