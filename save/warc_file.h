// The WARC file a save run adds its fetches to: opened at its end, a torn
// last record (a run killed while writing it) cut away first, the warcinfo
// written only before a run's first record, so that a run that fetches
// nothing adds nothing, and leaves no file it made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "owned.h"
#include "warc.h"

namespace qz::save {

// The WARC a window's "save all" writes into its output folder.
inline constexpr char kWarcName[] = "qzflash.warc.gz";

// A spool in a temporary file of its own, for bodies of any size; null when
// no temporary file can be made.
std::unique_ptr<BlockSpool> temp_file_spool();

// One request and its answer as they went over the wire.
struct HttpExchange {
    explicit HttpExchange(std::unique_ptr<BlockSpool> response_spool);

    std::string target_uri;
    std::string ip_address;
    std::string date;  // warc_date() of the request
    WarcBlock request;
    WarcBlock response;
    bool answered = false;  // a byte of the answer came
};

// What was taken from a web archive: the bytes of the capture at
// `capture` (its id_ address in `archive`) of `target_uri`, made at
// `timestamp` (14 digits).
struct ArchivedRecord {
    std::string target_uri;
    std::string timestamp;
    std::string archive;
    std::string capture;
    std::string content_type;
    std::string_view body;  // borrowed for the call
};

using OwnedFile = Owned<std::FILE*, std::fclose>;

class WarcFile {
public:
    // Opens (or makes) the WARC at `path` to add records to its end.
    // `software` and `command` go into each run's warcinfo. A file whose last
    // gzip member stops short is cut back to the end of its last whole
    // record; a file that is not a gzip WARC, or is damaged before its end,
    // is left as it is and refused.
    static std::unique_ptr<WarcFile> open(const std::string& path, std::string software, std::string command,
                                          std::string& error);
    ~WarcFile();
    WarcFile(const WarcFile&) = delete;
    WarcFile& operator=(const WarcFile&) = delete;

    // A request and a response record for each answered exchange, linked by
    // WARC-Concurrent-To. With `hold`, they wait for the next records not
    // held (a page waits for its modules) and are dropped when none come.
    bool add(std::vector<HttpExchange> exchanges, bool hold = false);
    // A response record of the capture's bytes with its date, then a
    // metadata record naming the archive and the capture.
    bool add(const ArchivedRecord& archived, bool hold = false);

    // Why the last add failed; once one has, the file ends at its last whole
    // record and takes no more.
    const std::string& error() const { return error_; }
    // Bytes of a torn record cut away on opening.
    std::uint64_t cut_away() const { return cut_away_; }
    // Records this run wrote.
    int records() const { return records_; }

private:
    WarcFile(OwnedFile file, std::uint64_t start, std::string path, std::string software, std::string command);
    bool write_held();
    bool write(HttpExchange& exchange);
    bool write(const ArchivedRecord& archived, std::string_view block);
    bool check(const std::string& id);

    OwnedFile file_;
    std::uint64_t start_;  // where this run's records begin
    std::string path_;
    bool made_ = false;  // by this run
    std::string filename_;
    std::string software_;
    std::string command_;
    WarcWriter writer_;
    bool info_written_ = false;
    bool broken_ = false;
    std::uint64_t cut_away_ = 0;
    int records_ = 0;
    std::string error_;
    struct Held;
    std::vector<std::unique_ptr<Held>> held_;
};

// Where a file of gzip members stops being whole: the end of its last
// complete member. nullopt when the bytes are not a gzip WARC or are damaged
// before the last member (its start does not read as gzip, or a member does
// not inflate). `read` hands the next piece, empty at the end.
std::optional<std::uint64_t> whole_warc_length(const std::function<std::string_view()>& read, std::string& error);

}  // namespace qz::save
