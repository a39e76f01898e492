#include "platform/md5.h"

#include "platform/win32/lazy_imports.h"
#include "platform/win32/wide.h"

namespace zor::platform {

// A verify-only context of the full RSA provider: no key container is
// opened or made.
bool Md5Digest(const uint8_t* bytes, uint32_t n, uint8_t digest[16]) {
    HCRYPTPROV provider;
    if (!lazy::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL,
                                    CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET))
        return false;
    bool done = false;
    HCRYPTHASH hash;
    if (lazy::CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
        DWORD size = 16;
        done = lazy::CryptHashData(hash, bytes, n, 0) &&
               lazy::CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == 16;
        lazy::CryptDestroyHash(hash);
    }
    lazy::CryptReleaseContext(provider, 0);
    return done;
}

} // namespace zor::platform
