// The output folder on Windows: wide \\?\ paths, so any name and length the
// disk allows is reached; no step through a link or junction; rename
// without replacing.
#include <windows.h>

#include <cstdio>
#include <random>
#include <vector>

#include "digest.h"
#include "output_folder.h"
#include "wide_names_win.h"

namespace qz::save {
namespace {

std::vector<std::wstring> segments_of(const std::string& name)
{
    std::vector<std::wstring> out;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = name.find('/', start);
        // The same split as on POSIX, with each segment turned from UTF-8 into a wide string.
        out.push_back(wide_from_utf8(name.substr(start, slash == std::string::npos ? slash : slash - start)));
        if (slash == std::string::npos)
            return out;
        start = slash + 1;
    }
}

std::wstring part_leaf()
{
    // Seeded once from random_device on the first call, then shared by every later call.
    static std::mt19937_64 random{std::random_device{}()};
    wchar_t leaf[64];
    // "~" never appears in a final name, so a part can never be taken for one.
    std::swprintf(leaf, 64, L"~qzflash-%016llx.part", static_cast<unsigned long long>(random()));
    return leaf;
}

// True only for an existing folder that is not a reparse point, so junctions and linked folders
// are refused. A failed attribute read counts as not a folder.
bool real_folder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Owns one handle, with INVALID_HANDLE_VALUE as none. CreateFileW returns that value on failure,
// so its result can be tested with operator bool directly.
class OwnedFile {
public:
    explicit OwnedFile(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    OwnedFile(OwnedFile&& o) noexcept : h_(o.release()) {}
    OwnedFile& operator=(OwnedFile&& o) noexcept
    {
        if (this != &o) {
            reset();
            h_ = o.release();
        }
        return *this;
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile() { reset(); }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
    // Gives the handle up without closing it; the move operations use this to pass ownership.
    HANDLE release()
    {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    void reset()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

// The attribute check refuses folders and reparse points before opening.
// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not its target, should one appear between the
// check and the open. The size is compared before any byte is hashed.
bool file_holds(const std::wstring& path, std::uint64_t length, const std::string& sha256)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size) || static_cast<std::uint64_t>(size.QuadPart) != length)
        return false;
    Sha256Stream stream;
    std::vector<char> buffer(1 << 16);
    DWORD got = 0;
    // The loop ends at end of file, when got is 0, or when ReadFile fails. Either way, only the
    // digest comparison decides.
    while (ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got)
        stream.update(buffer.data(), got);
    return hex_of(stream.finish()) == sha256;
}

}  // namespace

// file is the open part, dir the wide path of its folder, and path the part's full path. The
// destructor closes the handle before DeleteFileW, so the delete is not refused while the part is
// still open.
struct PartFile::Handles {
    OwnedFile file;
    std::wstring dir;
    std::wstring path;
    bool committed = false;
    Handles() = default;
    Handles(const Handles&) = delete;  // the part file is removed once
    Handles& operator=(const Handles&) = delete;
    ~Handles()
    {
        file.reset();
        if (!committed && !path.empty())
            DeleteFileW(path.c_str());
    }
};

PartFile::PartFile(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
PartFile::PartFile(PartFile&&) noexcept = default;
PartFile& PartFile::operator=(PartFile&&) noexcept = default;
PartFile::~PartFile() = default;

bool PartFile::write(const void* bytes, std::size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    while (count) {
        DWORD put = 0;
        // Each WriteFile is capped at 1 GiB so the count fits a DWORD. A write of 0 bytes counts
        // as failure, so the loop cannot spin.
        DWORD want = static_cast<DWORD>(count > (1u << 30) ? (1u << 30) : count);
        if (!WriteFile(handles_->file.get(), p, want, &put, nullptr) || put == 0)
            return false;
        p += put;
        count -= put;
    }
    return true;
}

bool PartFile::rewind()
{
    LARGE_INTEGER zero{};
    // SetEndOfFile cuts the file at the current pointer, so the pointer must be moved to the start
    // first.
    return SetFilePointerEx(handles_->file.get(), zero, nullptr, FILE_BEGIN) && SetEndOfFile(handles_->file.get());
}

namespace {

class WinFolder final : public OutputFolder {
public:
    WinFolder(std::wstring root, std::string path) : root_(std::move(root)), path_(std::move(path)) {}

    std::optional<PartFile> create_part(const std::string& name, std::string& error) override
    {
        std::wstring dir;
        if (!walk(segments_of(name), true, dir, error))
            return std::nullopt;
        auto handles = std::make_unique<PartFile::Handles>();
        // CREATE_NEW fails when the name exists, so a file already there is never opened or
        // truncated. Up to 8 random names are tried.
        for (int tries = 0; tries < 8 && !handles->file; ++tries) {
            handles->path = dir + L"\\" + part_leaf();
            handles->file = OwnedFile(CreateFileW(handles->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        if (!handles->file) {
            error = "cannot make a temporary file: " + system_message(GetLastError());
            // Cleared so the destructor does not delete the last path tried, which this call did
            // not create.
            handles->path.clear();
            return std::nullopt;
        }
        // Kept so commit can build its targets in the same folder as the part.
        handles->dir = dir;
        return PartFile(std::move(handles));
    }

    Commit commit(PartFile part, const std::string& name, std::uint64_t length, const std::string& sha256,
                  std::string& final_name, std::string& error) override
    {
        auto& h = part.handles();
        h.file.reset();  // a rename wants the file closed
        for (const std::string& candidate : {name, beside_name(name, sha256)}) {
            // beside_name alters only the last segment, so each target lies beside the part in
            // h.dir.
            std::wstring target = h.dir + L"\\" + segments_of(candidate).back();
            // Identical bytes already at the target make the part redundant. The part is dropped
            // when this call returns.
            if (file_holds(target, length, sha256)) {
                final_name = candidate;
                return Commit::already_there;
            }
            // Without MOVEFILE_REPLACE_EXISTING the rename never replaces.
            if (MoveFileExW(h.path.c_str(), target.c_str(), 0)) {
                h.committed = true;
                final_name = candidate;
                return Commit::saved;
            }
            DWORD code = GetLastError();
            // Either code means the target is taken by other bytes, so the beside name is tried
            // next. Any other code stops the commit.
            if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) {
                error = "cannot name the file: " + system_message(code);
                return Commit::failed;
            }
        }
        error = "both " + name + " and the name beside it hold other bytes";
        return Commit::failed;
    }

    bool holds(const std::string& name, std::uint64_t length, const std::string& sha256) override
    {
        std::wstring dir;
        std::string error;
        // Nothing is made here. A missing folder, a file or a reparse point anywhere along the way
        // gives false.
        return walk(segments_of(name), false, dir, error) &&
               file_holds(dir + L"\\" + segments_of(name).back(), length, sha256);
    }

    Read read_small(const std::string& name, std::string& text) override
    {
        std::wstring path = in_root(name);
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            DWORD code = GetLastError();
            // Only a missing file or folder is absent. Any other failure to read attributes, and
            // below a folder or reparse point, count as unreadable.
            return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Read::absent : Read::unreadable;
        }
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            return Read::unreadable;
        OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file)
            return Read::unreadable;
        text.clear();
        char buffer[1 << 16];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
                return Read::unreadable;
            if (got == 0)
                return Read::whole;
            text.append(buffer, got);
        }
    }

    std::optional<std::string> keep_aside(const std::string& name, std::string& error) override
    {
        std::wstring path = in_root(name);
        // n = 1 tries name.unreadable, then name.unreadable.2 and on, each relative to the root. A
        // taken name moves on to the next n.
        for (int n = 1; n <= kAsideNames; ++n) {
            std::string aside = aside_name(name, n);
            // Without MOVEFILE_REPLACE_EXISTING the rename never replaces.
            if (MoveFileExW(path.c_str(), in_root(aside).c_str(), 0))
                return aside;
            DWORD code = GetLastError();
            if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) {
                error = system_message(code);
                return std::nullopt;
            }
        }
        error = "every name up to " + aside_name(name, kAsideNames) + " is taken";
        return std::nullopt;
    }

    bool write_atomically(const std::string& name, const std::string& content, std::string& error) override
    {
        auto part = create_part(name, error);
        if (!part)
            return false;
        auto& h = part->handles();
        // The bytes are flushed to disk while the handle is still open, before it is closed for
        // the move.
        if (!part->write(content.data(), content.size()) || !FlushFileBuffers(h.file.get())) {
            error = system_message(GetLastError());
            return false;
        }
        h.file.reset();
        std::wstring target = h.dir + L"\\" + segments_of(name).back();
        // Unlike commit, this replaces an existing file of the name. MOVEFILE_WRITE_THROUGH makes
        // the call return only once the move has reached the disk.
        if (!MoveFileExW(h.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = system_message(GetLastError());
            return false;
        }
        h.committed = true;
        return true;
    }

    std::string path_of(const std::string& name) const override
    {
        std::string path = utf8_from_wide(root_.c_str()) + "\\" + name;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

private:
    std::wstring in_root(const std::string& name) const { return root_ + L"\\" + wide_from_utf8(name); }

    // The folder holding the last segment, each step a real folder (made
    // when `make`), never a link or junction.
    bool walk(const std::vector<std::wstring>& segments, bool make, std::wstring& dir, std::string& error)
    {
        // This builds path text only. Each step is checked by attributes rather than held open.
        dir = root_;
        for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
            dir += L"\\" + segments[i];
            if (make)
                CreateDirectoryW(dir.c_str(), nullptr);
            if (!real_folder(dir)) {
                error = "'" + utf8_from_wide(segments[i].c_str()) + "' in the output folder is not a folder of its own";
                return false;
            }
        }
        return true;
    }

    std::wstring root_;
    std::string path_;
};

}  // namespace

std::unique_ptr<OutputFolder> OutputFolder::open(const std::string& path, std::string& error)
{
    // An empty path means the current folder.
    std::wstring wide = wide_from_utf8(path.empty() ? "." : path);
    wchar_t full[32768];
    // 32768 wide characters is the longest path the wide calls take. A result that large or larger
    // means the full path did not fit.
    DWORD n = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
    if (n == 0 || n >= 32768) {
        error = "cannot find the output folder " + path;
        return nullptr;
    }
    std::wstring root = full;
    // Trailing separators are stripped but a drive root like "C:\" is kept. "C:\out\\" becomes
    // "C:\out".
    while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/'))
        root.pop_back();
    // \\?\ lifts the 260-character limit; it wants an absolute path.
    if (root.compare(0, 2, L"\\\\") != 0)
        root = L"\\\\?\\" + root;
    // Starting at 7 skips the drive root of "\\?\C:\". For "\\?\C:\out\sub" it makes "\\?\C:\out"
    // and then the whole path. Errors are ignored, and the attribute check below decides.
    for (std::size_t at = 7; at <= root.size(); ++at)
        if (at == root.size() || root[at] == L'\\')
            CreateDirectoryW(root.substr(0, at).c_str(), nullptr);
    DWORD attributes = GetFileAttributesW(root.c_str());
    // Only a folder is required here, so a link or junction the user named as the output folder
    // itself is accepted.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "cannot open the output folder " + path + ": " + system_message(GetLastError());
        return nullptr;
    }
    return std::make_unique<WinFolder>(root, path);
}
}  // namespace qz::save
