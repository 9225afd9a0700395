// File operations on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "file_io.h"

namespace qz::save {

bool read_file_prefix(const std::string& path, std::size_t limit, std::string& prefix, std::uint64_t& length,
                      std::string& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return false;
    }
    prefix.assign(ok ? std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(st.st_size)) : 0, '\0');
    const std::size_t asked = prefix.size();
    std::size_t have = 0;
    while (ok && have < prefix.size()) {
        ssize_t got = ::read(fd, prefix.data() + have, prefix.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    if (!ok)
        error = std::strerror(errno);
    ::close(fd);
    prefix.resize(have);
    // A file that shrank while being read counts as what was there.
    length = have < asked ? have : static_cast<std::uint64_t>(st.st_size);
    return ok;
}

std::FILE* open_for_reading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* open_for_update(const std::string& path, std::string& error, bool& made)
{
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
        fd = ::open(path.c_str(), kFlags);
        // A link to a file not there yet: its target is made, and is not
        // ours to remove by the link's name.
        if (fd < 0 && errno == ENOENT)
            fd = ::open(path.c_str(), kFlags | O_CREAT, 0666);
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        error = "not a regular file";
        return nullptr;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // Two runs adding to one file at once would interleave their records. A
    // file system without locks does not stop a run.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        error = "another run is adding to it";
        return nullptr;
    }
    // O_NONBLOCK kept a FIFO from holding the open; a regular file does not need it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "r+b");
    if (!file) {
        error = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool cut_file(std::FILE* file, std::uint64_t length)
{
    return std::fflush(file) == 0 && ::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0;
}

}  // namespace qz::save
