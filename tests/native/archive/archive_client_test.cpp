// The archive client over a scripted HTTP client and clock: what it asks,
// how often and when, and what it makes of each answer; and the save
// engine's modules over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "archive_client.h"
#include "archived_module.h"
#include "archived_page.h"
#include "digest.h"

using namespace qz::archive;

namespace {

// Written without a trailing slash, while the Fixture gives the client the same base with one. So
// the client must build the same list and capture addresses either way, or the scripted lookups
// miss.
constexpr char kArchive[] = "https://arc";
// Wall-clock seconds at the scripted clock's zero. The Fixture's wall clock reads kWallStart plus
// the monotonic now.
constexpr std::int64_t kWallStart = 1'800'000'000;

// Answers each address from its own queue (the last answer repeats) and
// records every request with the clock's time.
class ScriptedHttp final : public ArchiveHttp {
public:
    // One queue of answers per exact address. An address missing from the map, or with an empty
    // queue, gets a status-0 failure.
    std::map<std::string, std::deque<HttpAnswer>> script;
    std::vector<std::pair<std::string, double>> asked;
    // Must point at a clock before the first get, since every request reads it. The Fixture sets
    // it in its constructor.
    double* now = nullptr;

    HttpAnswer get(const std::string& url, std::uint64_t limit) override
    {
        // Recorded before the lookup, so requests to unscripted addresses still count in asked.
        asked.emplace_back(url, *now);
        auto found = script.find(url);
        if (found == script.end() || found->second.empty())
            return {"no such host in the script", 0, "", "", "", "", false};
        HttpAnswer answer = found->second.front();
        if (found->second.size() > 1)
            found->second.pop_front();
        // A body over the client's limit is cut to the limit and flagged too_big, so size checks
        // see what a capped download would give.
        if (answer.body.size() > limit) {
            answer.body.resize(limit);
            answer.too_big = true;
        }
        return answer;
    }
};

HttpAnswer ok(std::string body) { return {"", 200, "", "", "", std::move(body), false}; }
// An answer with only a status code, plus an optional Location and Retry-After value.
HttpAnswer status(long code, std::string location = "", std::string retry_after = "")
{
    return {"", code, std::move(location), std::move(retry_after), "", "", false};
}

// SHA-1 of the body in base32, matching the digest column that these tests' capture lists carry.
std::string digest_of(std::string_view body)
{
    auto sum = qz::save::sha1(body);
    return base32_of(sum.data(), sum.size());
}

struct Fixture {
    // Starts at 100, which is why the timelines below subtract 100 from each request time.
    double now = 100;
    std::vector<double> slept;
    ScriptedHttp http;
    ArchiveSettings settings;

    Fixture()
    {
        http.now = &now;
        settings.archive = std::string(kArchive) + "/";
    }
    // Each call makes a fresh client over the same http and settings, so anything a client
    // remembers, such as lists already asked, is not carried to the next one. Sleeping advances
    // now, so waits show up directly in the request times.
    ArchiveClient client()
    {
        Clock clock{[this] { return now; },
                    [this](double s) {
                        slept.push_back(s);
                        now += s;
                    },
                    [this] { return kWallStart + static_cast<std::int64_t>(now); }};
        return ArchiveClient(http, settings, clock);
    }
};

// Passes false as the third argument, unlike the page and folder lists, which pass true.
std::string list_of(const std::string& address) { return capture_list_address(kArchive, address, false); }
std::string bytes_of(const std::string& timestamp, const std::string& original)
{
    return capture_address(kArchive, timestamp, original);
}

}  // namespace

TEST(ArchiveClient, UserAgentNamesTheProgramAndVersion)
{
    // rfind at position 0 matches only at the start, so this is a prefix check. QZ_VERSION is
    // pasted onto the literal, so it must expand to a string literal.
    EXPECT_EQ(user_agent().rfind("qzflash/" QZ_VERSION, 0), 0u) << user_agent();
}

TEST(ArchiveClient, EachListIsAskedOncePerRun)
{
    Fixture f;
    f.http.script[list_of("http://h/a.swf")] = {
        ok(R"([["timestamp","original"],["20080501120000","http://h/a.swf"]])")};
    auto client = f.client();
    EXPECT_EQ(client.captures("http://h/a.swf", false).captures.size(), 1u);
    EXPECT_EQ(client.captures("http://h/a.swf", false).captures.size(), 1u);
    // A failure is remembered too: the archive is not asked again and again.
    EXPECT_FALSE(client.captures("http://h/b.swf", false).failure.empty());
    EXPECT_FALSE(client.captures("http://h/b.swf", false).failure.empty());
    // Two calls each for a and b, yet only two requests: one per address. b's failure is served
    // from memory the second time.
    EXPECT_EQ(f.http.asked.size(), 2u);
}

TEST(ArchiveClient, ListFaultsAreOneLineEach)
{
    struct Case {
        const char* name = nullptr;
        HttpAnswer answer;
        const char* failure_has = nullptr;
    };
    const Case cases[] = {
        {"server error", status(500), "status 500"},
        {"html", ok("<html>Wayback Machine</html>"), "HTML"},
        {"empty", ok(""), "empty"},
        {"huge", ok("[" + std::string(4096, ' ') + "]"), "longer than"},
        {"down", {"the archive could not be reached: Connection refused", 0, "", "", "", "", false}, "reached"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The 4096-space body exceeds this cap, so ScriptedHttp cuts it and sets too_big, which
        // the client reports as "longer than".
        f.settings.max_list_bytes = 1024;
        f.http.script[list_of("x")] = {c.answer};
        auto client = f.client();
        const CaptureList& list = client.captures("x", false);
        EXPECT_NE(list.failure.find(c.failure_has), std::string::npos) << list.failure;
        // Every failure must fit on one line.
        EXPECT_EQ(list.failure.find('\n'), std::string::npos);
        EXPECT_TRUE(list.captures.empty());
    }
}

TEST(ArchiveClient, RequestsKeepTheirPace)
{
    for (double rate : {1.0, 4.0, 0.0}) {
        SCOPED_TRACE(rate);
        Fixture f;
        f.settings.rate = rate;
        for (const char* a : {"a", "b", "c"})
            f.http.script[list_of(a)] = {ok("[]")};
        auto client = f.client();
        client.captures("a", false);
        // At rate 1, the 0.1 s of work already spent means the client sleeps only 0.9 s before b.
        f.now += 0.1;  // some work between requests counts towards the pause
        client.captures("b", false);
        client.captures("c", false);
        ASSERT_EQ(f.http.asked.size(), 3u);
        for (std::size_t i = 1; i < 3; ++i) {
            double gap = f.http.asked[i].second - f.http.asked[i - 1].second;
            // A positive rate spaces requests at least 1 / rate apart, with 1e-9 allowing for
            // floating-point error. At rate 0, the only gap is the 0.1 s added by hand.
            if (rate > 0)
                EXPECT_GE(gap, 1 / rate - 1e-9);
            else
                EXPECT_LE(gap, 0.1 + 1e-9);
        }
    }
}

// A window makes a client for each search and preview; between them they
// keep one pace, and a busy archive slows the next client too.
TEST(ArchiveClient, ClientsSharingAPaceKeepItBetweenThem)
{
    Fixture f;
    Pace pace(1);
    f.settings.pace = &pace;
    f.settings.rate = 0;  // a shared pace overrides the client's own
    const std::string list = R"([["timestamp","original"],["20080501120000","http://h/a.swf"]])";
    f.http.script[list_of("http://h/a.swf")] = {ok(list)};
    f.http.script[list_of("http://h/b.swf")] = {status(429, "", "5"), ok(list)};
    f.http.script[list_of("http://h/c.swf")] = {ok(list)};
    f.http.script[list_of("http://h/d.swf")] = {ok(list)};
    // A new client per address, so any spacing in the request times can only come from the shared
    // Pace.
    for (const char* address : {"http://h/a.swf", "http://h/b.swf", "http://h/c.swf", "http://h/d.swf"}) {
        auto client = f.client();
        EXPECT_TRUE(client.captures(address, false).failure.empty()) << address;
    }
    // a; b a list's 2.5 s on; b's Retry-After of 5 s; c and d 2.5 s apart.
    std::vector<double> at;
    for (auto& asked : f.http.asked)
        at.push_back(asked.second - 100);
    EXPECT_EQ(at, (std::vector<double>{0, 2.5, 7.5, 10, 12.5}));
}

// The Internet Archive's capture search takes 24 requests a minute; the
// captures themselves go at the client's rate in between.
TEST(ArchiveClient, CaptureListsGoNoFasterThanTheArchivesSearchTakesThem)
{
    struct Case {
        double rate;
        double list_rate;
        // Times are seconds after the fixture's start. With rate 1, list b waits for 2.5 s after
        // list a rather than 1 s after the capture, so lists stay 2.5 s apart while captures
        // follow 1 / rate after the list before them.
        std::vector<double> at;  // list a, capture, list b, capture, list c
    };
    const Case cases[] = {
        {1, kListRate, {0, 1, 2.5, 3.5, 5}},
        {4, kListRate, {0, 0.25, 2.5, 2.75, 5}},
        {0.2, kListRate, {0, 5, 10, 15, 20}},  // a slower rate holds lists back too
        {0, kListRate, {0, 0, 0, 0, 0}},       // no limit is no limit
        {1, 0, {0, 1, 2, 3, 4}},               // lists at the rate alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SCOPED_TRACE(c.list_rate);
        Fixture f;
        f.settings.rate = c.rate;
        f.settings.list_rate = c.list_rate;
        for (const char* a : {"a", "b", "c"})
            f.http.script[list_of(a)] = {ok("[]")};
        // The same capture is fetched twice and both fetches reach the http client, so, unlike
        // lists, capture bytes are not remembered.
        f.http.script[bytes_of("20080101000000", "http://h/x.swf")] = {ok("FWS")};
        auto client = f.client();
        client.captures("a", false);
        client.fetch("20080101000000", "http://h/x.swf");
        client.captures("b", false);
        client.fetch("20080101000000", "http://h/x.swf");
        client.captures("c", false);
        std::vector<double> at;
        for (auto& asked : f.http.asked)
            at.push_back(asked.second - 100);
        EXPECT_EQ(at, c.at);
    }
}

TEST(ArchiveClient, BusyAnswersAreWaitedOut)
{
    struct Case {
        const char* name = nullptr;
        std::deque<HttpAnswer> answers;
        bool ok = false;
        std::vector<double> waits;  // beyond the pace
        const char* failure_has = nullptr;
        std::vector<std::string> told;  // to `waiting`
    };
    // The empty line told when a wait ends.
    const std::string again;  // the wait over
    const Case cases[] = {
        {"429 with seconds",
         {status(429, "", "7"), ok("[]")},
         true,
         {7},
         "",
         {"the archive answered 429; asking again in 7 s", again}},
        {"503 with a date",
         {status(503, "", "Fri, 15 Jan 2027 08:00:20 GMT"), ok("[]")},
         true,
         {20 - 100},  // replaced below: the date is 20 s after the fixture's wall clock
         "",
         {"the archive answered 503; asking again in 20 s", again}},
        // The Internet Archive sends none, and shuts out an address that goes on
        // past its 429s for a minute.
        {"429 without Retry-After",
         {status(429), ok("[]")},
         true,
         {60},
         "",
         {"the archive answered 429; asking again in 60 s", again}},
        {"429 asking too long", {status(429, "", "3600")}, false, {}, "3600 s", {}},
        // Once held, the client keeps the default pace: lists 2.5 s apart.
        {"429 for ever",
         {status(429, "", "1")},
         false,
         {1, 2.5, 2.5},
         "4 times",
         {"the archive answered 429; asking again in 1 s", again, "the archive answered 429; asking again in 1 s",
          again, "the archive answered 429; asking again in 1 s", again}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.settings.rate = 0;
        std::deque<HttpAnswer> answers = c.answers;
        std::vector<double> waits = c.waits;
        // The date must be worked out at run time: the wall clock reads kWallStart + 100 at the
        // first answer, and the Retry-After date lies 20 s after that.
        if (std::string(c.name) == "503 with a date") {
            // The wall clock reads kWallStart + 100 at the first answer.
            std::time_t when = kWallStart + 100 + 20;
            char date[64];
            // strftime with gmtime writes the HTTP-date form in UTC.
            std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&when));
            answers[0].retry_after = date;
            waits = {20};
        }
        f.http.script[list_of("x")] = answers;
        std::vector<std::string> told;
        // Collects each wait line in order, including the empty line when a wait ends.
        f.settings.waiting = [&](const std::string& line) { told.push_back(line); };
        auto client = f.client();
        const CaptureList& list = client.captures("x", false);
        EXPECT_EQ(list.failure.empty(), c.ok) << list.failure;
        // For the rows that succeed, failure_has is "", which find locates at 0, so this check
        // passes trivially there.
        EXPECT_NE(list.failure.find(c.failure_has), std::string::npos) << list.failure;
        EXPECT_EQ(f.slept, waits);
        EXPECT_EQ(told, c.told);
    }
}

TEST(ArchiveClient, RetryAfterForms)
{
    // A plain number is taken as seconds. An HTTP date gives its distance from the now passed in,
    // clamped to 0 once past. Empty, negative, wordy or bad-month values give no result.
    EXPECT_EQ(retry_after_seconds("120", 0), 120);
    EXPECT_EQ(retry_after_seconds("0", 0), 0);
    EXPECT_EQ(retry_after_seconds("Thu, 01 Jan 1970 00:01:00 GMT", 0), 60);
    EXPECT_EQ(retry_after_seconds("Thu, 01 Jan 1970 00:01:00 GMT", 100), 0);  // already past
    EXPECT_FALSE(retry_after_seconds("", 0));
    EXPECT_FALSE(retry_after_seconds("-5", 0));
    EXPECT_FALSE(retry_after_seconds("soon", 0));
    EXPECT_FALSE(retry_after_seconds("Thu, 01 Foo 1970 00:01:00 GMT", 0));
}

TEST(ArchiveClient, FetchFollowsTheClosestCaptureAndChecksItsDigest)
{
    const std::string original = "http://h/m.swf";
    const std::string body = "FWS movie bytes";
    struct Case {
        const char* name = nullptr;
        std::vector<std::pair<std::string, HttpAnswer>> script;
        std::string digest;  // of the capture in the list
        bool ok = false;
        const char* timestamp = nullptr;
        bool checked = false;
        const char* failure_has = nullptr;
    };
    // "2008" is a partial timestamp. The client must follow the archive's redirect to the full
    // timestamp of the closest capture.
    const std::string asked = bytes_of("2008", original);
    HttpAnswer unredirected = ok(body);
    // Without a redirect, the timestamp comes from the Memento-Datetime header, 12:00:00 on 1 May
    // 2008 giving 20080501120000.
    unredirected.memento_datetime = "Thu, 01 May 2008 12:00:00 GMT";
    const std::string closest = bytes_of("20080501120000", original);
    const std::string good = digest_of(body);
    const Case cases[] = {
        {"closest capture",
         {{asked, status(302, closest)}, {closest, ok(body)}},
         good,
         true,
         "20080501120000",
         true,
         ""},
        {"path-only redirect",
         {{asked, status(302, "/web/20080501120000id_/" + original)}, {closest, ok(body)}},
         good,
         true,
         "20080501120000",
         true,
         ""},
        {"closest capture without a redirect", {{asked, unredirected}}, good, true, "20080501120000", true, ""},
        {"no digest given",
         {{asked, status(302, closest)}, {closest, ok(body)}},
         "-",
         true,
         "20080501120000",
         false,
         ""},
        {"pywb's sha1: prefix",
         {{asked, status(302, closest)}, {closest, ok(body)}},
         "sha1:" + good,
         true,
         "20080501120000",
         true,
         ""},
        {"digest differs",
         {{asked, status(302, closest)}, {closest, ok(body + "!")}},
         good,
         false,
         "",
         false,
         "digest"},
        {"captured redirect",
         {{asked, status(301, "http://elsewhere/m.swf")}},
         good,
         false,
         "",
         false,
         "redirect (status 301) to http://elsewhere/m.swf"},
        {"redirect loop",
         {{asked, status(302, closest)}, {closest, status(302, asked)}},
         good,
         false,
         "",
         false,
         "loop"},
        {"error page", {{asked, status(302, closest)}, {closest, status(404)}}, good, false, "", false, "status 404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.settings.rate = 0;
        for (const auto& [url, answer] : c.script)
            f.http.script[url] = {answer};
        // Every case's single list row carries that case's digest. The list is asked first, so the
        // client knows the digest before fetching. "-" means no digest, leaving digest_checked
        // false.
        f.http.script[list_of(original)] = {
            ok(R"([["timestamp","original","statuscode","digest"],["20080501120000",")" + original + R"(","200",")" +
               c.digest + R"("]])")};
        auto client = f.client();
        ASSERT_TRUE(client.captures(original, false).failure.empty());
        // A redirect to an address that is not a capture counts as a captured redirect and fails
        // with its status and target. A capture that redirects back to the first address is
        // reported as a loop.
        CaptureBytes got = client.fetch("2008", original);
        EXPECT_EQ(got.failure.empty(), c.ok) << got.failure;
        EXPECT_NE(got.failure.find(c.failure_has), std::string::npos) << got.failure;
        EXPECT_EQ(got.failure.find('\n'), std::string::npos);
        EXPECT_EQ(got.digest_checked, c.checked);
        if (c.ok) {
            EXPECT_EQ(got.body, body);
            EXPECT_EQ(got.timestamp, c.timestamp);
        } else {
            EXPECT_TRUE(got.body.empty());
        }
    }
}

TEST(ArchiveClient, AnEndlessChainOfRedirectsEnds)
{
    Fixture f;
    f.settings.rate = 0;
    // 50 distinct hops, none repeating. The client must stop at most_redirects requests and call
    // it a loop; this holds only while most_redirects is below 50, or the script runs out first.
    for (int i = 0; i < 50; ++i)
        f.http.script[bytes_of(std::to_string(2000 + i), "http://h/m.swf")] = {
            status(302, bytes_of(std::to_string(2001 + i), "http://h/m.swf"))};
    auto client = f.client();
    CaptureBytes got = client.fetch("2000", "http://h/m.swf");
    EXPECT_NE(got.failure.find("loop"), std::string::npos) << got.failure;
    EXPECT_EQ(f.http.asked.size(), static_cast<std::size_t>(f.settings.most_redirects));
}

namespace {

// Answers every list with one capture, from any number of threads at once.
class ThreadedHttp final : public ArchiveHttp {
public:
    // Guards asked, since get is called from several threads at once.
    std::mutex mutex;
    std::vector<std::string> asked;

    HttpAnswer get(const std::string& url, std::uint64_t) override
    {
        {
            std::lock_guard lock(mutex);
            asked.push_back(url);
        }
        // The sleep is outside the lock, so requests overlap in time and threads can want the same
        // list while it is still in flight.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ok(R"([["timestamp","original"],["20080501120000","http://h/a.swf"]])");
    }
};

}  // namespace

TEST(ArchiveClient, ThreadsShareOneListAndOnePace)
{
    ThreadedHttp http;
    std::mutex mutex;
    std::vector<double> waits;
    // Every thread asks at the same moment: each takes the next free slot.
    Clock clock{[] { return 0.0; },
                [&](double s) {
                    std::lock_guard lock(mutex);
                    waits.push_back(s);
                },
                [] { return kWallStart; }};
    ArchiveSettings settings;
    settings.rate = 10;
    ArchiveClient client(http, settings, clock);
    std::vector<std::thread> threads;
    std::vector<std::size_t> seen(6);
    threads.reserve(seen.size());
    for (std::size_t& each : seen)
        threads.emplace_back(
            [&client, target = &each] { *target = client.captures("http://h/a.swf", false).captures.size(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(http.asked.size(), 1u) << "a list asked once, however many threads want it";
    EXPECT_EQ(seen, std::vector<std::size_t>(6, 1));

    waits.clear();
    threads.clear();
    threads.reserve(5);
    for (int i = 0; i < 5; ++i)
        threads.emplace_back([&, i] { client.captures("http://h/" + std::to_string(i) + ".swf", false); });
    for (auto& t : threads)
        t.join();
    // Threads finish in any order, so the waits are sorted before comparing.
    std::sort(waits.begin(), waits.end());
    // The first of the five waits out the slot the list before took; lists
    // go at their own pace, slower than the client's rate.
    ASSERT_EQ(waits.size(), 5u);
    for (std::size_t i = 0; i < waits.size(); ++i)
        EXPECT_NEAR(waits[i], static_cast<double>(i + 1) / kListRate, 1e-9);
}

TEST(ArchiveClient, AStopEndsWaitsAndRequests)
{
    Fixture f;
    ArchiveStop stop{false};
    f.settings.stop = &stop;
    f.http.script[list_of("http://h/busy.swf")] = {status(429, "", "5")};
    Clock clock{[&] { return f.now; },
                [&](double s) {
                    f.now += s;
                    // stop is set during the first wait after the 429. The client must then check
                    // it before asking again and return kStopped with no further request. The
                    // later fetch returns kStopped without any request.
                    stop = true;  // the window closes during the wait
                },
                [&] { return kWallStart; }};
    ArchiveClient client(f.http, f.settings, clock);
    EXPECT_EQ(client.captures("http://h/busy.swf", false).failure, kStopped);
    EXPECT_EQ(f.http.asked.size(), 1u) << "no request after the stop";
    EXPECT_EQ(client.fetch("20080101000000", "http://h/a.swf").failure, kStopped);
    EXPECT_EQ(f.http.asked.size(), 1u);
}

TEST(ArchiveClient, ABusyArchiveSlowsAnUnlimitedClientToTheDefaultPace)
{
    Fixture f;
    f.settings.rate = 0;
    const std::string list = R"([["timestamp","original"],["20080501120000","http://h/a.swf"]])";
    f.http.script[list_of("http://h/a.swf")] = {status(429, "", "2"), ok(list)};
    f.http.script[list_of("http://h/b.swf")] = {ok(list)};
    f.http.script[list_of("http://h/c.swf")] = {ok(list)};
    auto client = f.client();
    for (const char* address : {"http://h/a.swf", "http://h/b.swf", "http://h/c.swf"})
        EXPECT_TRUE(client.captures(address, false).failure.empty()) << address;
    // Retry-After's 2 s, then the default pace where none held it back before:
    // these are capture lists, 2.5 s apart.
    EXPECT_EQ(f.slept, (std::vector<double>{2, 2.5, 2.5}));
}

// A page captured again and again unchanged is read once: its twins do not
// use up the tries before an older capture that lists modules.
TEST(ArchivedPage, CapturesOfOneDigestAreReadOnce)
{
    const std::string prefix = "http://p/page?uin=1";
    const std::string empty = "<html>nothing here</html>";
    const std::string listing = "<embed src=\"http://h/m.swf\">";
    std::string rows = R"([["timestamp","original","statuscode","mimetype","digest"])";
    // Each row's original carries its own &t= timestamp, so captures differ by address. The digest
    // is of the body given, so the six empty-page captures from 2009 to 2004 share one digest.
    auto add = [&](const std::string& timestamp, const std::string& body) {
        rows += R"(,[")" + timestamp + R"(",")" + prefix + R"(&t=)" + timestamp + R"(","200","text/html",")" +
                digest_of(body) + R"("])";
    };
    Fixture f;
    for (int year = 2009; year >= 2003; --year) {
        const std::string timestamp = std::to_string(year) + "0101000000";
        add(timestamp, year == 2003 ? listing : empty);
        // The newest capture's bytes do not come: its twins are still tried.
        f.http.script[bytes_of(timestamp, prefix + "&t=" + timestamp)] = {
            year == 2009 ? status(404) : ok(year == 2003 ? listing : empty)};
    }
    const std::string list = capture_list_address(kArchive, page_service_address(), true, parameter_filter("uin", "1"));
    f.http.script[list] = {ok(rows + "]")};
    auto client = f.client();
    // Expected order: the list, 2009 (404, so its twins are still tried), 2008 (read, no module).
    // 2007 to 2004 are skipped as the digest already read, then 2003 is read and lists a module.
    ArchivedPage page = archived_page(client, "1", std::nullopt, page_lists_modules);
    EXPECT_EQ(page.failure, "");
    EXPECT_EQ(page.timestamp, "20030101000000");
    std::vector<std::string> asked;
    for (const auto& [url, when] : f.http.asked)
        asked.push_back(url);
    EXPECT_EQ(asked, (std::vector<std::string>{list, bytes_of("20090101000000", prefix + "&t=20090101000000"),
                                               bytes_of("20080101000000", prefix + "&t=20080101000000"),
                                               bytes_of("20030101000000", prefix + "&t=20030101000000")}));
}

// Modules sharing a folder are listed together, once; a module gets a list of
// its own only where the folder's list lacks it, was refused, or may be cut.
TEST(ArchivedModules, ModulesOfOneFolderShareItsList)
{
    const std::string folder_list = capture_list_address(kArchive, "http://h/m/", true);
    // padding adds unrelated rows in the same folder, enough to bring a list up to a chosen row
    // count.
    auto rows = [](const std::vector<std::string>& originals, std::size_t padding = 0) {
        std::string json = R"([["timestamp","original","statuscode"])";
        for (const std::string& original : originals)
            json += R"(,["20080501120000",")" + original + R"(","200"])";
        for (std::size_t i = 0; i < padding; ++i)
            json += R"(,["20080501120000","http://h/m/other)" + std::to_string(i) + R"(.swf","200"])";
        return json + "]";
    };
    const std::vector<std::string> four = {"http://h/m/a.swf", "http://h/m/b.swf", "http://h/m/c.swf",
                                           "http://h/m/d.swf"};
    struct Case {
        const char* name;
        std::vector<std::string> modules;
        std::optional<HttpAnswer> folder;  // the folder list's answer, if asked
        std::vector<std::string> own_lists;
    };
    const Case cases[] = {
        {"one list for the folder, one for the module it lacks",
         four,
         ok(rows({"http://h/m/a.swf", "http://h/m/b.swf", "http://h/m/c.swf", "http://h/m/a.swf?x"})),
         {"http://h/m/d.swf"}},
        {"a module whose captures there are all errors: its own list too",
         four,
         ok(R"([["timestamp","original","statuscode"],["20080501120000","http://h/m/a.swf","200"],)"
            R"(["20080501120000","http://h/m/b.swf","200"],["20080501120000","http://h/m/c.swf","200"],)"
            R"(["20080501120000","http://h/m/d.swf","404"]])"),
         {"http://h/m/d.swf"}},
        {"the folder's list refused: a list each", four, ok("<html>busy</html>"), four},
        {"the folder's list at its row limit: a list each", four, ok(rows(four, kMostCaptures - 4)), four},
        {"two in a folder: a list each",
         {"http://h/m/a.swf", "http://h/m/b.swf"},
         std::nullopt,
         {"http://h/m/a.swf", "http://h/m/b.swf"}},
        {"at the host's root: a list each",
         {"http://h/a.swf", "http://h/b.swf", "http://h/c.swf"},
         std::nullopt,
         {"http://h/a.swf", "http://h/b.swf", "http://h/c.swf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.settings.rate = 0;
        if (c.folder)
            f.http.script[folder_list] = {*c.folder};
        for (const std::string& address : c.modules) {
            f.http.script[list_of(address)] = {ok(rows({address}))};
            f.http.script[bytes_of("20080501120000", address)] = {ok("bytes of " + address)};
        }
        auto client = f.client();
        ArchivedModules archive(client);
        // Sized up front, so the pointers taken into expected stay valid; nothing is added to
        // modules later.
        std::vector<qz::save::Module> modules(c.modules.size());
        std::vector<const qz::save::Module*> expected;
        for (std::size_t i = 0; i < modules.size(); ++i) {
            modules[i].address = c.modules[i];
            expected.push_back(&modules[i]);
        }
        // Given every module before the first fetch, so it can group them by folder. Two modules
        // in a folder, or modules at the host's root, bring no folder list.
        archive.expect(expected);
        for (const auto& module : modules) {
            auto got = archive.fetch(module);
            EXPECT_EQ(got.failure, "") << module.address;
            EXPECT_EQ(got.body, "bytes of " + module.address);
        }
        std::vector<std::string> lists;
        for (const auto& [url, at] : f.http.asked)
            if (url.find("/cdx/") != std::string::npos)
                lists.push_back(url);
        std::vector<std::string> want;
        if (c.folder)
            want.push_back(folder_list);
        for (const std::string& address : c.own_lists)
            want.push_back(list_of(address));
        EXPECT_EQ(lists, want);
    }
}

TEST(ArchivedModules, FolderOfAnAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/a/b.swf", "http://h/a/"},
        {"http://h/a/b/c.swf?x=/y/z", "http://h/a/b/"},
        {"http://h/a/b.swf#p/q", "http://h/a/"},
        {"http://h/b.swf", ""},
        {"http://h/b.swf?x=/y/z", ""},
        {"http://h", ""},
        {"http://h?x=/y", ""},
        {"not an address", ""},
    };
    // The folder runs up to and including the last '/' of the path. A '/' inside the query or
    // fragment does not count. A file at the host's root, a bare host and a non-address all give
    // "".
    for (const auto& [address, folder] : cases)
        EXPECT_EQ(folder_of(address), folder) << address;
}
