// Flash's default faces renamed for the preview page, in plain and
// compressed movies, and every movie the renaming must leave alone.
#include "default_faces.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qz {
namespace {

// Two bytes, low byte first, of the low 16 bits of v; for example 0x0C0A gives 0A then 0C.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
// Four bytes, low half first, so 1000 gives E8 03 00 00.
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A tag header packs the code into the upper ten bits and the length into the lower six; for code
// 48 and a 10-byte body the short header is 48 << 6 | 10 = 0x0C0A, written 0A 0C.
std::string tag(int code, const std::string& body, bool long_form = false)
{
    // A six-bit length of 0x3F means a 32-bit length follows, so a body of 63 bytes or more, or
    // any body when long_form is set, gets the six-byte header.
    if (!long_form && body.size() < 0x3F)
        return le16(static_cast<unsigned>(code << 6 | static_cast<int>(body.size()))) + body;
    return le16(static_cast<unsigned>(code << 6 | 0x3F)) + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string define_font2(const std::string& name)
{
    // DefineFont2 (code 48): font id 1, two zero bytes, the name behind a one-byte length, and a
    // zero glyph count; names must stay under 256 bytes because the length is one byte.
    return tag(48, le16(1) + std::string("\0\0", 2) + static_cast<char>(name.size()) + name + le16(0));
}

std::string font_info(const std::string& name)
{
    // DefineFontInfo (code 13) for font id 1: the name behind a one-byte length, then one zero
    // flags byte.
    return tag(13, le16(1) + static_cast<char>(name.size()) + name + std::string(1, '\0'));
}

// A field over a 1-bit-per-side stage, in font 1 or font class `font_class`,
// with `text` as it starts.
std::string edit_text(const std::string& text, bool html, const std::string& font_class = {})
{
    // Character id 2, then a RECT whose first five bits, 00001 from the 0x08 byte, give one bit
    // per field; 5 + 4 bits need the two bytes.
    std::string body = le16(2) + std::string(1, '\x08') + std::string(1, '\0');  // RECT with 1-bit fields
    // 0x80 says text follows and 0x04 that a colour follows, which the four colour bytes after the
    // height rely on; 0x01 says a font id is used, and is left out when a font class names the
    // face instead.
    const unsigned char flags = 0x80 | 0x04 | (font_class.empty() ? 0x01 : 0);
    // 0x80 marks a font class name in place of the font id; 0x02 marks the text as HTML.
    const unsigned char more = (font_class.empty() ? 0 : 0x80) | (html ? 0x02 : 0);
    body += static_cast<char>(flags);
    body += static_cast<char>(more);
    // Font id 1 matches the id that define_font2 and font_info give; a class name ends in NUL.
    body += font_class.empty() ? le16(1) : font_class + '\0';
    // Height 240 twips, which is 12 pixels, then the four colour bytes the 0x04 flag promised.
    body += le16(240) + std::string("\xFF\xFF\x00\xFF", 4);
    // An empty variable name, then the starting text, each ending in NUL.
    body += std::string(1, '\0') + text + '\0';
    return tag(37, body);
}

// ActionScript 1 and 2: an action record, and a push of strings.
std::string action(unsigned char code, const std::string& data = {})
{
    // Codes from 0x80 up carry a 16-bit length and their data; below 0x80 any data is dropped,
    // since such actions have no length field.
    return std::string(1, static_cast<char>(code)) + (code >= 0x80 ? le16(data.size()) + data : std::string());
}
// A push entry of type 0, a string, ended by NUL.
std::string pushed(const std::string& text) { return std::string(1, '\0') + text + '\0'; }
// DoAction (code 12), whose action list ends in a zero byte.
std::string do_action(const std::string& actions) { return tag(12, actions + std::string(1, '\0')); }

// ActionScript 3: a DoABC whose constant pool holds an int, a uint and a
// number before `strings`.
std::string do_abc(const std::vector<std::string>& strings, int code = 82)
{
    // Minor version 16 and major 46, then the constant pool; each count is one more than the
    // entries that follow, as ABC pools count an implicit first entry.
    std::string abc = le16(16) + le16(46);
    abc += std::string("\x02\xff\xff\xff\xff\x0f", 6);  // ints: -1 in five bytes
    abc += std::string("\x02\x80\x01", 3);              // uints: 128 in two
    abc += "\x02" + std::string(8, '\x5f');             // numbers: one, its bytes like '_'
    // The string count and each string's length are single bytes, which as ABC variable-length
    // integers only hold values below 128, so lists and strings here must stay shorter than that.
    abc += static_cast<char>(strings.size() + 1);
    for (const std::string& s : strings)
        abc += static_cast<char>(s.size()) + s;
    abc += std::string(12, '\0');  // the rest of an empty ABC file
    // Code 82 is DoABC with a 32-bit flags word of 1 and a NUL-ended name before the ABC; code 72
    // carries the ABC alone.
    return tag(code, code == 82 ? le32(1) + "frame1" + '\0' + abc : abc);
}

std::string fws(const std::string& tags)
{
    // A zero byte is a RECT of zero-bit fields, an empty stage; 24 << 8 is 24 frames a second in
    // 8.8 fixed point; one frame; then the tags and an End tag.
    std::string body = std::string(1, '\0') + le16(24 << 8) + le16(1) + tags + tag(0, "");
    // An uncompressed version-10 movie whose total length counts the 8-byte preamble.
    return "FWS" + std::string(1, '\x0A') + le32(static_cast<std::uint32_t>(8 + body.size())) + body;
}

// Deflates everything after the 8-byte preamble and keeps the version and the plain length, so
// cws(fws(x)) inflates back to exactly fws(x).
std::string cws(const std::string& movie)
{
    uLongf size = compressBound(static_cast<uLong>(movie.size() - 8));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(movie.data() + 8),
             static_cast<uLong>(movie.size() - 8));
    packed.resize(size);
    return "CWS" + movie.substr(3, 5) + packed;
}

std::string zws(const std::string& movie)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&stream, &options), LZMA_OK);
    // 1024 spare bytes are room enough for the tiny movies here, which lets one lzma_code call
    // with LZMA_FINISH reach the stream's end.
    std::string packed(movie.size() + 1024, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(movie.data() + 8);
    stream.avail_in = movie.size() - 8;
    stream.next_out = reinterpret_cast<std::uint8_t*>(packed.data());
    stream.avail_out = packed.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    packed.resize(packed.size() - stream.avail_out);
    lzma_end(&stream);
    // The alone format's 13 bytes are the 5 property bytes and a size; the
    // movie keeps the properties after its own compressed length.
    const std::string data = packed.substr(13);
    // Signature, version and plain length from the FWS preamble, then the length of the LZMA data
    // alone, the five property bytes and the data; the alone header's 8-byte size is dropped.
    return "ZWS" + movie.substr(3, 5) + le32(static_cast<std::uint32_t>(data.size())) + packed.substr(0, 5) + data;
}

// Every case wraps its tags in fws and expects the renamed movie to equal fws of the expected
// tags. Each rename swaps the leading _ for q, which keeps byte lengths, except where the name's
// own trailing NUL is counted in its length: it is dropped, so the font tag and the movie's length
// both shrink by one.
TEST(DefaultFaces, RenamesEachPlaceAMovieNamesThem)
{
    // In the pushed case an int (type 7, four bytes), a boolean (type 5, one byte), a double (type
    // 6, eight bytes) and a one-byte constant reference (type 8) come first, so each must be
    // stepped past by its size; only an exact name changes, so _sans! stays.
    struct Case {
        const char* what;
        std::string tags;
        std::string expected;
    } cases[] = {
        {"DefineFont2", define_font2("_sans"), define_font2("qsans")},
        {"a name with its NUL", define_font2(std::string("_serif\0", 7)), define_font2("qserif")},
        {"DefineFontInfo", font_info("_typewriter"), font_info("qtypewriter")},
        {"a font class", edit_text("words", false, "_sans"), edit_text("words", false, "qsans")},
        {"HTML text", edit_text("<font face=\"_sans\">你好</font>", true),
         edit_text("<font face=\"qsans\">你好</font>", true)},
        {"a list of faces", edit_text("<p><font face='Arial, _serif' size='12'>x</font></p>", true),
         edit_text("<p><font face='Arial, qserif' size='12'>x</font></p>", true)},
        {"faces kept beside renamed ones", define_font2("宋体") + define_font2("_sans"),
         define_font2("宋体") + define_font2("qsans")},
        // Scripts that set a field's font at run time.
        {"a pushed TextFormat font, after other kinds of value",
         do_action(action(0x96, std::string("\x07\0\0\0\0\x05\x01\x06", 8) + std::string(8, '_') + "\x08\x01" +
                                    pushed("_sans") + pushed("_sans!"))),
         do_action(action(0x96, std::string("\x07\0\0\0\0\x05\x01\x06", 8) + std::string(8, '_') + "\x08\x01" +
                                    pushed("qsans") + pushed("_sans!")))},
        {"a constant pool", do_action(action(0x88, le16(3) + "font" + '\0' + "_serif" + '\0' + "_typewriter" + '\0')),
         do_action(action(0x88, le16(3) + "font" + '\0' + "qserif" + '\0' + "qtypewriter" + '\0'))},
        {"HTML text set by a script, in a function's body",
         do_action(action(0x9B, std::string("f\0\0\0", 4) + le16(25)) + action(0x96, pushed("<font face='_serif'>"))),
         do_action(action(0x9B, std::string("f\0\0\0", 4) + le16(25)) + action(0x96, pushed("<font face='qserif'>")))},
        {"an initialiser", tag(59, le16(3) + action(0x96, pushed("_sans")) + '\0'),
         tag(59, le16(3) + action(0x96, pushed("qsans")) + '\0')},
        {"a sprite's frame script",
         tag(39, le16(4) + le16(1) + do_action(action(0x96, pushed("_sans"))) + tag(1, "") + tag(0, "")),
         tag(39, le16(4) + le16(1) + do_action(action(0x96, pushed("qsans"))) + tag(1, "") + tag(0, ""))},
        {"ActionScript 3's string constants", do_abc({"flash.text", "_sans", "<font face=\"Arial,_typewriter\">"}),
         do_abc({"flash.text", "qsans", "<font face=\"Arial,qtypewriter\">"})},
        {"the early DoABC", do_abc({"_serif"}, 72), do_abc({"qserif"}, 72)},
    };
    // In the function case le16(25) is the code size, and the push after it is 3 header bytes plus
    // a 22-byte string entry, so the HTML string lies inside the body. ASSERT_TRUE ends the whole
    // test at the first case that gives no value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::string> renamed = with_page_default_faces(fws(c.tags));
        ASSERT_TRUE(renamed);
        EXPECT_EQ(*renamed, fws(c.expected));
    }
}

// Both compressed forms of one movie must come back as the uncompressed renamed movie, byte for
// byte, so the output is FWS whatever came in.
TEST(DefaultFaces, CompressedMoviesComeOutPlain)
{
    const std::string movie = fws(define_font2("_sans") + edit_text("hello", false));
    const std::string expected = fws(define_font2("qsans") + edit_text("hello", false));
    for (const std::string& packed : {cws(movie), zws(movie)}) {
        // The three signature bytes tell the two runs apart.
        SCOPED_TRACE(packed.substr(0, 3));
        std::optional<std::string> renamed = with_page_default_faces(packed);
        ASSERT_TRUE(renamed);
        EXPECT_EQ(*renamed, expected);
    }
}

// The 12-byte body would fit a short header, but written in the long form it must come back in the
// long form with only the name changed.
TEST(DefaultFaces, LongTagsKeepTheirForm)
{
    const std::string name = "_sans";
    const std::string body = le16(1) + std::string("\0\0", 2) + static_cast<char>(name.size()) + name + le16(0);
    const std::string renamed_body =
        le16(1) + std::string("\0\0", 2) + static_cast<char>(name.size()) + "qsans" + le16(0);
    std::optional<std::string> renamed = with_page_default_faces(fws(tag(48, body, true)));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(*renamed, fws(tag(48, renamed_body, true)));
}

// Nothing to rename, or nothing safely read: the movie plays as it came.
TEST(DefaultFaces, LeavesOtherMoviesAlone)
{
    // A CWS movie without its last four bytes, the zlib stream's Adler-32 checksum, so inflating
    // it cannot finish.
    std::string cut = cws(fws(define_font2("_sans")));
    cut.resize(cut.size() - 4);
    // A tag that claims more bytes than the movie has left.
    const std::string overrun = fws(define_font2("_sans") + le16(48 << 6 | 0x3F) + le32(1000));
    // Each must give no value: a face outside the default names, a longer name or another case, a
    // default name in text but not in a face attribute, script bytes that are no proper push
    // string, a DoABC too short for its name, a compressed movie with nothing to rename, broken
    // input, and input too short for a preamble.
    const std::string cases[] = {
        fws(define_font2("宋体")),
        fws(define_font2("_sansx") + font_info("_Sans")),
        fws(edit_text("_sans as plain words", false)),
        fws(edit_text("<font face=\"Arial\">_sans</font>", true)),
        // Script strings that only contain a name, or are no pushed string.
        fws(do_action(action(0x96, pushed("_sans as words") + pushed("_Sans")) + action(0x83, pushed("_sans")))),
        fws(do_action(action(0x96, std::string("\x0a_sans", 6)))),  // a type no player knows
        fws(do_action(action(0x96, std::string("\0_sans", 6)))),    // a string past the action's end
        fws(do_abc({"_sansx"})),
        fws(tag(82, le32(1) + "_sans")),  // a DoABC cut inside its name
        cws(fws(define_font2("Arial"))),
        cut,
        overrun,
        "FWS",
        "not a movie at all",
    };
    for (const std::string& movie : cases) {
        SCOPED_TRACE(movie);
        // EXPECT_FALSE on the optional checks that it holds no value, not that a string is empty.
        EXPECT_FALSE(with_page_default_faces(movie));
    }
}

}  // namespace
}  // namespace qz
