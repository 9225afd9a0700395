// The page of an account, live or archived.
#include "page_source.h"

#include "archive_http.h"
#include "archived_page.h"
#include "query.h"
#include "save_progress.h"

#ifdef _WIN32
#include "transport_wininet.h"
#else
#include "transport_curl.h"
#endif

namespace qz::cli {

// Copies the archive address and rate and keeps `stop` as a pointer; with tell_waits false,
// `waiting` stays unset.
archive::ArchiveSettings archive_settings(const ArchiveOptions& options, const archive::ArchiveStop* stop)
{
    archive::ArchiveSettings settings;
    settings.archive = options.archive;
    settings.rate = options.rate;
    settings.stop = stop;
    if (options.tell_waits)
        settings.waiting = [archive = options.archive](const std::string& line) {
            if (!line.empty())
                say_aside(archive + ": " + line);
        };
    return settings;
}

nlohmann::json source_json(const Source& source)
{
    if (!source.archived)
        return {{"from", "live"}};
    return {{"from", "archive"},
            {"timestamp", source.timestamp},
            {"time", archive::iso_of(source.timestamp)},
            {"capture", source.capture}};
}

// Members are built in declaration order, so http_ exists before client_ takes *http_; with a
// stop, the client's clock ends its waits once stop is set. `options` is kept by reference and
// must outlive the finder.
PageFinder::PageFinder(const ArchiveOptions& options, const archive::ArchiveStop* stop)
    : options_(options),
#ifdef _WIN32
      live_(std::make_unique<WinInetTransport>()),
#else
      live_(std::make_unique<CurlTransport>()),
#endif
      http_(std::make_unique<archive::PlatformArchiveHttp>(stop, options.stall_seconds)),
      client_(std::make_unique<archive::ArchiveClient>(
          *http_, archive_settings(options, stop), stop ? archive::stoppable_clock(*stop) : archive::system_clock()))
{}

PageFinder::~PageFinder() = default;

#ifndef _WIN32
// The cast holds because live_ is always built as a CurlTransport outside Windows.
void PageFinder::keep_wire(WireListener* listener) { static_cast<CurlTransport&>(*live_).keep_wire(listener); }
#endif

FoundPage PageFinder::find(const std::string& account)
{
    FoundPage page;
    Text address = query_address(account);
    page.address = std::string(address.view());
    std::string live_said;
    if (options_.use != ArchiveUse::only) {
        page.body = fetch_page(address.view(), *live_);
        // An error page may name a module too; it is no page of the account.
        const long status = live_->last_status();
        const bool error_status = status >= 400;
        // With the archive off, the live body is returned whatever it holds, even empty or an
        // error page; otherwise it is kept only under status 400 and when it lists modules.
        if (options_.use == ArchiveUse::off || (!error_status && archive::page_lists_modules(page.body.view())))
            return page;
        // The first matching reason prefixes any archive failure: a live 404 and an archive
        // failure X give "the live service answered 404, and ARCHIVE: X".
        live_said = error_status        ? "the live service answered " + std::to_string(status)
                    : page.body.empty() ? "the live page could not be fetched"
                                        : "the live page lists no modules";
    }
    archive::ArchivedPage archived =
        archive::archived_page(*client_, account, options_.at, archive::page_lists_modules);
    if (!archived.failure.empty()) {
        page.failure =
            (live_said.empty() ? "" : live_said + ", and ") + client_->settings().archive + ": " + archived.failure;
        return page;
    }
    // The rejected live body is dropped before the capture's bytes are copied in; address and
    // source then name the capture.
    page.body = ByteSet();
    page.body.append(archived.body.data(), archived.body.size());
    page.address = archived.original;
    page.source = {true, archived.timestamp,
                   archive::capture_address(client_->settings().archive, archived.timestamp, archived.original)};
    return page;
}

}  // namespace qz::cli
