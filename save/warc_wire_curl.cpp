// A libcurl transfer's wire bytes gathered as WARC exchanges.
#include "warc_wire_curl.h"

#include <ctime>

namespace qz::save {

void WarcWire::request(std::string_view url, std::string_view head)
{
    // Without a temporary file the body waits in memory.
    std::unique_ptr<BlockSpool> spool = temp_file_spool();
    exchanges_.emplace_back(spool ? std::move(spool) : std::make_unique<MemorySpool>());
    HttpExchange& x = exchanges_.back();
    x.target_uri = std::string(url);
    x.date = warc_date(std::time(nullptr));
    x.request.append(head);
}

void WarcWire::answer(std::string_view bytes, bool, const char* ip)
{
    if (exchanges_.empty())
        return;
    HttpExchange& x = exchanges_.back();
    if (!x.answered)
        x.ip_address = ip;
    x.answered = true;
    x.response.append(bytes);
}

}  // namespace qz::save
