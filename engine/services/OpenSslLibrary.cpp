// The TLS library, opened on first use. The functions the game calls are defined here and go through
// the opened library's; one called when the library is missing ends the program with an error saying so.
//
// Sections: the functions called; loading; the forwarding definitions.
#include "engine/services/OpenSslLibrary.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "engine/services/SharedLibrary.h"

namespace engine::openssl {

namespace {

// ---- The functions called (by Crypto and the HTTP client's trust) ----

// X(return type, name, (parameters), (arguments)).
#define FARM_OPENSSL_FUNCTIONS(X) \
    X(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ()) \
    X(void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX* ctx), (ctx)) \
    X(const EVP_CIPHER*, EVP_aes_128_cbc, (void), ()) \
    X(int, EVP_CipherInit_ex, \
      (EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key, \
       const unsigned char* iv, int enc), \
      (ctx, cipher, impl, key, iv, enc)) \
    X(int, EVP_CipherUpdate, (EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl), \
      (ctx, out, outl, in, inl)) \
    X(int, EVP_CipherFinal_ex, (EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl), (ctx, out, outl)) \
    X(const EVP_MD*, EVP_sha256, (void), ()) \
    X(int, EVP_Digest, \
      (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl), \
      (data, count, md, size, type, impl)) \
    X(unsigned char*, HMAC, \
      (const EVP_MD* md, const void* key, int keyLength, const unsigned char* data, size_t dataLength, \
       unsigned char* out, unsigned int* outLength), \
      (md, key, keyLength, data, dataLength, out, outLength)) \
    X(BIO*, BIO_new_mem_buf, (const void* buf, int len), (buf, len)) \
    X(int, BIO_free, (BIO* bio), (bio)) \
    X(X509*, PEM_read_bio_X509, (BIO* bio, X509** x, pem_password_cb* cb, void* u), (bio, x, cb, u)) \
    X(void, X509_free, (X509* cert), (cert)) \
    X(int, X509_STORE_add_cert, (X509_STORE* store, X509* cert), (store, cert)) \
    X(void, ERR_clear_error, (void), ()) \
    X(X509_STORE*, SSL_CTX_get_cert_store, (const SSL_CTX* ctx), (ctx))

// ---- Loading ----

FARM_LIBRARY(FARM_OPENSSL_FUNCTIONS, LIBRARY, "OpenSSL 3 is needed")

}  // namespace

bool Load(std::string& error) { return g_library.Load(error); }

}  // namespace engine::openssl

// ---- The forwarding definitions ----

extern "C" {
#define FARM_LIBRARY_NAMESPACE engine::openssl
FARM_OPENSSL_FUNCTIONS(FARM_LIBRARY_FORWARD)
#undef FARM_LIBRARY_NAMESPACE
}
