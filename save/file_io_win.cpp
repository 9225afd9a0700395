// File operations on Windows, through the wide calls.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <io.h>

#include "file_io.h"
#include "wide_names_win.h"

namespace qz::save {

bool read_file_prefix(const std::string& path, std::size_t limit, std::string& prefix, std::uint64_t& length,
                      std::string& error)
{
    // Others may still read or delete the file while it is open here; writers are shut out while
    // the prefix is read.
    HANDLE file = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = system_message(GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != 0;
    // Only min(limit, size) bytes are set aside: a 10000-byte file with limit 4096 gives a
    // 4096-byte prefix and length 10000.
    prefix.assign(ok ? static_cast<std::size_t>(std::min<std::uint64_t>(limit, size.QuadPart)) : 0, '\0');
    const std::size_t asked = prefix.size();
    std::size_t have = 0;
    while (ok && have < asked) {
        DWORD got = 0;
        // ReadFile counts in 32-bit DWORDs, so reads go 1 MiB at a time.
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(asked - have, 1u << 20));
        ok = ReadFile(file, prefix.data() + have, want, &got, nullptr) != 0;
        // Zero bytes read means the end came early because the file shrank, and the loop stops
        // short.
        if (!ok || got == 0)
            break;
        have += got;
    }
    if (!ok)
        error = system_message(GetLastError());
    CloseHandle(file);
    prefix.resize(have);
    // A shrunk file counts as what was read: 1000 bytes left against 4096 asked gives length 1000.
    length = have < asked ? have : static_cast<std::uint64_t>(size.QuadPart);
    return ok;
}

std::FILE* open_for_reading(const std::string& path) { return _wfopen(wide_from_utf8(path).c_str(), L"rb"); }

std::FILE* open_for_update(const std::string& path, std::string& error, bool& made)
{
    std::wstring name = wide_from_utf8(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "not a regular file";
        return nullptr;
    }
    // r+b opens an existing file without emptying it; only when that fails is the file made with
    // w+b.
    std::FILE* file = _wfopen(name.c_str(), L"r+b");
    made = !file;
    if (made)
        file = _wfopen(name.c_str(), L"w+b");  // absent: made empty
    if (!file)
        error = system_message(GetLastError());
    return file;
}

bool remove_file(const std::string& path) { return DeleteFileW(wide_from_utf8(path).c_str()) != 0; }

bool cut_file(std::FILE* file, std::uint64_t length)
{
    // Flushing first writes out buffered bytes, which would otherwise land after the cut and
    // lengthen the file again.
    return std::fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<long long>(length)) == 0;
}

}  // namespace qz::save
