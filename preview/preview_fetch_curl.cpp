// A module for the preview view fetched over libcurl.
#include "preview_fetch_curl.h"

#include <curl/curl.h>

#include <cstdlib>
#include <string_view>

#include "archive_http_curl.h"
#include "archived_module.h"
#include "transport_curl.h"

namespace qz {
namespace {

// A connection that takes longer, or an answer that stalls longer, is given up.
constexpr long kConnectSeconds = 15;
// How long the transfer may go on too slowly before libcurl gives it up; it is passed as
// CURLOPT_LOW_SPEED_TIME below.
constexpr long kStallSeconds = 30;

// One object is shared by all three callbacks through HEADERDATA, WRITEDATA and XFERINFODATA. It
// points into fetch_for_preview's frame, so it is only valid during curl_easy_perform. `easy` lets
// on_body ask the handle for the announced length.
struct Sink {
    FetchOutcome* outcome = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    CURL* easy = nullptr;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& outcome = *static_cast<Sink*>(user)->outcome;
    std::string_view line(data, size * count);
    // "HTTP/1.1 404 Not Found": each answer (a redirect's too) has its own.
    if (line.substr(0, 5) == "HTTP/") {
        std::size_t code = line.find(' ');
        std::size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        outcome.reason.clear();
        if (reason != std::string_view::npos) {
            std::string_view text = line.substr(reason + 1);
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
                text.remove_suffix(1);
            outcome.reason = text;
        }
        outcome.body.clear();
    }
    // Returning any count other than the bytes given makes libcurl abort the transfer.
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& sink = *static_cast<Sink*>(user);
    auto& outcome = *sink.outcome;
    std::size_t bytes = size * count;
    // Returning 0 makes libcurl stop with a write error. The too_big set here is kept, because
    // fetch_for_preview only maps the CURLcode when failure is still none. This catches answers
    // that announce no length, which CURLOPT_MAXFILESIZE_LARGE cannot refuse up front.
    if (outcome.body.size() + bytes > kLargestModule) {
        outcome.failure = FetchOutcome::Failure::too_big;
        return 0;
    }
    // Only the first chunk reserves, so the body is grown at most once from the announced length.
    if (outcome.body.empty()) {
        // Room for the whole body at once when the answer names its length
        // (never more than the largest module, which libcurl has checked).
        curl_off_t length = -1;
        if (curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            outcome.body.reserve(static_cast<std::size_t>(length));
    }
    outcome.body.append(data, bytes);
    return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, which failure_of reads as
    // cancelled. libcurl calls this only because CURLOPT_NOPROGRESS is cleared below.
    return static_cast<Sink*>(user)->cancelled->load() ? 1 : 0;
}

FetchOutcome::Failure failure_of(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return FetchOutcome::Failure::none;
    case CURLE_COULDNT_RESOLVE_HOST: return FetchOutcome::Failure::cannot_resolve;
    case CURLE_COULDNT_CONNECT: return FetchOutcome::Failure::cannot_connect;
    case CURLE_OPERATION_TIMEDOUT: return FetchOutcome::Failure::timed_out;
    case CURLE_FILESIZE_EXCEEDED: return FetchOutcome::Failure::too_big;
    case CURLE_ABORTED_BY_CALLBACK: return FetchOutcome::Failure::cancelled;
    default: return FetchOutcome::Failure::other;
    }
}

}  // namespace

FetchOutcome fetch_for_preview(const std::string& address, const std::atomic<bool>& cancelled)
{
    FetchOutcome outcome;
    OwnedCurl easy(curl_easy_init());
    OwnedCurlList accept(curl_slist_append(nullptr, "Accept: */*"));
    if (!easy || !accept) {
        outcome.failure = FetchOutcome::Failure::other;
        outcome.error = "cannot start libcurl";
        return outcome;
    }
    CURL* e = easy.get();
    Sink sink{&outcome, &cancelled, e};
    // The options set after this call override any of the same ones it may set, since for libcurl
    // the last value set wins.
    set_module_request(e, address.c_str(), accept.get());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // An answer whose declared length is larger is refused before its body arrives, with
    // CURLE_FILESIZE_EXCEEDED, which becomes too_big.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLargestModule));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = curl_easy_perform(e);
    char* host = nullptr;
    // The host is taken from the address itself, whether or not the transfer worked.
    // CURLU_NON_SUPPORT_SCHEME lets the address parse even when libcurl does not support its
    // scheme.
    OwnedCurlUrl url(curl_url());
    if (url && curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        outcome.host = host;
        curl_free(host);
    }
    // The status stays 0 when no answer came.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &outcome.status);
    char* type = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        outcome.content_type = type;
    // A failure set by a callback wins; otherwise on_body's refusal would surface only as a
    // generic write error.
    if (outcome.failure == FetchOutcome::Failure::none)
        outcome.failure = failure_of(code);
    if (outcome.failure != FetchOutcome::Failure::none) {
        if (outcome.failure == FetchOutcome::Failure::other)
            outcome.error = curl_easy_strerror(code);
        // A failed fetch returns no partial body, and its memory is released.
        outcome.body.clear();
        outcome.body.shrink_to_fit();
    }
    return outcome;
}

ArchivedPreview fetch_archived_for_preview(const std::string& address, const std::string& date,
                                           const std::atomic<bool>& cancelled,
                                           std::function<void(const std::string&)> waiting)
{
    // The archive client is given the same size limit as a direct fetch, and the wait callback is
    // moved in.
    archive::ArchiveSettings settings;
    settings.max_size = kLargestModule;
    settings.waiting = std::move(waiting);
    archive::SharedPaceArchive archive(cancelled, settings);
    archive::ArchivedModules modules(archive.client());
    save::Module module;
    module.address = address;
    module.page_date = date;
    save::ArchivedBytes got = modules.fetch(module);
    return {std::move(got.failure), std::move(got.body), std::move(got.timestamp)};
}

}  // namespace qz
