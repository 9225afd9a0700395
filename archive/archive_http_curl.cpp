// One GET of the archive over libcurl, redirects left to the client.
#include "archive_http_curl.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace qz::archive {
namespace {

struct Receiving {
    HttpAnswer* answer = nullptr;
    std::uint64_t limit = 0;
    const ArchiveStop* stop = nullptr;
    long stall_seconds = kStallSeconds;
    curl_off_t bytes = -1;  // seen at the last change
    std::chrono::steady_clock::time_point changed = std::chrono::steady_clock::now();
    bool stalled = false;
};

bool named(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return false;
    return true;
}

std::string value_of(std::string_view line)
{
    line.remove_prefix(line.find(':') + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    return std::string(line);
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& answer = *static_cast<Receiving*>(user)->answer;
    std::string_view line(data, size * count);
    if (named(line, "location"))
        answer.location = value_of(line);
    else if (named(line, "retry-after"))
        answer.retry_after = value_of(line);
    else if (named(line, "memento-datetime"))
        answer.memento_datetime = value_of(line);
    else if (named(line, "content-length")) {
        // Room for the body at once rather than by doubling; what a server
        // merely claims gets no more than 16 MiB ahead of its bytes.
        const std::string value = value_of(line);
        const std::uint64_t length = std::strtoull(value.c_str(), nullptr, 10);
        const std::uint64_t limit = static_cast<Receiving*>(user)->limit;
        answer.body.reserve(static_cast<std::size_t>(std::min({length, limit, std::uint64_t(16) << 20})));
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& receiving = *static_cast<Receiving*>(user);
    std::size_t n = size * count;
    if (receiving.answer->body.size() + n > receiving.limit) {
        receiving.answer->too_big = true;
        return 0;
    }
    receiving.answer->body.append(data, n);
    return n;
}

// libcurl calls this at least once a second, bytes or none: a stop ends the
// transfer, and so does a stall, however few bytes came before it (its own
// low-speed check averages them in and waits far longer).
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto& receiving = *static_cast<Receiving*>(user);
    if (receiving.stop && receiving.stop->load())
        return 1;
    const auto now = std::chrono::steady_clock::now();
    if (received != receiving.bytes) {
        receiving.bytes = received;
        receiving.changed = now;
    } else if (now - receiving.changed > std::chrono::seconds(receiving.stall_seconds)) {
        receiving.stalled = true;
        return 1;
    }
    return 0;
}

ArchiveSettings sharing_pace(ArchiveSettings settings, const ArchiveStop& stop)
{
    settings.stop = &stop;
    settings.pace = &shared_pace();
    return settings;
}

}  // namespace

SharedPaceArchive::SharedPaceArchive(const ArchiveStop& stop, ArchiveSettings settings)
    : http_(&stop), client_(http_, sharing_pace(std::move(settings), stop), stoppable_clock(stop))
{}

CurlArchiveHttp::CurlArchiveHttp(const ArchiveStop* stop, long stall_seconds)
    : stop_(stop), stall_seconds_(stall_seconds)
{
    // Once, before any thread starts a transfer.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

OwnedCurl CurlArchiveHttp::take()
{
    std::lock_guard lock(mutex_);
    if (idle_.empty())
        return OwnedCurl(curl_easy_init());
    OwnedCurl easy = std::move(idle_.back());
    idle_.pop_back();
    return easy;
}

void CurlArchiveHttp::give_back(OwnedCurl easy)
{
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(easy));
}

HttpAnswer CurlArchiveHttp::get(const std::string& url, std::uint64_t limit)
{
    HttpAnswer answer;
    OwnedCurl easy = take();
    if (!easy) {
        answer.failure = "libcurl could not be started";
        return answer;
    }
    CURL* e = easy.get();
    curl_easy_reset(e);
    Receiving receiving{&answer, limit, stop_, stall_seconds_};
    char error[CURL_ERROR_SIZE] = "";
    const std::string agent = user_agent();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &receiving);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &receiving);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &receiving);
    CURLcode code = curl_easy_perform(e);
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
    give_back(std::move(easy));
    if (code == CURLE_WRITE_ERROR && answer.too_big)
        return answer;
    if (code != CURLE_OK) {
        const std::string why = error[0] ? error : curl_easy_strerror(code);
        if (code == CURLE_ABORTED_BY_CALLBACK && receiving.stalled)
            answer.failure = "the archive stalled: no byte came for " + std::to_string(stall_seconds_) + " s";
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            answer.failure = kStopped;
        else if (code == CURLE_PEER_FAILED_VERIFICATION)
            answer.failure = "the archive's certificate is not trusted (" + why + ")";
        else
            answer.failure = "the archive could not be reached: " + why;
        answer.body.clear();
    }
    return answer;
}

}  // namespace qz::archive
