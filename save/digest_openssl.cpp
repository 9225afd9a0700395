// SHA-256 and SHA-1 through OpenSSL's EVP interface.
#include <openssl/evp.h>

#include <cstdlib>

#include "digest.h"
#include "owned.h"

namespace qz::save {
namespace {

// One EVP digest context, freed by Owned when the holder goes; the algorithm is fixed at
// construction and the state runs on across update calls until finish.
struct Context {
    Owned<EVP_MD_CTX*, EVP_MD_CTX_free> context{EVP_MD_CTX_new()};

    explicit Context(const EVP_MD* algorithm)
    {
        // Without a context or the digest nothing can be checked: no silent fallback.
        if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1)
            std::abort();
    }
    void update(const void* bytes, std::size_t count)
    {
        // Calls with no bytes never reach OpenSSL, so the pointer of an empty view is not passed
        // on.
        if (count)
            EVP_DigestUpdate(context.get(), bytes, count);
    }
    // The array's size is the algorithm's digest length, 32 bytes for SHA-256 and 20 for SHA-1, so
    // the digest written fills it exactly.
    template <typename Digest>
    Digest finish()
    {
        Digest digest{};
        unsigned size = 0;
        EVP_DigestFinal_ex(context.get(), digest.data(), &size);
        return digest;
    }
};

}  // namespace

// Each stream's State only picks its algorithm and inherits the rest; digest.h sees just the
// declared State, so OpenSSL stays out of it.
struct Sha256Stream::State : Context {
    State() : Context(EVP_sha256()) {}
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {}
Sha256Stream::~Sha256Stream() = default;
Sha256Stream::Sha256Stream(Sha256Stream&&) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&&) noexcept = default;
void Sha256Stream::update(const void* bytes, std::size_t count) { state_->update(bytes, count); }
Sha256 Sha256Stream::finish() { return state_->finish<Sha256>(); }

struct Sha1Stream::State : Context {
    State() : Context(EVP_sha1()) {}
};

Sha1Stream::Sha1Stream() : state_(std::make_unique<State>()) {}
Sha1Stream::~Sha1Stream() = default;
Sha1Stream::Sha1Stream(Sha1Stream&&) noexcept = default;
Sha1Stream& Sha1Stream::operator=(Sha1Stream&&) noexcept = default;
void Sha1Stream::update(const void* bytes, std::size_t count) { state_->update(bytes, count); }
Sha1 Sha1Stream::finish() { return state_->finish<Sha1>(); }

}  // namespace qz::save
