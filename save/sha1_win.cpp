// SHA-1 through Windows' BCrypt.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <cstdlib>
#include <vector>

#include "sha1.h"

namespace qz::save {

struct Sha1Stream::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> object;
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The hash is destroyed before the provider it was created from, and each handle is released
    // only if it was opened.
    ~State()
    {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha1Stream::Sha1Stream() : state_(std::make_unique<State>())
{
    DWORD size = 0, got = 0;
    // Without SHA-1 no capture can be checked: no silent fallback.
    if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0) != 0 ||
        BCryptGetProperty(state_->algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&size), sizeof size, &got,
                          0) != 0)
        std::abort();
    // The hash object lives in this buffer, sized to the provider's reported object length.
    // Because both belong to State, the buffer stays alive as long as the hash.
    state_->object.resize(size);
    if (BCryptCreateHash(state_->algorithm, &state_->hash, state_->object.data(), size, nullptr, 0, 0) != 0)
        std::abort();
}
Sha1Stream::~Sha1Stream() = default;
Sha1Stream::Sha1Stream(Sha1Stream&&) noexcept = default;
Sha1Stream& Sha1Stream::operator=(Sha1Stream&&) noexcept = default;

void Sha1Stream::update(const void* bytes, std::size_t count)
{
    const auto* p = static_cast<const UCHAR*>(bytes);
    while (count) {
        // BCryptHashData takes a ULONG count, so larger inputs go in pieces of 0x40000000 bytes.
        // For example, 2.5 GiB is fed as 1 GiB, 1 GiB, then 0.5 GiB.
        ULONG part = static_cast<ULONG>(count > 0x40000000 ? 0x40000000 : count);
        BCryptHashData(state_->hash, const_cast<PUCHAR>(p), part, 0);
        p += part;
        count -= part;
    }
}

Sha1 Sha1Stream::finish()
{
    Sha1 digest{};
    // The output length passed is the array's 20 bytes.
    BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    return digest;
}

Sha1 sha1(std::string_view bytes)
{
    Sha1Stream stream;
    stream.update(bytes.data(), bytes.size());
    return stream.finish();
}

}  // namespace qz::save
