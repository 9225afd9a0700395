// SHA-1 from the platform's own library, for the web archives' digests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace qz::save {

using Sha1 = std::array<std::uint8_t, 20>;

// A running digest, fed as the bytes arrive; move-only.
class Sha1Stream {
public:
    Sha1Stream();
    ~Sha1Stream();
    Sha1Stream(Sha1Stream&&) noexcept;
    Sha1Stream& operator=(Sha1Stream&&) noexcept;
    Sha1Stream(const Sha1Stream&) = delete;
    Sha1Stream& operator=(const Sha1Stream&) = delete;

    void update(const void* bytes, std::size_t count);
    Sha1 finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

Sha1 sha1(std::string_view bytes);

}  // namespace qz::save
