// WARC records: the header with its digests, then the block read back from
// its spool, then two line ends, each record its own gzip member.
#include "warc.h"

#include <algorithm>
#include <random>

#include "movie_header.h"

namespace qz::save {

// Takes the digest's raw bytes as a byte string and base32s all of them; no hex step comes
// between.
std::string warc_digest(const Sha1& digest)
{
    return "sha1:" + base32(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// Example with when = 0: days = 719468, era = 4, doe = 135080, yoe = 369, doy = 306, mp = 10. That
// gives day 1, month 1 and year 369 + 1600 + 1 = 1970, so the text is "1970-01-01T00:00:00Z".
std::string warc_date(std::time_t when)
{
    // Days to a civil date without gmtime, which is not thread-safe and is
    // spelled differently on each platform.
    std::int64_t seconds = static_cast<std::int64_t>(when);
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    // C++ division truncates toward zero, so a time before 1970 leaves a negative remainder. This
    // borrows a day so the time of day stays in 0..86399; for example, -1 becomes day -1 at
    // 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts days from a year 0 that starts in March, so a leap day falls at the end of its year.
    // The 146097 that follows is the number of days in 400 Gregorian years.
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t doe = days - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day of the year counted from March 1. mp is then the month counted from March, 0..11, which
    // is why January and February push the year on by one below.
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

std::string new_warc_record_id()
{
    // Each call gives an unsigned int of at least 32 bits; four calls fill the 16 bytes, low byte
    // first.
    std::random_device random;
    unsigned char b[16];
    for (std::size_t i = 0; i < sizeof b; i += 4) {
        std::uint32_t word = random();
        for (std::size_t j = 0; j < 4; ++j)
            b[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    // Sets the version and variant bits after the random fill, so only these bits are fixed and
    // the other 122 stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[64];
    std::snprintf(text, sizeof text, "<urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x>",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

bool MemorySpool::append(std::string_view bytes)
{
    bytes_.append(bytes);
    return true;
}

// Hands out 64 KiB pieces; an empty spool calls out never and returns true.
bool MemorySpool::replay(const std::function<bool(std::string_view)>& out)
{
    constexpr std::size_t kPiece = std::size_t(64) << 10;
    for (std::size_t at = 0; at < bytes_.size(); at += kPiece)
        if (!out(std::string_view(bytes_).substr(at, kPiece)))
            return false;
    return true;
}

bool FileSpool::append(std::string_view bytes)
{
    // A short write, such as on a full disk, returns false; WarcBlock keeps that as a failure.
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool FileSpool::replay(const std::function<bool(std::string_view)>& out)
{
    // An update stream must be flushed or repositioned before it switches from writing to reading;
    // the fseek back to 0 does both.
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
        return false;
    std::string piece(std::size_t(64) << 10, '\0');
    for (;;) {
        std::size_t got = std::fread(piece.data(), 1, piece.size(), file_);
        // A zero read adds no empty piece to out.
        if (got && !out(std::string_view(piece.data(), got)))
            return false;
        // A short read ends the loop. It is true at end of file and false when it was a read
        // error.
        if (got < piece.size())
            return !std::ferror(file_);
    }
}

namespace {

// Enough of a payload's start for a movie's header and first tags.
constexpr std::size_t kPayloadPrefix = std::size_t(64) << 10;

// A value for a field of a warc-fields block, where a line end would start
// a field of its own.
std::string one_line(std::string value)
{
    // Replaces each CR or LF with a space, so the string keeps its length.
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}

}  // namespace

struct WarcBlock::State {
    std::unique_ptr<BlockSpool> spool;
    bool http = false;
    bool failed = false;
    Sha1Stream block;
    Sha1Stream payload;
    std::uint64_t length = 0;
    std::uint64_t payload_length = 0;
    // Counts how much of the terminator has been seen so far. It is kept across append calls, so a
    // blank line split between two calls is still found.
    int matched = 0;  // of "\r\n\r\n", the header's end
    bool in_payload = false;
    std::string payload_prefix;
    Truncation truncated = Truncation::none;
};

WarcBlock::WarcBlock(std::unique_ptr<BlockSpool> spool, bool http) : state_(std::make_unique<State>())
{
    state_->spool = std::move(spool);
    state_->http = http;
}
WarcBlock::~WarcBlock() = default;
WarcBlock::WarcBlock(WarcBlock&&) noexcept = default;
WarcBlock& WarcBlock::operator=(WarcBlock&&) noexcept = default;

bool WarcBlock::append(std::string_view bytes)
{
    State& s = *state_;
    // A spool failure is sticky, but the digests and lengths still take the bytes. This keeps the
    // count of what arrived.
    if (!s.spool->append(bytes))
        s.failed = true;
    s.block.update(bytes.data(), bytes.size());
    s.length += bytes.size();
    if (s.http && !s.in_payload) {
        static const char kEnd[] = "\r\n\r\n";
        std::size_t i = 0;
        while (i < bytes.size() && s.matched < 4) {
            char c = bytes[i++];
            // On a mismatch, a CR can itself begin the terminator, so matching restarts at 1. For
            // example, "\r\n\r\r\n\r\n" reaches 3, drops back to 1, then reaches 4.
            s.matched = c == kEnd[s.matched] ? s.matched + 1 : (c == '\r' ? 1 : 0);
        }
        if (s.matched == 4) {
            s.in_payload = true;
            // Only the bytes after the blank line count toward the payload digest and length.
            bytes.remove_prefix(i);
        }
    }
    if (s.in_payload) {
        s.payload.update(bytes.data(), bytes.size());
        s.payload_length += bytes.size();
        // Keeps only the first 64 KiB of the payload, which is enough for read_movie_header later.
        if (s.payload_prefix.size() < kPayloadPrefix)
            s.payload_prefix.append(bytes.substr(0, kPayloadPrefix - s.payload_prefix.size()));
    }
    return !s.failed;
}

void WarcBlock::truncate(Truncation why) { state_->truncated = why; }

WarcWriter::WarcWriter(ByteSink sink, std::function<std::string()> new_id)
    : gzip_([this, sink = std::move(sink)](std::string_view bytes) {
          written_ += bytes.size();
          return sink(bytes);
      }),
      new_id_(std::move(new_id))
{}

std::string WarcWriter::record(const char* type, const char* content_type, WarcBlock& block, const WarcFields& fields,
                               const std::vector<std::pair<std::string, std::string>>& own)
{
    WarcBlock::State& b = *block.state_;
    // A block whose spool failed writes nothing, so the output stays at its last whole record.
    if (b.failed) {
        error_ = "the block could not be kept while it arrived";
        return {};
    }
    std::string id = new_id_();
    std::string head = "WARC/1.1\r\n";
    auto field = [&head](std::string_view name, std::string_view value) {
        // An empty value writes no field at all. This is how Truncation::none, an unset target or
        // a missing IP adds nothing.
        if (value.empty())
            return;
        head.append(name).append(": ");
        // A line end inside a value would start a field of its own.
        for (char c : value)
            head += c == '\r' || c == '\n' ? ' ' : c;
        head += "\r\n";
    };
    field("WARC-Type", type);
    field("WARC-Record-ID", id);
    field("WARC-Date", fields.date.empty() ? warc_date(std::time(nullptr)) : fields.date);
    field("WARC-Target-URI", fields.target_uri);
    field("WARC-IP-Address", fields.ip_address);
    field("WARC-Concurrent-To", fields.concurrent_to);
    field("WARC-Refers-To", fields.refers_to);
    for (const auto& [name, value] : own)
        field(name, value);
    field("Content-Type", content_type);
    // The order follows the enum, none to unspecified; none maps to "" and so writes no field.
    static const char* const kTruncated[] = {"", "length", "time", "disconnect", "unspecified"};
    field("WARC-Truncated", kTruncated[static_cast<int>(b.truncated)]);
    field("WARC-Block-Digest", warc_digest(b.block.finish()));
    // A block whose header never ended gets no payload digest or payload type.
    if (b.http && b.in_payload) {
        field("WARC-Payload-Digest", warc_digest(b.payload.finish()));
        // A movie whose header reads, not any bytes that begin with its signature.
        if (std::string_view(type) == "response" && read_movie_header(b.payload_prefix, b.payload_length).header)
            field("WARC-Identified-Payload-Type", "application/x-shockwave-flash");
    }
    for (const auto& [name, value] : fields.extra)
        field(name, value);
    // The length of the whole block, header and payload together, as appended.
    field("Content-Length", std::to_string(b.length));
    head += "\r\n";

    // Header, block, the two line ends, then the end of the gzip member, in that order. The first
    // failure stops the rest.
    bool ok = gzip_.write(head) && b.spool->replay([this](std::string_view piece) { return gzip_.write(piece); }) &&
              gzip_.write("\r\n\r\n") && gzip_.end_member();
    if (!ok) {
        // When gzip reports nothing, the failure came from the spool's replay.
        error_ = gzip_.error().empty() ? "the block could not be read back" : gzip_.error();
        return {};
    }
    whole_length_ = written_;
    return id;
}

std::string WarcWriter::warcinfo(const std::string& filename, const std::string& software, const std::string& command,
                                 const WarcFields& fields)
{
    // Not HTTP, so the record gets a block digest only. A MemorySpool append never fails here.
    WarcBlock block(std::make_unique<MemorySpool>(), false);
    block.append("software: " + one_line(software) +
                 "\r\nformat: WARC File Format 1.1\r\ncommand: " + one_line(command) + "\r\n");
    return record("warcinfo", "application/warc-fields", block, fields, {{"WARC-Filename", filename}});
}

std::string WarcWriter::request(WarcBlock& block, const WarcFields& fields)
{
    return record("request", "application/http; msgtype=request", block, fields, {});
}

std::string WarcWriter::response(WarcBlock& block, const WarcFields& fields)
{
    return record("response", "application/http; msgtype=response", block, fields, {});
}

std::string WarcWriter::metadata(const std::string& archive, const std::string& capture, const WarcFields& fields)
{
    WarcBlock block(std::make_unique<MemorySpool>(), false);
    block.append("archive: " + one_line(archive) + "\r\ncapture: " + one_line(capture) + "\r\n");
    return record("metadata", "application/warc-fields", block, fields, {});
}

}  // namespace qz::save
