// The preview's module fetch over libcurl against the stand-in service; run
// inside tools/sandbox/run --linux.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "preview_fetch_curl.h"
#include "preview_plan.h"
#include "standin_log.h"

namespace qz::test {
namespace {

using Failure = FetchOutcome::Failure;
using Clock = std::chrono::steady_clock;

// Plans the row as the view would and fetches the planned address; the flag is never set, so the
// fetch runs until it ends on its own.
FetchOutcome fetch(const std::string& row)
{
    std::atomic<bool> cancelled{false};
    return fetch_for_preview(plan_preview(row).address, cancelled);
}

// An HTTP error such as 404 is an answer, not a failure: failure stays none, the status is kept
// and module_problem words it. Failures that reach no server leave status 0, and a too-big module
// keeps its status 200.
TEST(PreviewFetch, EachKindOfAnswerAndWhatTheViewSays)
{
    const struct {
        const char* row;
        Failure failure;
        long status;
        const char* problem;
    } cases[] = {
        {"http://qzflash.example/movies/fws-2040c0-cc0000.swf", Failure::none, 200, ""},
        {"http://qzflash.example/movies/zws-a02060-00c0c0.swf?v=1", Failure::none, 200, ""},
        {"http://qzflash.example/movies/404.swf", Failure::none, 404, "无法取得模块：服务器回答 HTTP 404 Not Found"},
        {"http://qzflash.example/movies/text.swf", Failure::none, 200,
         "这不是 Flash 动画：文件不以 FWS、CWS 或 ZWS 开头"},
        {"http://qzflash.example/movies/empty.swf", Failure::none, 200, "这不是 Flash 动画：文件是空的"},
        {"http://qzflash.example/movies/huge.swf", Failure::too_big, 200, "无法预览：模块大于 256 MiB，没有载入"},
        {"http://qzflash.example/movies/hugenolen.swf", Failure::too_big, 200, "无法预览：模块大于 256 MiB，没有载入"},
        {"http://127.0.0.1:9/a.swf", Failure::cannot_connect, 0, "无法取得模块：连不上服务器 127.0.0.1"},
        {"http://no-such-host.invalid/a.swf", Failure::cannot_resolve, 0,
         "无法取得模块：找不到服务器 no-such-host.invalid"},
        {"http://[/a.swf", Failure::other, 0, "无法取得模块：URL using bad/illegal format or missing URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        FetchOutcome outcome = fetch(c.row);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(module_problem(outcome), c.problem);
        // Nothing of a refused answer is kept.
        if (c.failure != Failure::none) {
            EXPECT_TRUE(outcome.body.empty());
        }
    }
}

TEST(PreviewFetch, TheModuleComesWholeWithTheHeadersOfEveryModuleRequest)
{
    // Counting logged requests first lets requests_since return only this fetch's request.
    std::size_t before = standin_log_size();
    FetchOutcome outcome = fetch("http://qzflash.example/movies/sized/5242880/cws-2040c0-cc0000.swf");
    ASSERT_EQ(outcome.failure, Failure::none);
    EXPECT_EQ(outcome.body.substr(0, 3), "CWS");
    // 5242880 is 5 MiB; the body may run up to 4096 bytes past it but may not be shorter.
    EXPECT_GE(outcome.body.size(), 5242880u);
    EXPECT_LE(outcome.body.size(), 5242880u + 4096);
    EXPECT_EQ(outcome.content_type, "application/x-shockwave-flash");
    std::vector<std::string> got = requests_since(before);
    ASSERT_EQ(got.size(), 1u);
    // The request line ends at the first CRLF.
    EXPECT_EQ(got[0].substr(0, got[0].find("\r\n")), "GET /movies/sized/5242880/cws-2040c0-cc0000.swf HTTP/1.1");
    EXPECT_NE(got[0].find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"), std::string::npos);
    EXPECT_NE(got[0].find("\r\nAccept: */*\r\n"), std::string::npos);
}

TEST(PreviewFetch, AGbkPathGoesOutAsPercentOfItsBytes)
{
    std::size_t before = standin_log_size();
    // Each byte of the GBK path must go out as %XX in upper-case hex, the same form plan_preview
    // gives the address.
    FetchOutcome outcome = fetch("http://qzflash.example/movies/\xc4\xa3\xbf\xe9/cws-20a040-f0d000.swf");
    EXPECT_EQ(outcome.failure, Failure::none);
    EXPECT_EQ(module_problem(outcome), "");
    std::vector<std::string> got = requests_since(before);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, got[0].find("\r\n")), "GET /movies/%C4%A3%BF%E9/cws-20a040-f0d000.swf HTTP/1.1");
}

TEST(PreviewFetch, ACancelledFetchEndsSoonAndKeepsNothing)
{
    // The slow movie takes ten seconds to come.
    std::atomic<bool> cancelled{false};
    // Sets the flag 300 ms in, while the transfer is still running.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelled = true;
    });
    auto start = Clock::now();
    FetchOutcome outcome =
        fetch_for_preview(plan_preview("http://qzflash.example/movies/slow/fws-c06020-2020a0.swf").address, cancelled);
    // Joined before the checks so the thread never outlives the flag it writes.
    canceller.join();
    // 2.5 s leaves room over the 300 ms wait but is far below the ten seconds a finished download
    // takes.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 2.5);
    EXPECT_EQ(outcome.failure, Failure::cancelled);
    EXPECT_EQ(module_problem(outcome), "");
    EXPECT_TRUE(outcome.body.empty());
}

}  // namespace
}  // namespace qz::test
