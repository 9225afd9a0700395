// The WARC tests' reading of a file of gzip members: each inflated on its
// own, so that a member holding more or less than one record shows.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

// Each member's bytes, in order; reading stops (with a failure) at a member
// that does not end.
inline std::vector<std::string> gzip_members(const std::string& gz)
{
    std::vector<std::string> members;
    std::size_t at = 0;
    while (at < gz.size()) {
        z_stream z{};
        EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data() + at));
        z.avail_in = static_cast<uInt>(gz.size() - at);
        std::string out;
        int rc = Z_OK;
        while (rc == Z_OK) {
            char buf[4096];
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            rc = inflate(&z, Z_NO_FLUSH);
            out.append(buf, sizeof buf - z.avail_out);
        }
        EXPECT_EQ(rc, Z_STREAM_END);
        at = gz.size() - z.avail_in;
        inflateEnd(&z);
        if (rc != Z_STREAM_END)
            break;
        members.push_back(std::move(out));
    }
    return members;
}
