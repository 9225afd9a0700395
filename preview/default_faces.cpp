// Renaming Flash's default faces in a movie's font definitions and fields.
#include "default_faces.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "movie_header.h"

namespace qz {
namespace {

constexpr int kDoAction = 12;
constexpr int kDefineFontInfo = 13;
constexpr int kDefineEditText = 37;
constexpr int kDefineSprite = 39;
constexpr int kDefineFont2 = 48;
constexpr int kDoInitAction = 59;
constexpr int kDefineFontInfo2 = 62;
constexpr int kDoAbcDefine = 72;
constexpr int kDefineFont3 = 75;
constexpr int kDoAbc = 82;

constexpr unsigned char kActionConstantPool = 0x88;
constexpr unsigned char kActionPush = 0x96;

// The page's name for a default face named exactly; empty for any other name.
std::string_view exact_page_face(std::string_view name)
{
    if (name == "_sans")
        return kPageSansFace;
    if (name == "_serif")
        return kPageSerifFace;
    if (name == "_typewriter")
        return kPageTypewriterFace;
    return {};
}

// The same for a font's name, which Flash writers often end with its C
// string's NUL.
std::string_view page_face(std::string_view name)
{
    while (!name.empty() && name.back() == '\0')
        name.remove_suffix(1);
    return exact_page_face(name);
}

std::size_t le16(const std::string& body, std::size_t at)
{
    return static_cast<unsigned char>(body[at]) | std::size_t(static_cast<unsigned char>(body[at + 1])) << 8;
}

std::uint32_t le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// The length-prefixed name at `at` of a font tag's body, renamed; false
// when it names no default face or does not fit in the body.
bool rename_counted(std::string& body, std::size_t at)
{
    if (at >= body.size())
        return false;
    const std::size_t length = static_cast<unsigned char>(body[at]);
    if (at + 1 + length > body.size())
        return false;
    const std::string_view face = page_face(std::string_view(body).substr(at + 1, length));
    if (face.empty())
        return false;
    body.replace(at, 1 + length, 1, static_cast<char>(face.size()));
    body.insert(at + 1, face);
    return true;
}

// The NUL-terminated string at `at`, or false when it runs past the body.
bool c_string(const std::string& body, std::size_t at, std::size_t& end)
{
    end = body.find('\0', at);
    return end != std::string::npos;
}

// Each default face named by a face="..." of HTML text, renamed: the value
// is a comma-separated list of names, quoted either way.
bool rename_html_faces(std::string& html)
{
    bool renamed = false;
    std::size_t at = 0;
    while ((at = html.find("face", at)) != std::string::npos) {
        std::size_t p = at + 4;
        at = p;
        while (p < html.size() && html[p] == ' ')
            ++p;
        if (p >= html.size() || html[p] != '=')
            continue;
        ++p;
        while (p < html.size() && html[p] == ' ')
            ++p;
        if (p >= html.size() || (html[p] != '"' && html[p] != '\''))
            continue;
        const std::size_t close = html.find(html[p], p + 1);
        if (close == std::string::npos)
            break;
        std::string value;
        std::size_t item = p + 1;
        while (item <= close) {
            std::size_t comma = html.find(',', item);
            if (comma == std::string::npos || comma > close)
                comma = close;
            std::string_view name(html.data() + item, comma - item);
            std::size_t lead = 0;
            while (lead < name.size() && name[lead] == ' ')
                ++lead;
            const std::string_view face = page_face(name.substr(lead));
            value += face.empty() ? name : std::string(name.substr(0, lead)) + std::string(face);
            renamed = renamed || !face.empty();
            if (comma < close)
                value += ',';
            item = comma + 1;
        }
        html.replace(p + 1, close - p - 1, value);
        at = p + 1 + value.size() + 1;
    }
    return renamed;
}

// DefineEditText: the font class and the starting HTML text.
bool rename_edit_text(std::string& body)
{
    if (body.size() < 3)
        return false;
    const std::size_t rect_bits = 5 + 4 * (static_cast<unsigned char>(body[2]) >> 3);
    std::size_t at = 2 + (rect_bits + 7) / 8;
    if (at + 2 > body.size())
        return false;
    const auto flags = static_cast<unsigned char>(body[at]);
    const auto more = static_cast<unsigned char>(body[at + 1]);
    at += 2;
    const bool has_text = flags & 0x80, has_colour = flags & 0x04, has_max = flags & 0x02, has_font = flags & 0x01;
    const bool has_class = more & 0x80, has_layout = more & 0x20, html = more & 0x02;
    bool renamed = false;
    if (has_font)
        at += 2;
    if (has_class) {
        std::size_t end = 0;
        if (at > body.size() || !c_string(body, at, end))
            return false;
        const std::string_view face = page_face(std::string_view(body).substr(at, end - at));
        if (!face.empty()) {
            body.replace(at, end - at, face);
            end = at + face.size();
            renamed = true;
        }
        at = end + 1;
    }
    if (has_font || has_class)
        at += 2;
    at += (has_colour ? 4 : 0) + (has_max ? 2 : 0) + (has_layout ? 9 : 0);
    std::size_t end = 0;
    if (at > body.size() || !c_string(body, at, end))  // the variable's name
        return renamed;
    at = end + 1;
    if (!has_text || !html || at > body.size() || !c_string(body, at, end))
        return renamed;
    std::string text = body.substr(at, end - at);
    if (rename_html_faces(text)) {
        body.replace(at, end - at, text);
        renamed = true;
    }
    return renamed;
}

// A script's string renamed in place: the whole of it when it names a
// default face, as a TextFormat's font does, or the faces of its HTML.
bool rename_script_string(std::string& body, std::size_t at, std::size_t size)
{
    const std::string_view text(body.data() + at, size);
    if (const std::string_view face = exact_page_face(text); !face.empty()) {
        std::memcpy(body.data() + at, face.data(), face.size());
        return true;
    }
    if (text.find("face") == std::string_view::npos)
        return false;
    std::string html(text);
    if (!rename_html_faces(html) || html.size() != size)
        return false;
    std::memcpy(body.data() + at, html.data(), size);
    return true;
}

// The size of a pushed value of `type` at `at`; false for a type no player knows.
bool push_value_size(const std::string& body, std::size_t at, std::size_t end, unsigned char type, std::size_t& size)
{
    static constexpr int kSizes[] = {-1, 4, 0, 0, 1, 1, 8, 4, 1, 2};  // -1: NUL-terminated
    if (type >= std::size(kSizes))
        return false;
    if (kSizes[type] >= 0) {
        size = static_cast<std::size_t>(kSizes[type]);
        return true;
    }
    const std::size_t nul = body.find('\0', at);
    if (nul == std::string::npos || nul >= end)
        return false;
    size = nul - at + 1;
    return true;
}

// Every string the ActionScript 1 and 2 actions in [at, end) push or pool,
// renamed in place. A function's body follows its definition in the same
// run of actions, so one pass reaches it too.
bool rename_actions(std::string& body, std::size_t at, std::size_t end)
{
    bool renamed = false;
    while (at < end) {
        const auto code = static_cast<unsigned char>(body[at++]);
        if (code == 0)
            break;
        if (code < 0x80)
            continue;
        if (end - at < 2 || le16(body, at) > end - at - 2)
            break;
        const std::size_t data = at + 2, data_end = data + le16(body, at);
        at = data_end;
        if (code == kActionConstantPool && data_end - data >= 2) {
            std::size_t p = data + 2;
            for (std::size_t count = le16(body, data); count > 0 && p < data_end; --count) {
                const std::size_t nul = body.find('\0', p);
                if (nul == std::string::npos || nul >= data_end)
                    break;
                renamed = rename_script_string(body, p, nul - p) || renamed;
                p = nul + 1;
            }
        } else if (code == kActionPush) {
            std::size_t size = 0;
            for (std::size_t p = data; p < data_end; p += size) {
                const auto type = static_cast<unsigned char>(body[p++]);
                if (!push_value_size(body, p, data_end, type, size) || size > data_end - p)
                    break;
                if (type == 0)
                    renamed = rename_script_string(body, p, size - 1) || renamed;
            }
        }
    }
    return renamed;
}

// An unsigned or signed number of ActionScript 3's variable-length form.
bool read_u30(const std::string& body, std::size_t& at, std::size_t end, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (at >= end)
            return false;
        const auto byte = static_cast<unsigned char>(body[at++]);
        value |= std::uint32_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            return true;
    }
    return true;
}

// Every string constant of the ActionScript 3 code in [at, end), renamed in
// place. They follow the integer and number constants; code names each by
// its index, so nothing else needs to be read.
bool rename_abc(std::string& body, std::size_t at, std::size_t end)
{
    if (end - at < 4)
        return false;
    at += 4;  // minor and major version
    std::uint32_t count = 0, value = 0;
    for (int pool = 0; pool < 2; ++pool) {  // ints, then uints
        if (!read_u30(body, at, end, count))
            return false;
        for (std::uint32_t i = 1; i < count; ++i)
            if (!read_u30(body, at, end, value))
                return false;
    }
    if (!read_u30(body, at, end, count))  // doubles
        return false;
    if (count > 1 && std::size_t(count - 1) > (end - at) / 8)
        return false;
    at += count > 1 ? std::size_t(count - 1) * 8 : 0;
    if (!read_u30(body, at, end, count))
        return false;
    bool renamed = false;
    for (std::uint32_t i = 1; i < count; ++i) {
        if (!read_u30(body, at, end, value) || value > end - at)
            break;
        renamed = rename_script_string(body, at, value) || renamed;
        at += value;
    }
    return renamed;
}

// A tag's head at `at` of [.., end): its code and where its body lies.
bool read_tag(const std::string& in, std::size_t& at, std::size_t end, int& code, std::size_t& length, bool& long_form)
{
    if (end - at < 2)
        return false;
    const std::size_t header = le16(in, at);
    code = static_cast<int>(header >> 6);
    length = header & 0x3F;
    at += 2;
    long_form = length == 0x3F;
    if (long_form) {
        if (end - at < 4)
            return false;
        length = le32(in.data() + at);
        at += 4;
    }
    return length <= end - at;
}

// A frame's script in [at, end): a DoAction's actions, or a DoInitAction's
// after its sprite's id.
bool rename_frame_script(std::string& body, int code, std::size_t at, std::size_t end)
{
    if (code == kDoAction)
        return rename_actions(body, at, end);
    if (code == kDoInitAction)
        return end - at >= 2 && rename_actions(body, at + 2, end);
    return false;
}

// The scripts of a tag's body renamed in place; a sprite's own tags too.
bool rename_scripts(std::string& body, int code)
{
    switch (code) {
    case kDoAction:
    case kDoInitAction: return rename_frame_script(body, code, 0, body.size());
    case kDoAbcDefine: return rename_abc(body, 0, body.size());
    case kDoAbc: {
        const std::size_t nul = body.size() < 4 ? std::string::npos : body.find('\0', 4);  // flags, then a name
        return nul != std::string::npos && rename_abc(body, nul + 1, body.size());
    }
    case kDefineSprite: {
        bool renamed = false;
        std::size_t at = 4, length = 0;  // its id and frame count
        int inner = 0;
        bool long_form = false;
        while (at < body.size() && read_tag(body, at, body.size(), inner, length, long_form)) {
            renamed = rename_frame_script(body, inner, at, at + length) || renamed;
            at += length;
            if (inner == 0)
                break;
        }
        return renamed;
    }
    default: return false;
    }
}

void put_tag(std::string& out, int code, const std::string& body, bool long_form)
{
    if (!long_form && body.size() < 0x3F) {
        const auto header = static_cast<std::uint16_t>(code << 6 | static_cast<int>(body.size()));
        out += static_cast<char>(header & 0xFF);
        out += static_cast<char>(header >> 8);
    } else {
        const auto header = static_cast<std::uint16_t>(code << 6 | 0x3F);
        out += static_cast<char>(header & 0xFF);
        out += static_cast<char>(header >> 8);
        const auto length = static_cast<std::uint32_t>(body.size());
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(length >> (8 * i));
    }
    out += body;
}

}  // namespace

std::optional<std::string> with_page_default_faces(std::string_view movie)
{
    // Most movies name no default face: only the plain bytes are looked for
    // before anything is inflated.
    if (movie.substr(0, 3) == "FWS" && movie.find("_sans") == std::string_view::npos &&
        movie.find("_serif") == std::string_view::npos && movie.find("_typewriter") == std::string_view::npos)
        return std::nullopt;
    std::optional<std::string> plain = inflated_movie(movie, kLargestRenamedMovie);
    if (!plain || plain->size() < 9)
        return std::nullopt;
    const std::string& in = *plain;
    if (in.find("_sans") == std::string::npos && in.find("_serif") == std::string::npos &&
        in.find("_typewriter") == std::string::npos)
        return std::nullopt;
    const std::size_t rect_bits = 5 + 4 * (static_cast<unsigned char>(in[8]) >> 3);
    std::size_t at = 8 + (rect_bits + 7) / 8 + 4;
    if (at > in.size())
        return std::nullopt;
    std::string out = in.substr(0, at);
    out.reserve(in.size() + 64);
    bool renamed = false;
    while (at + 2 <= in.size()) {
        const std::size_t start = at;
        int code = 0;
        std::size_t length = 0;
        bool long_form = false;
        if (!read_tag(in, at, in.size(), code, length, long_form))
            return std::nullopt;  // a tag past the end: the player reads it as it is
        std::string body = in.substr(at, length);
        at += length;
        bool changed = false;
        if (code == kDefineFont2 || code == kDefineFont3)
            changed = rename_counted(body, 4);
        else if (code == kDefineFontInfo || code == kDefineFontInfo2)
            changed = rename_counted(body, 2);
        else if (code == kDefineEditText)
            changed = rename_edit_text(body);
        else
            changed = rename_scripts(body, code);
        if (changed) {
            put_tag(out, code, body, long_form);
            renamed = true;
        } else {
            out.append(in, start, at - start);
        }
        if (code == 0)
            break;
    }
    if (!renamed)
        return std::nullopt;
    out.append(in, at, std::string::npos);
    const auto total = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>(total >> (8 * i));
    return out;
}

}  // namespace qz
