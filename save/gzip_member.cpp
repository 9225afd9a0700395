// gzip members over zlib's deflate, reset between members.
#include "gzip_member.h"

namespace qz::save {

GzipWriter::GzipWriter(ByteSink sink) : sink_(std::move(sink))
{
    // 15 + 16: a gzip wrapper around a 32 KiB window.
    ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!ready_)
        error_ = "zlib cannot start";
}

GzipWriter::~GzipWriter()
{
    if (ready_)
        deflateEnd(&stream_);
}

bool GzipWriter::run(int flush)
{
    unsigned char out[16384];
    for (;;) {
        stream_.next_out = out;
        stream_.avail_out = sizeof out;
        int rc = deflate(&stream_, flush);
        if (rc == Z_STREAM_ERROR) {
            error_ = "zlib failed";
            return false;
        }
        std::size_t made = sizeof out - stream_.avail_out;
        if (made && !sink_(std::string_view(reinterpret_cast<const char*>(out), made))) {
            error_ = "the output refused the bytes";
            return false;
        }
        // Done when deflate left room: it has nothing more to say for now.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : stream_.avail_out != 0)
            return true;
    }
}

bool GzipWriter::write(std::string_view bytes)
{
    if (!ready_)
        return false;
    while (!bytes.empty()) {
        // avail_in is 32 bits wide.
        std::size_t part = bytes.size() < 0x40000000 ? bytes.size() : 0x40000000;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(part);
        bytes.remove_prefix(part);
        if (!run(Z_NO_FLUSH))
            return false;
    }
    return true;
}

bool GzipWriter::end_member()
{
    if (!ready_)
        return false;
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    bool ok = run(Z_FINISH);
    deflateReset(&stream_);
    return ok;
}

}  // namespace qz::save
