// The preview view's plan for an address, the page's calls and reports, and
// the program's URI scheme: tables of addresses and what becomes of them.
#include <gtest/gtest.h>

#include <string>

#include "preview_plan.h"
#include "preview_scheme.h"

namespace qz::test {
namespace {

using Kind = PreviewPlan::Kind;

// One table row: a name for traces, the row's bytes, the kind expected, and for play rows the
// scheme address and the module's own address; both stay empty otherwise.
struct PlanCase {
    const char* name;
    std::string row;  // the row's bytes (GBK)
    Kind kind;
    std::string module;   // play: the scheme address
    std::string address;  // play: the module's own address
};

// Only http and https play, with the scheme matched in any case; an empty row is blank and the
// rest become a message. The scheme address lower-cases the scheme and drops the fragment, while
// the module's address keeps both; each percent-encodes bytes a URL may not hold and keeps any %XX
// already there, so a space becomes %20 and byte 0xFF becomes %FF.
TEST(PlanPreview, EachAddressGetsBlankAMessageOrAModuleToPlay)
{
    const PlanCase cases[] = {
        {"empty address (hint rows 1 and 3, no row)", "", Kind::blank, "", ""},
        {"hint row 2", "\xd4\xda\xb4\xcb\xb5\xe3\xbb\xf7", Kind::message, "", ""},
        {"no scheme", "qzflash.example/a.swf", Kind::message, "", ""},
        {"http without a colon", "httpfoo.swf", Kind::message, "", ""},
        {"ftp", "ftp://qzflash.example/a.swf", Kind::message, "", ""},
        {"file", "file:///etc/passwd", Kind::message, "", ""},
        {"plain", "http://qzflash.example/flash/one.swf", Kind::play,
         "qzflash://app/module/http/qzflash.example/flash/one.swf", "http://qzflash.example/flash/one.swf"},
        {"query", "http://qzflash.example/flash/one.swf?v=1&w=2", Kind::play,
         "qzflash://app/module/http/qzflash.example/flash/one.swf?v=1&w=2",
         "http://qzflash.example/flash/one.swf?v=1&w=2"},
        {"https and a port", "https://qzflash.example:8443/a.swf", Kind::play,
         "qzflash://app/module/https/qzflash.example:8443/a.swf", "https://qzflash.example:8443/a.swf"},
        {"upper-case scheme", "HTTP://qzflash.example/a.swf", Kind::play,
         "qzflash://app/module/http/qzflash.example/a.swf", "HTTP://qzflash.example/a.swf"},
        {"GBK path as %XX of its bytes", "http://qzflash.example/flash/\xc4\xa3\xbf\xe9.swf", Kind::play,
         "qzflash://app/module/http/qzflash.example/flash/%C4%A3%BF%E9.swf",
         "http://qzflash.example/flash/%C4%A3%BF%E9.swf"},
        {"%XX already there stays", "http://qzflash.example/a%20b.swf", Kind::play,
         "qzflash://app/module/http/qzflash.example/a%20b.swf", "http://qzflash.example/a%20b.swf"},
        {"space, tab and what a URL may not hold", "http://q.example/a b\t\"<>\\^`{|}.swf", Kind::play,
         "qzflash://app/module/http/q.example/a%20b%09%22%3C%3E%5C%5E%60%7B%7C%7D.swf",
         "http://q.example/a%20b%09%22%3C%3E%5C%5E%60%7B%7C%7D.swf"},
        {"fragment never leaves", "http://q.example/a.swf#frame", Kind::play,
         "qzflash://app/module/http/q.example/a.swf", "http://q.example/a.swf#frame"},
        {"DEL and a byte 0xFF", "http://q.example/\x7f\xff.swf", Kind::play,
         "qzflash://app/module/http/q.example/%7F%FF.swf", "http://q.example/%7F%FF.swf"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPlan plan = plan_preview(c.row);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.module, c.module);
        EXPECT_EQ(plan.address, c.address);
        // The base is checked only through address_folder, which has its own table below.
        EXPECT_EQ(plan.base, c.kind == Kind::play ? address_folder(c.address) : "");
        // Every message carries the same text, and blank and play carry none.
        EXPECT_EQ(plan.text, c.kind == Kind::message ? kNotWebAddress : "");
    }
}

TEST(AddressFolder, WhatAMovieLoadsResolvesAgainstIt)
{
    const struct {
        const char* address;
        const char* folder;
    } cases[] = {
        {"http://q.example/flash/one.swf", "http://q.example/flash/"},
        {"http://q.example/flash/one.swf?v=1/2", "http://q.example/flash/"},
        {"http://q.example/flash/one.swf#a/b", "http://q.example/flash/"},
        {"http://q.example/one.swf", "http://q.example/"},
        {"http://q.example/a/b/", "http://q.example/a/b/"},
        {"http://q.example", "http://q.example/"},
        {"http://q.example?x=/y.swf", "http://q.example/"},
        {"https://q.example:8443/%C4%A3/x.swf", "https://q.example:8443/%C4%A3/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(address_folder(c.address), c.folder);
    }
}

TEST(PlanPreview, LongAddressesGoWhole)
{
    // A 5000-byte path, to show the scheme address is not cut at some length.
    std::string path(5000, 'a');
    PreviewPlan plan = plan_preview("http://q.example/" + path + ".swf");
    EXPECT_EQ(plan.module, "qzflash://app/module/http/q.example/" + path + ".swf");
}

// Each plan kind maps to one call: clear for blank, say with the text for a message, and play with
// the scheme address, the module address and its folder.
TEST(PageCall, EachPlanBecomesOneCallWithQuotedStrings)
{
    EXPECT_EQ(page_call(plan_preview("")), "qzflash.clear()");
    EXPECT_EQ(page_call(plan_preview("nothing")), "qzflash.say(\"" + std::string(kNotWebAddress) + "\")");
    EXPECT_EQ(page_call(plan_preview("http://q.example/f/a.swf")),
              "qzflash.play(\"qzflash://app/module/http/q.example/f/a.swf\", \"http://q.example/f/a.swf\", "
              "\"http://q.example/f/\")");
    // A quote or backslash in an address is %XX before it gets here; a
    // message's text is quoted whatever it holds.
    PreviewPlan plan;
    // Built by hand because plan_preview only gives a message the text kNotWebAddress.
    plan.kind = Kind::message;
    plan.text = "a\"b\\c\nd\x01 \xe2\x80\xa8 \xe2\x80\xa9 \xe2\x80\xa7";
    EXPECT_EQ(page_call(plan), "qzflash.say(\"a\\\"b\\\\c\\u000Ad\\u0001 \\u2028 \\u2029 \xe2\x80\xa7\")");
}

// Four exact words map to their kinds; message: and waiting: take everything after the first colon
// as text, even when empty or holding more colons. Another case, a trailing space or a longer
// prefix such as messages: gives unknown with empty text.
TEST(PageReport, KnownReportsAndEverythingElse)
{
    using R = PageReport::Kind;
    const struct {
        const char* text;
        R kind;
        const char* message;
    } cases[] = {
        {"ready", R::ready, ""},
        {"blank", R::blank, ""},
        {"loading", R::loading, ""},
        {"playing", R::playing, ""},
        {"message:无法取得模块", R::message, "无法取得模块"},
        {"message:", R::message, ""},
        {"message:a:b", R::message, "a:b"},
        {"waiting:网页存档回答 429，60 秒后再问…", R::waiting, "网页存档回答 429，60 秒后再问…"},
        {"waiting:", R::waiting, ""},
        {"", R::unknown, ""},
        {"Playing", R::unknown, ""},
        {"playing ", R::unknown, ""},
        {"messages:x", R::unknown, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PageReport report = parse_page_report(c.text);
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.text, c.message);
    }
}

using Route = SchemeRoute::Kind;

// Only the app host of the qzflash scheme is served. File paths lose query and fragment, and empty
// paths, dot segments even percent-encoded, doubled slashes, a trailing slash and backslashes are
// refused. Under module/ and net/ the next segment must be http or https in any case, lower-cased
// in the target, followed by a host; those targets keep the query but lose the fragment.
TEST(SchemeRoute, FilesModulesAndWhatMoviesLoadAndNothingElse)
{
    const struct {
        const char* uri;
        Route kind;
        const char* target;
    } cases[] = {
        {"qzflash://app/index.html", Route::file, "index.html"},
        {"qzflash://app/ruffle/core.ruffle.c80159b526e567babaf5.js", Route::file,
         "ruffle/core.ruffle.c80159b526e567babaf5.js"},
        {"qzflash://app/preview.css?v=2#top", Route::file, "preview.css"},
        {"qzflash://app/", Route::refused, ""},
        {"qzflash://app/../etc/passwd", Route::refused, ""},
        {"qzflash://app/ruffle/../../x", Route::refused, ""},
        {"qzflash://app/./index.html", Route::refused, ""},
        {"qzflash://app//etc/passwd", Route::refused, ""},
        {"qzflash://app/ruffle/", Route::refused, ""},
        {"qzflash://app/%2e%2e/x", Route::refused, ""},
        {"qzflash://app/a\\b", Route::refused, ""},
        {"qzflash://other/index.html", Route::refused, ""},
        {"file:///app/index.html", Route::refused, ""},
        {"qzflash://app/module/http/q.example/a.swf", Route::module, "http://q.example/a.swf"},
        {"qzflash://app/module/https/q.example:8443/a%C4%A3.swf?v=1#x", Route::module,
         "https://q.example:8443/a%C4%A3.swf?v=1"},
        {"qzflash://app/net/http/q.example/movies/child/b.swf", Route::net, "http://q.example/movies/child/b.swf"},
        {"qzflash://app/net/HTTP/q.example/x.xml", Route::net, "http://q.example/x.xml"},
        {"qzflash://app/module/file/etc/passwd", Route::refused, ""},
        {"qzflash://app/net/ftp/q.example/a", Route::refused, ""},
        {"qzflash://app/module/http", Route::refused, ""},
        {"qzflash://app/module/http/", Route::refused, ""},
        {"qzflash://app/module/http//etc", Route::refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        SchemeRoute route = route_of(c.uri);
        EXPECT_EQ(route.kind, c.kind);
        EXPECT_EQ(route.target, c.target);
    }
}

// For each address that plays, the scheme address from plan_preview and net_uri of the module's
// address both route back to that exact address, including user info, a port, a query and a GBK
// byte sent as %XX.
TEST(SchemeRoute, EveryPlayableAddressComesBackWhole)
{
    for (const char* address : {"http://q.example/a.swf", "https://q.example/b/c.swf?x=1&y=%20",
                                "http://q.example/\xc4\xa3.swf", "http://u:p@q.example:81/a.swf"}) {
        SCOPED_TRACE(address);
        PreviewPlan plan = plan_preview(address);
        SchemeRoute module = route_of(plan.module);
        EXPECT_EQ(module.kind, Route::module);
        EXPECT_EQ(module.target, plan.address);
        SchemeRoute net = route_of(net_uri(plan.address));
        EXPECT_EQ(net.kind, Route::net);
        EXPECT_EQ(net.target, plan.address);
    }
}

// Only the last extension counts, so a.html.bak and a name with none fall to
// application/octet-stream.
TEST(ContentType, ByExtension)
{
    EXPECT_STREQ(content_type_of("index.html"), "text/html; charset=utf-8");
    EXPECT_STREQ(content_type_of("ruffle/ruffle.js"), "text/javascript; charset=utf-8");
    EXPECT_STREQ(content_type_of("preview.css"), "text/css; charset=utf-8");
    // WebAssembly compiles while it streams only with its own type.
    EXPECT_STREQ(content_type_of("ruffle/826bb0938097485a2c9d.wasm"), "application/wasm");
    EXPECT_STREQ(content_type_of("ruffle/package.json"), "application/json");
    EXPECT_STREQ(content_type_of("ruffle/LICENSE_MIT"), "application/octet-stream");
    EXPECT_STREQ(content_type_of("a.html.bak"), "application/octet-stream");
}

// An outcome that reached a server: host, status, reason phrase and body set, failure left at its
// default.
FetchOutcome answered(long status, std::string body, std::string reason = "OK")
{
    FetchOutcome outcome;
    outcome.host = "q.example";
    outcome.status = status;
    outcome.reason = std::move(reason);
    outcome.body = std::move(body);
    return outcome;
}

// An outcome that failed before any answer: host, failure kind and error text set, status left at
// its default.
FetchOutcome failed(FetchOutcome::Failure failure, std::string error = {})
{
    FetchOutcome outcome;
    outcome.host = "q.example";
    outcome.failure = failure;
    outcome.error = std::move(error);
    return outcome;
}

// Empty means a movie to play. The status is judged first, so a 500 with a movie's body is
// refused; a 200 or 206 body starting with upper-case FWS, CWS or ZWS is a movie even if those
// three letters are all it holds. The reason phrase drops control bytes and bytes above 0x7F, so
// No\r\x01 and two GBK bytes show as "No ". A cancelled fetch says nothing.
TEST(ModuleProblem, SaysWhichOrNothingForAMovie)
{
    using F = FetchOutcome::Failure;
    const struct {
        const char* name;
        FetchOutcome outcome;
        std::string problem;
    } cases[] = {
        {"FWS", answered(200, "FWS\x0a"), ""},
        {"CWS", answered(200, "CWS\x0a"), ""},
        {"ZWS", answered(206, "ZWS\x0a"), ""},
        {"just the signature", answered(200, "FWS"), ""},
        {"404", answered(404, "<html>not here</html>", "Not Found"), "无法取得模块：服务器回答 HTTP 404 Not Found"},
        {"500 with a movie's body", answered(500, "FWS\x0a", "Internal Server Error"),
         "无法取得模块：服务器回答 HTTP 500 Internal Server Error"},
        {"no reason phrase", answered(404, "", ""), "无法取得模块：服务器回答 HTTP 404"},
        {"a reason phrase of control bytes and GBK", answered(403, "", "No\r\x01 \xb2\xe2"),
         "无法取得模块：服务器回答 HTTP 403 No "},
        {"HTTP 0.9 (no status)", answered(0, "FWS\x0a", ""), "无法取得模块：服务器回答 HTTP 0"},
        {"text", answered(200, "This is a text file"), "这不是 Flash 动画：文件不以 FWS、CWS 或 ZWS 开头"},
        {"lower-case signature", answered(200, "fws\x0a"), "这不是 Flash 动画：文件不以 FWS、CWS 或 ZWS 开头"},
        {"two bytes", answered(200, "FW"), "这不是 Flash 动画：文件不以 FWS、CWS 或 ZWS 开头"},
        {"empty", answered(200, ""), "这不是 Flash 动画：文件是空的"},
        {"no such host", failed(F::cannot_resolve), "无法取得模块：找不到服务器 q.example"},
        {"refused", failed(F::cannot_connect), "无法取得模块：连不上服务器 q.example"},
        {"time-out", failed(F::timed_out), "无法取得模块：服务器 q.example 没有及时回答"},
        {"too big", failed(F::too_big), "无法预览：模块大于 256 MiB，没有载入"},
        {"other", failed(F::other, "Failure when receiving data from the peer"),
         "无法取得模块：Failure when receiving data from the peer"},
        {"cancelled: the view shows something else", failed(F::cancelled), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(module_problem(c.outcome), c.problem);
    }
}

// A save keeps whatever a 2xx answer holds; a failed fetch or another
// status stops it in the preview's words, but for the size, which the
// preview words as a refusal of its own.
TEST(FetchProblem, OnlyAFailureOrAStatusOutside2xx)
{
    using F = FetchOutcome::Failure;
    // Any 2xx is kept whatever the body holds, even an empty 204, and a cancelled fetch is no
    // problem.
    const FetchOutcome kept[] = {answered(200, "CWS\x0a"), answered(200, "This is a text file"), answered(204, ""),
                                 failed(F::cancelled)};
    for (const auto& outcome : kept) {
        SCOPED_TRACE(outcome.body);
        EXPECT_EQ(fetch_problem(outcome), "");
    }
    // A status outside 2xx, status 0 included, and failures get exactly the preview's wording.
    const FetchOutcome refused[] = {answered(404, "<html>not here</html>", "Not Found"), answered(0, "FWS\x0a", ""),
                                    failed(F::cannot_resolve), failed(F::other, "Failure writing output")};
    for (const auto& outcome : refused) {
        SCOPED_TRACE(module_problem(outcome));
        EXPECT_NE(fetch_problem(outcome), "");
        EXPECT_EQ(fetch_problem(outcome), module_problem(outcome));
    }
    // Too big alone has wording of its own for a save.
    EXPECT_EQ(fetch_problem(failed(F::too_big)), "无法取得模块：模块大于 256 MiB");
}

}  // namespace
}  // namespace qz::test
