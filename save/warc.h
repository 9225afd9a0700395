// WARC 1.1 records, written as the bytes they hold stream by: one gzip
// member per record, the block and payload digests computed on the way in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "digest.h"
#include "gzip_member.h"

namespace qz::save {

// "sha1:" and the digest in base32, as WARC digest fields and CDX read it.
std::string warc_digest(const Sha1& digest);
// "YYYY-MM-DDThh:mm:ssZ" in UTC.
std::string warc_date(std::time_t when);
// "<urn:uuid:...>" from a random version 4 UUID.
std::string new_warc_record_id();

// Where a block waits while its digests are computed: the header that
// carries them comes first in the file.
class BlockSpool {
public:
    virtual ~BlockSpool() = default;
    virtual bool append(std::string_view bytes) = 0;
    // Everything appended, in order, in pieces; false when a piece is refused
    // or cannot be read back.
    virtual bool replay(const std::function<bool(std::string_view)>& out) = 0;
};

// In memory: for requests and small answers.
class MemorySpool final : public BlockSpool {
public:
    bool append(std::string_view bytes) override;
    bool replay(const std::function<bool(std::string_view)>& out) override;

private:
    std::string bytes_;
};

// In a file opened for update ("w+b") by the caller, who owns and closes it.
class FileSpool final : public BlockSpool {
public:
    explicit FileSpool(std::FILE* file) : file_(file) {}
    bool append(std::string_view bytes) override;
    bool replay(const std::function<bool(std::string_view)>& out) override;

private:
    std::FILE* file_;  // borrowed
};

// What a record says besides its block and digests.
struct WarcFields {
    std::string target_uri;
    std::string date;  // warc_date(); now when empty
    std::string ip_address;
    std::string concurrent_to;  // a record id
    std::string refers_to;      // a record id
    // More fields in order, written as given.
    std::vector<std::pair<std::string, std::string>> extra;
};

// Why a block is shorter than what was sent.
enum class Truncation { none, length, time, disconnect, unspecified };

// One record's block as it arrives. For HTTP blocks the payload is what
// follows the header's blank line; its digest and whether it is a Flash
// movie are worked out on the way.
class WarcBlock {
public:
    WarcBlock(std::unique_ptr<BlockSpool> spool, bool http);
    ~WarcBlock();
    WarcBlock(WarcBlock&&) noexcept;
    WarcBlock& operator=(WarcBlock&&) noexcept;
    WarcBlock(const WarcBlock&) = delete;
    WarcBlock& operator=(const WarcBlock&) = delete;

    bool append(std::string_view bytes);
    void truncate(Truncation why);

private:
    friend class WarcWriter;
    struct State;
    std::unique_ptr<State> state_;
};

// Writes records to `sink`, one gzip member each. A record that fails on the
// way (a block that cannot be read back, a sink that refuses) leaves the
// output ending inside it: whole_length() says where to cut it back to.
class WarcWriter {
public:
    explicit WarcWriter(ByteSink sink, std::function<std::string()> new_id = new_warc_record_id);

    // Each returns the new record's id, or empty on failure (error() says why).
    std::string warcinfo(const std::string& filename, const std::string& software, const std::string& command,
                         const WarcFields& fields = {});
    std::string request(WarcBlock& block, const WarcFields& fields);
    std::string response(WarcBlock& block, const WarcFields& fields);
    // The archive and capture address a response was taken from.
    std::string metadata(const std::string& archive, const std::string& capture, const WarcFields& fields);

    const std::string& error() const { return error_; }
    // Bytes handed to the sink up to the end of the last whole record.
    std::uint64_t whole_length() const { return whole_length_; }

private:
    std::string record(const char* type, const char* content_type, WarcBlock& block, const WarcFields& fields,
                       const std::vector<std::pair<std::string, std::string>>& own);

    std::uint64_t written_ = 0;
    std::uint64_t whole_length_ = 0;
    GzipWriter gzip_;
    std::function<std::string()> new_id_;
    std::string error_;
};

}  // namespace qz::save
