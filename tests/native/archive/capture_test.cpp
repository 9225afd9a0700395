// The capture list, the address forms, timestamps, the order captures are
// tried in and the digests' base32.
#include <gtest/gtest.h>

#include "capture.h"
#include "digest.h"

using namespace qz::archive;

TEST(CaptureList, ReadsRowsByTheFieldsTheFirstRowNames)
{
    // Fields in another order than asked, and one more: found by name.
    std::vector<Capture> got;
    std::string error;
    ASSERT_TRUE(parse_capture_list(
        R"([["original","timestamp","digest","statuscode","mimetype","length","urlkey"],
            ["http://a/x.swf","20080501120000","ABC","200","application/x-shockwave-flash","99","a)/x.swf"]])",
        got, error))
        << error;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].timestamp, "20080501120000");
    EXPECT_EQ(got[0].original, "http://a/x.swf");
    EXPECT_EQ(got[0].status, "200");
    EXPECT_EQ(got[0].mimetype, "application/x-shockwave-flash");
    EXPECT_EQ(got[0].digest, "ABC");
    EXPECT_EQ(got[0].length, "99");
}

TEST(CaptureList, EachFaultIsOneLineAndNoCaptures)
{
    struct Case {
        const char* body;
        bool ok;
        const char* error_has;
    };
    const Case cases[] = {
        {"[]", true, ""},
        {" [ ] \n", true, ""},
        {R"([["timestamp","original"]])", true, ""},
        {"", false, "empty"},
        {" \r\n", false, "empty"},
        {"<!DOCTYPE html><html>Wayback Machine</html>", false, "HTML"},
        {"  <html>", false, "HTML"},
        {"[[\"timestamp\",\"original\"],[\"2008", false, "not a JSON array"},
        {"{\"timestamp\":1}", false, "not a JSON array"},
        {"null", false, "not a JSON array"},
        {"[1,2]", false, "first row"},
        {R"([["statuscode"],["200"]])", false, "no timestamp"},
        {R"([["timestamp","original"],["20080501120000"]])", false, "row 1"},
        {R"([["timestamp","original"],["20080501120000","a"],["2008","b"]])", false, "row 2"},
        {R"([["timestamp","original"],["20080501120000",7]])", false, "row 1"},
        {R"([["timestamp","original"],"x"])", false, "row 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::vector<Capture> got{Capture{}};
        std::string error;
        EXPECT_EQ(parse_capture_list(c.body, got, error), c.ok);
        EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_TRUE(got.empty());
    }
}

TEST(CaptureAddresses, BothFormsAndTheirSplit)
{
    EXPECT_EQ(capture_list_address("https://web.archive.org", "http://h/p.cgi?uin=1&t=2", false),
              "https://web.archive.org/cdx/search/cdx?url=http://h/p.cgi%3Fuin%3D1%26t%3D2&output=json"
              "&fl=timestamp,original,statuscode,mimetype,digest,length&limit=10000");
    EXPECT_NE(capture_list_address("https://a", "x", true).find("&matchType=prefix&"), std::string::npos);
    // The account's page: every address of the service, filtered by its uin.
    EXPECT_EQ(capture_list_address("https://a", "http://h/p.cgi", true, parameter_filter("uin", "608317")),
              "https://a/cdx/search/cdx?url=http://h/p.cgi&matchType=prefix"
              "&filter=original:.%2A%5B%3F%26%5Duin%3D608317%28%26.%2A%29%3F&output=json"
              "&fl=timestamp,original,statuscode,mimetype,digest,length&limit=10000");
    EXPECT_EQ(parameter_filter("a.b", "1+2"), "original:.*[?&]a\\.b=1\\+2(&.*)?");
    EXPECT_EQ(capture_address("https://a", "20080501120000", "http://h/\xC4\xE3 x.swf"),
              "https://a/web/20080501120000id_/http://h/%C4%E3%20x.swf");

    struct Case {
        const char* address;
        bool ok;
        const char* timestamp;
        const char* original;
    };
    const Case cases[] = {
        {"https://a/web/20080501120000id_/http://h/x.swf", true, "20080501120000", "http://h/x.swf"},
        {"/web/2008id_/http://h/x.swf?a=1", true, "2008", "http://h/x.swf?a=1"},
        {"https://b/web/20080501120000id_/http://h/x.swf", false, "", ""},
        {"https://a/web/20080501120000/http://h/x.swf", false, "", ""},
        {"https://a/web/2008x1id_/http://h/x.swf", false, "", ""},
        {"https://a/web/20080501120000id_/", false, "", ""},
        {"http://h/elsewhere.swf", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::string timestamp, original;
        ASSERT_EQ(split_capture_address("https://a", c.address, timestamp, original), c.ok);
        if (c.ok) {
            EXPECT_EQ(timestamp, c.timestamp);
            EXPECT_EQ(original, c.original);
        }
    }
}

TEST(Accounts, OnlyTheAccountItselfOfAPrefixQuery)
{
    std::vector<Capture> all;
    for (const char* original : {"http://h/w.cgi?uin=608317&type=html", "http://h/w.cgi?uin=6083170&type=html",
                                 "http://h/w.cgi?uin=60831&type=html", "http://h/w.cgi?type=html&uin=608317",
                                 "http://h/w.cgi?uin=608317", "http://h/w.cgi?xuin=608317", "http://h/w.cgi"})
        all.push_back({"20080501120000", original, "200", "", "", ""});
    auto kept = captures_of_account(all, "608317");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].original, all[0].original);
    EXPECT_EQ(kept[1].original, all[3].original);
    EXPECT_EQ(kept[2].original, all[4].original);
}

TEST(Timestamps, AtTakesADayOrASecondThatExists)
{
    struct Case {
        const char* text;
        const char* full;  // null: refused
    };
    const Case cases[] = {
        {"20080501", "20080501000000"},
        {"20080501235959", "20080501235959"},
        {"20000229", "20000229000000"},
        {"19000229", nullptr},
        {"20080230", nullptr},
        {"20081301", nullptr},
        {"20080500", nullptr},
        {"20080501246000", nullptr},
        {"2008050112", nullptr},
        {"2008-05-01", nullptr},
        {"", nullptr},
        {"2008050112000x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = timestamp_of(c.text);
        if (c.full)
            EXPECT_EQ(got, std::optional<std::string>(c.full));
        else
            EXPECT_FALSE(got);
    }
}

TEST(Timestamps, SecondsAndBackAgree)
{
    for (const char* t : {"19700101000000", "20000229235959", "20080501120000", "21000301000000", "19691231235959"}) {
        SCOPED_TRACE(t);
        auto seconds = seconds_of(t);
        ASSERT_TRUE(seconds);
        EXPECT_EQ(timestamp_at(*seconds), t);
    }
    EXPECT_EQ(seconds_of("20080501120000"), 1209643200);
    EXPECT_EQ(iso_of("20080501120000"), "2008-05-01T12:00:00Z");
}

TEST(Timestamps, HttpDates)
{
    struct Case {
        const char* date;
        const char* timestamp;  // null: refused
    };
    const Case cases[] = {
        {"Thu, 01 May 2008 12:00:00 GMT", "20080501120000"}, {"Sun, 06 Nov 1994 08:49:37 GMT", "19941106084937"},
        {"Thu, 01 May 2008 12:00:00 UTC", nullptr},          {"Thu, 01 Mai 2008 12:00:00 GMT", nullptr},
        {"Thu, 31 Apr 2008 12:00:00 GMT", nullptr},          {"Thu, 01 May 2008 12-00-00 GMT", nullptr},
        {"Thursday, 01-May-08 12:00:00 GMT", nullptr},       {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        auto got = timestamp_of_http_date(c.date);
        if (c.timestamp)
            EXPECT_EQ(got, std::optional<std::string>(c.timestamp));
        else
            EXPECT_FALSE(got);
    }
}

TEST(Order, NewestFirstOrNearestTheDateAmongGoodCaptures)
{
    std::vector<Capture> list = {
        {"20080101000000", "a", "200", "", "", ""}, {"20100101000000", "a", "200", "", "", ""},
        {"20120101000000", "a", "404", "", "", ""}, {"20090101000000", "a", "200", "", "", ""},
        {"20070101000000", "a", "-", "", "", ""},   {"20090101000000", "b", "200", "", "", ""},
    };
    EXPECT_EQ(preferred_order(list, std::nullopt), (std::vector<std::size_t>{1, 3, 5, 0}));
    EXPECT_EQ(preferred_order(list, std::string("20090201000000")), (std::vector<std::size_t>{3, 5, 1, 0}));
    EXPECT_EQ(preferred_order(list, std::string("20080201000000")), (std::vector<std::size_t>{0, 3, 5, 1}));
    // 2009-07-02 12:00 is as far from 2009's capture as from 2010's: the earlier one.
    EXPECT_EQ(preferred_order(list, std::string("20090702120000")), (std::vector<std::size_t>{3, 5, 1, 0}));
    EXPECT_TRUE(preferred_order({}, std::nullopt).empty());
}

// A capture the crawler found unchanged (a revisit) places the capture it
// repeats at its own time: a page of mid-2009 gets what the module was then.
TEST(Order, ARevisitPlacesTheCaptureItRepeatsAtItsOwnTime)
{
    std::vector<Capture> list = {
        {"20080101000000", "a", "200", "application/x-shockwave-flash", "AAAA", ""},
        {"20090501000000", "a", "-", "warc/revisit", "AAAA", ""},
        {"20090801000000", "a", "200", "application/x-shockwave-flash", "BBBB", ""},
        {"20090515000000", "a", "-", "warc/revisit", "CCCC", ""},  // repeats nothing listed
        {"20090520000000", "b", "-", "warc/revisit", "AAAA", ""},  // another address
        {"20070101000000", "a", "-", "warc/revisit", "AAAA", ""},  // before what it would repeat
        {"20090510000000", "a", "-", "warc/revisit", "-", ""},     // no digest
    };
    EXPECT_EQ(preferred_order(list, std::string("20090601000000")), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(preferred_order(list, std::nullopt), (std::vector<std::size_t>{2, 0}));
    EXPECT_EQ(preferred_order(list, std::string("20080115000000")), (std::vector<std::size_t>{0, 2}));
    // The latest capture of the digest before the revisit, not the first.
    list.push_back({"20081201000000", "a", "200", "application/x-shockwave-flash", "AAAA", ""});
    EXPECT_EQ(preferred_order(list, std::string("20090601000000")), (std::vector<std::size_t>{7, 2, 0}));
}

TEST(Digests, Base32OfRfc4648AndOfSha1)
{
    struct Case {
        const char* bytes;
        const char* base32;
    };
    // RFC 4648's own vectors, without their padding.
    const Case cases[] = {{"", ""},
                          {"f", "MY"},
                          {"fo", "MZXQ"},
                          {"foo", "MZXW6"},
                          {"foob", "MZXW6YQ"},
                          {"fooba", "MZXW6YTB"},
                          {"foobar", "MZXW6YTBOI"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string_view bytes(c.bytes);
        EXPECT_EQ(base32_of(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), c.base32);
    }
    // SHA-1 of "abc" (FIPS 180) in base32, as a capture list gives it.
    auto sum = qz::save::sha1("abc");
    EXPECT_EQ(base32_of(sum.data(), sum.size()), "VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5");
    EXPECT_TRUE(is_sha1_base32("VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5"));
    EXPECT_FALSE(is_sha1_base32("vgmt4nsha2awvor6evyxqugcnsonbwe5"));
    EXPECT_FALSE(is_sha1_base32("-"));
    EXPECT_FALSE(is_sha1_base32("VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE1"));
}
