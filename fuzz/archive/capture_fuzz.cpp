// libFuzzer target of what a web archive sends back, any bytes:
// - as a capture list: read whole or refused with one line, and the
//   captures it keeps have 14-digit timestamps, tried in a valid order,
//   each once;
// - as a redirect's Location: an id_ address splits into a timestamp and
//   an address that build the same id_ address again;
// - as a date (Memento-Datetime, Retry-After): a timestamp that reads back
//   as itself, and a wait that is never negative.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "archive_client.h"
#include "capture.h"

namespace {

using namespace qz::archive;

void require(bool holds)
{
    if (!holds)
        std::abort();
}

bool digits(std::string_view text, std::size_t count)
{
    return text.size() == count && text.find_first_not_of("0123456789") == std::string_view::npos;
}

void capture_list(std::string_view bytes)
{
    std::vector<Capture> captures;
    std::string error;
    if (!parse_capture_list(bytes, captures, error)) {
        require(!error.empty() && error.find('\n') == std::string::npos && captures.empty());
        return;
    }
    for (const Capture& c : captures)
        require(digits(c.timestamp, 14));
    for (auto at : {std::optional<std::string>(), std::optional<std::string>("20080301000000")}) {
        std::vector<std::size_t> order = preferred_order(captures, at);
        std::vector<bool> seen(captures.size());
        for (std::size_t i : order) {
            require(i < captures.size() && captures[i].status == "200" && !seen[i]);
            seen[i] = true;
        }
    }
    for (const Capture& c : captures_of_account(captures, "608317"))
        require(query_value(c.original, "uin") == "608317");
}

void location(std::string_view bytes)
{
    for (std::string_view archive : {std::string_view(kDefaultArchive), std::string_view("http://a.example:8080/wb")}) {
        std::string timestamp, original;
        if (!split_capture_address(archive, bytes, timestamp, original))
            continue;
        require(digits(timestamp, timestamp.size()) && !original.empty());
        std::string again = capture_address(archive, timestamp, original);
        std::string t2, o2;
        require(split_capture_address(archive, again, t2, o2) && t2 == timestamp);
        // Escaping once more changes nothing.
        require(capture_address(archive, t2, o2) == again);
    }
}

void date(std::string_view bytes)
{
    if (auto t = timestamp_of_http_date(bytes)) {
        std::optional<std::int64_t> seconds = seconds_of(*t);
        require(seconds && timestamp_at(*seconds) == *t);
    }
    if (auto t = timestamp_of(bytes)) {
        std::optional<std::int64_t> seconds = seconds_of(*t);
        require(digits(*t, 14) && seconds && timestamp_at(*seconds) == *t);
    }
    for (std::int64_t now : {std::int64_t(0), std::int64_t(1'200'000'000)}) {
        if (auto wait = retry_after_seconds(std::string(bytes), now))
            require(std::isfinite(*wait) && *wait >= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    capture_list(bytes);
    location(bytes);
    date(bytes);
    return 0;
}
