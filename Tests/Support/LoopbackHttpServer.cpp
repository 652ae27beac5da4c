#include "Tests/Support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace
{
bool equalNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string reasonFor(int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

std::string makeResponse(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body, bool announceLength = true)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonFor(status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : headers)
    {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || equalNoCase(name, "Content-Length");
    }
    if (announceLength && !hasLength)
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

bool sendAll(int socket, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}
} // namespace

std::string LoopbackHttpServer::Request::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (equalNoCase(key, name))
            return value;
    return std::string();
}

bool LoopbackHttpServer::Request::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalNoCase(h.first, name); });
}

LoopbackHttpServer::LoopbackHttpServer()
{
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listener < 0)
        throw std::runtime_error("loopback server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_Listener, 128) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    socklen_t length = sizeof(address);
    ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);

    setRoute("/ok", 200, {{"Content-Type", "text/plain"}}, "hello");
    setRawRoute("/chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                            "6\r\nhello \r\n3\r\nchu\r\n4\r\nnked\r\n0\r\n\r\n");
    setRoute("/moved", 301, {{"Location", "/ok"}}, "moved");
    setRoute("/found", 302, {{"Location", "/ok"}}, "found-body");
    setRawRoute("/notmodified", "HTTP/1.1 304 Not Modified\r\nContent-Length: 50\r\nConnection: close\r\n\r\n");
    m_Routes["/auth"].make = [](const Request& request) {
        // "user:secret" in base64.
        if (request.header("Authorization") == "Basic dXNlcjpzZWNyZXQ=")
            return makeResponse(200, {{"Content-Type", "text/plain"}}, "welcome");
        return makeResponse(401, {{"WWW-Authenticate", "Basic realm=\"quellin\""}, {"X-Challenge", "1"}}, "denied");
    };
    setRoute("/missing", 404, {{"Content-Type", "text/plain"}}, "no such page");
    setRoute("/broken", 500, {{"Content-Type", "text/plain"}}, "broken");
    m_Routes["/echo"].make = [](const Request& request) {
        std::string body = request.method + "\n";
        for (const auto& [name, value] : request.headers)
            body += name + ": " + value + "\n";
        body += "\n" + request.body;
        return makeResponse(200, {{"Content-Type", "text/plain"}}, body);
    };
    m_Routes["/count"].make = [](const Request&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return makeResponse(200, {}, "counted");
    };
    m_Acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_Stopping = true;
    ::shutdown(m_Listener, SHUT_RDWR);
    m_Acceptor.join();
    ::close(m_Listener);
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (int socket : m_OpenSockets)
            ::shutdown(socket, SHUT_RDWR);
        connections.swap(m_Connections);
    }
    for (std::thread& thread : connections)
        thread.join();
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void LoopbackHttpServer::setRoute(const std::string& path, int status,
                                  std::vector<std::pair<std::string, std::string>> headers, std::string body)
{
    setRawRoute(path, makeResponse(status, headers, body));
}

void LoopbackHttpServer::setRawRoute(const std::string& path, std::string raw)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Routes[path] = Route{std::move(raw), nullptr};
}

void LoopbackHttpServer::setHandler(const std::string& path, std::function<std::string(const Request&)> make)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Routes[path] = Route{std::string(), std::move(make)};
}

int LoopbackHttpServer::requestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_Requests.find(path);
    return found == m_Requests.end() ? 0 : static_cast<int>(found->second.size());
}

int LoopbackHttpServer::maxConcurrent(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_MaxInFlight.find(path);
    return found == m_MaxInFlight.end() ? 0 : found->second;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_Requests.find(path);
    return found == m_Requests.end() ? std::vector<Request>() : found->second;
}

void LoopbackHttpServer::acceptLoop()
{
    while (!m_Stopping)
    {
        int socket = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
        {
            if (m_Stopping)
                return;
            continue;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        m_OpenSockets.push_back(socket);
        m_Connections.emplace_back([this, socket] { serve(socket); });
    }
}

void LoopbackHttpServer::serve(int socket)
{
    std::string input;
    char buffer[8192];
    size_t headerEnd = std::string::npos;
    while ((headerEnd = input.find("\r\n\r\n")) == std::string::npos)
    {
        ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        input.append(buffer, static_cast<size_t>(got));
    }
    if (headerEnd != std::string::npos)
    {
        Request request;
        size_t lineEnd = input.find("\r\n");
        std::string requestLine = input.substr(0, lineEnd);
        size_t firstSpace = requestLine.find(' ');
        size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        request.method = requestLine.substr(0, firstSpace);
        request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        size_t position = lineEnd + 2;
        while (position < headerEnd)
        {
            size_t end = input.find("\r\n", position);
            std::string line = input.substr(position, end - position);
            size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                size_t valueStart = line.find_first_not_of(' ', colon + 1);
                request.headers.emplace_back(line.substr(0, colon),
                                             valueStart == std::string::npos ? std::string() : line.substr(valueStart));
            }
            position = end + 2;
        }
        request.body = input.substr(headerEnd + 4);
        size_t wanted = static_cast<size_t>(std::strtoull(request.header("Content-Length").c_str(), nullptr, 10));
        while (request.body.size() < wanted)
        {
            ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            request.body.append(buffer, static_cast<size_t>(got));
        }
        std::string path = request.target.substr(0, request.target.find('?'));
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Requests[path].push_back(request);
            int now = ++m_InFlight[path];
            m_MaxInFlight[path] = std::max(m_MaxInFlight[path], now);
        }
        if (path == "/slow")
        {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n";
            bool open = sendAll(socket, head.data(), head.size());
            while (open && !m_Stopping)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                open = sendAll(socket, "x", 1);
            }
        }
        else
        {
            // The request leaves the in-flight count before its response goes out: a client that
            // has read the response (and starts its next request) must never find it still counted.
            std::string response = respond(request);
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                --m_InFlight[path];
            }
            sendAll(socket, response.data(), response.size());
        }
        if (path == "/slow")
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            --m_InFlight[path];
        }
    }
    ::shutdown(socket, SHUT_WR);
    // Let the client read everything before the socket goes.
    pollfd waitForClose{socket, POLLIN, 0};
    while (::poll(&waitForClose, 1, 1000) > 0 && ::recv(socket, buffer, sizeof(buffer), 0) > 0)
    {
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OpenSockets.erase(std::remove(m_OpenSockets.begin(), m_OpenSockets.end(), socket), m_OpenSockets.end());
    ::close(socket);
}

std::string LoopbackHttpServer::respond(const Request& request)
{
    std::string path = request.target.substr(0, request.target.find('?'));
    std::function<std::string(const Request&)> make;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto found = m_Routes.find(path);
        if (found == m_Routes.end())
            return makeResponse(404, {}, "no route");
        if (!found->second.make)
            return found->second.raw;
        make = found->second.make;
    }
    return make(request);
}
