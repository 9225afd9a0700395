// The web archive client: capture lists and captures' bytes over a small
// HTTP interface, politely: one program named in the User-Agent, a pace
// between requests, 429 and 503 waited out, each list asked once per run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "capture.h"
#include "threads.h"

namespace qz::archive {

// One answer, as the transport got it; it follows no redirect itself.
struct HttpAnswer {
    std::string failure;  // why no answer came (no host, no connection, TLS, time-out); empty when one did
    long status = 0;
    std::string location;     // Location
    std::string retry_after;  // Retry-After
    std::string memento_datetime;
    std::string body;
    bool too_big = false;  // the body went past the limit and was cut there
};

// The HTTP client beneath the archive client: one GET, nothing followed.
// get() may be called from several threads at once.
class ArchiveHttp {
public:
    virtual ~ArchiveHttp() = default;
    // The answer to a GET of `url`, its body read up to `limit` bytes.
    virtual HttpAnswer get(const std::string& url, std::uint64_t limit) = 0;
};

// Set from another thread to end the client's work: a request under way
// ends, a wait ends, and no request starts.
using ArchiveStop = std::atomic<bool>;
inline constexpr char kStopped[] = "stopped";

// Time as the client sees it; tests give it a clock of their own.
struct Clock {
    std::function<double()> now;         // seconds, monotonic
    std::function<void(double)> sleep;   // waits that many seconds
    std::function<std::int64_t()> wall;  // seconds since 1970, UTC
};
Clock system_clock();
// The system's clock whose waits end early once `stop` is set.
Clock stoppable_clock(const ArchiveStop& stop);

// Capture lists a second at most, unless requests have no limit at all: the
// Internet Archive's capture search takes 24 a minute from one address, and
// one that goes on past its 429s is shut out for an hour.
inline constexpr double kListRate = 0.4;

// When requests to an archive may go: one slot after another at a rate,
// capture lists no faster than their own, held back for every client
// sharing it when the archive says it is busy.
class Pace {
public:
    explicit Pace(double rate, double list_rate = kListRate) : rate_(rate), list_rate_(list_rate) {}
    Pace(const Pace&) = delete;
    Pace& operator=(const Pace&) = delete;
    // Takes the next free slot at `now` for a request, or for a capture list
    // with `list`; the seconds to wait for it.
    double take(double now, bool list = false);
    // Nothing goes before `until`, and from then on no faster than the
    // default pace.
    void hold(double until);

private:
    Mutex mutex_;  // guards what follows
    std::optional<double> next_slot_;
    std::optional<double> next_list_slot_;
    double rate_;       // requests a second; 0: no limit
    double list_rate_;  // capture lists a second, where rate_ is not 0; 0: rate_ alone
};

// The program's one pace for the default archive, at the default rate, for
// clients made one after another (a window's searches and previews), so
// that together they ask no faster than one would. Their clocks must be the
// system's.
Pace& shared_pace();

struct ArchiveSettings {
    std::string archive = kDefaultArchive;  // no trailing "/"
    double rate = 1;                        // requests a second; 0: no limit, for lists too
    double list_rate = kListRate;           // capture lists a second; 0: at `rate`
    int busy_retries = 3;                   // 429 and 503 waited out this often
    double longest_wait = 120;              // a longer Retry-After is a failure now
    double default_wait = 60;               // a 429 or 503 without a usable Retry-After
    int most_redirects = 10;
    std::uint64_t max_size = std::uint64_t(256) << 20;
    std::size_t max_list_bytes = kMostListBytes;
    const ArchiveStop* stop = nullptr;  // not owned; may be set from another thread
    Pace* pace = nullptr;               // not owned; shared with other clients; null: the client's own at `rate`
    // Told, on the asking thread, when a 429 or 503 is to be waited out: one
    // line (busy_line's); and an empty one once it asks again. A minute's
    // wait should not look like a hang.
    std::function<void(const std::string&)> waiting;
};

// The line `waiting` is told: "the archive answered 429; asking again in 60 s".
std::string busy_line(long status, double seconds);

// Retry-After in seconds from `now` (seconds since 1970): a number of
// seconds or an HTTP date; nullopt for anything else.
std::optional<double> retry_after_seconds(const std::string& retry_after, std::int64_t now);

// The User-Agent: the program and its version.
std::string user_agent();

struct CaptureList {
    std::vector<Capture> captures;
    std::string failure;  // one line; empty when the list was read
};

struct CaptureBytes {
    std::string failure;  // one line; empty when the bytes came
    std::string body;
    std::string timestamp;  // of the capture that answered (after the closest-capture redirect)
    std::string original;
    bool digest_checked = false;
};

// One client may serve several threads at once: the pace holds across them,
// and each capture list is still asked once. A 429 or 503 holds every
// thread back for its Retry-After (a minute without one), and from then on
// the client keeps at most to the default pace of one request a second.
class ArchiveClient {
public:
    ArchiveClient(ArchiveHttp& http, ArchiveSettings settings, Clock clock = system_clock());

    const ArchiveSettings& settings() const { return settings_; }

    // The captures of `address` (of every address it begins, with `prefix`;
    // those `filter` keeps, with one), asked of the archive once per client;
    // a thread asking for a list another is fetching waits for it.
    const CaptureList& captures(const std::string& address, bool prefix, const std::string& filter = {});

    // The original bytes of the capture of `original` at `timestamp` (or the
    // archive's closest one). A body whose length or SHA-1 differ from what a
    // capture list of this client gave for that capture is refused.
    CaptureBytes fetch(const std::string& timestamp, const std::string& original);

private:
    // One request (a capture list with `list`) at the client's pace, 429
    // and 503 waited out.
    HttpAnswer paced_get(const std::string& url, std::uint64_t limit, bool list);
    const Capture* listed(const std::string& timestamp, const std::string& original);
    bool stopped() const { return settings_.stop && settings_.stop->load(); }

    struct Listing {
        bool ready = false;
        CaptureList list;
    };

    ArchiveHttp& http_;  // not owned
    ArchiveSettings settings_;
    Clock clock_;
    Pace own_pace_;
    Pace& pace_;
    Mutex mutex_;  // guards what follows
    Condition listed_;
    std::map<std::tuple<std::string, bool, std::string>, Listing> lists_;
};

}  // namespace qz::archive
