// The WARC file of save runs: its whole records found, its torn tail cut,
// and the runs' records added after them.
#include "warc_file.h"

#include <zlib.h>

#include <cstring>
#include <ctime>
#include <utility>

#include "file_io.h"

namespace qz::save {
namespace {

// A temporary file the spool owns.
class TempFileSpool final : public BlockSpool {
public:
    explicit TempFileSpool(OwnedFile file) : file_(std::move(file)), spool_(file_.get()) {}
    bool append(std::string_view bytes) override { return spool_.append(bytes); }
    bool replay(const std::function<bool(std::string_view)>& out) override { return spool_.replay(out); }

private:
    OwnedFile file_;
    FileSpool spool_;
};

// "YYYY-MM-DDThh:mm:ssZ" of a 14-digit timestamp; empty when it is not one.
std::string date_of_timestamp(const std::string& t)
{
    if (t.size() != 14 || t.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + "T" + t.substr(8, 2) + ":" + t.substr(10, 2) +
           ":" + t.substr(12, 2) + "Z";
}

// A target URI as WARC wants it, ASCII: bytes of 0x80 and above, spaces
// and control bytes written %XX, and the scheme's own port dropped, as
// replay tools look addresses up without it.
std::string uri_text(std::string_view address)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : address) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    for (auto [scheme, port] : {std::pair{"http://", ":80"}, std::pair{"https://", ":443"}}) {
        if (out.rfind(scheme, 0) != 0)
            continue;
        std::size_t host_end = out.find_first_of("/?#", std::strlen(scheme));
        std::size_t at = host_end == std::string::npos ? out.size() : host_end;
        std::size_t port_length = std::strlen(port);
        if (at >= port_length && out.compare(at - port_length, port_length, port) == 0)
            out.erase(at - port_length, port_length);
    }
    return out;
}

// The last segment of a path, '/' or '\\' separated.
std::string file_name_of(const std::string& path)
{
    std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

std::unique_ptr<BlockSpool> temp_file_spool()
{
    OwnedFile file(std::tmpfile());
    if (!file)
        return nullptr;
    return std::make_unique<TempFileSpool>(std::move(file));
}

HttpExchange::HttpExchange(std::unique_ptr<BlockSpool> response_spool)
    : request(std::make_unique<MemorySpool>(), true), response(std::move(response_spool), true)
{}

struct WarcFile::Held {
    std::vector<HttpExchange> exchanges;
    std::optional<ArchivedRecord> archived;
    std::string body;  // the archived record's bytes, owned while it waits
};

std::optional<std::uint64_t> whole_warc_length(const std::function<std::string_view()>& read, std::string& error)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
        error = "cannot start zlib";
        return std::nullopt;
    }
    static const char kStart[] = "WARC/";
    std::uint64_t offset = 0, whole = 0;
    std::string start;  // the current member's first bytes, inflated
    std::string out(std::size_t(64) << 10, '\0');
    bool ok = true;
    for (std::string_view piece = read(); ok && !piece.empty(); piece = read()) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = static_cast<uInt>(piece.size());
        while (ok && z.avail_in > 0) {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            const uInt before = z.avail_in;
            int rc = inflate(&z, Z_NO_FLUSH);
            offset += before - z.avail_in;
            std::size_t made = out.size() - z.avail_out;
            if (start.size() < 5)
                start.append(out.data(), std::min(made, 5 - start.size()));
            if (start.compare(0, start.size(), kStart, start.size()) != 0) {
                error = "it is not a WARC (a record at byte " + std::to_string(whole) + " does not begin WARC/)";
                ok = false;
            } else if (rc == Z_STREAM_END) {
                if (start.size() < 5) {
                    error = "a record at byte " + std::to_string(whole) + " is too short to be one";
                    ok = false;
                }
                whole = offset;
                start.clear();
                inflateReset(&z);
            } else if (rc != Z_OK) {
                error = whole == 0 && offset < 10 ? "it is not gzip-compressed"
                                                  : "it is damaged at byte " + std::to_string(offset) + " (" +
                                                        (z.msg ? z.msg : "zlib error") + ")";
                ok = false;
            }
        }
    }
    inflateEnd(&z);
    if (!ok)
        return std::nullopt;
    // A member still open at the end is the torn one.
    return whole;
}

std::unique_ptr<WarcFile> WarcFile::open(const std::string& path, std::string software, std::string command,
                                         std::string& error)
{
    bool made = false;
    OwnedFile file(open_for_update(path, error, made));
    if (!file)
        return nullptr;
    std::string piece(std::size_t(64) << 10, '\0');
    std::string why;
    auto whole = whole_warc_length(
        [&]() -> std::string_view {
            std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
            return std::string_view(piece.data(), got);
        },
        why);
    if (std::ferror(file.get())) {
        error = "cannot read it";
        return nullptr;
    }
    if (!whole) {
        error = why + "; left as it is";
        return nullptr;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        error = "cannot read it";
        return nullptr;
    }
    const auto end = static_cast<std::uint64_t>(std::ftell(file.get()));
    if (end != *whole && !cut_file(file.get(), *whole)) {
        error = "cannot cut its torn last record away";
        return nullptr;
    }
    if (std::fseek(file.get(), static_cast<long>(*whole), SEEK_SET) != 0) {
        error = "cannot write at its end";
        return nullptr;
    }
    std::unique_ptr<WarcFile> warc(
        new WarcFile(std::move(file), *whole, path, std::move(software), std::move(command)));
    warc->cut_away_ = end - *whole;
    warc->made_ = made;
    return warc;
}

WarcFile::WarcFile(OwnedFile file, std::uint64_t start, std::string path, std::string software, std::string command)
    : file_(std::move(file)), start_(start), path_(std::move(path)), filename_(file_name_of(path_)),
      software_(std::move(software)), command_(std::move(command)), writer_([this](std::string_view bytes) {
          return std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
      })
{}

WarcFile::~WarcFile()
{
    // A run that wrote nothing leaves no empty file of its making. It goes
    // while still held, so that no other run opens it in between.
    if (made_ && records_ == 0 && !remove_file(path_)) {
        file_.reset();  // Windows removes no open file
        remove_file(path_);
    }
}

bool WarcFile::check(const std::string& id)
{
    // Each record reaches the disk whole before the next begins, so that a
    // kill between records leaves a whole file.
    if (!id.empty() && std::fflush(file_.get()) == 0) {
        ++records_;
        return true;
    }
    error_ = writer_.error().empty() ? "cannot write the WARC (is the disk full?)" : writer_.error();
    broken_ = true;
    // Back to the end of the last whole record, as a reader wants it.
    cut_file(file_.get(), start_ + writer_.whole_length());
    return false;
}

bool WarcFile::write_held()
{
    if (!info_written_) {
        info_written_ = true;
        if (!check(writer_.warcinfo(filename_, software_, command_)))
            return false;
    }
    std::vector<std::unique_ptr<Held>> held = std::move(held_);
    held_.clear();
    for (auto& h : held) {
        for (auto& x : h->exchanges)
            if (!write(x))
                return false;
        if (h->archived && !write(*h->archived, h->body))
            return false;
    }
    return true;
}

bool WarcFile::write(HttpExchange& x)
{
    if (!x.answered)
        return true;
    WarcFields fields{uri_text(x.target_uri), x.date, x.ip_address, {}, {}, {}};
    std::string request_id = writer_.request(x.request, fields);
    if (!check(request_id))
        return false;
    fields.concurrent_to = request_id;
    return check(writer_.response(x.response, fields));
}

bool WarcFile::write(const ArchivedRecord& a, std::string_view body)
{
    // The archive's answer is not the original one: the head says what the
    // bytes are and how many, and the metadata record where they came from.
    WarcBlock block(std::make_unique<MemorySpool>(), true);
    block.append("HTTP/1.1 200 OK\r\nContent-Type: " + a.content_type +
                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    block.append(body);
    WarcFields fields{uri_text(a.target_uri), date_of_timestamp(a.timestamp), {}, {}, {}, {}};
    std::string id = writer_.response(block, fields);
    if (!check(id))
        return false;
    fields.refers_to = id;
    return check(writer_.metadata(a.archive, a.capture, fields));
}

bool WarcFile::add(std::vector<HttpExchange> exchanges, bool hold)
{
    if (broken_)
        return false;
    bool any = false;
    for (const auto& x : exchanges)
        any = any || x.answered;
    if (!any)
        return true;
    if (hold) {
        held_.push_back(std::make_unique<Held>());
        held_.back()->exchanges = std::move(exchanges);
        return true;
    }
    if (!write_held())
        return false;
    for (auto& x : exchanges)
        if (!write(x))
            return false;
    return true;
}

bool WarcFile::add(const ArchivedRecord& archived, bool hold)
{
    if (broken_)
        return false;
    if (hold) {
        held_.push_back(std::make_unique<Held>());
        held_.back()->body = std::string(archived.body);
        held_.back()->archived = archived;
        held_.back()->archived->body = {};
        return true;
    }
    return write_held() && write(archived, archived.body);
}

}  // namespace qz::save
