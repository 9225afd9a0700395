// The archive client's HTTP over WinINet, for qzflash-cli.exe.
#pragma once

#include "archive_client.h"
#include "transport_wininet.h"

namespace qz::archive {

// One internet handle kept for the run; certificates are always checked
// against the system's CAs.
class WinInetArchiveHttp final : public ArchiveHttp {
public:
    WinInetArchiveHttp();
    HttpAnswer get(const std::string& url, std::uint64_t limit) override;

private:
    InternetHandle session_;
};

}  // namespace qz::archive
