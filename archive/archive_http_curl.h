// The archive client's HTTP over libcurl, for the native builds.
#pragma once

#include "archive_client.h"
#include "transport_curl.h"

namespace qz::archive {

// One easy handle kept for the run, so that connections to the archive are
// reused; certificates are always checked against the system's CAs.
class CurlArchiveHttp final : public ArchiveHttp {
public:
    CurlArchiveHttp();
    HttpAnswer get(const std::string& url, std::uint64_t limit) override;

private:
    OwnedCurl easy_;
};

}  // namespace qz::archive
