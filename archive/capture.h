// Captures in a Wayback-compatible web archive: the capture list's JSON, the
// addresses of both forms, timestamps, digests, and the choice of a capture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::archive {

inline constexpr char kDefaultArchive[] = "https://web.archive.org";

// One row of the capture list. Fields the answer lacks stay empty.
struct Capture {
    std::string timestamp;  // 14 digits, UTC
    std::string original;   // the address as captured
    std::string status;     // HTTP status of the captured answer, or "-"
    std::string mimetype;
    std::string digest;  // SHA-1 of the body in base32, as the archive gives it
    std::string length;  // of the archived record, not of the body
};

// The fields asked for, in this order.
inline constexpr char kCaptureFields[] = "timestamp,original,statuscode,mimetype,digest,length";
// Rows asked for at most; an answer longer than kMostListBytes is refused.
inline constexpr std::size_t kMostCaptures = 10000;
inline constexpr std::size_t kMostListBytes = std::size_t(8) << 20;

// The CDX address listing the captures of `address`, or of every address
// that begins with it when `prefix`, and with `filter` those it keeps.
// `archive` has no trailing "/".
std::string capture_list_address(std::string_view archive, std::string_view address, bool prefix,
                                 std::string_view filter = {});

// The CDX filter keeping the captures whose original address has the query
// parameter `name` equal to `value`. An archive's index orders a query's
// parameters by name (its canonical form), so no prefix of an address picks
// out a parameter that does not come first there.
std::string parameter_filter(std::string_view name, std::string_view value);

// The id_ address of a capture's original bytes.
std::string capture_address(std::string_view archive, std::string_view timestamp, std::string_view original);

// Splits an id_ address of `archive` into its timestamp and original
// address; false for any other address.
bool split_capture_address(std::string_view archive, std::string_view address, std::string& timestamp,
                           std::string& original);

// Reads the JSON capture list: an array of rows of strings whose first row
// names the fields. `[]` is a list without captures. False with `error`
// (one line) for anything else: no JSON (an HTML page), an empty answer, a
// row that is no array of strings, a list without timestamp or original.
bool parse_capture_list(std::string_view body, std::vector<Capture>& captures, std::string& error);

// The value of the query parameter `name` in `address`, nullopt without it.
std::optional<std::string> query_value(std::string_view address, std::string_view name);

// Keeps the captures whose `uin` is exactly `account`: a prefix query finds
// accounts whose numbers only begin with its digits too.
std::vector<Capture> captures_of_account(std::vector<Capture> captures, std::string_view account);

// `--at`'s YYYYMMDD or YYYYMMDDhhmmss as 14 digits (the day's start for a
// day), nullopt when it is neither or names no real time.
std::optional<std::string> timestamp_of(std::string_view text);

// Seconds since 1970 of a 14-digit timestamp; nullopt when it is none.
std::optional<std::int64_t> seconds_of(std::string_view timestamp);
// The 14-digit timestamp of seconds since 1970.
std::string timestamp_at(std::int64_t seconds);
// The 14-digit timestamp of an HTTP date ("Thu, 01 May 2008 12:00:00 GMT",
// as Retry-After and Memento-Datetime give it); nullopt for anything else.
std::optional<std::string> timestamp_of_http_date(std::string_view date);
// "2008-05-01T12:00:00Z" of a 14-digit timestamp.
std::string iso_of(std::string_view timestamp);

// The captures' indices in the order they are tried: those with status 200
// only, nearest `at` first (a 14-digit timestamp), or newest first without
// it; ties go to the earlier capture. A revisit (mimetype warc/revisit: the
// crawler found the address unchanged) places, at its own time, the 200
// capture it repeats: the latest before it of the same address and digest.
// Each index comes once.
std::vector<std::size_t> preferred_order(const std::vector<Capture>& captures, const std::optional<std::string>& at);

// RFC 4648 base32 of the bytes, without padding: the form of the digests.
std::string base32_of(const std::uint8_t* bytes, std::size_t count);
// Whether `digest` is a SHA-1 in base32 (32 characters of A-Z and 2-7).
bool is_sha1_base32(std::string_view digest);

}  // namespace qz::archive
