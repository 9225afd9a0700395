// Downloading modules with libcurl's multi interface: --jobs at once, at
// most --rate starts per second per host, retries with growing pauses.
#include <curl/curl.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "transport_curl.h"
#include "digest.h"
#include "fetch.h"
#include "module_fetch.h"
#include "movie_file.h"
#include "warc_wire_curl.h"

namespace qz::save {
namespace {

using Clock = std::chrono::steady_clock;

// One module's download, kept across its retries. The easy handle and the part file are made once
// and reused, while start resets the digest, the byte count and the flags for each attempt.
struct Transfer {
    Module* module = nullptr;
    OwnedCurl easy;
    std::optional<PartFile> part;
    std::optional<Sha256Stream> digest;
    std::uint64_t bytes = 0;
    bool too_big = false;
    bool write_failed = false;
    bool discarding = false;  // an error answer's body is not kept
    bool status_checked = false;
    std::string url;
    std::string host;
    // Earliest time a retry may start. It stays at the epoch for a first attempt, so that attempt
    // is gated only by the host's rate slot.
    Clock::time_point not_before{};
    SaveListener* progress = nullptr;
    std::uint64_t max_size = 0;
    std::unique_ptr<WarcWire> wire;  // with a WARC
};

// Why the last answer's body is shorter than what the server meant to send.
Truncation truncation_of(const Transfer& t, CURLcode code, bool short_body)
{
    // Checked in this order so that one cause is named even when several apply: the size limit
    // wins over a timeout, and a timeout wins over a disconnect. A body shorter than its
    // Content-Length counts as a disconnect even when curl reports success.
    if (t.too_big || code == CURLE_FILESIZE_EXCEEDED)
        return Truncation::length;
    if (code == CURLE_OPERATION_TIMEDOUT)
        return Truncation::time;
    if (code == CURLE_RECV_ERROR || code == CURLE_PARTIAL_FILE || code == CURLE_GOT_NOTHING || short_body)
        return Truncation::disconnect;
    if (code != CURLE_OK)
        return Truncation::unspecified;
    return Truncation::none;
}

// The write callback for module bodies. Accepted bytes go to the part file, the digest and the
// progress count, in that order.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // The status is read once per attempt, at the first body chunk, when the headers have already
    // arrived. start clears status_checked so that a retry checks again.
    if (!t.status_checked) {
        long status = 0;
        curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        t.discarding = status < 200 || status > 299;
        t.status_checked = true;
    }
    // An error answer's body is swallowed rather than refused, so the transfer ends normally and
    // done sees the real HTTP status instead of a write error.
    if (t.discarding)
        return n;
    // Returning anything but n makes libcurl stop with a write error. too_big and write_failed
    // tell done which of the two refusals it was.
    if (t.bytes + n > t.max_size) {
        t.too_big = true;
        return 0;
    }
    if (!t.part->write(data, n)) {
        t.write_failed = true;
        return 0;
    }
    t.digest->update(data, n);
    t.bytes += n;
    t.progress->bytes(n);
    return n;
}

// Only these connection-level failures are retried. Any other curl error, such as an unresolved
// host, fails the module at once.
bool transient(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return true;
    default: return false;
    }
}

// Records a failure with its time. The attempt count and status already set are left as they are.
void fail(Module& m, std::string why)
{
    m.result.done = false;
    m.result.failure = std::move(why);
    m.result.fetched = utc_now();
}

// State for fetch_url_prefix: where the prefix goes, how much of it to keep, the size cap, and the
// running count of every byte received.
struct PrefixSink {
    std::string* prefix = nullptr;
    std::size_t limit = 0;
    std::uint64_t max_size = 0;
    std::uint64_t length = 0;
};

// Keeps the first limit bytes but counts them all. With limit 8 and chunks of 5 and 6 bytes, it
// keeps 5 then min(6, 3) = 3, and length ends at 11. A chunk that would pass max_size is refused
// whole.
std::size_t on_prefix(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& sink = *static_cast<PrefixSink*>(user);
    std::size_t n = size * count;
    if (sink.length + n > sink.max_size)
        return 0;
    if (sink.prefix->size() < sink.limit)
        sink.prefix->append(data, std::min(n, sink.limit - sink.prefix->size()));
    sink.length += n;
    return n;
}

}  // namespace

bool fetch_url_prefix(const std::string& url, std::size_t limit, std::uint64_t max_size, std::string& prefix,
                      std::uint64_t& length, std::string& error)
{
    OwnedCurl easy(curl_easy_init());
    OwnedCurlList accept(curl_slist_append(nullptr, "Accept: */*"));
    if (!easy) {
        error = "cannot start libcurl";
        return false;
    }
    PrefixSink sink{&prefix, limit, max_size};
    std::string target = request_object(url);
    CURL* e = easy.get();
    set_module_request(e, target.c_str(), accept.get());
    // Fixed timeouts here: 15 s to connect, and 30 s below libcurl's low-speed limit before giving
    // up.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_prefix);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_WRITE_ERROR && sink.length + 1 > max_size) {
        error = "larger than " + std::to_string(max_size) + " bytes";
        return false;
    }
    if (code != CURLE_OK) {
        error = curl_easy_strerror(code);
        return false;
    }
    if (status < 200 || status > 299) {
        error = "HTTP status " + std::to_string(status);
        return false;
    }
    length = sink.length;
    return true;
}

const bool kFetchRecordsWarc = true;

std::string host_of(const std::string& address)
{
    std::size_t start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    return address.substr(start, address.find_first_of("/?#", start) - start);
}

void fetch_modules(const std::vector<Module*>& modules, const FetchSettings& options, OutputFolder& folder,
                   SaveListener& progress, const StopToken& stop, WarcFile* warc)
{
    // waiting holds queued and retrying transfers in order. active maps each easy handle in the
    // multi handle to its owner. next_start is each host's earliest next start.
    OwnedCurlMulti multi(curl_multi_init());
    OwnedCurlList accept(curl_slist_append(nullptr, "Accept: */*"));
    std::deque<std::unique_ptr<Transfer>> waiting;
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    std::map<std::string, Clock::time_point> next_start;  // per host
    // The minimum gap between starts to one host: a rate of 4 gives 0.25 s. A rate of 0 or less
    // gives no gap at all.
    const auto start_gap =
        options.rate > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.rate))
            : Clock::duration::zero();

    for (Module* m : modules) {
        auto t = std::make_unique<Transfer>();
        t->module = m;
        t->url = request_object(m->address);
        t->host = host_of(m->address);
        t->progress = &progress;
        t->max_size = options.max_size;
        waiting.push_back(std::move(t));
    }

    // Every module leaves through finish exactly when its result is final, so progress sees one
    // module_done per finished module.
    auto finish = [&](Module& m) { progress.module_done(m); };

    auto start = [&](std::unique_ptr<Transfer> t) {
        Module& m = *t->module;
        std::string error;
        // The part file is created only on the first attempt. A failure here ends the module
        // before any attempt is counted.
        if (!t->part) {
            t->part = folder.create_part(m.name, error);
            if (!t->part) {
                fail(m, error);
                return finish(m);
            }
        }
        if (!t->easy)
            t->easy.reset(curl_easy_init());
        CURL* e = t->easy.get();
        // The per-attempt state is reset because a retried transfer reuses this Transfer after its
        // part file was rewound.
        t->digest.emplace();
        t->bytes = 0;
        t->too_big = t->write_failed = t->discarding = t->status_checked = false;
        set_module_request(e, t->url.c_str(), accept.get());
        // The connect timeout is in seconds, so 2.5 becomes 2500 ms. The stall timeout is rounded
        // to whole seconds with a floor of 1, so 0.4 becomes 1 s.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout * 1000));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::lround(options.stall_timeout)));
        // With a WARC the answer is taken up to --max-size and recorded as
        // cut off, rather than refused by its Content-Length unseen.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(warc ? 0 : options.max_size));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        if (warc) {
            t->wire = std::make_unique<WarcWire>();
            listen_to_wire(e, t->wire.get());
            curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
        }
        // Attempts are counted when the transfer starts. The retry test and the "(after N
        // attempts)" text in done both rely on this.
        ++m.result.attempts;
        curl_multi_add_handle(multi.get(), e);
        active.emplace(e, std::move(t));
    };

    auto done = [&](CURL* e, CURLcode code) {
        auto it = active.find(e);
        // The Transfer is taken out of active and its handle leaves the multi handle before
        // anything else. A retry can then add the same easy handle again from start.
        std::unique_ptr<Transfer> t = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi.get(), e);
        Module& m = *t->module;
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t declared = -1;
        curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        m.result.status = status;
        std::string why;
        bool retry = false;
        // The first matching cause wins. A write failure or an oversize body is never retried, nor
        // is an HTTP 4xx. A transient curl error, a 5xx, or a body whose length differs from
        // Content-Length is retried.
        if (t->write_failed) {
            why = "cannot write the file (is the disk full?)";
        } else if (t->too_big || code == CURLE_FILESIZE_EXCEEDED) {
            why = "larger than --max-size (" + std::to_string(options.max_size) + " bytes); not kept";
        } else if (code != CURLE_OK) {
            why = curl_easy_strerror(code);
            retry = transient(code);
        } else if (status >= 500) {
            why = "HTTP status " + std::to_string(status);
            retry = true;
        } else if (status < 200 || status > 299) {
            why = "HTTP status " + std::to_string(status);
        } else if (declared >= 0 && static_cast<std::uint64_t>(declared) != t->bytes) {
            why = "the body has " + std::to_string(t->bytes) + " bytes, its Content-Length says " +
                  std::to_string(declared);
            retry = true;
        }
        if (t->wire) {
            // The body counts as cut short only for a 2xx answer whose received bytes fall below
            // the declared length. A discarded error body is never called short.
            const bool short_body = declared >= 0 && static_cast<std::uint64_t>(declared) > t->bytes && !t->discarding;
            if (HttpExchange* last = t->wire->last())
                last->response.truncate(truncation_of(*t, code, short_body));
            warc->add(t->wire->take());
            t->wire.reset();
        }
        // On success the digest is finished, and the part file is committed under the module's
        // name with its length and SHA-256. The saved file's header is then read back into the
        // result.
        if (why.empty()) {
            std::string final_name, error;
            std::string sha = hex_of(t->digest->finish());
            auto commit = folder.commit(std::move(*t->part), m.name, t->bytes, sha, final_name, error);
            t->part.reset();
            if (commit == OutputFolder::Commit::failed) {
                fail(m, error);
            } else {
                m.result.done = true;
                m.result.already = commit == OutputFolder::Commit::already_there;
                m.result.file = final_name;
                m.result.length = t->bytes;
                m.result.sha256 = sha;
                m.result.fetched = utc_now();
                m.result.movie = read_movie_file(folder.path_of(final_name));
            }
            return finish(m);
        }
        // A retry also needs the part file to rewind. With retries set to 2, attempts 1 and 2 are
        // requeued and attempt 3 fails for good. The pauses are 0.5 * 2^(attempts-1): 0.5 s after
        // the first attempt, then 1 s.
        if (retry && m.result.attempts <= options.retries && t->part->rewind()) {
            // 0.5 s, 1 s, 2 s, ... between attempts.
            auto pause = std::chrono::duration<double>(0.5 * std::pow(2.0, m.result.attempts - 1));
            t->not_before = Clock::now() + std::chrono::duration_cast<Clock::duration>(pause);
            waiting.push_back(std::move(t));
            return;
        }
        if (m.result.attempts > 1)
            why += " (after " + std::to_string(m.result.attempts) + " attempts)";
        fail(m, why);
        // gone marks answers that suggest the address no longer serves the file: no host, no
        // connection, a timeout, 404, 410 or any 5xx. Other failures leave it false.
        m.result.gone = code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT ||
                        code == CURLE_OPERATION_TIMEDOUT || (code == CURLE_OK && (status == 404 || status == 410)) ||
                        (code == CURLE_OK && status >= 500);
        finish(m);
    };

    // Each pass starts what it may, lets libcurl run, handles finished transfers, and then sleeps
    // until the next due start or activity, for at most 200 ms. A set stop ends the loop between
    // passes.
    while ((!waiting.empty() || !active.empty()) && !stop) {
        auto now = Clock::now();
        auto wake = now + std::chrono::milliseconds(200);
        for (auto it = waiting.begin();
             it != waiting.end() && active.size() < static_cast<std::size_t>(options.jobs);) {
            Transfer& t = **it;
            auto slot = next_start.find(t.host);
            // A transfer may start only once both its own retry pause and its host's slot have
            // passed. A blocked one is skipped, so later transfers to other hosts can start first,
            // and its ready time shortens the wake.
            auto ready = std::max(t.not_before, slot == next_start.end() ? now : slot->second);
            if (ready > now) {
                wake = std::min(wake, ready);
                ++it;
                continue;
            }
            // Taking a host's slot at start time spaces the starts to a host by start_gap,
            // whatever the jobs limit.
            next_start[t.host] = now + start_gap;
            std::unique_ptr<Transfer> taken = std::move(*it);
            it = waiting.erase(it);
            start(std::move(taken));
        }
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
            if (msg->msg == CURLMSG_DONE)
                done(msg->easy_handle, msg->data.result);
        if (!active.empty() || !waiting.empty()) {
            // The poll wait is the time left until wake, clamped to 0..200 ms. A past wake
            // therefore polls without blocking.
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
            curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::clamp<long long>(wait, 0, 200)), nullptr);
        }
    }
    // Stopped: the handles leave the multi handle before it goes, and each
    // part file is removed with its transfer.
    for (auto& [easy, t] : active)
        curl_multi_remove_handle(multi.get(), easy);
    for (auto& [easy, t] : active)
        fail(*t->module, "interrupted");
    // Queued transfers, including those paused for a retry, get the same failure text as the
    // running ones.
    for (auto& t : waiting)
        fail(*t->module, "interrupted");
}

}  // namespace qz::save
