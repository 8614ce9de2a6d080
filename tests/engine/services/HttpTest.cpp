/*
 * Sends real requests from the HTTP client to servers on the loopback address and checks the
 * answers. The test thread is bound as the main thread, and answers sit in the dispatcher's queue
 * until Pump or a test's own loop runs it, so none arrives while a test merely sleeps. Server
 * handlers run on other threads and share the _release flag with the test, which ends the slow and
 * endless routes. The permission for plain http is static state, so the fixture turns it on before
 * each test and off after it.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/services/Compression.h"
#include "engine/services/CurlLibrary.h"
#include "engine/services/Http.h"
#include "engine/services/Log.h"
#include "engine/services/MainThread.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoopbackServer.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// A plain-http server on 127.0.0.1 with the routes the tests use.
class HttpTest : public ::testing::Test {
protected:
    // Routes are registered before the server starts, so no request can meet a half-filled table.
    // Without the loopback permission the client would answer these plain-http URLs with "only
    // https".
    void SetUp() override {
        MainThreadDispatcher::Clear();
        MainThreadDispatcher::BindToCurrentThread();
        HttpClient::AllowInsecureLoopbackForTests(true);
        // Echoes two request headers in the body, which lets a test see what the client really
        // sent.
        _server.Get("/config.txt", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                "panel A\nagent " + req.get_header_value("User-Agent") + "\nx " + req.get_header_value("X-Farm"),
                "text/plain");
        });
        _server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no", "text/plain");
        });
        // Holds its answer for up to 300 x 10 ms, about 3 s, or until _release is set. That
        // outlasts the 0.2 s time-out test, yet the handler still ends by itself if nobody
        // releases it.
        _server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 300 && !_release; ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        // httplib answers HEAD through the GET route, without the body.
        _server.Get("/clock", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Date", "Sun, 27 Dec 2026 16:00:00 GMT");
            res.set_header("X-Multi", "one");
            res.set_content("body that HEAD must not deliver", "text/plain");
        });
        // Hostile answers: a body past any sensible size, one that inflates a thousandfold, one that never
        // ends.
        _server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            // 3 << 20 is 3145728 bytes: three times the 1 MiB cap of the refusal test, and exactly
            // the cap of the request that must succeed.
            res.set_content(std::string(3 << 20, 'x'), "text/plain");
        });
        _server.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "deflate");
            // 64 MiB of spaces shrink to roughly 64 KiB, far below the 1 MiB cap, so only a count
            // of the inflated bytes can refuse this answer.
            res.set_content(ZlibCompress(std::string(64 << 20, ' '), 9), "text/plain");
        });
        _server.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // The provider is called again and again until it returns false, which happens on
            // release or when the client has gone and the write fails. A chunked answer announces
            // no length, so the cap has to be applied as data arrives: 16 chunks of 64 KiB make 1
            // MiB, and the 17th passes it.
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                std::string chunk(64 << 10, 'y');
                return !_release && sink.write(chunk.data(), chunk.size());
            });
        });
        ASSERT_GT(_loopback.Start(), 0);
    }

    void TearDown() override {
        // Set before the server stops, so that a handler still waiting in /slow or streaming
        // /endless returns at its next check. Those handlers use this fixture's members and must
        // be finished before it is destroyed.
        _release = true;
        _loopback.Stop();
        HttpClient::AllowInsecureLoopbackForTests(false);
        MainThreadDispatcher::Clear();
    }

    std::string Url(const std::string& path) const { return _loopback.Url(path); }

    // Runs the main-thread queue until `done` or five seconds have passed.
    static bool Pump(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + 5s;
        // The condition is tested before the queue is run, so one that already holds returns at
        // once and leaves the queue untouched.
        while (!done() && std::chrono::steady_clock::now() < end) {
            MainThreadDispatcher::RunPending();
            std::this_thread::sleep_for(2ms);
        }
        // Asked once more, so a callback run in the last round counts even if the deadline passed
        // during the sleep.
        return done();
    }

    engine::testing::LoopbackServer _loopback;
    // Must stay below _loopback: members are initialised in declaration order, and this reference
    // is taken from that object.
    httplib::Server& _server = _loopback.routes();
    // Atomic because the test thread writes it while handler threads poll it. Each test gets a new
    // fixture and so starts with false.
    std::atomic<bool> _release{false};
};

}  // namespace

// The network library is opened by the first call that needs it, not with the program.
TEST(HttpLibrary, IsMappedOnlyOnceACallNeedsIt) {
    // Loading is state of the whole process, so once another test has used the client the "not yet
    // mapped" half can't be observed.
    if (curl::IsLoaded()) GTEST_SKIP() << "an earlier test of this process opened the library";
    auto mapped = [] {
        // On Linux this file lists each mapping of the process with its path, so a loaded libcurl
        // shows up by name.
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find("libcurl") != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(mapped());
    // Checking a URL is enough to open the library; no request is sent. The check for an unmapped
    // library therefore has to come before this call.
    EXPECT_TRUE(HttpClient::IsAllowedUrl("https://example.com/config.txt"));
    EXPECT_TRUE(curl::IsLoaded());
    EXPECT_TRUE(mapped());
}

TEST_F(HttpTest, GetDeliversBodyStatusAndHeadersOnTheMainThread) {
    std::optional<HttpResponse> answer;
    bool onMain = false;
    HttpRequest request{HttpMethod::Get, Url("/config.txt"), 5, {{"X-Farm", "yes"}}};
    // The thread is recorded inside the callback, and the response is copied out because the
    // reference belongs to the caller.
    HttpClient::Instance().Send(request, [&](const HttpResponse& r) {
        onMain = MainThreadDispatcher::IsMainThread();
        answer = r;
    });
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "panel A\nagent Farm/0.1.0\nx yes");
    // Two spellings of the same name find the header, so the lookup ignores case.
    EXPECT_EQ(answer->Header("content-type"), "text/plain");
    EXPECT_EQ(answer->Header("CONTENT-TYPE"), "text/plain");
    EXPECT_FALSE(answer->Header("X-Absent"));
    EXPECT_TRUE(answer->error.empty());
}

// The route sets a body, so an empty one here shows that the request really went out as HEAD.
TEST_F(HttpTest, HeadGivesHeadersWithoutBody) {
    std::optional<HttpResponse> answer;
    HttpClient::Instance().Send({HttpMethod::Head, Url("/clock"), 5, {}}, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->Header("date"), "Sun, 27 Dec 2026 16:00:00 GMT");
    EXPECT_TRUE(answer->body.empty());
}

// An HTTP error is still a complete answer: the status is kept and the error text is built from
// it, while timedOut stays false.
TEST_F(HttpTest, ErrorStatusIsNotOk) {
    std::optional<HttpResponse> answer;
    HttpClient::Instance().Send({HttpMethod::Get, Url("/missing"), 5, {}}, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->error, "HTTP error 404");
    EXPECT_FALSE(answer->timedOut);
}

TEST_F(HttpTest, BodiesPastTheCapAreRefusedHoweverTheyCome) {
    for (const char* path : {"/huge", "/bomb", "/endless"}) {
        std::optional<HttpResponse> answer;
        // The last field caps the body in bytes: 1 << 20 is the 1048576 named in the error.
        HttpRequest request{HttpMethod::Get, Url(path), 5, {}, 1 << 20};
        HttpClient::Instance().Send(request, [&](const HttpResponse& r) { answer = r; });
        ASSERT_TRUE(Pump([&] { return answer.has_value(); })) << path;
        EXPECT_FALSE(answer->ok) << path;
        EXPECT_TRUE(answer->tooLarge) << path;
        // Tells a stop at the cap from a stop by the clock: /endless would otherwise run until its
        // 5 s time-out.
        EXPECT_FALSE(answer->timedOut) << path;
        // What had arrived before the cap was passed isn't handed over as a partial body.
        EXPECT_TRUE(answer->body.empty()) << path;
        EXPECT_NE(answer->error.find("larger than the 1048576 bytes"), std::string::npos) << answer->error;
    }
    // At the cap exactly, the answer is whole.
    std::optional<HttpResponse> answer;
    HttpClient::Instance().Send({HttpMethod::Get, Url("/huge"), 5, {}, 3 << 20},
                                [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->body.size(), size_t(3 << 20));
}

TEST_F(HttpTest, TimeOutIsReportedOnce) {
    int calls = 0;
    std::optional<HttpResponse> answer;
    auto started = std::chrono::steady_clock::now();
    HttpClient::Instance().Send({HttpMethod::Get, Url("/slow"), 0.2, {}}, [&](const HttpResponse& r) {
        ++calls;
        answer = r;
    });
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    // The bound lies between the 0.2 s time-out and the 3 s the handler may take, so waiting for
    // the server's reply would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_TRUE(answer->timedOut);
    EXPECT_FALSE(answer->ok);
    EXPECT_FALSE(answer->error.empty());
    // Lets the server send its late reply, then runs the queue once more: a second callback would
    // raise calls to 2.
    _release = true;
    std::this_thread::sleep_for(50ms);
    MainThreadDispatcher::RunPending();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, AbortAnswersOnceWithAborted) {
    int calls = 0;
    std::optional<HttpResponse> answer;
    HttpRequestHandle handle =
        HttpClient::Instance().Send({HttpMethod::Get, Url("/slow"), 10, {}}, [&](const HttpResponse& r) {
            ++calls;
            answer = r;
        });
    // Gives the request time to get under way; the handler keeps waiting, so it can't have
    // finished by itself.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(handle.IsDone());
    EXPECT_TRUE(handle.Abort());
    // Only the first abort takes effect. The handle counts as done from then on, although the
    // callback hasn't run yet because the queue hasn't been pumped.
    EXPECT_FALSE(handle.Abort());
    EXPECT_TRUE(handle.IsDone());
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->aborted);
    EXPECT_EQ(answer->error, "aborted");
    // The active count is waited for separately, since the answer may be delivered before the
    // transfer is gone from it.
    EXPECT_TRUE(Pump([] { return HttpClient::Instance().ActiveCount() == 0; }));
    _release = true;
    std::this_thread::sleep_for(50ms);
    MainThreadDispatcher::RunPending();
    EXPECT_EQ(calls, 1);

    // Too late to abort: the real answer stands.
    answer.reset();
    HttpRequestHandle done = HttpClient::Instance().Send({HttpMethod::Get, Url("/missing"), 5, {}},
                                                         [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    EXPECT_FALSE(done.Abort());
    EXPECT_EQ(answer->status, 404);
}

TEST_F(HttpTest, RefusedRequestsStillAnswerOnceThroughTheQueue) {
    LogCapture capture;
    // With the permission off, even the fixture's own running server is refused, which shows that
    // the scheme decides and not whether the host can be reached.
    HttpClient::AllowInsecureLoopbackForTests(false);
    // Each row pairs a request with a part of its expected error. The rows with \r\n matter
    // because a line break inside a URL or header value would begin a new header line in the
    // request.
    struct Case {
        HttpRequest request;
        const char* error;
    } cases[] = {
        {{HttpMethod::Get, Url("/config.txt"), 5, {}}, "only https"},
        {{HttpMethod::Get, "http://example.com/", 5, {}}, "only https"},
        {{HttpMethod::Get, "ftp://127.0.0.1/", 5, {}}, "only https"},
        {{HttpMethod::Get, "not a url", 5, {}}, "malformed"},
        {{HttpMethod::Get, "https://example.com/\r\nHost: evil", 5, {}}, "line break"},
        {{HttpMethod::Get, "https://example.com/", 5, {{"X-A", "1\r\nX-B: 2"}}}, "malformed request header"},
        {{HttpMethod::Get, "https://example.com/", 5, {{"Bad Name", "1"}}}, "malformed request header"},
    };
    for (auto& c : cases) {
        int calls = 0;
        std::string error;
        HttpClient::Instance().Send(c.request, [&](const HttpResponse& r) {
            ++calls;
            error = r.error;
        });
        EXPECT_EQ(calls, 0);  // never synchronously
        // One run without any wait is enough, so the refusal must already be queued when Send
        // returns.
        MainThreadDispatcher::RunPending();
        EXPECT_EQ(calls, 1) << c.request.url;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Loopback permission covers plain http to 127.0.0.1 only.
    HttpClient::AllowInsecureLoopbackForTests(true);
    EXPECT_TRUE(HttpClient::IsAllowedUrl(Url("/x")));
    EXPECT_FALSE(HttpClient::IsAllowedUrl("http://localhost/"));
    EXPECT_FALSE(HttpClient::IsAllowedUrl("http://127.0.0.2/"));
    EXPECT_TRUE(HttpClient::IsAllowedUrl("https://example.com/config.bin?cb=42"));
}

TEST_F(HttpTest, ConnectionFailureIsAnError) {
    std::optional<HttpResponse> answer;
    // A port nobody listens on: the server's port after it has stopped would race, so use port 1.
    HttpClient::Instance().Send({HttpMethod::Get, "http://127.0.0.1:1/", 5, {}},
                                [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(Pump([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->ok);
    // No HTTP answer was received, so the status stays 0 and the error text alone tells what
    // happened.
    EXPECT_EQ(answer->status, 0);
    EXPECT_FALSE(answer->error.empty());
}

namespace {

// Writes a fresh self-signed certificate for 127.0.0.1 and its key as PEM files.
bool WriteSelfSignedCertificate(const std::filesystem::path& certPath, const std::filesystem::path& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) return false;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // Valid from now for 3600 seconds, so expiry can't be the reason for a refusal.
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // Points into the certificate, which keeps ownership, so it isn't freed here. Using it as the
    // issuer too is what makes the certificate self-signed.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    // Signing comes after all fields are set, because the signature covers them. The call returns
    // the signature's size, or 0 on failure.
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    FILE* c = std::fopen(certPath.c_str(), "w");
    FILE* k = std::fopen(keyPath.c_str(), "w");
    ok = ok && c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    // Closing flushes the buffered PEM text, so the server can read both files once this function
    // returns.
    if (c) std::fclose(c);
    if (k) std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

}  // namespace

TEST(HttpsTest, UntrustedCertificateIsRefused) {
    engine::testing::TempDir dir;
    ASSERT_TRUE(WriteSelfSignedCertificate(dir.path() / "cert.pem", dir.path() / "key.pem"));
    httplib::SSLServer server((dir.path() / "cert.pem").c_str(), (dir.path() / "key.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    bool reached = false;
    server.Get("/config.bin", [&](const httplib::Request&, httplib::Response& res) {
        reached = true;
        res.set_content("secret", "application/octet-stream");
    });
    server.set_keep_alive_max_count(1);
    // The port is bound before the thread starts, so it is known here and the URL can be built
    // from it.
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);

    // This test doesn't use the fixture, so it binds the main thread and pumps the queue itself.
    MainThreadDispatcher::BindToCurrentThread();
    std::optional<HttpResponse> answer;
    std::string url = "https://127.0.0.1:" + std::to_string(port) + "/config.bin";
    // Rules out the URL check as the cause: the request gets as far as the TLS handshake.
    ASSERT_TRUE(HttpClient::IsAllowedUrl(url));
    HttpClient::Instance().Send({HttpMethod::Get, url, 5, {}}, [&](const HttpResponse& r) { answer = r; });
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!answer && std::chrono::steady_clock::now() < end) {
        MainThreadDispatcher::RunPending();
        std::this_thread::sleep_for(2ms);
    }
    server.stop();
    // Joined before the next ASSERT, which returns on failure: destroying a joinable std::thread
    // ends the process. The join also orders a handler's write to reached before the read below.
    thread.join();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_TRUE(answer->body.empty());
    // The handshake fails before any request is sent, so the handler never runs.
    EXPECT_FALSE(reached);
    EXPECT_NE(answer->error.find("certificate"), std::string::npos) << answer->error;
}
