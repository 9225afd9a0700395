// Downloading modules with WinINet, one at a time: at most --rate starts per
// second per host, retries with growing pauses, the same checks as natively.
#include <windows.h>
// windows.h first: wininet.h needs its types.
#include <wininet.h>

#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include "digest.h"
#include "fetch.h"
#include "module_fetch.h"
#include "movie_file.h"

namespace qz::save {
namespace {

using Clock = std::chrono::steady_clock;

// Closes its WinINet handle when destroyed. A move leaves the source null, so only one owner ever
// closes a handle. Move assignment is deleted, so a handle cannot be replaced once set.
class OwnedInternet {
public:
    explicit OwnedInternet(HINTERNET h = nullptr) : h_(h) {}
    OwnedInternet(OwnedInternet&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    OwnedInternet& operator=(OwnedInternet&&) = delete;
    OwnedInternet(const OwnedInternet&) = delete;
    OwnedInternet& operator=(const OwnedInternet&) = delete;
    ~OwnedInternet()
    {
        if (h_)
            InternetCloseHandle(h_);
    }
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_;
};

// The outcome of one try. An empty why means success, and then bytes and sha256 describe the body
// written to the part file.
struct Attempt {
    std::string why;
    bool retry = false;
    long status = 0;
    std::uint64_t bytes = 0;
    std::string sha256;
    bool gone = false;  // as ModuleResult::gone says
};

// Timeouts, refused or dropped connections and unreadable server answers are retried. Every other
// WinINet error ends the module.
bool transient_error(DWORD code)
{
    switch (code) {
    case ERROR_INTERNET_TIMEOUT:
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return true;
    default: return false;
    }
}

// Looks the code up in wininet.dll's message table. If that fails, it falls back to a plain
// "WinINet error" and the number.
std::string internet_message(DWORD code)
{
    char text[256] = {};
    HMODULE wininet = GetModuleHandleA("wininet.dll");
    if (FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, wininet, code, 0, text, sizeof text,
                       nullptr) == 0)
        return "WinINet error " + std::to_string(code);
    std::string message = text;
    // Trailing newlines, carriage returns and full stops are trimmed: "The operation timed
    // out.\r\n" becomes "The operation timed out", followed by the code in parentheses.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message + " (" + std::to_string(code) + ")";
}

// Makes one request and streams the body into part, checking its size and length as it goes. The
// caller decides on a retry from the returned Attempt.
Attempt fetch_once(HINTERNET session, const std::string& url, PartFile& part, const FetchSettings& options,
                   SaveListener& progress, const StopToken& stop)
{
    Attempt a;
    const char headers[] = "Accept: */*\r\n";
    // RELOAD fetches from the server rather than the cache, and NO_CACHE_WRITE keeps the body out
    // of the cache.
    OwnedInternet request(InternetOpenUrlA(session, url.c_str(), headers, static_cast<DWORD>(sizeof headers - 1),
                                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!request) {
        DWORD code = GetLastError();
        a.why = internet_message(code);
        a.retry = transient_error(code);
        a.gone = code == ERROR_INTERNET_NAME_NOT_RESOLVED || code == ERROR_INTERNET_CANNOT_CONNECT ||
                 code == ERROR_INTERNET_TIMEOUT;
        return a;
    }
    DWORD status = 0, size = sizeof status;
    // If the status query fails, status stays 0. That fails as "HTTP status 0" and is not retried.
    HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    a.status = static_cast<long>(status);
    if (status < 200 || status > 299) {
        a.why = "HTTP status " + std::to_string(status);
        a.retry = status >= 500;
        // Only a 5xx is retried, but 404, 410 and any 5xx mark the module gone. A 403, for
        // example, fails without either.
        a.gone = status == 404 || status == 410 || status >= 500;
        return a;
    }
    char length_text[32] = {};
    DWORD length_size = sizeof length_text;
    long long declared = -1;
    // declared stays -1 when the header is absent or unread, and every length check below is then
    // skipped.
    if (HttpQueryInfoA(request.get(), HTTP_QUERY_CONTENT_LENGTH, length_text, &length_size, nullptr))
        declared = content_length_value(length_text);
    // A declared length over the limit is refused before any byte is read, and it is not retried.
    if (declared >= 0 && static_cast<std::uint64_t>(declared) > options.max_size) {
        a.why = "larger than --max-size (" + std::to_string(options.max_size) + " bytes); not kept";
        return a;
    }
    Sha256Stream digest;
    std::vector<char> buffer(1 << 16);
    while (!stop) {
        DWORD got = 0;
        if (!InternetReadFile(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
            DWORD code = GetLastError();
            a.why = internet_message(code);
            // A failed read in the middle of the body is always retried, whatever the error code.
            a.retry = true;
            return a;
        }
        if (got == 0)
            break;
        // A body that passes max_size is refused even when Content-Length was absent or
        // understated.
        if (a.bytes + got > options.max_size) {
            a.why = "larger than --max-size (" + std::to_string(options.max_size) + " bytes); not kept";
            return a;
        }
        if (!part.write(buffer.data(), got)) {
            a.why = "cannot write the file (is the disk full?)";
            return a;
        }
        digest.update(buffer.data(), got);
        a.bytes += got;
        progress.bytes(got);
    }
    // A stop set during the body leaves the loop without the length check and reports the attempt
    // as interrupted.
    if (stop) {
        a.why = "interrupted";
        return a;
    }
    // A body whose length differs from its declared length, shorter or longer, is retried like a
    // dropped connection.
    if (declared >= 0 && static_cast<std::uint64_t>(declared) != a.bytes) {
        a.why =
            "the body has " + std::to_string(a.bytes) + " bytes, its Content-Length says " + std::to_string(declared);
        a.retry = true;
        return a;
    }
    a.sha256 = hex_of(digest.finish());
    return a;
}

}  // namespace

bool fetch_url_prefix(const std::string& url, std::size_t limit, std::uint64_t max_size, std::string& prefix,
                      std::uint64_t& length, std::string& error)
{
    // A fresh session per call. If InternetOpenA fails, no request is tried, and the error text
    // comes from that failure's GetLastError.
    OwnedInternet session(InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    const char headers[] = "Accept: */*\r\n";
    OwnedInternet request(session ? InternetOpenUrlA(session.get(), request_object(url).c_str(), headers,
                                                     static_cast<DWORD>(sizeof headers - 1),
                                                     INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                                  : nullptr);
    if (!request) {
        error = internet_message(GetLastError());
        return false;
    }
    DWORD status = 0, size = sizeof status;
    HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    if (status < 200 || status > 299) {
        error = "HTTP status " + std::to_string(status);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    length = 0;
    while (true) {
        DWORD got = 0;
        if (!InternetReadFile(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
            error = internet_message(GetLastError());
            return false;
        }
        if (got == 0)
            return true;
        if (length + got > max_size) {
            error = "larger than " + std::to_string(max_size) + " bytes";
            return false;
        }
        // Keeps the first limit bytes and counts them all, as the libcurl version does. Only the
        // total is compared with max_size.
        if (prefix.size() < limit)
            prefix.append(buffer.data(), std::min<std::size_t>(got, limit - prefix.size()));
        length += got;
    }
}

// Same rule as the libcurl version: what lies between "://" and the first '/', '?' or '#'.
std::string host_of(const std::string& address)
{
    std::size_t start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    return address.substr(start, address.find_first_of("/?#", start) - start);
}

// WinINet hands a chunked body already taken apart, so the bytes as
// received are not at hand: no WARC from this fetch.
const bool kFetchRecordsWarc = false;

void fetch_modules(const std::vector<Module*>& modules, const FetchSettings& options, OutputFolder& folder,
                   SaveListener& progress, const StopToken& stop, WarcFile*)
{
    // One session is shared by every module. Its timeouts are set once and apply to each request
    // made from it.
    OwnedInternet session(InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (session) {
        // Settings in seconds become milliseconds: a connect_timeout of 2.5 gives 2500.
        DWORD connect_ms = static_cast<DWORD>(options.connect_timeout * 1000);
        DWORD stall_ms = static_cast<DWORD>(options.stall_timeout * 1000);
        InternetSetOptionA(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect_ms, sizeof connect_ms);
        InternetSetOptionA(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &stall_ms, sizeof stall_ms);
        InternetSetOptionA(session.get(), INTERNET_OPTION_SEND_TIMEOUT, &stall_ms, sizeof stall_ms);
    }
    std::map<std::string, Clock::time_point> next_start;
    const auto gap =
        options.rate > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.rate))
            : Clock::duration::zero();
    for (Module* m : modules) {
        // Once stop is set, each remaining module gets a failure and a time but makes no request.
        if (stop) {
            m->result.failure = "interrupted";
            m->result.fetched = utc_now();
            continue;
        }
        std::string error;
        auto part = folder.create_part(m->name, error);
        // Without a session, every module fails with the message for the last WinINet error.
        if (!session || !part) {
            m->result.failure = session ? error : internet_message(GetLastError());
            m->result.fetched = utc_now();
            progress.module_done(*m);
            continue;
        }
        std::string host = host_of(m->address);
        Attempt a;
        while (true) {
            // Waits for the host's slot to pass, then books the next slot gap ahead. Starts to one
            // host are thus at least gap apart, retries included.
            auto slot = next_start.find(host);
            if (slot != next_start.end() && slot->second > Clock::now())
                std::this_thread::sleep_until(slot->second);
            next_start[host] = Clock::now() + gap;
            ++m->result.attempts;
            a = fetch_once(session.get(), request_object(m->address), *part, options, progress, stop);
            // The loop ends on success, on a final error, once attempts pass retries, on stop, or
            // when the part file cannot be rewound. With retries 2, a third failure ends it.
            if (a.why.empty() || !a.retry || m->result.attempts > options.retries || stop || !part->rewind())
                break;
            // 0.5 s, 1 s, 2 s, ... between attempts.
            std::this_thread::sleep_for(std::chrono::duration<double>(0.5 * std::pow(2.0, m->result.attempts - 1)));
        }
        m->result.status = a.status;
        m->result.fetched = utc_now();
        // A failure keeps the last attempt's message and gone flag. The attempt count is added
        // only after more than one try.
        if (!a.why.empty()) {
            m->result.failure = a.why;
            m->result.gone = a.gone;
            if (m->result.attempts > 1)
                m->result.failure += " (after " + std::to_string(m->result.attempts) + " attempts)";
        } else {
            std::string final_name;
            auto commit = folder.commit(std::move(*part), m->name, a.bytes, a.sha256, final_name, error);
            if (commit == OutputFolder::Commit::failed) {
                m->result.failure = error;
            } else {
                m->result.done = true;
                m->result.already = commit == OutputFolder::Commit::already_there;
                m->result.file = final_name;
                m->result.length = a.bytes;
                m->result.sha256 = a.sha256;
                m->result.movie = read_movie_file(folder.path_of(final_name));
            }
        }
        progress.module_done(*m);
    }
}

}  // namespace qz::save
