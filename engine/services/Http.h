#pragma once
// HTTP client for the game's few requests (configuration download, network clock): GET and HEAD over
// https with certificate checks, run by libcurl on a worker thread, answered on the main thread through
// MainThreadDispatcher, exactly once per request. Dropping a request (abort, quit) never waits for its name
// lookup to finish.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class HttpMethod { Get, Head };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    double timeoutSeconds = 0;  // the whole transfer; 0 for no limit
    std::vector<std::pair<std::string, std::string>> headers;
    // The most body bytes taken (after decompression); a longer answer is stopped there and fails with
    // `tooLarge`. 0 for no limit.
    size_t maxBodyBytes = 0;
};

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct HttpResponse {
    long status = 0;  // 0 when no answer arrived
    std::string body;
    std::map<std::string, std::string, CaseInsensitiveLess> headers;  // repeated headers joined with ", "
    bool ok = false;                                                  // an answer with a 2xx status
    std::string error;                                                // empty when ok
    bool timedOut = false;
    bool aborted = false;
    bool tooLarge = false;  // the body went past the request's maxBodyBytes; `body` is then empty

    std::optional<std::string> Header(std::string_view name) const;
};

using HttpCallback = std::function<void(const HttpResponse&)>;

// Refers to a sent request; copies refer to the same one.
class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    // Stops the request; its callback then gets the error "aborted". false when the request had already
    // finished (its callback carries the real answer).
    bool Abort();
    bool IsDone() const;
    bool IsValid() const { return _state != nullptr; }

private:
    friend class HttpClient;
    struct State;
    explicit HttpRequestHandle(std::shared_ptr<State> state) : _state(std::move(state)) {}
    std::shared_ptr<State> _state;
};

class HttpClient {
public:
    static HttpClient& Instance();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The callback runs on the main thread during MainThreadDispatcher::RunPending, also when the
    // request is refused at once (a URL that is not https, a header with a line break).
    HttpRequestHandle Send(HttpRequest request, HttpCallback callback);

    // Certificates (a PEM bundle) trusted for https in addition to the system's; certificate and host
    // checks stay on. False with *error when the file cannot be read or holds no certificate. An empty
    // path trusts the system's certificates alone again.
    static bool SetExtraTrustFile(const std::filesystem::path& pemFile, std::string* error = nullptr);

    // Lets tests talk plain http to 127.0.0.1 (and nothing else); https stays required everywhere else.
    static void AllowInsecureLoopbackForTests(bool allow);
    // Whether the URL may be requested; the reason in *why when not.
    static bool IsAllowedUrl(std::string_view url, std::string* why = nullptr);

    size_t ActiveCount() const;

private:
    struct Worker;
    HttpClient();
    std::unique_ptr<Worker> _worker;
};

}  // namespace engine
