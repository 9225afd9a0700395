// A movie's header read from a file on disk, and what info shows of it.
#include "movie_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "file_io.h"

namespace qz::save {

// Reads only the first kMovieHeaderWindow bytes plus the file's total length. This is enough to
// compare the header's declared length with the file without reading the whole movie.
MovieReading read_movie_file(const std::string& path)
{
    std::string error;
    std::string prefix;
    std::uint64_t length = 0;
    if (!read_file_prefix(path, kMovieHeaderWindow, prefix, length, error))
        return {std::nullopt, "cannot read it: " + error};
    return read_movie_header(prefix, length);
}

namespace {

// %g drops trailing zeros: 550 prints as "550" and 24.5 as "24.5".
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// The frame count takes "frame" for exactly 1 and "frames" otherwise. The background is added only
// when the header has one.
std::string describe_header(const MovieHeader& header)
{
    std::string line = header.signature + " version " + std::to_string(header.version) + ", declared " +
                       std::to_string(header.declared_length) + " bytes, file " + std::to_string(header.file_length) +
                       " bytes, stage " + number(header.width_px()) + " x " + number(header.height_px()) + " px, " +
                       number(header.frame_rate) + " fps, " + std::to_string(header.frame_count) +
                       (header.frame_count == 1 ? " frame" : " frames");
    if (header.background) {
        char rgb[40];
        std::snprintf(rgb, sizeof rgb, ", background #%06X", static_cast<unsigned>(*header.background));
        line += rgb;
    }
    return line;
}

namespace {

// Feeds `chunk` to the digest and the counter, keeping the first bytes for
// the header.
struct Examiner {
    Sha256Stream digest;
    MovieCounter counter;
    std::string prefix;

    void update(std::string_view chunk)
    {
        digest.update(chunk.data(), chunk.size());
        counter.update(chunk);
        if (prefix.size() < kMovieHeaderWindow)
            prefix.append(chunk.substr(0, kMovieHeaderWindow - prefix.size()));
    }

    MovieFacts finish()
    {
        MovieFacts facts;
        facts.content = counter.finish();
        facts.sha256 = digest.finish();
        // The header comes from the kept prefix, but the file length comes from the counter over
        // every byte. Warnings are made only when the header parses.
        facts.reading = read_movie_header(prefix, facts.content.file_length);
        if (facts.reading.header)
            facts.warnings = movie_warnings(*facts.reading.header, &facts.content);
        return facts;
    }
};

}  // namespace

MovieFacts examine_movie_file(const std::string& path)
{
    MovieFacts facts;
    // The prefix read first refuses what is not a regular file (a FIFO or a
    // device would never end), and what is no movie is not read further.
    facts.reading = read_movie_file(path);
    if (!facts.reading.header)
        return facts;
    // The file is closed with fclose on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_for_reading(path), std::fclose);
    if (!file)
        return {{std::nullopt, std::string("cannot read it: ") + std::strerror(errno)}, {}, {}, {}};
    Examiner examiner;
    std::string chunk(std::size_t(64) << 10, '\0');
    for (;;) {
        std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        examiner.update(std::string_view(chunk.data(), got));
        // A short read means end of file or an error; ferror below tells the two apart. An empty
        // file gives one read of 0 bytes.
        if (got < chunk.size())
            break;
    }
    if (std::ferror(file.get()))
        return {{std::nullopt, std::string("cannot read it: ") + std::strerror(errno)}, {}, {}, {}};
    // The examiner's reading replaces the one taken from the prefix above, and adds the counts,
    // the digest and the warnings.
    return examiner.finish();
}

// The same examination over bytes already in memory. No file checks apply, and an empty view is
// passed on as it is.
MovieFacts examine_movie_bytes(std::string_view bytes)
{
    Examiner examiner;
    examiner.update(bytes);
    return examiner.finish();
}

std::vector<std::string> describe_facts(const MovieFacts& facts)
{
    std::vector<std::string> lines;
    // Without a parsed header, there is nothing to describe.
    if (!facts.reading.header)
        return lines;
    const MovieHeader& header = *facts.reading.header;
    std::string machine = header.actionscript3() ? "ActionScript: AVM2" : "ActionScript: AVM1";
    if (!header.file_attributes) {
        machine += " (no FileAttributes)";
    } else {
        std::string names;
        for (const auto& name : file_attribute_names(*header.file_attributes))
            names += (names.empty() ? "" : ", ") + name;
        machine += " (FileAttributes: " + (names.empty() ? std::string("none") : names) + ")";
    }
    lines.push_back(machine);
    std::string size = "size: " + std::to_string(facts.content.file_length) + " bytes in the file, ";
    if (facts.content.uncompressed_length)
        size += std::to_string(*facts.content.uncompressed_length) + " uncompressed";
    else
        size += "uncompressed unknown (this build cannot inflate LZMA)";
    // The note applies only when an uncompressed length was found and damage was recorded.
    if (facts.content.uncompressed_length && !facts.content.damage.empty())
        size += " before the damage";
    lines.push_back(size);
    if (facts.sha256)
        lines.push_back("SHA-256: " + hex_of(*facts.sha256));
    for (const auto& warning : facts.warnings)
        lines.push_back("warning: " + warning);
    return lines;
}

}  // namespace qz::save
