// The movie header reader: each signature, the background rule, the file
// attributes, and broken or cut files that must fail with a reason and never
// read past their end; the whole-movie counter and the warnings it feeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "movie_builder.h"
#include "movie_header.h"

namespace {

using namespace movie;

// Every read gets its own heap copy, so ASan sees any byte read past the end.
qz::MovieReading read_exact(const std::string& bytes)
{
    // Copies the bytes into a vector of exactly their size, so the view ends where the heap
    // allocation ends. Passing that same size as the file length tells the reader it has the whole
    // file.
    std::vector<char> copy(bytes.begin(), bytes.end());
    return qz::read_movie_header(std::string_view(copy.data(), copy.size()), copy.size());
}

// Stage coordinates are in twentieths of a pixel, so 11000 / 20 = 550 and 8000 / 20 = 400.
const std::string kStage = rect(0, 11000, 0, 8000);  // 550 x 400 px
// A type-2 tag with 20 filler bytes. The cases below use it as a tag other than the background or
// file attributes; once it comes first, the reader stops looking for either.
const std::string kShape = tag(2, std::string(20, '\x01'));
// The frame rate is 8.8 fixed point, so 24 << 8 = 6144 reads back as 24. The body holds 3 frames,
// with the background tag placed ahead of the shape.
const std::string kPlain = body(kStage, 24 << 8, 3, background(0x336699) + kShape);

TEST(MovieHeader, ReadsEachSignature)
{
    // One row per signature. Each row builds the same body, so only the signature and the version
    // byte should differ in what is read back.
    struct Case {
        const char* name;
        std::string movie;
        const char* signature;
        int version;
    } cases[] = {
        {"FWS", fws(kPlain, 6), "FWS", 6},
        {"CWS", cws(kPlain, 10), "CWS", 10},
        {"ZWS", zws(kPlain, 13), "ZWS", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field is checked against the signature's own row. A compressed movie must give the
        // same stage, rate, frames and background as the plain one.
        auto r = read_exact(c.movie);
        ASSERT_TRUE(r.header) << r.failure;
        EXPECT_EQ(r.header->signature, c.signature);
        EXPECT_EQ(r.header->version, c.version);
        // The declared length counts the 8 preamble bytes plus the uncompressed body, whatever the
        // compression. file_length is the number of bytes actually handed over, so the two differ
        // for CWS and ZWS.
        EXPECT_EQ(r.header->declared_length, 8 + kPlain.size());
        EXPECT_EQ(r.header->file_length, c.movie.size());
        EXPECT_EQ(r.header->width_px(), 550);
        EXPECT_EQ(r.header->height_px(), 400);
        EXPECT_EQ(r.header->frame_rate, 24);
        EXPECT_EQ(r.header->frame_count, 3);
        EXPECT_EQ(r.header->background, 0x336699u);
    }
}

TEST(MovieHeader, StageRateAndBackgroundRule)
{
    // A 300-byte tag of type 77, built with the builder's long-form flag. It checks that the
    // background search steps over a long tag instead of stopping at it.
    const std::string metadata = tag(77, std::string(300, 'm'), true);
    // Worked values behind the rows below. Rate 0x0C80 is 12 + 0x80 / 256 = 12.5. The rect (-2000,
    // 2000, -100, 900) gives (2000 + 2000) / 20 = 200 by (900 + 100) / 20 = 50. The 31-bit stage
    // gives 20000000 / 20 = 1000000 by 400 / 20 = 20. A background counts only before the first
    // other content tag, and a type-9 tag shorter than three bytes yields none.
    struct Case {
        const char* name;
        std::string body;
        double width, height, rate;
        std::optional<std::uint32_t> background;
    } cases[] = {
        {"background first", body(kStage, 24 << 8, 1, background(0xFF0000)), 550, 400, 24, 0xFF0000},
        {"after file attributes", body(kStage, 24 << 8, 1, tag(69, le32(8)) + background(0x00FF00)), 550, 400, 24,
         0x00FF00},
        {"after long metadata", body(kStage, 24 << 8, 1, tag(69, le32(8)) + metadata + background(0x0000FF)), 550, 400,
         24, 0x0000FF},
        {"shape comes first", body(kStage, 24 << 8, 1, kShape + background(0x123456)), 550, 400, 24, std::nullopt},
        {"no tags", body(kStage, 24 << 8, 1, ""), 550, 400, 24, std::nullopt},
        {"background tag too short", body(kStage, 24 << 8, 1, tag(9, "ab")), 550, 400, 24, std::nullopt},
        {"background in long form", body(kStage, 24 << 8, 1, tag(9, "\x01\x02\x03", true)), 550, 400, 24, 0x010203},
        {"fractional rate", body(kStage, 0x0C80, 1, ""), 550, 400, 12.5, std::nullopt},
        {"negative origin", body(rect(-2000, 2000, -100, 900, 13), 30 << 8, 1, ""), 200, 50, 30, std::nullopt},
        {"zero-bit stage", body(rect(0, 0, 0, 0, 0), 1 << 8, 1, ""), 0, 0, 1, std::nullopt},
        {"31-bit fields", body(rect(0, 20 * 1000000, 0, 20 * 20, 31), 1 << 8, 1, ""), 1000000, 20, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each row runs under all three signatures, so the plain, zlib and LZMA paths must agree
        // on every field.
        for (const auto& movie : {fws(c.body), cws(c.body), zws(c.body)}) {
            SCOPED_TRACE(std::string(c.name) + " " + movie.substr(0, 3));
            auto r = read_exact(movie);
            ASSERT_TRUE(r.header) << r.failure;
            EXPECT_EQ(r.header->width_px(), c.width);
            EXPECT_EQ(r.header->height_px(), c.height);
            EXPECT_EQ(r.header->frame_rate, c.rate);
            // The expected nullopt cases mean no background was found; they do not mean a black
            // one.
            EXPECT_EQ(r.header->background, c.background);
        }
    }
}

TEST(MovieHeader, BrokenFilesFailWithAReason)
{
    const std::string good_fws = fws(kPlain);
    const std::string good_cws = cws(kPlain);
    const std::string good_zws = zws(kPlain);
    // Bytes 0 to 9 are the preamble and the two-byte zlib stream header, so the damage lands in
    // the compressed data. The reader must then say "damaged" rather than "not a Flash movie".
    std::string damaged_cws = good_cws;
    for (std::size_t i = 10; i < damaged_cws.size(); ++i)
        damaged_cws[i] = static_cast<char>(0xFF);
    // ZWS data starts at byte 17: 8 bytes of preamble, a 4-byte compressed length and 5 bytes of
    // LZMA properties. Everything after that is overwritten.
    std::string damaged_zws = good_zws;
    for (std::size_t i = 17; i < damaged_zws.size(); ++i)
        damaged_zws[i] = static_cast<char>(0xFF);
    // The declared length sits at bytes 4 to 7. Setting it to 10 makes the movie claim fewer bytes
    // than its own header needs.
    std::string short_declared = good_fws;
    short_declared.replace(4, 4, le32(10));
    // Bytes 8 to 11 of a ZWS hold the compressed length. Setting it to 100000 makes it claim far
    // more data than follows.
    std::string zws_longer_data = good_zws;
    zws_longer_data.replace(8, 4, le32(100000));
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a Flash movie"},
        {"text", "hello, world\n", "not a Flash movie"},
        {"GIF", std::string("GIF89a\x01\x00\x01\x00", 10), "not a Flash movie"},
        {"lower-case signature", "fws\x0a" + le32(100), "not a Flash movie"},
        {"two bytes of a signature", "CW", "truncated"},
        {"preamble cut", good_fws.substr(0, 7), "truncated"},
        {"FWS cut in the stage", good_fws.substr(0, 9), "truncated"},
        {"FWS cut after the header", good_fws.substr(0, good_fws.size() - 1), "truncated: the movie declares"},
        {"declared shorter than the header", short_declared, "fewer than its own header"},
        {"CWS without data", good_cws.substr(0, 8), "truncated"},
        {"CWS cut in the stream", good_cws.substr(0, 12), "truncated"},
        {"CWS damaged", damaged_cws, "damaged"},
        {"ZWS without properties", good_zws.substr(0, 12), "truncated"},
        {"ZWS cut", good_zws.substr(0, good_zws.size() - 5), "truncated"},
        {"ZWS data shorter than its length field", zws_longer_data, "truncated"},
        {"ZWS damaged", damaged_zws, "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_exact(c.bytes);
        EXPECT_FALSE(r.header);
        EXPECT_NE(r.failure.find(c.reason), std::string::npos) << r.failure;
        EXPECT_EQ(r.failure.find('\n'), std::string::npos);
    }
}

// Every cut of a movie either fails or reads the same header; none reads
// outside its bytes (ASan).
TEST(MovieHeader, EveryCutOfEachSignature)
{
    // A file-attributes tag comes first, so every cut also crosses the attribute parse before the
    // background and shape.
    const std::string b = body(kStage, 24 << 8, 3, tag(69, le32(0)) + background(0x336699) + kShape);
    for (const auto& movie : {fws(b), cws(b), zws(b)}) {
        // Each prefix length is tried, from 0 up to one short of the whole movie.
        for (std::size_t n = 0; n < movie.size(); ++n) {
            SCOPED_TRACE(movie.substr(0, 3) + " cut at " + std::to_string(n));
            auto r = read_exact(movie.substr(0, n));
            // An FWS prefix always fails, because its declared length exceeds what is present. A
            // compressed prefix may still decode the header from the start of the stream, so those
            // cuts only have to agree on the frame count.
            if (movie[0] == 'F') {
                EXPECT_FALSE(r.header);
            }
            if (r.header)
                EXPECT_EQ(r.header->frame_count, 3);
            else
                EXPECT_FALSE(r.failure.empty());
        }
    }
}

// A file longer than the bytes handed over: the header comes from the
// prefix, the length from the file.
TEST(MovieHeader, PrefixOfALongerFile)
{
    // The background sits near the start, and 5000 zero bytes pad the movie well past the 100-byte
    // prefix.
    std::string movie = fws(body(kStage, 24 << 8, 1, background(0xABCDEF) + std::string(5000, '\0')));
    // Only 100 bytes are given, but the full size is passed as the file length. The reader must
    // take the header from the prefix and report the larger length.
    auto r = qz::read_movie_header(std::string_view(movie).substr(0, 100), movie.size());
    ASSERT_TRUE(r.header) << r.failure;
    EXPECT_EQ(r.header->file_length, movie.size());
    EXPECT_EQ(r.header->background, 0xABCDEFu);
}

// A dictionary of 4 GiB in the LZMA properties must not be allocated.
TEST(MovieHeader, HugeLzmaDictionaryIsCapped)
{
    std::string movie = zws(kPlain);
    // Bytes 13 to 16 are the dictionary-size field of the LZMA properties. Filling them with ones
    // must still let the small stream decode.
    movie.replace(13, 4, le32(0xFFFFFFFFu));
    auto r = read_exact(movie);
    ASSERT_TRUE(r.header) << r.failure;
    EXPECT_EQ(r.header->background, 0x336699u);
}

TEST(MovieHeader, FileAttributesAndTheMachine)
{
    const std::string metadata = tag(77, "<rdf/>");
    // flags is nullopt when no attributes tag was read. names is what file_attribute_names gives
    // for the flags, or for 0 when there are none.
    struct Case {
        const char* name;
        std::string tags;
        std::optional<std::uint32_t> flags;
        bool as3;
        std::vector<std::string> names;
    } cases[] = {
        {"none", background(0x010203), std::nullopt, false, {}},
        {"no flags", tag(69, le32(0)) + background(0x010203), 0u, false, {}},
        {"ActionScript 3", tag(69, le32(0x08)) + background(0x010203), 0x08u, true, {"ActionScript3"}},
        {"every named flag",
         tag(69, le32(0x7F)),
         0x7Fu,
         true,
         {"UseDirectBlit", "UseGPU", "HasMetadata", "ActionScript3", "SuppressCrossDomainCaching", "SWFRelativeURLs",
          "UseNetwork"}},
        {"network only", tag(69, le32(0x01)), 0x01u, false, {"UseNetwork"}},
        {"unnamed bits", tag(69, le32(0x80000108)), 0x80000108u, true, {"ActionScript3", "0x80000100"}},
        {"one byte long", tag(69, "\x08"), 0x08u, true, {"ActionScript3"}},
        {"empty tag", tag(69, ""), 0u, false, {}},
        {"long form", tag(69, le32(0x08), true), 0x08u, true, {"ActionScript3"}},
        {"after metadata", metadata + tag(69, le32(0x08)), 0x08u, true, {"ActionScript3"}},
        {"the first of two", tag(69, le32(0x08)) + tag(69, le32(0x01)), 0x08u, true, {"ActionScript3"}},
        {"after a shape: not looked at", kShape + tag(69, le32(0x08)), std::nullopt, false, {}},
    };
    // Rows show the following: a one-byte or empty tag reads as that byte or 0, only the first of
    // two tags counts, and a tag after the shape is ignored. Bits outside the named 0x7F are
    // grouped into one hex name, so 0x80000108 gives ActionScript3 and 0x80000100.
    for (const auto& c : cases) {
        const std::string b = body(kStage, 24 << 8, 1, c.tags);
        for (const auto& movie : {fws(b), cws(b), zws(b)}) {
            SCOPED_TRACE(std::string(c.name) + " " + movie.substr(0, 3));
            auto r = read_exact(movie);
            ASSERT_TRUE(r.header) << r.failure;
            EXPECT_EQ(r.header->file_attributes, c.flags);
            EXPECT_EQ(r.header->actionscript3(), c.as3);
            // value_or(0) makes the "no tag" rows expect an empty list of names.
            EXPECT_EQ(qz::file_attribute_names(c.flags.value_or(0)), c.names);
        }
    }
    // A FileAttributes cut inside its flags reads no flags from past the end.
    std::string cut = fws(body(kStage, 24 << 8, 1, tag(69, le32(0x08))));
    // Dropping the last 5 bytes removes all 4 flag bytes of the trailing tag and one byte before
    // them.
    cut = cut.substr(0, cut.size() - 5);
    // The file length claims 100 more bytes, so the reader cannot reject the prefix as truncated.
    // It must notice on its own that the flags lie past the bytes it holds.
    auto r = qz::read_movie_header(cut, cut.size() + 100);
    ASSERT_TRUE(r.header) << r.failure;
    EXPECT_FALSE(r.header->file_attributes);
}

// Bytes that do not compress.
std::string noise(std::size_t size)
{
    std::string out;
    // Appends the little-endian form of each product, then trims to size. The result is meant to
    // leave zlib and LZMA little to squeeze.
    for (std::uint32_t i = 0; out.size() < size; ++i)
        out += le32(i * 2654435761u);
    return out.substr(0, size);
}

// The whole movie fed to the counter in chunks of `chunk` bytes.
qz::MovieContent count(const std::string& bytes, std::size_t chunk)
{
    qz::MovieCounter counter;
    // Each chunk gets its own exactly sized heap copy, so a read past the chunk's end shows up
    // under ASan.
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        std::vector<char> copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + chunk)));
        counter.update(std::string_view(copy.data(), copy.size()));
    }
    // finish is called once after the last update, and its result carries the counts and any
    // damage.
    return counter.finish();
}

TEST(MovieCounter, RealLengthsAndDamage)
{
    // Large enough that inflating takes several rounds of the scratch buffer.
    const std::string big = body(kStage, 24 << 8, 1, tag(87, noise(300000), true));
    const std::string good_cws = cws(big);
    std::string damaged_cws = good_cws;
    // 64 bytes of 0xFF are written over the middle of the zlib stream.
    damaged_cws.replace(good_cws.size() / 2, 64, std::string(64, '\xFF'));
    std::string zws_field_long = zws(kPlain);
    // size - 17 is the length of the LZMA data after the preamble, length field and properties.
    // Adding 10 makes the field claim 10 bytes more than exist.
    zws_field_long.replace(8, 4, le32(static_cast<std::uint32_t>(zws_field_long.size() - 17 + 10)));
    // Bytes after the length field's end are ignored; the uncompressed length is still 8 +
    // kPlain.size().
    std::string zws_trailing = zws(kPlain) + "trailing bytes past the length field";
    std::string zws_damaged = zws(big);
    zws_damaged.replace(zws_damaged.size() / 2, 64, std::string(64, '\xFF'));
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> uncompressed;  // nullopt: unknown
        const char* damage;                         // "" when whole
    } cases[] = {
        {"FWS", fws(big), 8 + big.size(), ""},
        {"CWS", good_cws, 8 + big.size(), ""},
        {"ZWS", zws(big), 8 + big.size(), ""},
        {"CWS with bytes after its stream", good_cws + "junk", 8 + big.size(), ""},
        {"ZWS with bytes after its length field", zws_trailing, 8 + kPlain.size(), ""},
        {"CWS cut", good_cws.substr(0, good_cws.size() / 2), std::nullopt, "ends before its end of stream"},
        {"CWS damaged", damaged_cws, std::nullopt, "damaged"},
        {"ZWS cut", zws(big).substr(0, zws(big).size() / 2), std::nullopt, "shorter than its length field"},
        {"ZWS length field past the end", zws_field_long, std::nullopt, "shorter than its length field"},
        {"ZWS damaged", zws_damaged, std::nullopt, "damaged"},
        {"preamble only", cws(big).substr(0, 8), 8, "ends before its end of stream"},
        {"not a movie", "GIF89a and more", std::nullopt, ""},
        {"empty", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // Chunks of 1 MiB, 4096, 7 and 1 bytes must all give the same result, so no state may
        // depend on where a chunk ends.
        for (std::size_t chunk : {std::size_t(1) << 20, std::size_t(4096), std::size_t(7), std::size_t(1)}) {
            // Byte-by-byte runs are skipped only for the whole movies over 100000 bytes. Damaged
            // and cut movies stop early, so they are still run.
            if (chunk == 1 && c.bytes.size() > 100000 && std::string(c.damage).empty())
                continue;  // byte by byte only where it is quick
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
            auto content = count(c.bytes, chunk);
            EXPECT_EQ(content.file_length, c.bytes.size());
            // For damaged input, only the message is fixed; any length reported must not exceed
            // the true 8 + big.size(). This includes the "preamble only" row, which expects 8.
            if (*c.damage) {
                EXPECT_NE(content.damage.find(c.damage), std::string::npos) << content.damage;
                EXPECT_LE(content.uncompressed_length.value_or(0), 8 + big.size());
            } else {
                EXPECT_EQ(content.damage, "");
                EXPECT_EQ(content.uncompressed_length, c.uncompressed);
            }
        }
    }
}

TEST(MovieWarnings, WhereAMovieBreaksItsOwnHeader)
{
    // Five bytes past the declared length.
    std::string fws_long = fws(kPlain) + "extra";
    std::string cws_declares_more = cws(kPlain);
    // Declares 100 bytes more than the stream inflates to.
    cws_declares_more.replace(4, 4, le32(static_cast<std::uint32_t>(8 + kPlain.size() + 100)));
    std::string zws_declares_less = zws(kPlain);
    // Declares 10 bytes fewer than the stream inflates to.
    zws_declares_less.replace(4, 4, le32(static_cast<std::uint32_t>(8 + kPlain.size() - 10)));
    // The background lies early in the stream, and 5000 noise bytes follow. Cutting 40 bytes from
    // the end leaves the header readable while the counter never sees the stream's end.
    const std::string cws_cut = cws(body(kStage, 24 << 8, 1, background(0x010203) + tag(87, noise(5000))));
    struct Case {
        const char* name;
        std::string movie;
        // Versions below 6 warn for CWS and below 13 for ZWS. Stage sizes are rect differences
        // divided by 20, so (0, 200, 40, 40) gives 10 x 0 and (200, 0, 0, 200) gives -10 x 10.
        std::vector<std::string> warnings;  // each a part of one warning, in order
    } cases[] = {
        {"FWS version 1", fws(kPlain, 1), {}},
        {"CWS version 6", cws(kPlain, 6), {}},
        {"CWS version 5", cws(kPlain, 5), {"zlib compression (CWS) in a version 5 movie"}},
        {"ZWS version 13", zws(kPlain, 13), {}},
        {"ZWS version 12", zws(kPlain, 12), {"LZMA compression (ZWS) in a version 12 movie"}},
        {"FWS longer than declared", fws_long, {"declares " + std::to_string(8 + kPlain.size()) + " bytes"}},
        {"CWS declares more",
         cws_declares_more,
         {"where it has " + std::to_string(8 + kPlain.size()) + " uncompressed"}},
        {"ZWS declares less",
         zws_declares_less,
         {"where it has " + std::to_string(8 + kPlain.size()) + " uncompressed"}},
        {"zero width", fws(body(rect(0, 0, 0, 8000), 24 << 8, 1, "")), {"the stage has no size: 0 x 400 px"}},
        {"zero height", cws(body(rect(0, 200, 40, 40), 24 << 8, 1, "")), {"the stage has no size: 10 x 0 px"}},
        {"negative width", fws(body(rect(200, 0, 0, 200), 24 << 8, 1, "")), {"the stage has no size: -10 x 10 px"}},
        {"empty stage", fws(body(rect(0, 0, 0, 0, 0), 24 << 8, 1, "")), {"the stage has no size"}},
        {"several at once",
         cws(body(rect(0, 0, 0, 0, 0), 24 << 8, 1, ""), 4),
         {"zlib compression", "the stage has no size"}},
        {"CWS cut after its header", cws_cut.substr(0, cws_cut.size() - 40), {"ends before its end of stream, after"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = read_exact(c.movie);
        ASSERT_TRUE(r.header) << r.failure;
        auto content = count(c.movie, 4096);
        // Warnings come from the header and the whole-movie count together, so size mismatches can
        // only be seen after the counter has run.
        auto warnings = qz::movie_warnings(*r.header, &content);
        // On a count mismatch, the first warning is printed to show what was produced.
        ASSERT_EQ(warnings.size(), c.warnings.size()) << (warnings.empty() ? "" : warnings.front());
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
            EXPECT_EQ(warnings[i].find('\n'), std::string::npos);
        }
    }
}

}  // namespace
