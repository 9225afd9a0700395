// The search over libcurl against the stand-in service; run inside
// tools/sandbox/run --linux.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "transport_curl.h"
#include "standin_cases.h"
#include "standin_log.h"

namespace qz::test {
namespace {

// ---- the request bytes: the same as the Windows program sends

class RequestBytes : public testing::TestWithParam<RequestCase> {};

// Only log entries after `before` are taken, so requests from earlier tests do not count. One
// search must send exactly one request, byte for byte the one built from the case's object.
TEST_P(RequestBytes, ServiceReceivesExactlyTheseBytes)
{
    const RequestCase& c = GetParam();
    CurlTransport transport;
    std::size_t before = standin_log_size();
    search_for(c.account, transport);
    std::vector<std::string> got = requests_since(before);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], request_with_object(c.object));
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Accounts, RequestBytes, testing::ValuesIn(kRequestCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- the rows of every scripted answer: the same as on Windows, a body
// always read to its end whatever its Content-Length says

class ScriptedAnswer : public testing::TestWithParam<AnswerCase> {};

// Fetching and extracting run as separate steps here, so the body's byte size can be taken before
// text_of consumes the body.
TEST_P(ScriptedAnswer, FetchTextAndExtract)
{
    const AnswerCase& c = GetParam();
    CurlTransport transport;
    Text address = query_address(c.uin);
    ByteSet body = fetch_page(address.view(), transport);
    std::size_t size = body.size();
    Text page = text_of(std::move(body));
    RecordingRows list;
    extract_modules(page.view(), list);
    expect_answer(c, size, page.size(), list.rows, true);
}

TEST_P(ScriptedAnswer, FullSearch)
{
    const AnswerCase& c = GetParam();
    CurlTransport transport;
    SearchRun run = search_for(c.uin, transport);
    EXPECT_FALSE(run.page_text.absent());
    // The full search exposes only the page text. So the body size is taken from the text when the
    // case says the two sizes agree, and from the case otherwise.
    std::size_t size = c.text_size == c.body_size ? run.page_text.size() : c.body_size;
    expect_answer(c, size, run.page_text.size(), run.rows, true);
}

// Each instance is named after its case's uin.
INSTANTIATE_TEST_SUITE_P(Standin, ScriptedAnswer, testing::ValuesIn(kAnswers),
                         [](const auto& row) { return std::string(row.param.uin); });

// ---- the transport's steps by hand

struct Fetched {
    bool sent = false;
    // Empty when the answer carries no Content-Length.
    std::optional<std::string> length;
    std::string body;
    // True when reading ended with a successful read of zero bytes, false when a read failed.
    bool ended_well = false;
    // The size of each non-empty read, so a test can check that none exceeded the buffer.
    std::vector<std::size_t> reads;
};

Fetched fetch_by_hand(CurlTransport& transport, const std::string& uin, std::size_t read_size)
{
    Fetched out;
    Text address = query_address(uin);
    AddressParts parts;
    EXPECT_TRUE(transport.split_address(address.c_str(), parts));
    // A session is opened only when the transport has none, so a transport reused across calls
    // keeps a single session.
    if (!transport.session_open()) {
        EXPECT_TRUE(transport.open_session());
    }
    EXPECT_TRUE(transport.connect(parts));
    EXPECT_TRUE(transport.open_request(request_object(parts.object).c_str()));
    out.sent = transport.send_request();
    if (out.sent) {
        out.length = transport.content_length();
        std::vector<char> buffer(read_size);
        std::size_t got = 0;
        // read's result lands in ended_well first. The loop stops on a failed read (ended_well
        // false) or on a read of zero bytes, the end of the body (ended_well true).
        while ((out.ended_well = transport.read(buffer.data(), buffer.size(), got)) && got != 0) {
            out.reads.push_back(got);
            out.body.append(buffer.data(), got);
        }
    }
    // Request and connection are closed even when sending failed, so the same transport can run
    // the next fetch.
    transport.close_request();
    transport.close_connection();
    return out;
}

TEST(ContentLength, HeaderTextOfTheFinalAnswerWhileTheBodyRunsToItsEnd)
{
    struct Case {
        const char* uin = nullptr;
        std::optional<std::string> header;
    };
    // "shortlen" and "longlen" claim 40 and 5381 bytes, yet their bodies are read whole, and a
    // missing header gives nullopt. For the redirect the reported header is the 381 of the page it
    // leads to.
    const Case cases[] = {
        {"608317", "381"},   {"noclen", std::nullopt}, {"shortlen", "40"},
        {"longlen", "5381"}, {"empty", "0"},           {"redirect", "381"},  // not the 302's own
    };
    // One transport serves every case, so each fetch also checks that the previous one left
    // nothing behind.
    CurlTransport transport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uin);
        Fetched f = fetch_by_hand(transport, c.uin, kLargestChunk);
        EXPECT_TRUE(f.sent);
        EXPECT_EQ(f.length, c.header);
        EXPECT_TRUE(f.ended_well);
        EXPECT_EQ(f.body.size(), std::string(c.uin) == "empty" ? 0u : kOrdinarySize);
    }
}

// Reads smaller than what libcurl hands over at once: the rest waits for the
// next read, nothing lost or doubled, no read overfilled.
TEST(Streaming, EveryReadSizeGivesTheWholeBody)
{
    CurlTransport transport;
    const Fetched whole = fetch_by_hand(transport, "608317", kLargestChunk);
    ASSERT_EQ(whole.body.size(), kOrdinarySize);
    // 380, 381 and 382 sit one under, at and one over the ordinary answer's Content-Length of 381.
    // Sizes 1 and 7 split the body into many small reads.
    for (std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{380}, std::size_t{381}, std::size_t{382}}) {
        SCOPED_TRACE("reads of " + std::to_string(size));
        Fetched f = fetch_by_hand(transport, "608317", size);
        EXPECT_TRUE(f.ended_well);
        EXPECT_EQ(f.body, whole.body);
        for (std::size_t got : f.reads)
            EXPECT_LE(got, size);
    }
    // A large body with no Content-Length, read in pieces of 4093. Its first and last 64 bytes are
    // expected to match, so a lost or shifted tail shows.
    Fetched big = fetch_by_hand(transport, "big8nolen", 4093);
    EXPECT_TRUE(big.ended_well);
    ASSERT_EQ(big.body.size(), kBig);
    EXPECT_EQ(big.body.compare(0, 64, big.body, kBig - 64, 64), 0);
    for (std::size_t got : big.reads)
        EXPECT_LE(got, 4093u);
}

// A read cut short by the reset keeps the bytes before it and then fails;
// the transport is ready for the next fetch.
TEST(Streaming, ResetFailsTheReadAfterTheBytesThatArrived)
{
    CurlTransport transport;
    Fetched f = fetch_by_hand(transport, "reset", 64);
    EXPECT_TRUE(f.sent);
    EXPECT_FALSE(f.ended_well);
    // Only the bytes that arrived before the reset, half the ordinary body, are kept.
    EXPECT_EQ(f.body.size(), kOrdinarySize / 2);
    // The same transport must then fetch a whole ordinary body.
    EXPECT_EQ(fetch_by_hand(transport, "608317", 64).body.size(), kOrdinarySize);
}

// A fetch abandoned part-way leaves nothing behind for the next one.
TEST(Streaming, RequestClosedBeforeItsEnd)
{
    CurlTransport transport;
    Text address = query_address("big8");
    AddressParts parts;
    ASSERT_TRUE(transport.split_address(address.c_str(), parts));
    ASSERT_TRUE(transport.open_session());
    ASSERT_TRUE(transport.connect(parts));
    ASSERT_TRUE(transport.open_request(request_object(parts.object).c_str()));
    ASSERT_TRUE(transport.send_request());
    char buffer[1000];
    std::size_t got = 0;
    // A single read of at most 1000 bytes is taken from the big answer before the request is
    // closed.
    ASSERT_TRUE(transport.read(buffer, sizeof buffer, got));
    EXPECT_GT(got, 0u);
    transport.close_request();
    transport.close_connection();
    // The next fetch must see its own header and its own body size, with no leftover bytes of the
    // abandoned answer.
    Fetched next = fetch_by_hand(transport, "608317", kLargestChunk);
    EXPECT_EQ(next.length, "381");
    EXPECT_EQ(next.body.size(), kOrdinarySize);
}

TEST(Redirect, LoopEndsWithAnEmptyBody)
{
    CurlTransport transport;
    std::size_t before = standin_log_size();
    Text address = query_address("redirectloop");
    EXPECT_TRUE(fetch_page(address.view(), transport).empty());
    std::size_t requests = requests_since(before).size();
    // A redirect loop ends with an empty body after more than one request and at most 40.
    EXPECT_GT(requests, 1u);
    EXPECT_LE(requests, 40u);
}

// libcurl's own reading of the environment's proxy settings is kept: the
// stand-in answers a proxy request too, by the account in its line.
TEST(Proxy, FromTheEnvironment)
{
    // The variable is set before the transport is built and removed right after the fetch, before
    // any ASSERT can leave the test early with it still set.
    ASSERT_EQ(setenv("http_proxy", "http://127.0.0.1:80", 1), 0);
    CurlTransport transport;
    std::size_t before = standin_log_size();
    ByteSet body = fetch_page("http://nowhere.invalid/p?uin=608317", transport);
    unsetenv("http_proxy");
    EXPECT_EQ(body.size(), kOrdinarySize);
    std::vector<std::string> got = requests_since(before);
    ASSERT_EQ(got.size(), 1u);
    // Through a proxy the request line carries the whole address and asks for HTTP/1.0, and no
    // Accept-Encoding header is sent.
    EXPECT_EQ(got[0].rfind("GET http://nowhere.invalid/p?uin=608317 HTTP/1.0\r\n", 0), 0u) << got[0];
    EXPECT_EQ(got[0].find("Accept-Encoding"), std::string::npos);
}

// ---- the internet handle and the failures before anything is sent

TEST(InternetHandle, OpenedOnceAndReused)
{
    // Counts how often a session is opened; two fetches must open it only once yet send two
    // requests.
    CountingTransport<CurlTransport> transport;
    Text address = query_address("608317");
    std::size_t before = standin_log_size();
    EXPECT_EQ(fetch_page(address.view(), transport).size(), kOrdinarySize);
    EXPECT_TRUE(transport.session_open());
    EXPECT_EQ(fetch_page(address.view(), transport).size(), kOrdinarySize);
    EXPECT_EQ(transport.openings, 1);
    EXPECT_EQ(requests_since(before).size(), 2u);
}

TEST(LongAddress, ObjectThatFitsIsSent)
{
    CurlTransport transport;
    std::size_t before = standin_log_size();
    search_for(account_for_object_length(2047), transport);
    std::vector<std::string> got = requests_since(before);
    ASSERT_EQ(got.size(), 1u);
    // "GET " is 4 characters, so " HTTP/1.0\r\n" must start right after the 2047-character object,
    // at 4 + 2047 = 2051.
    EXPECT_EQ(got[0].find(" HTTP/1.0\r\n"), 4 + 2047u);
}

TEST(LongAddress, ObjectBeyondItsRoomSendsNothingAndOpensNoHandle)
{
    // 2048 is one past the longest object that is sent.
    for (std::size_t length : {2048u, 2100u, 10000u}) {
        SCOPED_TRACE("object of " + std::to_string(length) + " characters");
        CurlTransport transport;
        std::size_t before = standin_log_size();
        SearchRun run = search_for(account_for_object_length(length), transport);
        EXPECT_TRUE(run.rows.empty());
        EXPECT_EQ(run.page_text.size(), 0u);
        // The log gains no entry and no session is opened, so the failure comes before any network
        // step.
        EXPECT_EQ(standin_log_size(), before);
        EXPECT_FALSE(transport.session_open());
    }
}

TEST(NoService, ConnectionRefusedOrNoHostGivesAnEmptyBody)
{
    // Three failures before any answer: a port on loopback expected to refuse, a loopback address
    // with no server expected, and a name under .invalid, which never resolves.
    for (const char* address : {"http://127.0.0.1:9/cgi-bin/custom/output_custom_window.cgi?uin=1",
                                "http://127.0.0.2/cgi-bin/custom/output_custom_window.cgi?uin=1",
                                "http://nowhere.invalid/cgi-bin/custom/output_custom_window.cgi?uin=1"}) {
        SCOPED_TRACE(address);
        CurlTransport transport;
        EXPECT_TRUE(fetch_page(address, transport).empty());
    }
}

}  // namespace
}  // namespace qz::test
