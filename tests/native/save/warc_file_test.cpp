// The WARC file of save runs: where a file stops being whole, a torn tail
// cut away and a foreign file left alone, held records dropped or written
// before the next, no file left by a run that adds nothing, and the records'
// target addresses and dates.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gzip_members.h"
#include "warc_file.h"

namespace {

using qz::save::ArchivedRecord;
using qz::save::HttpExchange;
using qz::save::WarcFile;

std::string gzip(const std::string& bytes)
{
    std::string out;
    // The sink appends each piece and returns true through the comma operator, so the writer never
    // sees a failed write.
    qz::save::GzipWriter writer([&out](std::string_view b) { return out.append(b), true; });
    EXPECT_TRUE(writer.write(bytes) && writer.end_member());
    return out;
}

// Three records, and where each ends.
std::string three_records(std::vector<std::size_t>& ends)
{
    // Each record is written as its own gzip member. ends[i] is the offset just past record i:
    // ends[0] after warcinfo, ends[1] and ends[2] after each metadata record.
    std::string out;
    qz::save::WarcWriter writer([&out](std::string_view b) { return out.append(b), true; });
    writer.warcinfo("x.warc.gz", "test", "test");
    ends.push_back(out.size());
    writer.metadata("http://archive.example", "http://archive.example/web/1id_/http://a/", {});
    ends.push_back(out.size());
    writer.metadata("http://archive.example", "http://archive.example/web/2id_/http://b/", {});
    ends.push_back(out.size());
    return out;
}

std::optional<std::uint64_t> whole_of(const std::string& bytes, std::size_t piece = 5)
{
    std::size_t at = 0;
    std::string error;
    return qz::save::whole_warc_length(
        [&]() -> std::string_view {
            std::string_view next = std::string_view(bytes).substr(std::min(at, bytes.size()), piece);
            at += next.size();
            return next;
        },
        error);
}

TEST(WarcFile, WholeLength)
{
    std::vector<std::size_t> ends;
    const std::string file = three_records(ends);
    std::string damaged = file;
    // Flips bits 20 bytes into the second record, so its gzip member no longer checks out.
    damaged[ends[0] + 20] = static_cast<char>(damaged[ends[0] + 20] ^ 0x55);
    // whole is the length of the whole records at the start, so a torn last record gives the end
    // of the one before it. A file whose bytes are not WARC records gives nullopt.
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> whole;
    } cases[] = {
        {"empty", "", 0},
        {"whole", file, file.size()},
        {"torn in its gzip header", file.substr(0, ends[1] + 3), ends[1]},
        {"torn in its body", file.substr(0, ends[1] + (ends[2] - ends[1]) / 2), ends[1]},
        {"torn in its trailer", file.substr(0, ends[2] - 2), ends[1]},
        {"the first record torn", file.substr(0, ends[0] / 2), 0},
        {"not gzip", "WARC/1.1\r\nWARC-Type: warcinfo\r\n", std::nullopt},
        {"gzip but no WARC", gzip("<html>a page</html>"), std::nullopt},
        {"a foreign record after whole ones", file + gzip("GIF89a"), std::nullopt},
        {"garbage after whole records", file + "xyz\n", std::nullopt},
        {"damaged inside", damaged, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of 1, 7 and 65536 bytes must give the same answer, so record and gzip state must
        // carry across pieces.
        for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(1) << 16})
            EXPECT_EQ(whole_of(c.bytes, piece), c.whole) << "in pieces of " << piece;
    }
}

struct Scratch {
    std::string path;
    Scratch()
    {
        // mkstemp fills in the Xs and creates the file empty, so each Scratch starts with an
        // existing, empty path.
        char name[] = "/tmp/qz-warc-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        close(fd);
        path = name;
    }
    ~Scratch() { std::remove(path.c_str()); }
    // Copying is deleted so only one Scratch removes the path.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string read() const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Truncates the file and replaces its content with bytes.
    void write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
};

// The type and the target of each record, each member inflated on its own.
std::vector<std::string> records_of(const std::string& gz)
{
    std::vector<std::string> out;
    for (const std::string& text : gzip_members(gz)) {
        auto field = [&text](const char* name) {
            // Matching "\r\n" before the name finds only a header at the start of a line.
            std::size_t start = text.find(std::string("\r\n") + name + ": ");
            if (start == std::string::npos)
                return std::string("-");
            // Skips the CRLF, the name and ": ", that is strlen(name) + 4 bytes.
            start += std::strlen(name) + 4;
            return text.substr(start, text.find("\r\n", start) - start);
        };
        // A missing field shows as "-", as the target of warcinfo does.
        out.push_back(field("WARC-Type") + " " + field("WARC-Target-URI") + " " + field("WARC-Date"));
    }
    return out;
}

HttpExchange exchange(const std::string& url, const std::string& body)
{
    HttpExchange x(std::make_unique<qz::save::MemorySpool>());
    x.target_uri = url;
    x.date = "2026-01-02T03:04:05Z";
    x.ip_address = "127.0.0.1";
    x.request.append("GET / HTTP/1.1\r\n\r\n");
    // With answered set, both request and response are written; the unanswered exchange in the
    // test leaves both unset and adds no record.
    x.response.append("HTTP/1.0 200 OK\r\n\r\n" + body);
    x.answered = true;
    return x;
}

TEST(WarcFile, RunsAddToTheEnd)
{
    Scratch scratch;
    std::string error;
    {
        // Held records alone (a page whose modules were all there) add nothing.
        auto warc = WarcFile::open(scratch.path, "qzflash-cli/test", "save", error);
        ASSERT_TRUE(warc) << error;
        std::vector<HttpExchange> page;
        page.push_back(exchange("http://r.example:80/page?uin=1", "<html>"));
        EXPECT_TRUE(warc->add(std::move(page), true));
        // A held page on its own adds no records, so closing leaves the file as empty as mkstemp
        // made it.
        EXPECT_EQ(warc->records(), 0);
    }
    EXPECT_EQ(scratch.read(), "");
    {
        auto warc = WarcFile::open(scratch.path, "qzflash-cli/test", "save", error);
        ASSERT_TRUE(warc) << error;
        std::vector<HttpExchange> page, module;
        page.push_back(exchange("http://r.example:80/page?uin=1", "<html>"));
        HttpExchange unanswered(std::make_unique<qz::save::MemorySpool>());
        unanswered.target_uri = "http://gone.example/";
        page.push_back(std::move(unanswered));
        EXPECT_TRUE(warc->add(std::move(page), true));
        module.push_back(exchange("http://m.example/\xC4\xA3 1.swf", "FWS"));
        EXPECT_TRUE(warc->add(std::move(module)));
        const std::string body = "CWS body";
        EXPECT_TRUE(warc->add(ArchivedRecord{"https://m.example:443/a.swf", "20080301123456", "https://web.archive.org",
                                             "https://web.archive.org/web/20080301123456id_/https://m.example/a.swf",
                                             "application/x-shockwave-flash", body}));
        // Seven records in total: one warcinfo, two from the answered page, two from the module,
        // and a response plus metadata from the archived record; the unanswered exchange adds
        // none.
        EXPECT_EQ(warc->records(), 7);
    }
    // Target URIs drop the default port 80 or 443, and bytes outside ASCII and spaces are
    // percent-escaped. The archived record's fourteen-digit timestamp becomes its WARC-Date.
    const std::vector<std::string> first = {
        "warcinfo - " + records_of(scratch.read())[0].substr(11),
        "request http://r.example/page?uin=1 2026-01-02T03:04:05Z",
        "response http://r.example/page?uin=1 2026-01-02T03:04:05Z",
        "request http://m.example/%C4%A3%201.swf 2026-01-02T03:04:05Z",
        "response http://m.example/%C4%A3%201.swf 2026-01-02T03:04:05Z",
        "response https://m.example/a.swf 2008-03-01T12:34:56Z",
        "metadata https://m.example/a.swf 2008-03-01T12:34:56Z",
    };
    EXPECT_EQ(records_of(scratch.read()), first);

    // A run killed inside a record: the next cuts it away and adds its own.
    const std::string whole = scratch.read();
    // The whole file is followed by its own first 40 bytes, which form a torn record the next open
    // must find.
    const std::string torn = whole + whole.substr(0, whole.size() / 3).substr(0, 40);
    scratch.write(torn);
    {
        auto warc = WarcFile::open(scratch.path, "qzflash-cli/test", "save", error);
        ASSERT_TRUE(warc) << error;
        // cut_away reports exactly the torn bytes removed.
        EXPECT_EQ(warc->cut_away(), torn.size() - whole.size());
        std::vector<HttpExchange> module;
        module.push_back(exchange("http://m.example/b.swf", "FWS"));
        EXPECT_TRUE(warc->add(std::move(module)));
    }
    auto second = records_of(scratch.read());
    // The new run adds its own warcinfo plus the module's request and response.
    ASSERT_EQ(second.size(), first.size() + 3);
    EXPECT_EQ(second[first.size()].substr(0, 9), "warcinfo ");
    EXPECT_EQ(second.back(), "response http://m.example/b.swf 2026-01-02T03:04:05Z");
}

TEST(WarcFile, ARunThatAddsNothingLeavesNoFileOfItsMaking)
{
    auto exists = [](const std::string& path) {
        struct stat st {};
        // lstat, so a dangling link still counts as existing.
        return lstat(path.c_str(), &st) == 0;
    };
    Scratch folder;
    // The Scratch file is replaced by a folder of the same name to hold the paths below.
    std::remove(folder.path.c_str());
    ASSERT_EQ(mkdir(folder.path.c_str(), 0700), 0);
    const std::string made = folder.path + "/new.warc.gz";
    std::string error;
    for (bool held_page : {false, true}) {
        auto warc = WarcFile::open(made, "qzflash-cli/test", "save", error);
        ASSERT_TRUE(warc) << error;
        if (held_page) {
            std::vector<HttpExchange> page;
            page.push_back(exchange("http://r.example:80/page?uin=1", "<html>"));
            EXPECT_TRUE(warc->add(std::move(page), true));
        }
        // Closing the WarcFile is when an unused new file must be removed.
        warc.reset();
        EXPECT_FALSE(exists(made)) << "held page: " << held_page;
    }
    {
        auto warc = WarcFile::open(made, "qzflash-cli/test", "save", error);
        ASSERT_TRUE(warc) << error;
        std::vector<HttpExchange> module;
        module.push_back(exchange("http://m.example/a.swf", "FWS"));
        EXPECT_TRUE(warc->add(std::move(module)));
    }
    EXPECT_TRUE(exists(made));
    std::remove(made.c_str());

    // Not of its making: an empty file that was there, and a link whose
    // target was not.
    Scratch found;
    // A file that existed before the open stays after the close, even though nothing was added.
    WarcFile::open(found.path, "qzflash-cli/test", "save", error).reset();
    EXPECT_TRUE(exists(found.path));
    const std::string link = folder.path + "/link.warc.gz", target = folder.path + "/target.warc.gz";
    // The link points to a path that does not exist yet. After the run, the link is kept and its
    // target is there.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    auto warc = WarcFile::open(link, "qzflash-cli/test", "save", error);
    ASSERT_TRUE(warc) << error;
    warc.reset();
    EXPECT_TRUE(exists(link));
    EXPECT_TRUE(exists(target));
    std::remove(link.c_str());
    std::remove(target.c_str());
    rmdir(folder.path.c_str());
}

TEST(WarcFile, ForeignFilesAreLeftAlone)
{
    std::vector<std::size_t> ends;
    const std::string records = three_records(ends);
    // Plain text, gzip holding no WARC, and whole records followed by junk are each refused.
    for (const std::string& bytes : {std::string("a shopping list\n"), gzip("<html></html>"), records + "junk"}) {
        Scratch scratch;
        scratch.write(bytes);
        std::string error;
        EXPECT_FALSE(WarcFile::open(scratch.path, "qzflash-cli/test", "save", error));
        EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
        // Refusing must leave the file byte for byte as it was.
        EXPECT_EQ(scratch.read(), bytes);
    }
    // Neither a folder nor a FIFO, which would hold the run up.
    std::string error;
    EXPECT_FALSE(WarcFile::open("/tmp", "qzflash-cli/test", "save", error));
    EXPECT_FALSE(error.empty());
    Scratch fifo;
    std::remove(fifo.path.c_str());
    // A FIFO at the path must be refused with this exact message rather than opened, since opening
    // it would wait for a writer.
    ASSERT_EQ(mkfifo(fifo.path.c_str(), 0600), 0);
    EXPECT_FALSE(WarcFile::open(fifo.path, "qzflash-cli/test", "save", error));
    EXPECT_EQ(error, "not a regular file");
}

}  // namespace
