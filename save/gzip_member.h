// gzip members over zlib, each compressed as it is written and handed on in
// pieces: a WARC file is one member per record, so that a reader can start
// at any record.
#pragma once

#include <zlib.h>

#include <functional>
#include <string>
#include <string_view>

namespace qz::save {

// Takes compressed bytes as they come; false stops the writer.
using ByteSink = std::function<bool(std::string_view)>;

class GzipWriter {
public:
    explicit GzipWriter(ByteSink sink);
    ~GzipWriter();
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    // Adds to the current member, starting one if none is open.
    bool write(std::string_view bytes);
    // Ends the current member (an empty one if nothing was written).
    bool end_member();
    // Why the last call failed: zlib's reason or the sink's refusal.
    const std::string& error() const { return error_; }

private:
    bool run(int flush);

    ByteSink sink_;
    z_stream stream_{};
    bool ready_ = false;
    std::string error_;
};

}  // namespace qz::save
