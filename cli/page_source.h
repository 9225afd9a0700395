// An account's page for search and save: live, or from the archive where the
// live service gives none, as the archive options say.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "archive_client.h"
#include "archive_options.h"
#include "fetch.h"
#include "text.h"

namespace qz {
class WireListener;
}

namespace qz::cli {

// Where a page's or a module's bytes came from.
struct Source {
    bool archived = false;
    std::string timestamp;  // of the capture
    std::string capture;    // the capture's id_ address
};
nlohmann::json source_json(const Source& source);

struct FoundPage {
    ByteSet body;
    std::string address;  // the live query address, or the captured one
    Source source;
    std::string failure;  // one line when neither gave a page listing modules
};

// The archive client's settings for `options`; its requests and waits end
// once `stop` (not owned, may be null) is set.
archive::ArchiveSettings archive_settings(const ArchiveOptions& options, const archive::ArchiveStop* stop);

// The searches of one run: one live transport and one archive client.
class PageFinder {
public:
    // The archive's requests and waits end once `stop` (not owned) is set.
    explicit PageFinder(const ArchiveOptions& options, const archive::ArchiveStop* stop = nullptr);
    ~PageFinder();
    PageFinder(const PageFinder&) = delete;
    PageFinder& operator=(const PageFinder&) = delete;

    FoundPage find(const std::string& account);
    archive::ArchiveClient& client() { return *client_; }
#ifndef _WIN32
    // Each live fetch from now on tells `listener` its wire bytes.
    void keep_wire(WireListener* listener);
#endif

private:
    const ArchiveOptions& options_;  // not owned
    std::unique_ptr<PageTransport> live_;
    std::unique_ptr<archive::ArchiveHttp> http_;
    std::unique_ptr<archive::ArchiveClient> client_;
};

}  // namespace qz::cli
