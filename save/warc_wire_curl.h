// A libcurl transfer's wire bytes gathered as WARC exchanges, hop by hop.
#pragma once

#include <string_view>
#include <vector>

#include "transport_curl.h"
#include "warc_file.h"

namespace qz::save {

class WarcWire final : public WireListener {
public:
    void request(std::string_view url, std::string_view head) override;
    void answer(std::string_view bytes, bool head, const char* ip) override;
    // The exchanges so far, handed over.
    std::vector<HttpExchange> take() { return std::move(exchanges_); }
    // The last exchange, whose body a failure may have cut; null when none.
    HttpExchange* last() { return exchanges_.empty() ? nullptr : &exchanges_.back(); }

private:
    std::vector<HttpExchange> exchanges_;
};

}  // namespace qz::save
