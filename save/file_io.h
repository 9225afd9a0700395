// The few file operations the commands need, over UTF-8 names (the wide
// calls on Windows, so any name the disk allows can be reached).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qz::save {

// At most `limit` bytes from the start of the file into `prefix`, and the
// file's whole length; false with `error` set when it cannot be read.
bool read_file_prefix(const std::string& path, std::size_t limit, std::string& prefix, std::uint64_t& length,
                      std::string& error);

// fopen(path, "rb") by a UTF-8 name.
std::FILE* open_for_reading(const std::string& path);

// A regular file opened for reading and writing by a UTF-8 name, made when
// absent (`made` says so) and never emptied, and, where the system locks
// files, held by this process alone until it is closed; null with `error`
// when it cannot be, or another process holds it.
std::FILE* open_for_update(const std::string& path, std::string& error, bool& made);

// Removes the file by its UTF-8 name.
bool remove_file(const std::string& path);

// Cuts the file back to its first `length` bytes.
bool cut_file(std::FILE* file, std::uint64_t length);

}  // namespace qz::save
