// Flash movie headers: the fixed preamble, then the stage rectangle, frame
// rate and count, then the first tags for the background colour and file
// attributes; and the whole movie counted as it streams by.
#include "movie_header.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef QZ_HAVE_LZMA
#include <lzma.h>
#endif

namespace qz {
namespace {

// The tags looked at for the background lie in the first bytes of the
// movie; a longer metadata block simply leaves the colour unknown.
constexpr std::size_t kTagWindow = std::size_t(64) << 10;
// Tag codes as they sit in the upper ten bits of each tag's 16-bit code-and-length field, which
// the loop in read_movie_header splits apart.
constexpr int kTagFileAttributes = 69;
constexpr int kTagMetadata = 77;
constexpr int kTagSetBackgroundColor = 9;

// Reads four bytes low byte first, so the caller must have four readable bytes at p; for example,
// bytes 10 27 00 00 give 0x2710, which is 10000.
std::uint32_t le32(const unsigned char* p)
{
    return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Reads two bytes low byte first; for example, bytes 00 18 give 0x1800, which read_movie_header
// divides by 256 for a frame rate of 24.0.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// ok means the bytes are there; truncated means the input ran out, or the decode cap was reached,
// before that many bytes existed; damaged means the decoder could not start or reported an error,
// and detail() then carries its message when there is one.
enum class Supply { ok, truncated, damaged };

// The movie's bytes after its 8-byte preamble, as far as they are asked for.
class Body {
public:
    virtual ~Body() = default;
    // At least `n` bytes in data(), or why not.
    virtual Supply ensure(std::size_t n) = 0;
    // Only the bytes up to the size last made sure of are valid. A later ensure() may reallocate
    // the decoded buffer, so read_movie_header fetches data() again after every ensure().
    virtual const unsigned char* data() const = 0;
    virtual std::string detail() const { return {}; }
};

// An FWS body is the prefix itself, so there is nothing to decode: ensure only compares lengths
// and never reports damage.
class PlainBody final : public Body {
public:
    explicit PlainBody(std::string_view bytes) : bytes_(bytes) {}
    Supply ensure(std::size_t n) override { return n <= bytes_.size() ? Supply::ok : Supply::truncated; }
    const unsigned char* data() const override { return reinterpret_cast<const unsigned char*>(bytes_.data()); }

private:
    // A view into the caller's prefix, which must outlive the body; read_movie_header keeps both
    // within one call.
    std::string_view bytes_;
};

// Output grows to what is asked, in steps, never beyond the tag window.
std::size_t decode_target(std::size_t n, std::size_t have)
{
    // For example, asking for 300 bytes with none decoded gives max(300, 0, 256) = 300. A later
    // ask for 310 with 300 decoded gives 600, so the buffer doubles rather than creeping. The cap
    // of kTagWindow + 64 = 65600 bytes bounds it; once `have` reaches that, the target equals
    // `have` and ensure() answers truncated.
    return std::min(std::max({n, have * 2, std::size_t(256)}), kTagWindow + 64);
}

class ZlibBody final : public Body {
public:
    explicit ZlibBody(std::string_view compressed)
    {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        // zlib's avail_in is a uInt, so at most 0xFFFFFFFF bytes of input are handed over. All
        // input is given here, once, so running out later means the prefix is used up.
        stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(compressed.size(), 0xFFFFFFFFu));
        // If init fails, ready_ stays false: every ensure() reports damaged and the destructor
        // skips inflateEnd.
        ready_ = inflateInit(&stream_) == Z_OK;
    }
    ~ZlibBody() override
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    // Copies are deleted because two objects would share one zlib state and both call inflateEnd
    // on it.
    ZlibBody(const ZlibBody&) = delete;
    ZlibBody& operator=(const ZlibBody&) = delete;

    // Grows out_ until it holds n bytes. Each round resizes out_ to decode_target, lets inflate
    // write into the new tail, then shrinks out_ back to what inflate really produced.
    Supply ensure(std::size_t n) override
    {
        if (!ready_)
            return Supply::damaged;
        while (out_.size() < n) {
            // After the end of the zlib stream no more output can come, so a request beyond it is
            // truncated.
            if (ended_)
                return Supply::truncated;
            std::size_t target = decode_target(n, out_.size());
            if (target <= out_.size())
                return Supply::truncated;
            std::size_t before = out_.size();
            out_.resize(target);
            stream_.next_out = reinterpret_cast<Bytef*>(out_.data() + before);
            stream_.avail_out = static_cast<uInt>(target - before);
            int rc = inflate(&stream_, Z_NO_FLUSH);
            out_.resize(target - stream_.avail_out);
            if (rc == Z_STREAM_END) {
                ended_ = true;
            } else if (rc == Z_BUF_ERROR || (rc == Z_OK && out_.size() == before)) {
                return Supply::truncated;  // the input ran out
            } else if (rc != Z_OK) {
                // stream_.msg may be null, hence the fallback text.
                error_ = stream_.msg ? stream_.msg : "inflate failed";
                return Supply::damaged;
            }
        }
        return Supply::ok;
    }
    const unsigned char* data() const override { return reinterpret_cast<const unsigned char*>(out_.data()); }
    std::string detail() const override { return error_; }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    // The body decoded so far, from its first byte after the 8-byte preamble; it never grows past
    // 65600 bytes.
    std::string out_;
    std::string error_;
};

#ifdef QZ_HAVE_LZMA
// A ZWS body decoded through liblzma's .lzma reader: a 13-byte header built from the movie's
// properties is fed first, then the movie's compressed bytes.
class LzmaBody final : public Body {
public:
    // `props` are the 5 LZMA property bytes, `compressed` what follows them.
    LzmaBody(std::string_view props, std::string_view compressed)
    {
        // The .lzma header liblzma reads: the properties, then an unknown
        // uncompressed size. The dictionary is capped at what this reader
        // ever decodes, so a movie cannot make it allocate gigabytes.
        std::memcpy(header_, props.data(), 5);
        // Bytes 1 to 4 of the properties hold the dictionary size, little-endian.
        std::uint32_t dict = le32(header_ + 1);
        // 1 MiB is well above the 65600-byte decode_target ceiling, so a smaller window still
        // covers everything this reader decodes.
        std::uint32_t cap = std::uint32_t(1) << 20;
        if (dict > cap) {
            for (int i = 0; i < 4; ++i)
                header_[1 + i] = static_cast<unsigned char>(cap >> (8 * i));
        }
        // Eight 0xFF bytes fill the .lzma header's uncompressed-size field.
        std::memset(header_ + 5, 0xFF, 8);
        compressed_ = compressed;
        // 64 MiB is the memory limit given to liblzma; if init fails, ready_ stays false and
        // ensure() reports damaged.
        ready_ = lzma_alone_decoder(&stream_, std::uint64_t(64) << 20) == LZMA_OK;
        // The stream first reads the built header; ensure() switches next_in to the movie's data
        // once the header is used up.
        stream_.next_in = header_;
        stream_.avail_in = sizeof header_;
    }
    ~LzmaBody() override { lzma_end(&stream_); }
    // Copies are deleted because next_in may point into this object's own header_, and both copies
    // would end the same liblzma state.
    LzmaBody(const LzmaBody&) = delete;
    LzmaBody& operator=(const LzmaBody&) = delete;

    Supply ensure(std::size_t n) override
    {
        if (!ready_)
            return Supply::damaged;
        while (out_.size() < n) {
            if (ended_)
                return Supply::truncated;
            // Happens once: when the 13 header bytes are consumed, the compressed data is handed
            // over whole.
            if (stream_.avail_in == 0 && !fed_data_) {
                stream_.next_in = reinterpret_cast<const std::uint8_t*>(compressed_.data());
                stream_.avail_in = compressed_.size();
                fed_data_ = true;
            }
            std::size_t target = decode_target(n, out_.size());
            if (target <= out_.size())
                return Supply::truncated;
            std::size_t before = out_.size();
            out_.resize(target);
            stream_.next_out = reinterpret_cast<std::uint8_t*>(out_.data() + before);
            stream_.avail_out = target - before;
            lzma_ret rc = lzma_code(&stream_, LZMA_RUN);
            out_.resize(target - stream_.avail_out);
            if (rc == LZMA_STREAM_END) {
                ended_ = true;
            } else if (rc == LZMA_OK) {
                // With no new output, no input left and the data already fed, nothing more can
                // come.
                if (out_.size() == before && stream_.avail_in == 0 && fed_data_)
                    return Supply::truncated;
            } else if (rc == LZMA_BUF_ERROR) {
                return Supply::truncated;
            } else {
                error_ = "LZMA data damaged (code " + std::to_string(static_cast<int>(rc)) + ")";
                return Supply::damaged;
            }
        }
        return Supply::ok;
    }
    const unsigned char* data() const override { return reinterpret_cast<const unsigned char*>(out_.data()); }
    std::string detail() const override { return error_; }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    unsigned char header_[13]{};
    // A view into the caller's prefix, past the 17-byte ZWS preamble.
    std::string_view compressed_;
    bool fed_data_ = false;
    bool ready_ = false;
    bool ended_ = false;
    std::string out_;
    std::string error_;
};
#endif

MovieReading failed(std::string why) { return {std::nullopt, std::move(why)}; }

// Builds the one-line reason for a failed ensure(), naming what was being read. A damaged supply
// appends the decoder's message after a colon when there is one. Every other supply reads as
// truncated; callers pass only non-ok values.
std::string why_not(Supply supply, const Body& body, const char* needed)
{
    if (supply == Supply::damaged)
        return "damaged compressed data before the end of " + std::string(needed) +
               (body.detail().empty() ? "" : ": " + body.detail());
    return "truncated: the file ends inside " + std::string(needed);
}

// The signed field of `bits` bits at bit `at` of `p`, big-endian bit order.
std::int32_t signed_bits(const unsigned char* p, std::size_t at, unsigned bits)
{
    // The bits are read most significant first, straddling byte boundaries as needed.
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i, ++at)
        value = value << 1 | ((p[at / 8] >> (7 - at % 8)) & 1u);
    // Sign extension: with bits = 3, a raw 0b110 has its top bit set, so every bit above the third
    // is set, giving 0xFFFFFFFE, which is -2. bits = 0 yields 0, and 32 needs no extension, so
    // that shift is never made.
    if (bits > 0 && bits < 32 && (value >> (bits - 1)) & 1u)
        value |= ~std::uint32_t(0) << bits;
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool movie_lzma_available()
{
#ifdef QZ_HAVE_LZMA
    return true;
#else
    return false;
#endif
}

MovieReading read_movie_header(std::string_view prefix, std::uint64_t file_length)
{
    // The compare uses min(size, 3) bytes, so a prefix as short as "CW" still matches and then
    // fails below as truncated rather than as not a movie.
    static const char* const kSignatures[] = {"FWS", "CWS", "ZWS"};
    const char* signature = nullptr;
    for (const char* s : kSignatures)
        if (!prefix.empty() && std::memcmp(prefix.data(), s, std::min<std::size_t>(prefix.size(), 3)) == 0)
            signature = s;
    if (!signature)
        return failed("not a Flash movie: it does not begin with FWS, CWS or ZWS");
    // The preamble is the 3-byte signature, a version byte and a 4-byte little-endian length.
    if (prefix.size() < 8)
        return failed("truncated: " + std::to_string(prefix.size()) + " bytes, where the header alone needs 8");

    const auto* bytes = reinterpret_cast<const unsigned char*>(prefix.data());
    MovieHeader header;
    header.signature = signature;
    header.version = bytes[3];
    header.declared_length = le32(bytes + 4);
    header.file_length = file_length;

    std::unique_ptr<Body> body;
    // The choice follows the signature: FWS reads the bytes as they are, CWS inflates them with
    // zlib, and ZWS inflates them with LZMA.
    if (header.signature == "FWS") {
        body = std::make_unique<PlainBody>(prefix.substr(8));
    } else if (header.signature == "CWS") {
        body = std::make_unique<ZlibBody>(prefix.substr(8));
    } else {
        if (prefix.size() < 17)
            return failed("truncated: " + std::to_string(prefix.size()) + " bytes, where a ZWS header needs 17");
#ifdef QZ_HAVE_LZMA
        // ZWS layout: the 8-byte preamble, then the compressed length at byte 8, the 5 property
        // bytes at 12, and the data from byte 17.
        std::uint32_t compressed = le32(bytes + 8);
        // The check is against the whole file, not just the prefix, and runs in 64 bits so that 17
        // plus 0xFFFFFFFF cannot wrap.
        if (file_length < 17 + std::uint64_t(compressed))
            return failed("truncated: the LZMA data should be " + std::to_string(compressed) + " bytes, the file has " +
                          std::to_string(file_length - 17));
        body = std::make_unique<LzmaBody>(prefix.substr(12, 5), prefix.substr(17));
#else
        return failed("ZWS (LZMA) movie: this build cannot inflate LZMA, so its header is not read");
#endif
    }

    // The stage rectangle's first 5 bits give the width of each of its four fields.
    Supply supply = body->ensure(1);
    if (supply != Supply::ok)
        return failed(why_not(supply, *body, "the stage size"));
    unsigned bits = body->data()[0] >> 3;
    // 5 bits plus four fields, rounded up to whole bytes; for example, 15-bit fields give 65 bits,
    // so (65 + 7) / 8 = 9 bytes.
    std::size_t rect_bytes = (5 + 4 * bits + 7) / 8;
    // The 4 extra bytes are the 8.8 frame rate and the 16-bit frame count that follow the
    // rectangle.
    if ((supply = body->ensure(rect_bytes + 4)) != Supply::ok)
        return failed(why_not(supply, *body, "the stage size, frame rate and count"));
    const unsigned char* p = body->data();
    header.x_min = signed_bits(p, 5, bits);
    header.x_max = signed_bits(p, 5 + bits, bits);
    header.y_min = signed_bits(p, 5 + 2 * bits, bits);
    header.y_max = signed_bits(p, 5 + 3 * bits, bits);
    header.frame_rate = le16(p + rect_bytes) / 256.0;
    header.frame_count = le16(p + rect_bytes + 2);

    // The preamble is counted too; with a 9-byte rectangle this gives 8 + 9 + 4 = 21.
    std::size_t header_end = 8 + rect_bytes + 4;
    if (header.declared_length < header_end)
        return failed("not a Flash movie: it declares " + std::to_string(header.declared_length) +
                      " bytes, fewer than its own header (" + std::to_string(header_end) + ")");
    // Only an uncompressed movie's declared length can be held against the file's size; a
    // compressed file is expected to be shorter than what it declares.
    if (header.signature == "FWS" && file_length < header.declared_length)
        return failed("truncated: the movie declares " + std::to_string(header.declared_length) +
                      " bytes, the file has " + std::to_string(file_length));

    // The background colour counts when it is the first tag that describes
    // the movie; the file attributes and metadata may come before it.
    std::size_t at = rect_bytes + 4;
    const bool whole = prefix.size() == file_length || header.signature != "FWS";
    // At most 16 tags are looked at, and only those starting inside the 64 KiB window; a larger
    // tag that is skipped moves `at` past the window and ends the scan.
    for (int tags = 0; tags < 16 && at + 2 <= kTagWindow; ++tags) {
        supply = body->ensure(at + 2);
        if (supply != Supply::ok)
            break;
        // The upper 10 bits are the tag code and the lower 6 the length. For example, bytes 43 02
        // give 0x0243: code 9, length 3. A length of 0x3F means a 32-bit length follows.
        std::uint16_t code_length = le16(body->data() + at);
        int code = code_length >> 6;
        std::size_t length = code_length & 0x3F;
        std::size_t head = 2;
        if (length == 0x3F) {
            if ((supply = body->ensure(at + 6)) != Supply::ok)
                break;
            length = le32(body->data() + at + 2);
            head = 6;
        }
        // Only the first FileAttributes tag is taken. Up to 4 of its bytes are read little-endian,
        // and a shorter tag simply gives fewer flag bytes.
        if (code == kTagFileAttributes && !header.file_attributes) {
            std::size_t size = std::min<std::size_t>(length, 4);
            if ((supply = body->ensure(at + head + size)) != Supply::ok)
                break;
            std::uint32_t flags = 0;
            for (std::size_t i = 0; i < size; ++i)
                flags |= std::uint32_t(body->data()[at + head + i]) << (8 * i);
            header.file_attributes = flags;
        }
        // FileAttributes and metadata are stepped over so that the scan can reach the next tag.
        if (code == kTagFileAttributes || code == kTagMetadata) {
            at += head + length;
            continue;
        }
        // Any other tag, whether it carries the colour or not, ends the scan.
        if (code == kTagSetBackgroundColor && length >= 3 && (supply = body->ensure(at + head + 3)) == Supply::ok) {
            const unsigned char* rgb = body->data() + at + head;
            // Packed as 0xRRGGBB.
            header.background = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
        }
        break;
    }
    // In a compressed movie, running out inside the first tags fails the reading. In FWS it only
    // leaves the colour or attributes unknown.
    if (supply == Supply::truncated && whole && header.signature != "FWS")
        return failed("truncated: the compressed data ends inside the first tags");
    // Damage anywhere in the decoded window fails the reading, even when the stage and frames were
    // already read.
    if (supply == Supply::damaged)
        return failed(why_not(supply, *body, "the first tags"));
    return {std::move(header), {}};
}

// Each named bit is cleared once listed, and whatever remains is shown in hex. For example, 0x09
// gives ActionScript3 and UseNetwork, and 0x88 gives ActionScript3 and 0x80.
std::vector<std::string> file_attribute_names(std::uint32_t flags)
{
    static const struct {
        std::uint32_t bit;
        const char* name;
    } kNames[] = {
        {0x40, "UseDirectBlit"},
        {0x20, "UseGPU"},
        {0x10, "HasMetadata"},
        {MovieHeader::kFileAttributeActionScript3, "ActionScript3"},
        {0x04, "SuppressCrossDomainCaching"},
        {0x02, "SWFRelativeURLs"},
        {0x01, "UseNetwork"},
    };
    std::vector<std::string> names;
    for (const auto& n : kNames)
        if (flags & n.bit) {
            names.emplace_back(n.name);
            flags &= ~n.bit;
        }
    if (flags) {
        // 16 bytes hold "0x", eight hex digits and the terminator.
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%X", static_cast<unsigned>(flags));
        names.emplace_back(rest);
    }
    return names;
}

namespace {

// Both the scratch output buffer and the largest piece of input handed to zlib at once.
constexpr std::size_t kCountChunk = std::size_t(64) << 10;

// Counts what one compressed body inflates to; the bytes themselves are
// written over and over into one scratch buffer.
class Inflater {
public:
    virtual ~Inflater() = default;
    // False once the stream has ended or broken: later bytes are ignored.
    virtual bool feed(std::string_view bytes, std::uint64_t& count, std::string& damage) = 0;
    // The body ended where its bytes did: a stream that has not yet ended is
    // cut, unless its format lets it end without a marker.
    virtual void close(std::uint64_t count, std::string& damage) = 0;
    // Keeps what is inflated in `out` too, up to `limit` bytes in all.
    void keep_into(std::string& out, std::uint64_t limit)
    {
        // `out` is not owned; it must outlive every feed() made after this call.
        keep_ = &out;
        keep_limit_ = limit;
    }

protected:
    // False with `damage` set when the kept bytes would pass their limit.
    bool keep(const void* data, std::size_t size, std::string& damage)
    {
        if (!keep_)
            return true;
        // All or nothing: with a limit of 100 and 50 bytes kept, 60 more fail without any of them
        // being appended.
        if (keep_->size() + size > keep_limit_) {
            damage = "it inflates to more than " + std::to_string(keep_limit_) + " bytes";
            return false;
        }
        keep_->append(static_cast<const char*>(data), size);
        return true;
    }

private:
    std::string* keep_ = nullptr;
    std::uint64_t keep_limit_ = 0;
};

class ZlibInflater final : public Inflater {
public:
    ZlibInflater() { ready_ = inflateInit(&stream_) == Z_OK; }
    ~ZlibInflater() override
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    bool feed(std::string_view bytes, std::uint64_t& count, std::string& damage) override
    {
        if (!ready_) {
            damage = "zlib cannot start";
            return false;
        }
        // One chunk at a time: avail_in is 32 bits wide.
        while (!bytes.empty()) {
            // Input is handed over in pieces of at most 64 KiB so that the size fits in avail_in.
            std::size_t part = std::min(bytes.size(), kCountChunk);
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            stream_.avail_in = static_cast<uInt>(part);
            bytes.remove_prefix(part);
            // A full scratch buffer may leave output still held back.
            do {
                stream_.next_out = scratch_;
                stream_.avail_out = sizeof scratch_;
                // Z_NO_FLUSH lets zlib hold output back; the do-while loop drains it.
                int rc = inflate(&stream_, Z_NO_FLUSH);
                const std::size_t made = sizeof scratch_ - stream_.avail_out;
                // The count includes the output of the round that stops, so that bytes produced
                // just before an error or the end are not lost.
                count += made;
                if (!keep(scratch_, made, damage))
                    return false;
                if (rc == Z_STREAM_END) {
                    // Bytes after the end of the stream are neither inflated nor counted, because
                    // the caller drops the inflater when feed returns false.
                    ended_ = true;
                    return false;
                }
                // Z_BUF_ERROR only means no progress with this input, which is normal between two
                // feeds.
                if (rc != Z_OK && rc != Z_BUF_ERROR) {
                    damage = std::string("the zlib data is damaged (") +
                             (stream_.msg ? stream_.msg : "inflate failed") + ")";
                    return false;
                }
                // The count is checked after each scratch buffer, so it may pass kCountLimit by up
                // to 64 KiB before stopping.
                if (count > MovieCounter::kCountLimit) {
                    damage = "it inflates to more than 4 GiB; counting stopped there";
                    return false;
                }
            } while (stream_.avail_in > 0 || stream_.avail_out == 0);
        }
        return true;
    }
    void close(std::uint64_t, std::string& damage) override
    {
        // An earlier damage message is kept; the stream is reported as cut only when nothing else
        // went wrong and it never reached its end.
        if (!ended_ && damage.empty())
            damage = "the zlib data ends before its end of stream";
    }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    Bytef scratch_[kCountChunk]{};
};

#ifdef QZ_HAVE_LZMA
class LzmaInflater final : public Inflater {
public:
    // `props` are the 5 property bytes; `expected` what the header declares
    // the body to be, which also bounds the dictionary: none larger is ever
    // needed, and a movie cannot make it allocate gigabytes.
    LzmaInflater(std::string_view props, std::uint64_t expected) : expected_(expected)
    {
        unsigned char header[13];
        std::memcpy(header, props.data(), 5);
        std::uint64_t dict = le32(header + 1);
        // The dictionary is capped at the declared body size (at least 4096) and at 256 MiB. For
        // example, properties asking for 16 MiB with 50000 bytes expected give 50000; with 1000
        // expected they give 4096.
        dict = std::min({dict, std::max<std::uint64_t>(expected, 4096), std::uint64_t(256) << 20});
        for (int i = 0; i < 4; ++i)
            header[1 + i] = static_cast<unsigned char>(dict >> (8 * i));
        std::memset(header + 5, 0xFF, 8);  // size unknown: the real one is what is counted
        // The memory limit of 320 MiB leaves room above the 256 MiB dictionary cap.
        ready_ = lzma_alone_decoder(&stream_, std::uint64_t(320) << 20) == LZMA_OK;
        std::uint64_t ignored = 0;
        std::string damage;
        if (ready_)
            run(std::string_view(reinterpret_cast<const char*>(header), sizeof header), ignored, damage);
    }
    ~LzmaInflater() override { lzma_end(&stream_); }
    LzmaInflater(const LzmaInflater&) = delete;
    LzmaInflater& operator=(const LzmaInflater&) = delete;

    bool feed(std::string_view bytes, std::uint64_t& count, std::string& damage) override
    {
        if (!ready_) {
            damage = "LZMA cannot start";
            return false;
        }
        return run(bytes, count, damage);
    }
    void close(std::uint64_t count, std::string& damage) override
    {
        // Some encoders write no end marker: then the body is whole when it
        // holds what the header declares.
        if (!ended_ && damage.empty() && count != expected_)
            damage = "the LZMA data ends before its end of stream";
    }

private:
    bool run(std::string_view bytes, std::uint64_t& count, std::string& damage)
    {
        stream_.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // liblzma's avail_in is a size_t, so all the bytes go in at once without the chunking zlib
        // needs.
        stream_.avail_in = bytes.size();
        // A full scratch buffer may leave output still held back.
        do {
            stream_.next_out = scratch_;
            stream_.avail_out = sizeof scratch_;
            lzma_ret rc = lzma_code(&stream_, LZMA_RUN);
            const std::size_t made = sizeof scratch_ - stream_.avail_out;
            count += made;
            if (!keep(scratch_, made, damage))
                return false;
            if (rc == LZMA_STREAM_END) {
                ended_ = true;
                return false;
            }
            if (rc != LZMA_OK) {
                damage = "the LZMA data is damaged (code " + std::to_string(static_cast<int>(rc)) + ")";
                return false;
            }
            if (count > MovieCounter::kCountLimit) {
                damage = "it inflates to more than 4 GiB; counting stopped there";
                return false;
            }
        } while (stream_.avail_in > 0 || stream_.avail_out == 0);
        return true;
    }

    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::uint64_t expected_;
    bool ready_ = false;
    bool ended_ = false;
    std::uint8_t scratch_[kCountChunk]{};
};
#endif

}  // namespace

struct MovieCounter::State {
    // It holds 8 bytes, or 17 for ZWS, whose preamble carries the compressed length and
    // properties.
    std::string head;  // the preamble, until the body's kind is known
    std::uint64_t file_length = 0;
    bool movie = false;
    bool decided = false;
    bool plain = false;
    // Also null for FWS, for anything that is not a movie, and for ZWS in a build without LZMA.
    std::unique_ptr<Inflater> inflater;  // null once the stream ended or broke
    std::uint64_t body_left = 0;         // ZWS: compressed bytes still to come
    bool bounded = false;                // whether body_left applies
    std::uint64_t count = 0;
    std::string damage;

    void decide()
    {
        decided = true;
        auto signature = head.substr(0, 3);
        movie = signature == "FWS" || signature == "CWS" || signature == "ZWS";
        if (!movie)
            return;
        plain = signature == "FWS";
        const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
        if (signature == "CWS") {
            inflater = std::make_unique<ZlibInflater>();
        } else if (signature == "ZWS") {
#ifdef QZ_HAVE_LZMA
            // The declared length includes the 8-byte preamble, so the body is expected to be
            // declared - 8. For example, 5000 gives 4992; anything under 8 gives 0.
            std::uint32_t declared = le32(bytes + 4);
            inflater =
                std::make_unique<LzmaInflater>(std::string_view(head).substr(12, 5), declared < 8 ? 0 : declared - 8);
            // The compressed length field; the bytes that follow it past this length are not fed.
            body_left = le32(bytes + 8);
            bounded = true;
#else
            (void)bytes;
#endif
        }
    }

    void body(std::string_view bytes)
    {
        if (bounded) {
            // For example, with 10 bytes left and a 25-byte chunk, 10 are fed and body_left drops
            // to 0, so later chunks become empty.
            bytes = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), body_left)));
            body_left -= bytes.size();
        }
        // Once feed() says stop, the inflater is dropped, so later bytes cost nothing and do not
        // change the count.
        if (inflater && !bytes.empty() && !inflater->feed(bytes, count, damage))
            inflater.reset();
    }
};

MovieCounter::MovieCounter() : state_(std::make_unique<State>()) {}
MovieCounter::~MovieCounter() = default;
MovieCounter::MovieCounter(MovieCounter&&) noexcept = default;
MovieCounter& MovieCounter::operator=(MovieCounter&&) noexcept = default;

void MovieCounter::update(std::string_view bytes)
{
    State& s = *state_;
    // Every byte counts toward the file's length, the preamble included.
    s.file_length += bytes.size();
    if (!s.decided) {
        // ZWS keeps its compressed length and properties before the body.
        std::size_t need = s.head.size() >= 3 && s.head.compare(0, 3, "ZWS") == 0 ? 17 : 8;
        while (!bytes.empty() && s.head.size() < need) {
            s.head += bytes.front();
            bytes.remove_prefix(1);
            if (s.head.size() == 3 && s.head == "ZWS")
                need = 17;
        }
        // A file that ends before its preamble is complete is never decided, and finish() then
        // reports only its length.
        if (s.head.size() < need)
            return;
        s.decide();
    }
    // Whatever the loop left in `bytes` is already body, so it goes straight to the inflater.
    if (s.movie)
        s.body(bytes);
}

MovieContent MovieCounter::finish()
{
    State& s = *state_;
    MovieContent content;
    content.file_length = s.file_length;
    if (!s.decided || !s.movie)
        return content;
    // An uncompressed movie is its own uncompressed length.
    if (s.plain) {
        content.uncompressed_length = s.file_length;
        return content;
    }
    if (!movie_lzma_available() && s.head.compare(0, 3, "ZWS") == 0)
        return content;
    // A ZWS body shorter than its length field is reported by how much it falls short. For
    // example, a field of 1000 with 900 bytes received gives 100 bytes shorter; otherwise close()
    // judges whether the stream ended.
    if (s.bounded && s.body_left > 0 && s.damage.empty())
        s.damage = "the LZMA data is " + std::to_string(s.body_left) + " bytes shorter than its length field says";
    else if (s.inflater)
        s.inflater->close(s.count, s.damage);
    // The preamble plus everything the body inflated to, even when damaged; damage then marks it
    // as partial.
    content.uncompressed_length = 8 + s.count;
    content.damage = s.damage;
    return content;
}

std::optional<std::string> inflated_movie(std::string_view movie, std::uint64_t limit)
{
    const std::string_view signature = movie.substr(0, 3);
    if (movie.size() < 8 || (signature != "FWS" && signature != "CWS" && signature != "ZWS"))
        return std::nullopt;
    // An FWS movie is returned as it is, length field included.
    if (signature == "FWS")
        return movie.size() <= limit ? std::optional<std::string>(movie) : std::nullopt;
    std::unique_ptr<Inflater> inflater;
    std::string_view body = movie.substr(8);
    if (signature == "CWS") {
        inflater = std::make_unique<ZlibInflater>();
    } else {
#ifdef QZ_HAVE_LZMA
        if (movie.size() < 17)
            return std::nullopt;
        const auto* bytes = reinterpret_cast<const unsigned char*>(movie.data());
        const std::uint32_t declared = le32(bytes + 4);
        inflater = std::make_unique<LzmaInflater>(movie.substr(12, 5), declared < 8 ? 0 : declared - 8);
        // The body is limited to the compressed length field; substr stops at the end of the movie
        // if it is shorter, and close() then judges what came.
        body = movie.substr(17, le32(bytes + 8));
#else
        return std::nullopt;
#endif
    }
    // The result keeps the version byte, and 'F' makes it FWS; for ZWS the length and property
    // bytes are dropped, since only the preamble and the inflated body are kept.
    std::string out(movie.substr(0, 8));
    out[0] = 'F';
    // The 8 preamble bytes already in `out` count toward `limit`, because keep() compares the
    // whole size of `out`.
    inflater->keep_into(out, limit);
    std::uint64_t count = 0;
    std::string damage;
    // The result of feed() is not needed: any failure is carried by `damage`.
    inflater->feed(body, count, damage);
    inflater->close(count, damage);
    if (!damage.empty())
        return std::nullopt;
    // The real length is written little-endian into bytes 4 to 7; for example, 70000 bytes give 70
    // 11 01 00.
    const auto length = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<char>(length >> (8 * i));
    return out;
}

std::vector<std::string> movie_warnings(const MovieHeader& header, const MovieContent* content)
{
    std::vector<std::string> warnings;
    if (header.signature == "CWS" && header.version < 6)
        warnings.push_back("zlib compression (CWS) in a version " + std::to_string(header.version) +
                           " movie: players read it from version 6 on");
    if (header.signature == "ZWS" && header.version < 13)
        warnings.push_back("LZMA compression (ZWS) in a version " + std::to_string(header.version) +
                           " movie: players read it from version 13 on");
    // A compressed movie's real length is known only when it was counted without damage; otherwise
    // the length check is skipped.
    std::optional<std::uint64_t> real;
    if (header.signature == "FWS")
        real = header.file_length;
    else if (content && content->damage.empty())
        real = content->uncompressed_length;
    if (real && *real != header.declared_length)
        warnings.push_back("it declares " + std::to_string(header.declared_length) + " bytes, where it has " +
                           std::to_string(*real) + (header.signature == "FWS" ? "" : " uncompressed"));
    // A rectangle whose maximum does not exceed its minimum has zero or negative width or height.
    if (header.x_max <= header.x_min || header.y_max <= header.y_min) {
        char stage[96];
        std::snprintf(stage, sizeof stage, "the stage has no size: %g x %g px", header.width_px(), header.height_px());
        warnings.emplace_back(stage);
    }
    // The damage message says how far inflating got; value_or(0) covers contents that carry no
    // count.
    if (content && !content->damage.empty())
        warnings.push_back(content->damage + ", after " + std::to_string(content->uncompressed_length.value_or(0)) +
                           " bytes uncompressed");
    return warnings;
}

}  // namespace qz
