// libFuzzer target of the reading that finds where a WARC stops being whole
// before a save run adds to it, and cuts the rest away. Two kinds of input:
// - WARC-like files built from the input, each record a gzip member of its
//   own, then cut short or with one byte changed. Cut short, the answer must
//   be exactly the end of the last member before the cut: a byte more loses
//   the next run's records to a torn one, a byte less cuts a whole record.
// - Any bytes as a file.
// Either way the answer is the same however the file is handed over in
// pieces, never past its end, and reading only that much again finds
// nothing torn.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gzip_member.h"
#include "warc_file.h"

namespace {

std::optional<std::uint64_t> whole_in_pieces(std::string_view file, std::size_t piece)
{
    std::size_t at = 0;
    std::string error;
    auto whole = qz::save::whole_warc_length(
        [&]() -> std::string_view {
            std::string_view next = file.substr(at, piece);
            at += next.size();
            return next;
        },
        error);
    if (!whole && (error.empty() || error.find('\n') != std::string::npos))
        std::abort();
    return whole;
}

// The answer for `file` in pieces of every size given, all alike.
std::optional<std::uint64_t> whole_length(std::string_view file, std::size_t piece)
{
    const std::optional<std::uint64_t> at_once = whole_in_pieces(file, file.size() + 1);
    if (whole_in_pieces(file, piece) != at_once || whole_in_pieces(file, 1) != at_once)
        std::abort();
    if (at_once) {
        if (*at_once > file.size())
            std::abort();
        if (whole_in_pieces(file.substr(0, *at_once), piece) != at_once)
            std::abort();
    }
    return at_once;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 4096);
    if (!input.ConsumeBool()) {
        std::string bytes = input.ConsumeRemainingBytesAsString();
        whole_length(bytes, piece);
        return 0;
    }

    std::string file;
    qz::save::GzipWriter writer([&file](std::string_view bytes) {
        file.append(bytes);
        return true;
    });
    std::vector<std::size_t> ends;  // where each member ends
    const int records = input.ConsumeIntegralInRange(1, 8);
    for (int i = 0; i < records; ++i) {
        const std::string block = "WARC/" + input.ConsumeRandomLengthString(2048);
        if (!writer.write(block) || !writer.end_member())
            std::abort();
        ends.push_back(file.size());
    }
    const std::size_t cut = input.ConsumeIntegralInRange<std::size_t>(0, file.size());
    const bool change = input.ConsumeBool();
    if (!change) {
        std::size_t expected = 0;
        for (std::size_t end : ends)
            if (end <= cut)
                expected = end;
        if (whole_length(std::string_view(file).substr(0, cut), piece) != std::optional<std::uint64_t>(expected))
            std::abort();
        return 0;
    }
    // One byte changed anywhere: refused, or no more than the file.
    if (cut < file.size())
        file[cut] = static_cast<char>(file[cut] ^ input.ConsumeIntegralInRange<int>(1, 255));
    whole_length(file, piece);
    return 0;
}
