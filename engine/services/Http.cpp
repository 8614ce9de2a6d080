/*
 * Sends HTTP requests with libcurl on one worker thread and hands each outcome to the main
 * thread's dispatcher. Send checks the URL and headers, queues a Transfer under the worker's mutex
 * and wakes the worker; Run starts it, libcurl fills its response through OnHeader and OnBody, and
 * Finish judges the result. The handle and the Transfer share one State, whose Deliver lets the
 * first outcome win, be it an answer, a refusal or an abort. The multi handle must exist before
 * the thread starts and be cleaned up after it is joined.
 */
#include "engine/services/Http.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/math/AsciiText.h"
#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/services/MainThread.h"

namespace engine {

namespace {

// Atomic because IsAllowedUrl reads it on the caller's thread and Start on the worker.
std::atomic<bool> g_allowLoopback{false};

// The PEM text of the certificates trusted besides the system's (none when null).
std::mutex g_trustMutex;
// The text is replaced as a whole and not edited in place, so a transfer that holds the earlier
// pointer keeps reading unchanged text.
std::shared_ptr<const std::string> g_extraTrust;

std::shared_ptr<const std::string> ExtraTrust() {
    std::lock_guard lock(g_trustMutex);
    return g_extraTrust;
}

// Reads every certificate of a PEM text; the caller frees them.
std::vector<X509*> ReadCertificates(const std::string& pem) {
    std::vector<X509*> certs;
    // The BIO reads the string's own memory without copying it, so pem must stay alive until
    // BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return certs;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) certs.push_back(cert);
    // The loop ends on a failed read, which leaves an error in OpenSSL's per-thread queue; cleared
    // so that a later TLS call does not take it for its own.
    ERR_clear_error();
    BIO_free(bio);
    return certs;
}

// Called by libcurl once the connection's trust store holds the system's certificates: adds ours.
CURLcode AddExtraTrust(CURL*, void* sslctx, void* user) {
    const auto* pem = static_cast<const std::string*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    // The store takes its own reference to a certificate it accepts, so ours is freed in either
    // case. CURLE_OK is returned even when nothing was added: the connection then relies on the
    // certificates already in the store.
    for (X509* cert : ReadCertificates(*pem)) {
        if (store) X509_STORE_add_cert(store, cert);  // a certificate already there is no error
        X509_free(cert);
    }
    ERR_clear_error();
    return CURLE_OK;
}
// The worker's multi handle, so that an abort can wake it.
std::atomic<CURLM*> g_multi{nullptr};

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating NUL of its string, so '\0' has to be ruled out separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool HasLineBreakOrNul(std::string_view s) {
    // The length is given because the set itself holds a NUL; built from the bare literal, the
    // view would end before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // Line ends are cut as well, since OnHeader passes header lines with their CR LF still
    // attached.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// Uses libcurl's own parser, so that the check sees the same scheme and host as the transfer. A
// URL without a scheme is rejected, as no default is asked for. The c_str() ends at a NUL, which
// is why IsAllowedUrl looks for one first.
std::optional<UrlParts> ParseUrl(std::string_view url) {
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<UrlParts> parts;
    if (curl_url_set(handle, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK)
            parts = UrlParts{scheme, host};
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return parts;
}

bool IsInsecureLoopback(std::string_view url) {
    auto parts = ParseUrl(url);
    // The host is compared as text: "localhost" does not match, while any port does, since the
    // port is not part of the host.
    return parts && parts->scheme == "http" && parts->host == "127.0.0.1";
}

}  // namespace

// Orders names by their ASCII lower case, so "Content-Type" and "content-type" are one key.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return ToLowerAscii(x) < ToLowerAscii(y); });
}

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

// Shared by the game's handle and the worker's Transfer, so either may go first. The phase changes
// once, from Pending to Finished, and whoever makes that change alone may touch the callback.
struct HttpRequestHandle::State {
    enum Phase { Pending, Finished };
    std::atomic<int> phase{Pending};
    HttpCallback callback;

    // The first to finish (answer, refusal or abort) delivers; everyone else is ignored.
    bool Deliver(HttpResponse response) {
        int expected = Pending;
        if (!phase.compare_exchange_strong(expected, Finished)) return false;
        // Emptied here so that the state keeps nothing the callback captured; a callback holding
        // its own handle would otherwise keep the state alive in a circle.
        HttpCallback cb = std::move(callback);
        callback = nullptr;
        if (cb) MainThreadDispatcher::Post([cb = std::move(cb), response = std::move(response)] { cb(response); });
        return true;
    }
};

// An abort still reaches the callback, with aborted set. False means that the handle is empty or
// that another outcome came first, and that one stands.
bool HttpRequestHandle::Abort() {
    if (!_state) return false;
    HttpResponse response;
    response.aborted = true;
    response.error = "aborted";
    if (!_state->Deliver(std::move(response))) return false;
    // The worker drops the transfer on its next round.
    if (CURLM* multi = g_multi.load()) curl_multi_wakeup(multi);
    return true;
}

// An empty handle counts as done, so a loop waiting on it ends.
bool HttpRequestHandle::IsDone() const { return !_state || _state->phase.load() != State::Pending; }

struct HttpClient::Worker {
    // libcurl keeps raw pointers to this object and its error buffer, so it must not move while
    // easy exists; the queues therefore hold it by unique_ptr.
    struct Transfer {
        std::shared_ptr<HttpRequestHandle::State> state;
        HttpRequest request;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        // Keeps the PEM text alive for as long as libcurl may pass it to AddExtraTrust.
        std::shared_ptr<const std::string> extraTrust;
        HttpResponse response;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    CURLM* multi = nullptr;
    std::mutex mutex;
    // Guarded by mutex; filled by Send and emptied by Run.
    std::deque<std::unique_ptr<Transfer>> incoming;
    std::vector<std::unique_ptr<Transfer>> active;  // worker thread only
    // A copy of active's size that other threads can read without touching the vector.
    std::atomic<size_t> activeCount{0};
    std::atomic<bool> stop{false};
    std::thread thread;

    // Checks each piece before storing it. With a cap of 100 and 90 bytes held, 10 more fit and 20
    // end the transfer; a cap of 0 sets no limit. The std::min in the test keeps the unsigned
    // subtraction from wrapping.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // Stopping here ends the transfer with a write error, however long (or endless, or inflating) the
        // rest of the answer is.
        if (size_t cap = t->request.maxBodyBytes; cap > 0 && n > cap - std::min(cap, t->response.body.size())) {
            t->response.tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        t->response.body.append(data, n);
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        if (line.substr(0, 5) == "HTTP/") {
            t->response.headers.clear();  // a new answer after a redirect or "100 Continue"
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            std::string name(line.substr(0, colon));
            std::string value = Trim(line.substr(colon + 1));
            // A repeated header is joined to the earlier value: "a" and then "b" read as "a, b".
            auto [it, inserted] = t->response.headers.emplace(name, value);
            if (!inserted) it->second += ", " + value;
        }
        // Any other count would make libcurl end the transfer, so lines without a colon, such as
        // the blank one after the headers, report their full length too.
        return size * count;
    }

    // Runs on the worker with its mutex held. When no easy handle can be made, the failure is
    // delivered at once and Run drops the transfer because easy is null.
    void Start(Transfer& t) {
        t.easy = curl_easy_init();
        if (!t.easy) {
            t.response.error = "cannot create a request";
            t.state->Deliver(std::move(t.response));
            return;
        }
        // The flag is read again here: if loopback was switched off after Send accepted the URL,
        // the protocol is limited to https and libcurl refuses the request.
        bool loopback = IsInsecureLoopback(t.request.url) && g_allowLoopback;
        curl_easy_setopt(t.easy, CURLOPT_URL, t.request.url.c_str());
        curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
        curl_easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        // A loopback request follows no redirect; others follow up to ten, and to https addresses
        // only.
        curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, loopback ? 0L : 1L);
        curl_easy_setopt(t.easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if ((t.extraTrust = ExtraTrust())) {
            curl_easy_setopt(t.easy, CURLOPT_SSL_CTX_FUNCTION, &AddExtraTrust);
            curl_easy_setopt(t.easy, CURLOPT_SSL_CTX_DATA, const_cast<std::string*>(t.extraTrust.get()));
        }
        // Keeps libcurl from using signals for its timeouts, which do not suit a program with
        // several threads.
        curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
        // A name lookup still under way when the request goes (a quit, an abort) is left to finish on its
        // own instead of being waited for: quitting never waits for a slow or silent name server.
        curl_easy_setopt(t.easy, CURLOPT_QUICK_EXIT, 1L);
        if (loopback) curl_easy_setopt(t.easy, CURLOPT_NOPROXY, "*");
        // libcurl reads 0 as no limit, so a tiny timeout is raised to 1 ms: 0.0004 s would
        // otherwise truncate to 0. With a value of zero or less no limit is set.
        if (t.request.timeoutSeconds > 0)
            curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, std::max(1L, long(t.request.timeoutSeconds * 1000.0)));
        if (t.request.method == HttpMethod::Head) curl_easy_setopt(t.easy, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(t.easy, CURLOPT_ACCEPT_ENCODING, "");
        std::string agent = Application::productName() + "/" + Application::version();
        curl_easy_setopt(t.easy, CURLOPT_USERAGENT, agent.c_str());
        // libcurl does not copy the list, so it stays in the Transfer until Release.
        for (const auto& [name, value] : t.request.headers)
            t.headerList = curl_slist_append(t.headerList, (name + ": " + value).c_str());
        if (t.headerList) curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headerList);
        curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
        // Lets Run find the Transfer again from the easy handle in a completion message.
        curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
        curl_multi_add_handle(multi, t.easy);
    }

    // The easy handle leaves the multi handle before its cleanup, and the header list is freed
    // after the handle that uses it. The null left in easy marks the transfer for removal in Run;
    // calling this for one that never started does no harm.
    void Release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }

    void Finish(Transfer& t, CURLcode result) {
        HttpResponse& r = t.response;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
        // Tested first, because OnBody's refusal also arrives as a write error, whose message
        // would hide the real reason.
        if (r.tooLarge) {
            r.ok = false;
            r.body.clear();
            r.body.shrink_to_fit();
            r.error = "the answer is larger than the " + std::to_string(t.request.maxBodyBytes) + " bytes allowed";
        } else if (result == CURLE_OK) {
            // A completed answer outside 200 to 299 is not ok but keeps its body and headers: a
            // 404 arrives with "HTTP error 404" and the page sent with it.
            r.ok = r.status >= 200 && r.status < 300;
            if (!r.ok) r.error = "HTTP error " + std::to_string(r.status);
        } else {
            r.ok = false;
            r.timedOut = result == CURLE_OPERATION_TIMEDOUT;
            r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
        }
        // If the game aborted in the meantime, Deliver ignores this result.
        t.state->Deliver(std::move(r));
    }

    void Run() {
        while (!stop) {
            {
                // Held for the handover alone, not during network work, so Send and ActiveCount
                // wait briefly at most.
                std::lock_guard lock(mutex);
                while (!incoming.empty()) {
                    active.push_back(std::move(incoming.front()));
                    incoming.pop_front();
                    // Aborted before it started: never connect.
                    if (active.back()->state->phase.load() == HttpRequestHandle::State::Pending) Start(*active.back());
                }
                // Set under the same lock that emptied the queue, so ActiveCount cannot miss a
                // transfer on its way from incoming to active.
                activeCount = active.size();
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            while (CURLMsg* message = curl_multi_info_read(multi, &running)) {
                if (message->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
                if (t) Finish(*t, message->data.result);
            }
            // Drop what has finished: answered, refused or aborted by the game.
            for (auto& t : active)
                if (t->state->phase.load() != HttpRequestHandle::State::Pending || !t->easy) Release(*t);
            active.erase(std::remove_if(active.begin(), active.end(), [](const auto& t) { return !t->easy; }),
                         active.end());
            activeCount = active.size();
            // Sleeps until there is network activity, a wakeup or 100 ms have passed. A wakeup
            // sent before the call is remembered and ends the next poll at once.
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        // Transfers cut off by the stop are released without Deliver, so their callbacks are not
        // called.
        for (auto& t : active) Release(*t);
        active.clear();
    }
};

HttpClient& HttpClient::Instance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() : _worker(std::make_unique<Worker>()) {
    // Build the queue and the log first so that they outlive this client at exit.
    MainThreadDispatcher::PendingCount();
    Log::MinimumLevel();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    _worker->multi = curl_multi_init();
    // Published before the thread starts; the thread comes last because Run uses the multi handle
    // right away.
    g_multi = _worker->multi;
    _worker->thread = std::thread([w = _worker.get()] { w->Run(); });
}

HttpClient::~HttpClient() {
    // The order matters: stop is set before the wakeup so that the woken loop sees it, g_multi is
    // cleared so that a later Abort finds null, and the join comes before the cleanup because Run
    // uses the multi handle to its end.
    _worker->stop = true;
    g_multi = nullptr;
    curl_multi_wakeup(_worker->multi);
    if (_worker->thread.joinable()) _worker->thread.join();
    curl_multi_cleanup(_worker->multi);
    curl_global_cleanup();
}

void HttpClient::AllowInsecureLoopbackForTests(bool allow) { g_allowLoopback = allow; }

// An empty path removes the extra trust; a failure keeps what was set before. Transfers take the
// text when they start, so a change affects later starts.
bool HttpClient::SetExtraTrustFile(const std::filesystem::path& pemFile, std::string* error) {
    if (pemFile.empty()) {
        std::lock_guard lock(g_trustMutex);
        g_extraTrust = nullptr;
        return true;
    }
    std::optional<std::string> pem = ReadFile(pemFile);
    if (!pem) {
        if (error) *error = "the certificate file cannot be read";
        return false;
    }
    std::vector<X509*> certs = ReadCertificates(*pem);
    // Parsed just to prove that there is at least one certificate; AddExtraTrust parses the stored
    // text again. The vector still holds the freed pointers, so empty() below remains meaningful.
    for (X509* cert : certs) X509_free(cert);
    if (certs.empty()) {
        if (error) *error = "the certificate file holds no PEM certificate";
        return false;
    }
    std::lock_guard lock(g_trustMutex);
    g_extraTrust = std::make_shared<const std::string>(std::move(*pem));
    return true;
}

bool HttpClient::IsAllowedUrl(std::string_view url, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (HasLineBreakOrNul(url)) return fail("the URL holds a line break");
    auto parts = ParseUrl(url);
    if (!parts || parts->host.empty()) return fail("the URL is malformed");
    if (parts->scheme == "https") return true;
    // The same conditions as in IsInsecureLoopback, which Start uses to choose the protocol; the
    // two must agree.
    if (g_allowLoopback && parts->scheme == "http" && parts->host == "127.0.0.1") return true;
    return fail("only https URLs are allowed");
}

// A refused request still yields a handle, already done, and its callback gets a response whose
// error names the reason.
HttpRequestHandle HttpClient::Send(HttpRequest request, HttpCallback callback) {
    auto state = std::make_shared<HttpRequestHandle::State>();
    state->callback = std::move(callback);
    HttpRequestHandle handle(state);

    std::string why;
    if (!IsAllowedUrl(request.url, &why)) {
        Log::Error("HttpClient: refused a request: " + why);
        HttpResponse response;
        response.error = why;
        state->Deliver(std::move(response));
        return handle;
    }
    for (const auto& [name, value] : request.headers) {
        // A line break in a value would let it add header lines of its own to the request, so the
        // whole request is refused.
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar) || HasLineBreakOrNul(value)) {
            Log::Error("HttpClient: refused a request with a malformed header \"" + name + "\"");
            HttpResponse response;
            response.error = "malformed request header";
            state->Deliver(std::move(response));
            return handle;
        }
    }
    auto transfer = std::make_unique<Worker::Transfer>();
    transfer->state = state;
    transfer->request = std::move(request);
    {
        std::lock_guard lock(_worker->mutex);
        _worker->incoming.push_back(std::move(transfer));
    }
    // Comes after the push, so the woken worker finds the transfer instead of sleeping out its
    // poll.
    curl_multi_wakeup(_worker->multi);
    return handle;
}

size_t HttpClient::ActiveCount() const {
    // The lock keeps the two numbers consistent while Run moves transfers between the queues. An
    // aborted transfer counts until the worker has dropped it.
    std::lock_guard lock(_worker->mutex);
    return _worker->activeCount.load() + _worker->incoming.size();
}

}  // namespace engine
