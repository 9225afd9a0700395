// The Linux window's search over a scripted live transport and archive: when
// the archive is asked, what the list gets, and the note's words.
#include <gtest/gtest.h>

#include <map>

#include "archived_page.h"
#include "capture.h"
#include "scripted_transport.h"
#include "window_search.h"

using namespace qz;

namespace {

constexpr char kArchive[] = "https://arc";
// The address the archived page was captured under, ending just before the account number.
const std::string kPrefix = "http://r.qzone.qq.com/cgi-bin/custom/output_custom_window.cgi?uin=";

// Answers only exact addresses found in answers, and records every address asked, found or not. An
// unknown address comes back as a failure with status 0. The size limit is ignored.
class ScriptedArchive final : public archive::ArchiveHttp {
public:
    std::map<std::string, archive::HttpAnswer> answers;
    std::vector<std::string> asked;
    archive::HttpAnswer get(const std::string& url, std::uint64_t) override
    {
        asked.push_back(url);
        auto found = answers.find(url);
        if (found == answers.end())
            return {"no such address in the script", 0, "", "", "", "", false};
        return found->second;
    }
};

// A 200 answer carrying body, with no failure text and not cut short.
archive::HttpAnswer ok(std::string body) { return {"", 200, "", "", "", std::move(body), false}; }

struct Case {
    const char* name;
    std::string account;
    std::string live_page;
    bool listed;  // the archive lists the account's capture
    // Expected:
    std::string page;
    bool archived;
    std::string failure;
    // How many requests reach the archive: the capture list, then the capture itself.
    std::size_t archive_requests;
};

}  // namespace

TEST(WindowSearch, TheArchiveOnlyWhereTheLivePageListsNoModule)
{
    const std::string live_rows = "<embed src=\"http://h/live.swf\">";
    const std::string archived_rows = "<embed src=\"http://gone/old.swf\">";
    const std::string original = kPrefix + "9000001&type=html";
    // The archive is asked only for an all-digit account whose live page has no embed. An empty
    // capture list ends after one request with its reason, and the live text is kept as the page.
    const Case cases[] = {
        {"a live page with modules: as before, no archive", "9000001", live_rows, true, live_rows, false, "", 0},
        {"a live page without: the archived copy", "9000001", "<html></html>", true, archived_rows, true, "", 2},
        {"no live page at all: the archived copy", "9000001", "", true, archived_rows, true, "", 2},
        {"not a number: no archive", "preview", "<html></html>", true, "<html></html>", false, "", 0},
        {"nothing archived: the reason, the live text kept", "9000001", "<html></html>", false, "<html></html>", false,
         "the archive holds no capture of the account's page", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTransport live;
        live.body = c.live_page;
        live.length = std::to_string(c.live_page.size());
        ScriptedArchive http;
        // Built with the same helpers and uin filter the search must use, so a request for any
        // other address finds no script entry.
        const std::string list = archive::capture_list_address(kArchive, archive::page_service_address(), true,
                                                               archive::parameter_filter("uin", "9000001"));
        // A header row, then one capture row of timestamp, original and status code. "[]" lists
        // nothing.
        http.answers[list] =
            ok(c.listed ? R"([["timestamp","original","statuscode"],["20080301000000",")" + original + R"(","200"]])"
                        : "[]");
        http.answers[archive::capture_address(kArchive, "20080301000000", original)] = ok(archived_rows);
        archive::ArchiveSettings settings;
        settings.archive = kArchive;
        // Rate 0 so that no pacing wait slows the test.
        settings.rate = 0;
        archive::ArchiveClient client(http, settings);
        int asking = 0;
        WindowSearch got = search_with_archive(c.account, live, client, [&] { ++asking; });
        EXPECT_EQ(std::string(got.page.view()), c.page);
        EXPECT_EQ(got.archived, c.archived);
        EXPECT_EQ(got.timestamp, c.archived ? "20080301000000" : "");
        // What the saves record of the page the rows came from.
        EXPECT_EQ(got.original, c.archived ? original : "");
        EXPECT_EQ(got.capture, c.archived ? archive::capture_address(kArchive, "20080301000000", original) : "");
        EXPECT_EQ(got.archive_failure, c.failure);
        EXPECT_EQ(http.asked.size(), c.archive_requests);
        EXPECT_EQ(asking, c.archive_requests ? 1 : 0) << "the note changes before the archive is asked";
    }
}

TEST(WindowSearch, AStopEndsTheLiveFetchAtItsNextStep)
{
    ScriptedTransport live;
    live.body = std::string(100000, 'x');
    live.length = std::to_string(live.body.size());
    // stop is already true before the search starts. So even a live page that lists no module,
    // which would otherwise bring the archive in, must cause no archive request.
    std::atomic<bool> stop{true};
    StoppingTransport stopping(live, stop);
    ScriptedArchive http;
    archive::ArchiveSettings settings;
    settings.archive = kArchive;
    settings.stop = &stop;
    archive::ArchiveClient client(http, settings);
    WindowSearch got = search_with_archive("9000001", stopping, client, [] {});
    EXPECT_TRUE(got.page.view().empty());
    EXPECT_TRUE(http.asked.empty()) << "nothing asked of the archive once stopped";
}

TEST(WindowSearch, NotesNameTheDayAndTheReason)
{
    // The date is the first eight digits of the timestamp, written as year-month-day. An empty
    // wait reason falls back to kAskingArchiveNote.
    EXPECT_EQ(archived_note("20080301123456"), "以下地址来自网页存档 2008-03-01 的副本");
    EXPECT_EQ(archive_failure_note("the archive stalled: no byte came for 30 s"),
              "网页存档也没有可用的副本：网页存档没有响应：30 秒没有收到数据");
    EXPECT_EQ(archive_wait_note("the archive answered 429; asking again in 60 s"), "网页存档回答 429，60 秒后再问…");
    EXPECT_EQ(archive_wait_note(""), kAskingArchiveNote);
}
