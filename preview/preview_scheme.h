// The program's own URI scheme for the preview view: what each of its
// addresses names, and the answer for a fetched module.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qz {

inline constexpr char kPreviewScheme[] = "qzflash";
// The page, its style and script and Ruffle's files sit under this address;
// the modules and what they load come through it too, so that the page and
// everything it fetches share one origin.
inline constexpr char kPreviewOrigin[] = "qzflash://app/";
inline constexpr char kPreviewPage[] = "qzflash://app/index.html";

// A module (or anything a movie loads) larger than this is refused rather
// than read into memory.
inline constexpr std::size_t kLargestModule = std::size_t(256) << 20;

struct SchemeRoute {
    enum class Kind {
        refused,  // nothing of ours
        file,     // one of the page's files
        module,   // a module to play: checked to be a movie
        net,      // something a movie loads: handed over as it comes
    };
    Kind kind = Kind::refused;
    // file: a path relative to the page's folder, with no empty, "." or ".."
    // segment; module and net: the http or https address, without fragment.
    std::string target;
};

// qzflash://app/PATH is a file; qzflash://app/module/SCHEME/REST and
// qzflash://app/net/SCHEME/REST are SCHEME://REST for SCHEME http or https.
SchemeRoute route_of(std::string_view uri);

// The scheme addresses that fetch an http or https address (as
// escaped_address gives it) as a module, or as something a module loads.
std::string module_uri(std::string_view web_address);
std::string net_uri(std::string_view web_address);

// The content type of one of the page's files, by its extension.
const char* content_type_of(std::string_view path);

// What a fetch of a module over the network came to.
struct FetchOutcome {
    enum class Failure {
        none,            // an answer came: `status`, `body`
        cannot_resolve,  // no such host
        cannot_connect,  // the host refused or could not be reached
        timed_out,       // no connection, or no byte for too long
        too_big,         // more than kLargestModule bytes
        cancelled,       // the view moved on
        other,           // `error` says what
    };
    Failure failure = Failure::none;
    std::string error;  // the transport's own words, for `other`
    std::string host;   // the host asked, for the messages
    long status = 0;
    std::string reason;  // the status line's reason phrase
    std::string content_type;
    std::string body;
};

// A fetched movie with Flash's default faces renamed for the page (see
// default_faces.h); any other answer stays as it came.
void give_page_faces(FetchOutcome& outcome);

// The line for a fetch that brought nothing to keep: it failed, or the
// answer's status is not 2xx. Empty for a 2xx answer, and for a cancelled
// fetch, whose caller has moved on.
std::string fetch_problem(const FetchOutcome& outcome);

// The line the view shows for a module that cannot be played: the fetch
// failed, the answer's status is not 2xx, or the body is not a Flash movie
// (FWS, CWS or ZWS at its start). Empty for a movie to play, and for a
// cancelled fetch, whose view shows something else by then.
std::string module_problem(const FetchOutcome& outcome);

// Whether a module that the live fetch did not give may come from the web
// archive: its host is gone (no such host, no connection, a time-out) or
// answered 404, 410 or 5xx.
bool left_to_archive(const FetchOutcome& outcome);

// The line beside a movie that plays an archived copy of the capture at
// `timestamp` (14 digits).
std::string archived_copy_line(const std::string& timestamp);

// The line for a module neither its host nor the archive gave: the live
// fetch's line and the archive's reason.
std::string archive_failed_line(const std::string& live_problem, const std::string& archive_failure);

// The answer's header that carries the archived copy's line to the page,
// percent-encoded UTF-8.
inline constexpr char kNoteHeader[] = "X-Qzflash-Note";

}  // namespace qz
