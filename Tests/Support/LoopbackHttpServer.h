#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the web-request tests and benchmarks: plain sockets,
// a free port chosen by the system, one thread per connection, one response per connection
// ("Connection: close"). Nothing leaves the machine.
//
//     LoopbackHttpServer server;
//     server.setRoute("/hello", 200, {{"Content-Type", "text/plain"}}, "hi");
//     fetch(server.url("/hello"));
//     EXPECT_EQ(server.requestCount("/hello"), 1);
//
// Routes that every server has:
//   /ok            200 "hello", Content-Type text/plain
//   /chunked       200 "hello chunked" in three chunks
//   /moved         301 to /ok (announces and sends a body of 5 bytes)
//   /found         302 to /ok with the body "found-body"
//   /notmodified   304 announcing a length of 50
//   /auth          401 with a Basic challenge unless the credentials are user:secret, then 200
//   /missing       404 "no such page";  /broken  500 "broken"
//   /slow          200 announcing 1000000 bytes, sending one byte every 5 ms until the client goes
//   /echo          200: the method, a line feed, each header as "name: value" and a line feed,
//                  an empty line, then the request body
//   /count         200 "counted" after holding the request 30 ms; maxConcurrent("/count") tells
//                  how many were served at once
// Further routes by setRoute (status, headers and body) or setRawRoute (the bytes sent as they
// are, then the connection closes). Thread-safe.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The first header of that name (compared without case); empty when absent.
        std::string header(const std::string& name) const;
        bool hasHeader(const std::string& name) const;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const { return m_Port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;

    void setRoute(const std::string& path, int status, std::vector<std::pair<std::string, std::string>> headers,
                  std::string body);
    void setRawRoute(const std::string& path, std::string raw);
    // A route whose response (the bytes sent) depends on the request; called on the connection's
    // thread.
    void setHandler(const std::string& path, std::function<std::string(const Request&)> make);

    int requestCount(const std::string& path) const;
    int maxConcurrent(const std::string& path) const;
    // Requests for that path, in arrival order.
    std::vector<Request> requests(const std::string& path) const;

private:
    struct Route
    {
        std::string raw;
        std::function<std::string(const Request&)> make;
    };
    void acceptLoop();
    void serve(int socket);
    std::string respond(const Request& request);

    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Acceptor;
    mutable std::mutex m_Lock;
    std::vector<std::thread> m_Connections;
    std::vector<int> m_OpenSockets;
    std::map<std::string, Route> m_Routes;
    std::map<std::string, std::vector<Request>> m_Requests;
    std::map<std::string, int> m_InFlight;
    std::map<std::string, int> m_MaxInFlight;
};
