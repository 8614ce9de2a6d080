// An https server on 127.0.0.1 for tests, with a fresh self-signed certificate for 127.0.0.1 (its
// subject and its IP address entry) made at start. Give `certFile()` to the HTTP client as an extra
// trust file. Tests that use it link PkgConfig::HTTPLIB, OpenSSL::SSL and OpenSSL::Crypto.
#pragma once

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace engine::testing {

// Writes a self-signed certificate for 127.0.0.1 and its key as PEM files.
inline bool WriteSelfSignedCertificate(const std::filesystem::path& certPath, const std::filesystem::path& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        for (auto [nid, value] :
             {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            ok = ok && ext && X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    FILE* c = ok ? std::fopen(certPath.c_str(), "w") : nullptr;
    FILE* k = ok ? std::fopen(keyPath.c_str(), "w") : nullptr;
    ok = ok && c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (c) std::fclose(c);
    if (k) std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

class TlsLoopbackServer {
public:
    // The certificate and key are written into `dir`.
    explicit TlsLoopbackServer(const std::filesystem::path& dir) : _cert(dir / "cert.pem"), _key(dir / "key.pem") {
        if (WriteSelfSignedCertificate(_cert, _key))
            _server = std::make_unique<httplib::SSLServer>(_cert.c_str(), _key.c_str());
        if (_server) _server->set_keep_alive_max_count(1);
    }
    ~TlsLoopbackServer() { Stop(); }
    TlsLoopbackServer(const TlsLoopbackServer&) = delete;
    TlsLoopbackServer& operator=(const TlsLoopbackServer&) = delete;

    bool valid() const { return _server && _server->is_valid(); }
    httplib::Server& routes() { return *_server; }
    const std::filesystem::path& certFile() const { return _cert; }

    // Binds a free port and serves on a thread; returns the port (0 when none could be bound).
    int Start() {
        if (!valid()) return 0;
        _port = _server->bind_to_any_port("127.0.0.1");
        if (_port <= 0) return 0;
        _thread = std::thread([this] { _server->listen_after_bind(); });
        while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return _port;
    }
    void Stop() {
        if (!_thread.joinable()) return;
        _server->stop();
        _thread.join();
    }
    int port() const { return _port; }
    std::string Url(std::string_view path = "/") const {
        return "https://127.0.0.1:" + std::to_string(_port) + std::string(path);
    }

private:
    std::filesystem::path _cert, _key;
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
    int _port = 0;
};

}  // namespace engine::testing
