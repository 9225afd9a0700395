// SHA-1 through OpenSSL's EVP interface.
#include <openssl/evp.h>

#include <cstdlib>

#include "owned.h"
#include "sha1.h"

namespace qz::save {

struct Sha1Stream::State {
    // The context is freed by EVP_MD_CTX_free when State is destroyed, and it moves with the
    // stream through the unique_ptr.
    Owned<EVP_MD_CTX*, EVP_MD_CTX_free> context{EVP_MD_CTX_new()};
};

Sha1Stream::Sha1Stream() : state_(std::make_unique<State>())
{
    // Without SHA-1 no capture can be checked: no silent fallback.
    if (!state_->context || EVP_DigestInit_ex(state_->context.get(), EVP_sha1(), nullptr) != 1)
        std::abort();
}
Sha1Stream::~Sha1Stream() = default;
Sha1Stream::Sha1Stream(Sha1Stream&&) noexcept = default;
Sha1Stream& Sha1Stream::operator=(Sha1Stream&&) noexcept = default;

void Sha1Stream::update(const void* bytes, std::size_t count)
{
    // A zero count is skipped, so the data pointer of an empty view is never handed to OpenSSL.
    if (count)
        EVP_DigestUpdate(state_->context.get(), bytes, count);
}

Sha1 Sha1Stream::finish()
{
    Sha1 digest{};
    unsigned size = 0;
    // The final digest is written straight into the 20-byte array that is returned.
    EVP_DigestFinal_ex(state_->context.get(), digest.data(), &size);
    return digest;
}

Sha1 sha1(std::string_view bytes)
{
    Sha1Stream stream;
    stream.update(bytes.data(), bytes.size());
    return stream.finish();
}

}  // namespace qz::save
