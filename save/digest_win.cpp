// SHA-256 and SHA-1 through Windows' BCrypt.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <cstdlib>
#include <vector>

#include "digest.h"

namespace qz::save {
namespace {

// One BCrypt hash: the algorithm provider, the hash made from it, and the buffer BCrypt keeps the
// hash's working state in, which must last as long as the hash.
struct Hash {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> object;

    explicit Hash(LPCWSTR name)
    {
        // BCRYPT_OBJECT_LENGTH says how many bytes that working buffer needs; it is sized before
        // the hash is made over it.
        DWORD size = 0, got = 0;
        // Without the digest nothing can be checked: no silent fallback.
        if (BCryptOpenAlgorithmProvider(&algorithm, name, nullptr, 0) != 0 ||
            BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&size), sizeof size, &got, 0) !=
                0)
            std::abort();
        object.resize(size);
        if (BCryptCreateHash(algorithm, &hash, object.data(), size, nullptr, 0, 0) != 0)
            std::abort();
    }
    // A copy would be a second owner of the same handles, and both would close them.
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    // The hash is destroyed before the provider it was made from; the buffer, a member, goes only
    // after this body.
    ~Hash()
    {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }

    void update(const void* bytes, std::size_t count)
    {
        const auto* p = static_cast<const UCHAR*>(bytes);
        while (count) {
            // BCryptHashData takes a 32-bit length, so larger inputs go in 1 GiB parts: 2.5 GiB
            // gives calls of 1, 1 and 0.5 GiB.
            ULONG part = static_cast<ULONG>(count > 0x40000000 ? 0x40000000 : count);
            // The cast only matches BCrypt's non-const parameter.
            BCryptHashData(hash, const_cast<PUCHAR>(p), part, 0);
            p += part;
            count -= part;
        }
    }
    template <typename Digest>
    Digest finish()
    {
        Digest digest{};
        // Asks for exactly the array's size, 32 or 20 bytes, the digest length of the algorithm
        // chosen.
        BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
        return digest;
    }
};

}  // namespace

struct Sha256Stream::State : Hash {
    State() : Hash(BCRYPT_SHA256_ALGORITHM) {}
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {}
Sha256Stream::~Sha256Stream() = default;
Sha256Stream::Sha256Stream(Sha256Stream&&) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&&) noexcept = default;
void Sha256Stream::update(const void* bytes, std::size_t count) { state_->update(bytes, count); }
Sha256 Sha256Stream::finish() { return state_->finish<Sha256>(); }

struct Sha1Stream::State : Hash {
    State() : Hash(BCRYPT_SHA1_ALGORITHM) {}
};

Sha1Stream::Sha1Stream() : state_(std::make_unique<State>()) {}
Sha1Stream::~Sha1Stream() = default;
Sha1Stream::Sha1Stream(Sha1Stream&&) noexcept = default;
Sha1Stream& Sha1Stream::operator=(Sha1Stream&&) noexcept = default;
void Sha1Stream::update(const void* bytes, std::size_t count) { state_->update(bytes, count); }
Sha1 Sha1Stream::finish() { return state_->finish<Sha1>(); }

}  // namespace qz::save
