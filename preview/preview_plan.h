// What the preview view does with an address, and the page's side of it: the
// script call that carries it out and the reports the page sends back.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// The line shown for an address that is not an http or https address (such
// as the hint row's text).
inline constexpr char kNotWebAddress[] = "无法预览：这一行不是 http 或 https 地址";

struct PreviewPlan {
    enum class Kind {
        blank,    // the view shows nothing (the empty address)
        message,  // the view shows `text`, a line of its own
        play,     // the page fetches `module` and plays it
    };
    Kind kind = Kind::blank;
    std::string text;     // message: UTF-8
    std::string module;   // play: the scheme address that fetches the module
    std::string address;  // play: the module's own address, as escaped_address gives it
    std::string base;     // play: its folder, which what the movie loads resolves against
};

// Whether an address begins with http:// or https://, in any case: what can
// be fetched, to play or to save. The hint rows and the empty address cannot.
bool web_address(std::string_view address);

// The plan for a row's address (bytes of the service's code page, GBK).
PreviewPlan plan_preview(std::string_view address);

// The address as the request sends it: spaces, control bytes, bytes of 0x7F
// and above, and the bytes that a URL may not hold as they are ('"', '<',
// '>', '\', '^', '`', '{', '|', '}') written %XX (upper-case hex); '%' stays,
// so that an address written with %XX already keeps them.
std::string escaped_address(std::string_view address);

// The folder of an http or https address: up to the last '/' of its path
// (the host and a '/' when it has none), without query or fragment.
std::string address_folder(std::string_view address);

// The page's script call for the plan (preview.js: qzflash.play, .say, .clear).
std::string page_call(const PreviewPlan& plan);

// `text` (UTF-8) as a JavaScript string literal in double quotes.
std::string js_string(std::string_view text);

// What the page reports through its message handler.
struct PageReport {
    enum class Kind {
        unknown,  // anything else: ignored
        ready,    // Ruffle is loaded: previews need not wait for it
        blank,    // it shows nothing
        loading,  // a module is on its way
        playing,  // the movie's first frame is drawn
        message,  // it shows `text`
        note,     // the movie on its way is shown with the line `text` beside it
        waiting,  // the module waits for the archive, as `text` says; empty: no longer
    };
    Kind kind = Kind::unknown;
    std::string text;
};

// "ready", "blank", "loading", "playing", "message:" + text, "note:" + text
// or "waiting:" + text.
PageReport parse_page_report(std::string_view report);

}  // namespace qz
