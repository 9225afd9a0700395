// libFuzzer target of the movie header reader: any bytes, read as a whole
// file and as the prefix of a longer one; never a read past them, always a
// header or a one-line reason. The whole-movie counter takes them in two
// chunks and agrees on the length; its warnings are one line each.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "movie_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::uint64_t file_length : {std::uint64_t(size), std::uint64_t(size) + 4096}) {
        qz::MovieReading r = qz::read_movie_header(bytes, file_length);
        if (r.header.has_value() == !r.failure.empty())
            std::abort();
        if (r.failure.find('\n') != std::string::npos)
            std::abort();
        if (r.header && r.header->file_length != file_length)
            std::abort();
    }
    qz::MovieCounter counter;
    counter.update(bytes.substr(0, size / 2));
    counter.update(bytes.substr(size / 2));
    qz::MovieContent content = counter.finish();
    if (content.file_length != size)
        std::abort();
    qz::MovieReading whole = qz::read_movie_header(bytes, size);
    if (whole.header)
        for (const auto& warning : qz::movie_warnings(*whole.header, &content))
            if (warning.empty() || warning.find('\n') != std::string::npos)
                std::abort();
    return 0;
}
