// The capture list, the address forms and the capture chosen: no transport.
#include "capture.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>
#include <numeric>

#include <nlohmann/json.hpp>

#include "digest.h"

namespace qz::archive {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Every byte but the unreserved ones and "/" and ":" as %XX, so that the
// address's own "?", "&" and "=" stay inside the one parameter.
std::string parameter_escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// Bytes that cannot stand in a request line as %XX; the rest as they are,
// as the archive keeps the original address.
std::string path_escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '#') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number_at(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int days_in_month(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

std::string capture_list_address(std::string_view archive, std::string_view address, bool prefix,
                                 std::string_view filter)
{
    std::string out(archive);
    out += "/cdx/search/cdx?url=";
    out += parameter_escaped(address);
    if (prefix)
        out += "&matchType=prefix";
    if (!filter.empty())
        out += "&filter=" + parameter_escaped(filter);
    out += "&output=json&fl=";
    out += kCaptureFields;
    out += "&limit=" + std::to_string(kMostCaptures);
    return out;
}

std::string parameter_filter(std::string_view name, std::string_view value)
{
    // A regular expression over the whole address, as the Wayback CDX server
    // matches it, with the name and value matched as they are.
    std::string regex = "original:.*[?&]";
    for (std::string_view part : {name, std::string_view("="), value})
        for (char c : part) {
            if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos)
                regex += '\\';
            regex += c;
        }
    return regex + "(&.*)?";
}

std::string capture_address(std::string_view archive, std::string_view timestamp, std::string_view original)
{
    std::string out(archive);
    out += "/web/";
    out += timestamp;
    out += "id_/";
    out += path_escaped(original);
    return out;
}

bool split_capture_address(std::string_view archive, std::string_view address, std::string& timestamp,
                           std::string& original)
{
    // A redirect may name the archive by path alone.
    std::string_view rest = address;
    if (rest.substr(0, archive.size()) == archive)
        rest.remove_prefix(archive.size());
    if (rest.substr(0, 5) != "/web/")
        return false;
    rest.remove_prefix(5);
    std::size_t mark = rest.find("id_/");
    if (mark == std::string_view::npos || !all_digits(rest.substr(0, mark)))
        return false;
    timestamp = std::string(rest.substr(0, mark));
    original = std::string(rest.substr(mark + 4));
    return !original.empty();
}

bool parse_capture_list(std::string_view body, std::vector<Capture>& captures, std::string& error)
{
    captures.clear();
    std::size_t start = body.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        error = "the capture list is empty (no JSON at all)";
        return false;
    }
    if (body[start] == '<') {
        error = "the capture list is an HTML page, not JSON";
        return false;
    }
    nlohmann::json list = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        error = "the capture list is not a JSON array";
        return false;
    }
    if (list.empty())
        return true;
    auto row_of_strings = [](const nlohmann::json& row) {
        return row.is_array() && std::all_of(row.begin(), row.end(), [](const auto& v) { return v.is_string(); });
    };
    if (!row_of_strings(list[0])) {
        error = "the capture list's first row does not name its fields";
        return false;
    }
    std::vector<std::string> names = list[0].get<std::vector<std::string>>();
    auto column = [&](std::string_view name) -> std::ptrdiff_t {
        auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : at - names.begin();
    };
    const std::ptrdiff_t columns[] = {column("timestamp"), column("original"), column("statuscode"),
                                      column("mimetype"),  column("digest"),   column("length")};
    if (columns[0] < 0 || columns[1] < 0) {
        error = "the capture list names no timestamp or no original address";
        return false;
    }
    for (std::size_t i = 1; i < list.size(); ++i) {
        const nlohmann::json& row = list[i];
        if (!row_of_strings(row) || row.size() != names.size()) {
            error = "row " + std::to_string(i) + " of the capture list is not a row of " +
                    std::to_string(names.size()) + " strings";
            captures.clear();
            return false;
        }
        Capture capture;
        std::string* fields[] = {&capture.timestamp, &capture.original, &capture.status,
                                 &capture.mimetype,  &capture.digest,   &capture.length};
        for (std::size_t f = 0; f < std::size(fields); ++f)
            if (columns[f] >= 0)
                *fields[f] = row[static_cast<std::size_t>(columns[f])].get<std::string>();
        if (capture.timestamp.size() != 14 || !all_digits(capture.timestamp)) {
            error = "row " + std::to_string(i) + " of the capture list has no 14-digit timestamp";
            captures.clear();
            return false;
        }
        captures.push_back(std::move(capture));
    }
    return true;
}

std::optional<std::string> query_value(std::string_view address, std::string_view name)
{
    std::size_t mark = address.find('?');
    if (mark == std::string_view::npos)
        return std::nullopt;
    std::string_view query = address.substr(mark + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        std::string_view pair = query.substr(0, query.find('&'));
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return std::string(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1));
    }
    return std::nullopt;
}

std::vector<Capture> captures_of_account(std::vector<Capture> captures, std::string_view account)
{
    std::erase_if(captures, [&](const Capture& c) { return query_value(c.original, "uin") != account; });
    return captures;
}

std::optional<std::int64_t> seconds_of(std::string_view timestamp)
{
    if (timestamp.size() != 14 || !all_digits(timestamp))
        return std::nullopt;
    int y = number_at(timestamp, 0, 4), mo = number_at(timestamp, 4, 2), d = number_at(timestamp, 6, 2);
    const std::int64_t h = number_at(timestamp, 8, 2), mi = number_at(timestamp, 10, 2),
                       s = number_at(timestamp, 12, 2);
    if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::optional<std::string> timestamp_of(std::string_view text)
{
    if (text.size() != 8 && text.size() != 14)
        return std::nullopt;
    std::string full(text);
    if (full.size() == 8)
        full += "000000";
    if (!seconds_of(full))
        return std::nullopt;
    return full;
}

std::string timestamp_at(std::int64_t seconds)
{
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    std::int64_t rest = seconds - days * 86400;
    // The civil date of a day count (the inverse of days_from_civil).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long long y = yoe + era * 400 + (m <= 2);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld%02d%02d%02d%02d%02d", y, m, d, static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

std::optional<std::string> timestamp_of_http_date(std::string_view date)
{
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (date.size() != 29 || date.substr(3, 2) != ", " || date.substr(25) != " GMT")
        return std::nullopt;
    auto month = std::find(std::begin(kMonths), std::end(kMonths), date.substr(8, 3));
    if (month == std::end(kMonths))
        return std::nullopt;
    const auto number = static_cast<int>(month - std::begin(kMonths)) + 1;
    const char digits[] = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10), '\0'};
    std::string t = std::string(date.substr(12, 4)) + digits + std::string(date.substr(5, 2)) +
                    std::string(date.substr(17, 2)) + std::string(date.substr(20, 2)) + std::string(date.substr(23, 2));
    if (date[16] != ' ' || date[19] != ':' || date[22] != ':' || !seconds_of(t))
        return std::nullopt;
    return t;
}

std::string iso_of(std::string_view timestamp)
{
    if (timestamp.size() != 14)
        return std::string(timestamp);
    std::string t(timestamp);
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + "T" + t.substr(8, 2) + ":" + t.substr(10, 2) +
           ":" + t.substr(12, 2) + "Z";
}

std::vector<std::size_t> preferred_order(const std::vector<Capture>& captures, const std::optional<std::string>& at)
{
    // A revisit is a capture the crawler found unchanged: it stands, at its
    // own time, for the 200 capture it repeats (the latest one before it of
    // the same address and digest), and that capture is what is fetched.
    std::map<std::pair<std::string_view, std::string_view>, std::vector<std::size_t>> good;  // oldest first
    std::vector<std::size_t> by_time(captures.size());
    std::iota(by_time.begin(), by_time.end(), std::size_t(0));
    std::stable_sort(by_time.begin(), by_time.end(),
                     [&](std::size_t a, std::size_t b) { return captures[a].timestamp < captures[b].timestamp; });
    for (std::size_t i : by_time)
        if (captures[i].status == "200" && seconds_of(captures[i].timestamp))
            good[{captures[i].original, captures[i].digest}].push_back(i);

    struct Candidate {
        std::size_t when;   // the capture whose time counts
        std::size_t fetch;  // the capture fetched
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const Capture& c = captures[i];
        if (!seconds_of(c.timestamp))
            continue;
        if (c.status == "200") {
            candidates.push_back({i, i});
        } else if (c.mimetype == "warc/revisit" && !c.digest.empty() && c.digest != "-") {
            auto same = good.find({c.original, c.digest});
            if (same == good.end())
                continue;
            auto after =
                std::upper_bound(same->second.begin(), same->second.end(), c.timestamp,
                                 [&](const std::string& t, std::size_t j) { return t < captures[j].timestamp; });
            if (after != same->second.begin())
                candidates.push_back({i, *std::prev(after)});
        }
    }
    const std::int64_t target = at ? seconds_of(*at).value_or(0) : 0;
    auto key = [&](std::size_t i) {
        std::int64_t when = *seconds_of(captures[i].timestamp);
        return at ? (when > target ? when - target : target - when) : -when;
    };
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        std::int64_t ka = key(a.when), kb = key(b.when);
        return ka != kb ? ka < kb : captures[a.when].timestamp < captures[b.when].timestamp;
    });
    std::vector<std::size_t> order;
    std::vector<bool> taken(captures.size());
    for (const Candidate& c : candidates)
        if (!taken[c.fetch]) {
            taken[c.fetch] = true;
            order.push_back(c.fetch);
        }
    return order;
}

std::string base32_of(const std::uint8_t* bytes, std::size_t count)
{
    std::string out = save::base32(std::string_view(reinterpret_cast<const char*>(bytes), count));
    out.erase(out.find_last_not_of('=') + 1);
    return out;
}

bool is_sha1_base32(std::string_view digest)
{
    return digest.size() == 32 && std::all_of(digest.begin(), digest.end(),
                                              [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); });
}

}  // namespace qz::archive
