// The archive client's rules, over whichever HTTP client is beneath it.
#include "archive_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>

#include "digest.h"

namespace qz::archive {
namespace {

// Rounds up to whole seconds: 0.2 gives "1 s", 59.5 gives "60 s".
std::string seconds_text(double seconds) { return std::to_string(static_cast<long long>(std::ceil(seconds))) + " s"; }

}  // namespace

// Only trailing spaces are trimmed. Digits alone are seconds ("0042" gives 42), and more than nine
// digits give 1e9. Anything else must read as an HTTP date, which gives the seconds from `now`
// until it, and 0 for a date already past.
std::optional<double> retry_after_seconds(const std::string& retry_after, std::int64_t now)
{
    std::string value = retry_after;
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    if (value.empty())
        return std::nullopt;
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return value.size() > 9 ? 1e9 : std::strtod(value.c_str(), nullptr);
    auto when = timestamp_of_http_date(value);
    if (!when)
        return std::nullopt;
    return static_cast<double>(std::max<std::int64_t>(0, *seconds_of(*when) - now));
}

// `now` runs on the steady clock so that waits are immune to changes of the wall clock; `wall` is
// the system clock, for Retry-After dates; a wait of zero or less returns at once.
Clock system_clock()
{
    return {[] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
            [](double seconds) {
                if (seconds > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            },
            [] {
                return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                     std::chrono::system_clock::now().time_since_epoch())
                                                     .count());
            }};
}

// Only the wait differs from the system clock. `stop` is held by reference, so it must outlive the
// clock.
Clock stoppable_clock(const ArchiveStop& stop)
{
    Clock clock = system_clock();
    clock.sleep = [&stop](double seconds) {
        // In short steps, so that a stop ends a wait of a minute at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // A stop already set skips the whole wait; otherwise it is seen within 0.05 s.
        while (!stop.load()) {
            const std::chrono::duration<double> left = end - std::chrono::steady_clock::now();
            if (left.count() <= 0)
                break;
            std::this_thread::sleep_for(std::min(left, std::chrono::duration<double>(0.05)));
        }
    };
    return clock;
}

std::string user_agent() { return "qzflash/" QZ_VERSION " (+http://www.qzflash.example/)"; }

// Slots are reserved under the lock, so threads sharing the pace never get the same one. With rate
// 1 and list rate 0.4, a list at 10 starts at once and leaves next slot 11 and next list slot
// 12.5; a second list at 10.2 starts at max(11, 12.5) = 12.5, waits 2.3 s, and leaves 13.5 and 15.
double Pace::take(double now, bool list)
{
    std::lock_guard<Mutex> lock(mutex_);
    double start = next_slot_ ? std::max(now, *next_slot_) : now;
    // With no limit nothing is reserved, and the wait is only what an earlier hold left in
    // next_slot_.
    if (rate_ > 0) {
        if (list && list_rate_ > 0) {
            start = next_list_slot_ ? std::max(start, *next_list_slot_) : start;
            next_list_slot_ = start + 1 / list_rate_;
        }
        next_slot_ = start + 1 / rate_;
    }
    return start - now;
}

std::string busy_line(long status, double seconds)
{
    return "the archive answered " + std::to_string(status) + "; asking again in " + seconds_text(seconds);
}

// next_slot_ only ever moves later. A rate of 0 or above the default (1 a second) drops to the
// default, so a pace at 5 a second goes at 1 from then on; the list rate is left alone.
void Pace::hold(double until)
{
    std::lock_guard<Mutex> lock(mutex_);
    next_slot_ = std::max(next_slot_.value_or(until), until);
    if (rate_ == 0 || rate_ > ArchiveSettings{}.rate)
        rate_ = ArchiveSettings{}.rate;
}

// A function-local static: built once, on first use, from the default rates, and shared by every
// caller.
Pace& shared_pace()
{
    static Pace pace(ArchiveSettings{}.rate, ArchiveSettings{}.list_rate);
    return pace;
}

// Members are initialised in declaration order, so settings_ is filled before own_pace_ reads its
// rates, and own_pace_ exists before pace_ can bind to it.
ArchiveClient::ArchiveClient(ArchiveHttp& http, ArchiveSettings settings, Clock clock)
    : http_(http), settings_(std::move(settings)), clock_(std::move(clock)),
      own_pace_(settings_.rate, settings_.list_rate), pace_(settings_.pace ? *settings_.pace : own_pace_)
{
    // Every trailing slash goes, so that joined addresses get exactly one.
    while (!settings_.archive.empty() && settings_.archive.back() == '/')
        settings_.archive.pop_back();
}

// `busy` counts the 429 and 503 answers so far. With busy_retries 3, a fourth such answer ends the
// loop, after four requests in all.
HttpAnswer ArchiveClient::paced_get(const std::string& url, std::uint64_t limit, bool list)
{
    for (int busy = 0;; ++busy) {
        // Each request takes the next free slot, whichever thread or client sends it.
        const double wait = pace_.take(clock_.now(), list);
        if (wait > 0)
            clock_.sleep(wait);
        HttpAnswer answer;
        // Checked after the wait, so a stop that came during the wait sends nothing.
        if (stopped()) {
            answer.failure = kStopped;
            return answer;
        }
        if (busy > 0 && settings_.waiting)
            settings_.waiting({});
        answer = http_.get(url, limit);
        // A transport failure, and every status but 429 and 503 (redirects and 404 too), goes back
        // to the caller unchanged.
        if (!answer.failure.empty() || (answer.status != 429 && answer.status != 503))
            return answer;
        std::optional<double> after = retry_after_seconds(answer.retry_after, clock_.wall());
        double seconds = after.value_or(settings_.default_wait);
        std::string said = "the archive answered " + std::to_string(answer.status);
        // A wait that is too long fails at once, whatever the retry count: a Retry-After of 300
        // against 120 ends the first answer.
        if (seconds > settings_.longest_wait) {
            answer.failure = said + " and asks for a wait of " + seconds_text(seconds) + ", longer than " +
                             seconds_text(settings_.longest_wait);
            return answer;
        }
        if (busy == settings_.busy_retries) {
            answer.failure = said + " " + std::to_string(busy + 1) + " times; try again later";
            return answer;
        }
        // The archive is busy for every thread: all wait, then go slower.
        pace_.hold(clock_.now() + seconds);
        if (settings_.waiting)
            settings_.waiting(busy_line(answer.status, seconds));
    }
}

// The first caller for a key inserts the entry and fetches the list; later callers wait for it. A
// failed list is stored as it is, so this client never asks for it again.
const CaptureList& ArchiveClient::captures(const std::string& address, bool prefix, const std::string& filter)
{
    auto key = std::make_tuple(address, prefix, filter);
    std::unique_lock<Mutex> lock(mutex_);
    if (auto found = lists_.find(key); found != lists_.end()) {
        // The predicate guards against spurious wake-ups and a list still being fetched.
        listed_.wait(lock, [&] { return found->second.ready; });
        return found->second.list;
    }
    // Entries of a map stay where they are: the list is filled unlocked.
    Listing& listing = lists_[key];
    lock.unlock();
    CaptureList list;
    HttpAnswer answer =
        paced_get(capture_list_address(settings_.archive, address, prefix, filter), settings_.max_list_bytes, true);
    if (!answer.failure.empty())
        list.failure = answer.failure;
    else if (answer.status != 200)
        list.failure = "the archive answered the capture list with status " + std::to_string(answer.status);
    else if (answer.too_big)
        list.failure = "the capture list is longer than " + std::to_string(settings_.max_list_bytes >> 20) + " MiB";
    else
        parse_capture_list(answer.body, list.captures, list.failure);
    // The lock is taken again before the entry is published, so waiters see a complete list once
    // `ready` is true.
    lock.lock();
    listing.list = std::move(list);
    listing.ready = true;
    listed_.notify_all();
    return listing.list;
}

// Only finished lists are searched; the first match in key order wins, and the pointer stays valid
// as long as the client.
const Capture* ArchiveClient::listed(const std::string& timestamp, const std::string& original)
{
    std::lock_guard<Mutex> lock(mutex_);
    for (const auto& [key, listing] : lists_)
        if (listing.ready)
            for (const auto& capture : listing.list.captures)
                if (capture.timestamp == timestamp && capture.original == original)
                    return &capture;
    return nullptr;
}

CaptureBytes ArchiveClient::fetch(const std::string& timestamp, const std::string& original)
{
    CaptureBytes out;
    out.timestamp = timestamp;
    out.original = original;
    std::string url = capture_address(settings_.archive, timestamp, original);
    // `seen` holds every address asked so far, so a redirect back to any of them counts as a loop.
    std::set<std::string> seen{url};
    for (int hops = 0;; ++hops) {
        HttpAnswer answer = paced_get(url, settings_.max_size, false);
        if (!answer.failure.empty()) {
            out.failure = answer.failure;
            return out;
        }
        if (answer.status >= 300 && answer.status < 400) {
            std::string at, to;
            if (!split_capture_address(settings_.archive, answer.location, at, to)) {
                // The archive kept a redirect, not the bytes.
                out.failure = "the capture is a redirect (status " + std::to_string(answer.status) + ") to " +
                              (answer.location.empty() ? "nowhere" : answer.location);
                return out;
            }
            std::string next = capture_address(settings_.archive, at, to);
            // With most_redirects 10, the tenth redirect (hops 9) fails, so at most nine are
            // followed.
            if (!seen.insert(next).second || hops + 1 >= settings_.most_redirects) {
                out.failure = "the archive's redirects run in a loop (" + std::to_string(hops + 1) + " followed)";
                return out;
            }
            // The capture the redirect names becomes the one reported, and the one the digest
            // check looks up.
            out.timestamp = at;
            out.original = to;
            url = next;
            continue;
        }
        if (answer.status != 200) {
            out.failure = "the archive has no good capture here (status " + std::to_string(answer.status) + ")";
            return out;
        }
        if (answer.too_big) {
            out.failure = "the capture is larger than " + std::to_string(settings_.max_size >> 20) + " MiB";
            return out;
        }
        // An archive that answers an inexact timestamp with the closest
        // capture itself, unredirected, names that capture's time here.
        if (auto at = timestamp_of_http_date(answer.memento_datetime))
            out.timestamp = *at;
        out.body = std::move(answer.body);
        break;
    }
    // A body is checked only against a capture that one of this client's lists gave; a digest that
    // is not base32 SHA-1, after "sha1:" is dropped, leaves digest_checked false.
    if (const Capture* capture = listed(out.timestamp, out.original)) {
        std::string digest = capture->digest;
        if (digest.starts_with("sha1:"))
            digest.erase(0, 5);
        if (is_sha1_base32(digest)) {
            save::Sha1 sum = save::sha1(out.body);
            if (base32_of(sum.data(), sum.size()) != digest) {
                out.failure = "the capture's bytes do not match its digest " + digest;
                // The body is cleared on a mismatch, so a caller gets no bytes along with the
                // failure.
                out.body.clear();
                return out;
            }
            out.digest_checked = true;
        }
    }
    return out;
}

}  // namespace qz::archive
