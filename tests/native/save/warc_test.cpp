// The WARC writer: base32 and dates, and records read back member by member
// with their fields and digests checked against the bytes they hold.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "gzip_members.h"
#include "movie_builder.h"
#include "warc.h"

namespace {

using qz::save::WarcBlock;
using qz::save::WarcFields;
using qz::save::WarcWriter;

// Every 5 input bytes become 8 base32 characters, and a shorter tail is padded with '=' to a full
// 8. So "f" (8 bits) takes two characters and six '=', and "foob" (32 bits) takes seven and one.
// The empty input gives the empty string, with no padding.
TEST(Warc, Base32AndDigests)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "MY======"},
        {"fo", "MZXQ===="},
        {"foo", "MZXW6==="},
        {"foob", "MZXW6YQ="},
        {"fooba", "MZXW6YTB"},
        {"foobar", "MZXW6YTBOI======"},
        {std::string("\0\xFF", 2), "AD7Q===="},
    };
    // The last case is built with an explicit length of 2, because the embedded zero would
    // otherwise end the literal. It checks the encoder on a zero byte and on a byte above 0x7F;
    // its 16 bits give four characters and four '='.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(qz::save::base32(c.in), c.out);
    }
    // The empty payload's digest as other WARC writers give it.
    EXPECT_EQ(qz::save::warc_digest(qz::save::sha1("")), "sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ");
    // A SHA-1 is 20 bytes, or 160 bits, which base32 turns into exactly 32 characters with no
    // padding. The digest text is those 32 characters after "sha1:".
    EXPECT_EQ(qz::save::warc_digest(qz::save::sha1("abc")), "sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5");
}

// The cases cover the epoch, the leap day of 2000, and 4102444799. That last value is above
// 2147483647, so it only fits a time_t wider than 32 bits. Every result is UTC, marked by the
// trailing Z.
TEST(Warc, Dates)
{
    struct Case {
        std::time_t when;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1234567890, "2009-02-13T23:31:30Z"},
        {4102444799, "2099-12-31T23:59:59Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qz::save::warc_date(c.when), c.text);
    // A record id is "<urn:uuid:" (10 characters), a 36-character UUID and ">", 47 characters in
    // all. Only the length is compared, since the value changes with every call.
    EXPECT_EQ(qz::save::new_warc_record_id().size(),
              std::string("<urn:uuid:12345678-1234-1234-1234-123456789abc>").size());
    EXPECT_NE(qz::save::new_warc_record_id(), qz::save::new_warc_record_id());
}

// One record read back: its header fields by name, where a repeated name keeps its last value, and
// the block bytes that Content-Length counts.
struct Record {
    std::map<std::string, std::string> fields;
    std::string block;
};

// Each gzip member inflated on its own: a member holding more or less than
// one whole record fails the parse.
std::vector<Record> read_back(const std::string& gz)
{
    std::vector<Record> records;
    // gzip_members hands over each member already inflated, so each pass of this loop sees one
    // member's whole text.
    for (const std::string& out : gzip_members(gz)) {
        Record r;
        // The first blank line ends the header; a "\r\n\r\n" inside the block lies past it and is
        // not looked at here.
        std::size_t end = out.find("\r\n\r\n");
        // rfind from position 0 can only match at the start, so this checks that the version line
        // opens the member.
        EXPECT_EQ(out.rfind("WARC/1.1\r\n", 0), 0u);
        // Header lines start after the version line. The last header line ends at `end`, so
        // stepping past its "\r\n" brings `line` to end + 2 and ends the loop.
        std::size_t line = out.find("\r\n") + 2;
        while (line < end + 2) {
            std::size_t next = out.find("\r\n", line);
            std::string text = out.substr(line, next - line);
            // Name and value are split at the first ": ", so a value that itself holds ": " keeps
            // it whole.
            r.fields[text.substr(0, text.find(": "))] = text.substr(text.find(": ") + 2);
            line = next + 2;
        }
        // A missing Content-Length reads as an empty string from the map, and std::stoul throws on
        // it, which fails the test.
        std::size_t length = std::stoul(r.fields["Content-Length"]);
        r.block = out.substr(end + 4, length);
        // For example, a header ending at offset 100 and a 20-byte block must give a member of 100
        // + 4 + 20 + 4 = 128 bytes. Anything longer means the member held more than this one
        // record.
        EXPECT_EQ(out.size(), end + 4 + length + 4) << "one record per member";
        EXPECT_EQ(out.substr(end + 4 + length), "\r\n\r\n");
        records.push_back(std::move(r));
    }
    return records;
}

// The digest text the writer is expected to give for `bytes`; it is used for both block and
// payload digests.
std::string digest(const std::string& bytes) { return qz::save::warc_digest(qz::save::sha1(bytes)); }

// Writes a request and a response for `body`, fed in pieces of `chunk`.
std::vector<Record> exchange(const std::string& answer_head, const std::string& body, std::size_t chunk,
                             qz::save::Truncation cut = qz::save::Truncation::none)
{
    std::string out;
    int ids = 0;
    // The sink appends each piece to `out` and returns true through the comma operator, so writing
    // never fails here. The id generator hands out ids ending in 0, 1 and 2, in writing order, to
    // warcinfo, request and response.
    WarcWriter writer([&out](std::string_view b) { return out.append(b), true; },
                      [&ids] { return "<urn:uuid:00000000-0000-4000-8000-00000000000" + std::to_string(ids++) + ">"; });
    WarcFields f;
    f.target_uri = "http://qzflash.example/flash/one.swf";
    f.date = "2010-06-01T12:00:00Z";
    f.ip_address = "192.0.2.7";
    // The warcinfo record is written first, so read_back always returns it as records[0].
    EXPECT_FALSE(
        writer.warcinfo("one.warc.gz", "qzflash-cli 1.0", "qzflash-cli save --warc one.warc.gz 608317").empty());
    WarcBlock request(std::make_unique<qz::save::MemorySpool>(), true);
    // This request ends at its blank line with no body, which is why its payload digest is checked
    // against the empty string's.
    request.append("GET /flash/one.swf HTTP/1.1\r\nHost: qzflash.example\r\n\r\n");
    std::string request_id = writer.request(request, f);
    WarcBlock response(std::make_unique<qz::save::MemorySpool>(), true);
    std::string whole = answer_head + body;
    // Appending in pieces of `chunk` checks that the records do not depend on how the block
    // arrives. A chunk larger than the whole message gives a single append.
    for (std::size_t at = 0; at < whole.size(); at += chunk)
        response.append(std::string_view(whole).substr(at, chunk));
    response.truncate(cut);
    // This is set only after request() has returned, so of the two records only the response is
    // given the request's id.
    f.concurrent_to = request_id;
    EXPECT_FALSE(writer.response(response, f).empty());
    return read_back(out);
}

TEST(Warc, RequestAndResponse)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n\r\n";
    const std::string movie = movie::fws(movie::body(movie::rect(0, 2000, 0, 2000), 24 << 8, 1, ""));
    struct Case {
        const char* name;
        std::string head, body;
        std::size_t chunk;
        qz::save::Truncation cut;
        bool flash;
        const char* truncated;
    } cases[] = {
        {"movie whole", head, movie, 1 << 20, qz::save::Truncation::none, true, nullptr},
        {"movie byte by byte", head, movie, 1, qz::save::Truncation::none, true, nullptr},
        {"movie in threes", head, movie, 3, qz::save::Truncation::none, true, nullptr},
        {"CWS movie", head, movie::cws(movie::body(movie::rect(0, 20, 0, 20), 1 << 8, 1, "")), 5,
         qz::save::Truncation::none, true, nullptr},
        {"page", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", "<html>FWS</html>", 4,
         qz::save::Truncation::none, false, nullptr},
        {"signature only", head, "FWS\x0a not really a movie", 7, qz::save::Truncation::none, false, nullptr},
        {"empty body", "HTTP/1.1 204 No Content\r\n\r\n", "", 2, qz::save::Truncation::none, false, nullptr},
        {"cut off", head, movie.substr(0, 20), 8, qz::save::Truncation::length, false, "length"},
        {"cut by time", head, movie, 8, qz::save::Truncation::time, true, "time"},
    };
    // "signature only" begins like a movie but is not one, and "page" holds FWS mid-text; neither
    // may be identified as Flash. A movie cut by length to 20 bytes is not identified either,
    // while the whole movie cut by time still is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto records = exchange(c.head, c.body, c.chunk, c.cut);
        // Three records, in writing order: warcinfo, request, response.
        ASSERT_EQ(records.size(), 3u);
        auto& info = records[0];
        EXPECT_EQ(info.fields["WARC-Type"], "warcinfo");
        EXPECT_EQ(info.fields["WARC-Filename"], "one.warc.gz");
        EXPECT_EQ(info.fields["Content-Type"], "application/warc-fields");
        EXPECT_NE(info.block.find("software: qzflash-cli 1.0\r\n"), std::string::npos);
        EXPECT_NE(info.block.find("command: qzflash-cli save --warc one.warc.gz 608317\r\n"), std::string::npos);
        auto& request = records[1];
        auto& response = records[2];
        EXPECT_EQ(request.fields["WARC-Type"], "request");
        EXPECT_EQ(request.fields["Content-Type"], "application/http; msgtype=request");
        EXPECT_EQ(response.fields["WARC-Type"], "response");
        EXPECT_EQ(response.fields["Content-Type"], "application/http; msgtype=response");
        EXPECT_EQ(response.fields["WARC-Concurrent-To"], request.fields["WARC-Record-ID"]);
        for (auto* r : {&info, &request, &response})
            EXPECT_EQ(r->fields["WARC-Block-Digest"], digest(r->block));
        for (auto* r : {&request, &response}) {
            EXPECT_EQ(r->fields["WARC-Target-URI"], "http://qzflash.example/flash/one.swf");
            EXPECT_EQ(r->fields["WARC-Date"], "2010-06-01T12:00:00Z");
            EXPECT_EQ(r->fields["WARC-IP-Address"], "192.0.2.7");
        }
        EXPECT_EQ(request.fields["WARC-Payload-Digest"], digest(""));
        EXPECT_EQ(response.block, c.head + c.body);
        // The payload digest covers only the body after the HTTP head, while the block digest
        // checked above covers head and body together.
        EXPECT_EQ(response.fields["WARC-Payload-Digest"], digest(c.body));
        EXPECT_EQ(response.fields.count("WARC-Identified-Payload-Type"), c.flash ? 1u : 0u);
        if (c.flash) {
            EXPECT_EQ(response.fields["WARC-Identified-Payload-Type"], "application/x-shockwave-flash");
        }
        EXPECT_EQ(response.fields.count("WARC-Truncated"), c.truncated ? 1u : 0u);
        if (c.truncated) {
            EXPECT_EQ(response.fields["WARC-Truncated"], c.truncated);
        }
    }
}

// The expected texts show each CR LF inside a value turned into two spaces. Neither the target URI
// nor the capture value can then start a header line or block line of its own.
TEST(Warc, MetadataAndHostileValues)
{
    std::string out;
    // No id generator is passed here, so the writer makes its own record ids.
    WarcWriter writer([&out](std::string_view b) { return out.append(b), true; });
    WarcFields f;
    f.target_uri = "http://a.example/x.swf\r\nWARC-Type: forged";
    f.refers_to = "<urn:uuid:00000000-0000-4000-8000-000000000001>";
    std::string id = writer.metadata("web.archive.org",
                                     "https://web.archive.org/web/20100601id_/http://a.example/x.swf\r\nforged: 1", f);
    ASSERT_FALSE(id.empty());
    auto records = read_back(out);
    // Exactly one record comes back, and its type stays "metadata" although the URI carried a
    // "WARC-Type:" line.
    ASSERT_EQ(records.size(), 1u);
    auto& r = records[0];
    EXPECT_EQ(r.fields["WARC-Record-ID"], id);
    EXPECT_EQ(r.fields["WARC-Type"], "metadata");
    EXPECT_EQ(r.fields["WARC-Target-URI"], "http://a.example/x.swf  WARC-Type: forged");
    EXPECT_EQ(r.fields["WARC-Refers-To"], f.refers_to);
    EXPECT_EQ(r.block, "archive: web.archive.org\r\ncapture: "
                       "https://web.archive.org/web/20100601id_/http://a.example/x.swf  forged: 1\r\n");
    EXPECT_EQ(r.fields["WARC-Block-Digest"], digest(r.block));
    // whole_length counts the bytes of complete records; after one success it equals everything
    // the sink has received.
    EXPECT_EQ(writer.whole_length(), out.size());
}

// A spool on disk; and one that fails, which leaves no record and tells
// where the file's last whole record ends.
TEST(Warc, SpoolsAndFailures)
{
    std::string out;
    WarcWriter writer([&out](std::string_view b) { return out.append(b), true; });
    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(file);
    // The body goes in as 48 pieces of 4096 bytes and a last piece of 3392, 200000 in all.
    std::string body(200000, 'x');
    {
        // The block lives in its own scope, so it and its spool are destroyed before fclose closes
        // the file the spool was given.
        WarcBlock block(std::make_unique<qz::save::FileSpool>(file), true);
        block.append("HTTP/1.1 200 OK\r\n\r\n");
        for (std::size_t at = 0; at < body.size(); at += 4096)
            block.append(std::string_view(body).substr(at, 4096));
        EXPECT_FALSE(writer.response(block, {}).empty());
    }
    std::fclose(file);
    auto records = read_back(out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].block, "HTTP/1.1 200 OK\r\n\r\n" + body);
    EXPECT_EQ(records[0].fields["WARC-Payload-Digest"], digest(body));
    // The length of complete output before the failing record, compared against after the failure.
    std::uint64_t whole = writer.whole_length();

    // Drops every appended byte, then on replay gives the sink "HTTP/1.1" and reports failure. The
    // writer thus fails part-way through a record's block.
    struct Refusing final : qz::save::BlockSpool {
        bool append(std::string_view) override { return true; }
        bool replay(const std::function<bool(std::string_view)>& out) override { return out("HTTP/1.1") && false; }
    };
    WarcBlock broken(std::make_unique<Refusing>(), true);
    broken.append("HTTP/1.1 200 OK\r\n\r\nbody");
    EXPECT_TRUE(writer.response(broken, {}).empty());
    EXPECT_FALSE(writer.error().empty());
    // A failed record leaves whole_length at the last complete record.
    EXPECT_EQ(writer.whole_length(), whole);
    // Only output cut at that length is read back, so any bytes the sink took from the failed
    // record are not parsed. They must leave one whole record before them.
    EXPECT_EQ(read_back(out.substr(0, whole)).size(), 1u);

    // A sink that refuses fails the record too.
    WarcWriter refused([](std::string_view) { return false; });
    EXPECT_TRUE(refused.warcinfo("x", "y", "z").empty());
    // The sink took nothing, so the length stays at zero.
    EXPECT_EQ(refused.whole_length(), 0u);
}

}  // namespace
