// rows, query and search: the search core's answers as text or JSON.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_options.h"
#include "commands.h"
#include "printable.h"
#include "extract.h"
#include "fetch.h"
#include "file_io.h"
#include "json_out.h"
#include "json_print.h"
#include "query.h"
#include "page_source.h"
#include "text.h"

namespace qz::cli {
using namespace save;
namespace {

// Keeps the rows as the list would hold them: number and address bytes.
class CollectedRows final : public ResultRows {
public:
    // The number is the text given to insert_row; the address is the text set in column 1.
    struct Row {
        std::string number;
        std::string address;
    };
    std::vector<Row> rows;

    int row_count() override { return static_cast<int>(rows.size()); }
    // Only appends are accepted: any index other than the current count gives -1 and adds nothing,
    // so rows keep the order they came in.
    int insert_row(int index, const char* text) override
    {
        if (index != row_count())
            return -1;
        rows.push_back({text, {}});
        return index;
    }
    // Only column 1 is kept; other columns and rows outside the list are ignored.
    void set_cell(int row, int column, const char* text) override
    {
        if (column == 1 && row >= 0 && row < row_count())
            rows[static_cast<std::size_t>(row)].address = text;
    }
};

// Number, tab, address with every byte outside printable ASCII, and the
// backslash, as \xHH.
void print_text(const CollectedRows& rows)
{
    for (const auto& row : rows.rows) {
        std::string line = row.number + "\t" + printable(row.address);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

// `source`, when not null, says where the page came from.
void print_rows(ByteSet body, bool json, nlohmann::json source = nullptr)
{
    Text page = text_of(std::move(body));
    CollectedRows rows;
    extract_modules(page.view(), rows);
    if (!json)
        return print_text(rows);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& row : rows.rows) {
        // The number becomes a JSON integer, the address goes through put_address.
        nlohmann::json item = {{"number", std::stoi(row.number)}};
        put_address(item, row.address);
        list.push_back(std::move(item));
    }
    nlohmann::json document = {{"rows", std::move(list)}};
    // rows passes no source, so its output has no "page" key; search passes one only when the
    // archive is in use.
    if (!source.is_null())
        document["page"] = std::move(source);
    print_json(document);
}

// Splits off --json; what is left are the operands.
bool take_json_flag(int argc, char** argv, std::vector<const char*>& operands)
{
    // Unlike the other commands, every other argument, a dash-led one too, is an operand, and
    // --json may repeat.
    bool json = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else
            operands.push_back(argv[i]);
    }
    return json;
}

}  // namespace

int rows_command(int argc, char** argv)
{
    std::vector<const char*> operands;
    bool json = take_json_flag(argc, argv, operands);
    // With no operand the page is read from standard input.
    if (operands.size() > 1)
        return usage("rows takes at most one file");
    const char* path = operands.empty() ? nullptr : operands[0];
    std::FILE* in = path ? open_for_reading(path) : stdin;
    // A file that cannot be opened gives exit code 2 with the system's reason.
    if (!in) {
        std::fprintf(stderr, "qzflash-cli: cannot open %s: %s\n", path, std::strerror(errno));
        return kExitUsage;
    }
    ByteSet body;
    // Static, so the 64 KiB buffer does not sit on the stack.
    static char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) != 0)
        body.append(chunk, got);
    // The error flag is read before fclose, since the stream is gone after it; a read error counts
    // as a usage error.
    bool failed = std::ferror(in) != 0;
    if (path)
        std::fclose(in);
    if (failed)
        return usage("cannot read the page");
    print_rows(std::move(body), json);
    return kExitOk;
}

// Prints the account's query address without fetching it; the one argument may be anything,
// options included.
int query_command(int argc, char** argv)
{
    if (argc != 1)
        return usage("query takes one account");
    Text address = query_address(argv[0]);
    std::fwrite(address.c_str(), 1, address.size(), stdout);
    std::fputc('\n', stdout);
    return kExitOk;
}

int search_command(int argc, char** argv)
{
    ArchiveOptions options;
    std::vector<const char*> operands;
    bool json = false;
    std::string problem;
    // Archive options are taken first; any other argument but --json becomes an operand, and
    // exactly one must be left.
    for (int i = 0; i < argc; ++i) {
        if (take_archive_option(argc, argv, i, options, problem)) {
            if (!problem.empty())
                return usage(problem);
        } else if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else {
            operands.push_back(argv[i]);
        }
    }
    if (operands.size() != 1)
        return usage("search takes one account");
    const std::string account = operands[0];
    PageFinder finder(options);
    FoundPage page = finder.find(account);
    if (!page.failure.empty()) {
        std::fprintf(stderr, "qzflash-cli: account %s: %s\n", account.c_str(), page.failure.c_str());
        return kExitFailed;
    }
    // The archive notice goes to stderr, so standard output holds only the rows.
    if (page.source.archived)
        std::fprintf(stderr, "qzflash-cli: account %s: rows from the archived page of %s (%s)\n", account.c_str(),
                     archive::iso_of(page.source.timestamp).c_str(), page.source.capture.c_str());
    // With the archive off, no source is passed and the JSON has the same shape as that of rows.
    nlohmann::json where = nullptr;
    if (options.use != ArchiveUse::off) {
        where = source_json(page.source);
        put_address(where, page.address);
    }
    print_rows(std::move(page.body), json, std::move(where));
    return kExitOk;
}

}  // namespace qz::cli
