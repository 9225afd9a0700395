// The program's own URI scheme for the preview view: routes and answers.
#include "preview_scheme.h"

#include "default_faces.h"
#include "failure_words.h"

namespace qz {
namespace {

// Both prefixes end in a slash, so a match in route_of also consumes the separator, and
// web_address sees only SCHEME/REST.
constexpr std::string_view kModulePrefix = "module/";
constexpr std::string_view kNetPrefix = "net/";

// The page's files have plain names; anything else is not one of them.
bool plain_segment(std::string_view segment)
{
    // "." and ".." are refused even though each of their characters is allowed, so no segment can
    // climb out of the page's folder.
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    for (char c : segment) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool plain_path(std::string_view path)
{
    // Segments are checked one at a time. An empty path, a trailing slash or a doubled slash
    // yields an empty segment, which fails. Example: "js/app.js" passes "js" and then "app.js";
    // "js//a" fails on the empty middle segment.
    while (true) {
        std::size_t slash = path.find('/');
        if (!plain_segment(path.substr(0, slash)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

// Only ASCII letters change; bytes of UTF-8 text pass through unchanged.
std::string lower_case(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// SCHEME/REST as SCHEME://REST for http and https (the page's rewriting keeps
// the case a movie wrote); empty otherwise.
std::string web_address(std::string_view rest)
{
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return {};
    std::string scheme = lower_case(rest.substr(0, slash));
    std::string_view after = rest.substr(slash + 1);
    if ((scheme != "http" && scheme != "https") || after.empty() || after.front() == '/')
        return {};
    return scheme + "://" + std::string(after);
}

std::string scheme_uri(std::string_view kind, std::string_view web_address)
{
    std::size_t colon = web_address.find("://");
    std::string scheme = lower_case(web_address.substr(0, colon == std::string_view::npos ? 0 : colon));
    std::string_view rest = colon == std::string_view::npos ? web_address : web_address.substr(colon + 3);
    // A fragment never leaves the client.
    rest = rest.substr(0, rest.find('#'));
    return std::string(kPreviewOrigin) + std::string(kind) + scheme + "/" + std::string(rest);
}

bool movie_signature(std::string_view body)
{
    // substr clamps to the body's size, so a body of fewer than three bytes never matches.
    std::string_view head = body.substr(0, 3);
    return head == "FWS" || head == "CWS" || head == "ZWS";
}

// Only printable ASCII of what a server or the transport says reaches the
// view, and not much of it.
std::string printable(std::string_view text)
{
    std::string out;
    // At most the first 120 bytes are examined. Control bytes and every non-ASCII byte are
    // dropped, so a host name in UTF-8 loses its multibyte characters.
    for (char c : text.substr(0, 120))
        if (c >= 0x20 && c < 0x7F)
            out += c;
    return out;
}

}  // namespace

SchemeRoute route_of(std::string_view uri)
{
    SchemeRoute route;
    std::string_view origin = kPreviewOrigin;
    // Anything outside kPreviewOrigin stays refused, with an empty target.
    if (uri.substr(0, origin.size()) != origin)
        return route;
    std::string_view rest = uri.substr(origin.size());
    // The fragment is cut before the prefixes are matched. A query stays in module and net targets
    // but is dropped for files further down.
    rest = rest.substr(0, rest.find('#'));
    for (auto [prefix, kind] :
         {std::pair{kModulePrefix, SchemeRoute::Kind::module}, std::pair{kNetPrefix, SchemeRoute::Kind::net}}) {
        if (rest.substr(0, prefix.size()) == prefix) {
            route.target = web_address(rest.substr(prefix.size()));
            // A module or net address that web_address rejects is refused outright; it is never
            // tried as a file path.
            if (!route.target.empty())
                route.kind = kind;
            return route;
        }
    }
    // Example: "index.html?x=1" serves "index.html".
    std::string_view path = rest.substr(0, rest.find('?'));
    if (plain_path(path)) {
        route.kind = SchemeRoute::Kind::file;
        route.target = path;
    }
    return route;
}

std::string module_uri(std::string_view web_address) { return scheme_uri(kModulePrefix, web_address); }

std::string net_uri(std::string_view web_address) { return scheme_uri(kNetPrefix, web_address); }

const char* content_type_of(std::string_view path)
{
    // The extension after the last dot is matched case-sensitively, so a name with no dot, or one
    // ending ".JS", gets application/octet-stream.
    std::size_t dot = path.rfind('.');
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    if (extension == "html")
        return "text/html; charset=utf-8";
    if (extension == "js")
        return "text/javascript; charset=utf-8";
    if (extension == "css")
        return "text/css; charset=utf-8";
    if (extension == "wasm")
        return "application/wasm";
    if (extension == "json")
        return "application/json";
    return "application/octet-stream";
}

void give_page_faces(FetchOutcome& outcome)
{
    // Status 0 counts as answered, alongside every 2xx status.
    const bool answered = outcome.status == 0 || (outcome.status >= 200 && outcome.status < 300);
    if (outcome.failure != FetchOutcome::Failure::none || !answered || !movie_signature(outcome.body))
        return;
    // When with_page_default_faces returns no value, the body stays exactly as fetched.
    if (std::optional<std::string> renamed = with_page_default_faces(outcome.body))
        outcome.body = std::move(*renamed);
}

std::string fetch_problem(const FetchOutcome& outcome)
{
    const std::string cannot = "无法取得模块：";
    const std::string host = printable(outcome.host);
    // Every failure other than none returns from the switch; only none falls through to the status
    // check.
    switch (outcome.failure) {
    case FetchOutcome::Failure::none: break;
    case FetchOutcome::Failure::cannot_resolve: return cannot + "找不到服务器 " + host;
    case FetchOutcome::Failure::cannot_connect: return cannot + "连不上服务器 " + host;
    case FetchOutcome::Failure::timed_out: return cannot + "服务器 " + host + " 没有及时回答";
    case FetchOutcome::Failure::too_big: return cannot + "模块大于 256 MiB";
    case FetchOutcome::Failure::cancelled: return {};
    case FetchOutcome::Failure::other: return cannot + printable(outcome.error);
    }
    // Status 0 also falls into this branch, so with no failure it is reported as "HTTP 0".
    if (outcome.status < 200 || outcome.status > 299) {
        std::string reason = printable(outcome.reason);
        return cannot + "服务器回答 HTTP " + std::to_string(outcome.status) + (reason.empty() ? "" : " " + reason);
    }
    return {};
}

std::string module_problem(const FetchOutcome& outcome)
{
    // too_big is checked first so that it gets its own line instead of fetch_problem's.
    if (outcome.failure == FetchOutcome::Failure::too_big)
        return "无法预览：模块大于 256 MiB，没有载入";
    // A cancelled fetch goes through fetch_problem and so yields an empty line.
    if (outcome.failure != FetchOutcome::Failure::none || outcome.status < 200 || outcome.status > 299)
        return fetch_problem(outcome);
    if (outcome.body.empty())
        return "这不是 Flash 动画：文件是空的";
    if (!movie_signature(outcome.body))
        return "这不是 Flash 动画：文件不以 FWS、CWS 或 ZWS 开头";
    return {};
}

bool left_to_archive(const FetchOutcome& outcome)
{
    switch (outcome.failure) {
    case FetchOutcome::Failure::cannot_resolve:
    case FetchOutcome::Failure::cannot_connect:
    case FetchOutcome::Failure::timed_out: return true;
    // With no failure, only an answer of 404, 410 or any status from 500 up counts. too_big,
    // cancelled and other are never tried from the archive.
    case FetchOutcome::Failure::none: return outcome.status == 404 || outcome.status == 410 || outcome.status >= 500;
    default: return false;
    }
}

std::string archived_copy_line(const std::string& timestamp)
{
    // The first eight characters become YYYY-MM-DD, and they are not checked to be digits. A stamp
    // shorter than eight characters is shown as its printable text instead.
    std::string day = timestamp.size() >= 8
                          ? timestamp.substr(0, 4) + "-" + timestamp.substr(4, 2) + "-" + timestamp.substr(6, 2)
                          : printable(timestamp);
    return "原地址已无法取得，播放的是网页存档 " + day + " 的副本";
}

std::string archive_failed_line(const std::string& live_problem, const std::string& archive_failure)
{
    // The archive's words, what came from its server kept to printable ASCII.
    return live_problem + "；网页存档也没有：" + archive::chinese_failure(printable(archive_failure));
}

}  // namespace qz
