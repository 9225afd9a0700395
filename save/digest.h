// SHA-256 and SHA-1 from the platform's own library (OpenSSL's libcrypto,
// or BCrypt); SHA-1 only where a format asks for it, as WARC does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qz::save {

using Sha256 = std::array<std::uint8_t, 32>;

// A running digest, fed as the bytes arrive; move-only.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(Sha256Stream&&) noexcept;
    Sha256Stream& operator=(Sha256Stream&&) noexcept;
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(const void* bytes, std::size_t count);
    Sha256 finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

using Sha1 = std::array<std::uint8_t, 20>;

// The same for SHA-1; move-only.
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

Sha256 sha256(std::string_view bytes);
Sha1 sha1(std::string_view bytes);
std::string hex_of(const Sha256& digest);

// RFC 4648 base32, upper case, padded with '=': the form of the web
// archives' SHA-1 digests.
std::string base32(std::string_view bytes);

}  // namespace qz::save
