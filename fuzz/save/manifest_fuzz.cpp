// libFuzzer target of the manifest a save run finds in its folder. Two kinds
// of input:
// - a module's entry whose every field is absent or a value of any kind
//   (text, numbers of each sort, null, a bool, a list, an object), as a
//   hand's edit or another program may leave it;
// - any text, read as the manifest whole.
// Whatever it holds, a run must read it, merge its modules in and write it
// out again without an exception or running off the stack, and the next run
// must read what it wrote.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "save_plan.h"

namespace {

using nlohmann::json;

constexpr char kAddress[] = "http://h/a.swf";
constexpr char kKey[] = "687474703a2f2f682f612e737766";  // kAddress in hex

void run_over(const json& manifest)
{
    std::vector<qz::save::Module> modules;
    qz::save::add_page_modules(modules, {kAddress, "http://h/b.swf"}, "1", "p");
    modules[0].result.failure = "HTTP status 404";
    modules[1].result.done = true;
    modules[1].result.file = "h/b.swf";
    static_cast<void>(qz::save::known_file(manifest, kAddress));
    const json merged = qz::save::merged_manifest(manifest, modules);
    if (!merged.is_object() || !merged["modules"].contains(kKey))
        std::abort();
    const std::string text = merged.dump(2, ' ', false, json::error_handler_t::replace);
    if (!qz::save::read_manifest(text))
        std::abort();  // what a run writes, the next must read
}

// A value of any kind; false in `present` for none at all.
json any_value(FuzzedDataProvider& in, bool& present)
{
    present = true;
    switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0: return in.ConsumeRandomLengthString(16);
    case 1: return in.ConsumeIntegral<std::uint64_t>();
    case 2: return in.ConsumeIntegral<std::int64_t>();
    case 3: return in.ConsumeFloatingPoint<double>();
    case 4: return nullptr;
    case 5: return in.ConsumeBool();
    case 6: return json::array({in.ConsumeRandomLengthString(8), in.ConsumeIntegral<int>()});
    case 7: return json::object({{in.ConsumeRandomLengthString(8), in.ConsumeRandomLengthString(8)}});
    default: present = false; return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        json entry = json::object();
        for (const char* field : {"file", "length", "sha256", "status", "fetched", "accounts", "pages", "header",
                                  "header_failure", "failure", "last_saved"}) {
            bool present = false;
            json value = any_value(in, present);
            if (present)
                entry[field] = std::move(value);
        }
        bool present = false;
        json other = any_value(in, present);
        run_over(json{{"modules", {{kKey, entry}}}});
        run_over(json{{"modules", {{kKey, other}}}});
        run_over(json{{"modules", other}});
        run_over(other);
        return 0;
    }
    const std::string text = in.ConsumeRemainingBytesAsString();
    if (const auto manifest = qz::save::read_manifest(text)) {
        run_over(*manifest);
        run_over(json{{"modules", {{kKey, *manifest}}}});
    }
    return 0;
}
