// What the preview view does with an address, and the page's side of it.
#include "preview_plan.h"

#include <cstdio>

#include "preview_scheme.h"

namespace qz {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool kept_as_is(unsigned char byte)
{
    // Space, control bytes, DEL and every byte of 0x80 and above are escaped, so GBK bytes are
    // escaped one by one.
    if (byte <= 0x20 || byte >= 0x7F)
        return false;
    switch (byte) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}': return false;
    default: return true;
    }
}

}  // namespace

std::string escaped_address(std::string_view address)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(address.size());
    for (char c : address) {
        auto byte = static_cast<unsigned char>(c);
        // '%' is kept as it is, so "%20" stays "%20", while a raw space becomes "%20" and byte
        // 0xC4 becomes "%C4".
        if (kept_as_is(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

bool web_address(std::string_view address)
{
    return starts_with_ignoring_case(address, "http://") || starts_with_ignoring_case(address, "https://");
}

PreviewPlan plan_preview(std::string_view address)
{
    PreviewPlan plan;
    if (address.empty())
        return plan;
    if (!web_address(address)) {
        plan.kind = PreviewPlan::Kind::message;
        plan.text = kNotWebAddress;
        return plan;
    }
    // The module and base are derived from the escaped address, not from the raw row text.
    plan.kind = PreviewPlan::Kind::play;
    plan.address = escaped_address(address);
    plan.module = module_uri(plan.address);
    plan.base = address_folder(plan.address);
    return plan;
}

std::string address_folder(std::string_view address)
{
    address = address.substr(0, address.find_first_of("?#"));
    std::size_t scheme = address.find("://");
    std::size_t path = address.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    if (path == std::string_view::npos)
        return std::string(address) + "/";
    return std::string(address.substr(0, address.rfind('/') + 1));
}

std::string js_string(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += text[i];
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
            out += escape;
        } else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // The line and paragraph separators end a line in older engines.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // This skips the two continuation bytes that the escape has already stood for.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out + "\"";
}

std::string page_call(const PreviewPlan& plan)
{
    switch (plan.kind) {
    case PreviewPlan::Kind::blank: return "qzflash.clear()";
    case PreviewPlan::Kind::message: return "qzflash.say(" + js_string(plan.text) + ")";
    case PreviewPlan::Kind::play:
        // The arguments are given in the order module, address, folder.
        return "qzflash.play(" + js_string(plan.module) + ", " + js_string(plan.address) + ", " + js_string(plan.base) +
               ")";
    }
    return {};
}

PageReport parse_page_report(std::string_view report)
{
    constexpr std::string_view message = "message:";
    constexpr std::string_view note = "note:";
    constexpr std::string_view waiting = "waiting:";
    PageReport out;
    // The plain words must match exactly. A prefixed report keeps whatever follows the colon,
    // which may be empty, as for "waiting:". Anything else leaves the kind as unknown.
    if (report == "ready")
        out.kind = PageReport::Kind::ready;
    else if (report == "blank")
        out.kind = PageReport::Kind::blank;
    else if (report == "loading")
        out.kind = PageReport::Kind::loading;
    else if (report == "playing")
        out.kind = PageReport::Kind::playing;
    else if (report.substr(0, message.size()) == message) {
        out.kind = PageReport::Kind::message;
        out.text = report.substr(message.size());
    } else if (report.substr(0, note.size()) == note) {
        out.kind = PageReport::Kind::note;
        out.text = report.substr(note.size());
    } else if (report.substr(0, waiting.size()) == waiting) {
        out.kind = PageReport::Kind::waiting;
        out.text = report.substr(waiting.size());
    }
    return out;
}

}  // namespace qz
