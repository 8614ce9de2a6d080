// A plain-http server on 127.0.0.1 for tests of the HTTP client and what stands on it. Add routes through
// `routes()`, then Start(); it stops when it goes. Tests that use it link PkgConfig::HTTPLIB.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace engine::testing {

class LoopbackServer {
public:
    LoopbackServer() {
        // One request per connection, so that stopping does not wait for an idle keep-alive.
        _server.set_keep_alive_max_count(1);
    }
    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& routes() { return _server; }

    // Binds a free port and serves on a thread; returns the port (0 when no port could be bound).
    int Start() {
        _port = _server.bind_to_any_port("127.0.0.1");
        if (_port <= 0) return 0;
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return _port;
    }
    void Stop() {
        if (!_thread.joinable()) return;
        _server.stop();
        _thread.join();
    }
    int port() const { return _port; }
    std::string Url(std::string_view path = "/") const {
        return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
    }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

}  // namespace engine::testing
