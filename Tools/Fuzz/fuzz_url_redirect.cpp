// libFuzzer target: redirect handling of the URL connections. A small server on 127.0.0.1 answers
// one transfer's requests with a chain of responses the input describes (statuses of every class,
// Location headers naming http, https, file, ftp and other schemes, absolute and relative paths,
// duplicated, empty or missing; bodies with and without a length), and a connection follows them
// as a download does, synchronous or not, with any method. Whatever the chain, the delegate must
// be told in order (a response before its data, an error with its text, nothing after the
// transfer completed), and the transfer must end.
//
// Every URL the chain names stays on this machine: hosts are 127.0.0.1 or localhost and paths are
// drawn from characters that cannot start an authority or a scheme, so a relative target cannot
// leave the server either. A file target names a file of the scratch folder.
//
// Input: one request byte (bits 0-1: method, bit 2: synchronous, bit 3: with a body), then
// responses of five bytes each (status, target kind, path length, body length, flags) followed by
// their path and body bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/URLConnection.h"
#include "Tools/Fuzz/FuzzFiles.h"

namespace
{
// The responses of one transfer, served in the order the requests arrive.
class ChainServer
{
public:
    ChainServer()
    {
        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Listener < 0 || ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_Listener, 16) != 0 ||
            ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_Port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    uint16_t Port() const { return m_Port; }

    void SetChain(std::vector<std::string> responses)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Responses = std::move(responses);
        m_Next = 0;
    }

private:
    void Serve()
    {
        for (;;)
        {
            const int socket = ::accept(m_Listener, nullptr, nullptr);
            if (socket < 0)
                continue;
            Answer(socket);
            ::close(socket);
        }
    }

    // Reads one request (a TLS hello or anything else that is no HTTP request is closed at once)
    // and sends the chain's next response.
    // Appends what arrives within `milliseconds`; false when nothing does or the peer closed.
    static bool Receive(int socket, std::string& input, int milliseconds = 5000)
    {
        char buffer[4096];
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) <= 0)
            return false;
        const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        input.append(buffer, size_t(got));
        return true;
    }

    void Answer(int socket)
    {
        std::string input;
        size_t headerEnd = std::string::npos;
        while ((headerEnd = input.find("\r\n\r\n")) == std::string::npos && input.size() < (1u << 20))
        {
            if (!Receive(socket, input) || input[0] < 'A' || input[0] > 'Z')
                return;
        }
        if (headerEnd == std::string::npos)
            return;
        // The request body, when it announced one, so that closing does not reset the connection.
        size_t wanted = 0;
        const size_t lengthAt = input.find("Content-Length: ");
        if (lengthAt != std::string::npos && lengthAt < headerEnd)
            wanted = std::strtoul(input.c_str() + lengthAt + 16, nullptr, 10);
        // Not long: a HEAD request with a body announces its length but sends no body.
        wanted = std::min<size_t>(wanted, 1u << 20);
        while (input.size() - headerEnd - 4 < wanted)
            if (!Receive(socket, input, 200))
                return;
        std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nend";
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (m_Next < m_Responses.size())
                response = m_Responses[m_Next++];
        }
        for (size_t sent = 0; sent < response.size();)
        {
            const ssize_t n = ::send(socket, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        // The client reads everything before the socket goes.
        ::shutdown(socket, SHUT_WR);
        std::string rest;
        while (Receive(socket, rest, 200) && rest.size() < (1u << 20))
        {
        }
    }

    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::mutex m_Lock;
    std::vector<std::string> m_Responses;
    size_t m_Next = 0;
};

// What the delegate was told, in order; any report out of order stops the run.
class Recorder : public plat::URLConnectionDelegate
{
public:
    void connectionDidReceiveResponse(int64_t status, uint64_t, const std::string&) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Finished || status < 100 || status > 999)
            std::abort();
        m_Responded = true;
    }
    void connectionDidReceiveData(const void* bytes, size_t length, uint64_t) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Finished || !m_Responded || (bytes == nullptr && length > 0))
            std::abort();
        m_Received += length;
    }
    void connectionDidFail(int64_t, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Finished || text.empty())
            std::abort();
    }
    void connectionDidFinish() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Finished)
            std::abort();
        m_Finished = true;
    }

    size_t Received()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Received;
    }

private:
    std::mutex m_Lock;
    bool m_Responded = false;
    bool m_Finished = false;
    size_t m_Received = 0;
};

// Reads the input front to back; zeros once it runs out.
struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Empty() const { return at >= size; }
    uint8_t Next() { return at < size ? data[at++] : 0; }
};

// Characters that neither end a path segment's authority nor make a scheme.
std::string SafePath(Bytes& in, size_t length)
{
    static const char kSafe[] = "abcdefghijklmnopqrstuvwxyz0123456789-._~/?=&";
    std::string path;
    for (size_t i = 0; i < length; ++i)
        path += kSafe[in.Next() % (sizeof(kSafe) - 1)];
    // Never "//": that would start an authority after a scheme or a relative reference.
    for (size_t at; (at = path.find("//")) != std::string::npos;)
        path.erase(at, 1);
    return path;
}

std::string Target(uint8_t kind, const std::string& path, uint16_t port, const std::string& localFile)
{
    const std::string here = "127.0.0.1:" + std::to_string(port);
    // Nobody listens there: a connection is refused at once. https goes there, before any TLS
    // handshake, which loads the certificate store each time (seconds under the sanitizers).
    const std::string nobody = "127.0.0.1:" + std::to_string(port == 65535 ? 1 : port + 1);
    const std::string absolute = "/" + (path.empty() || path[0] != '/' ? path : path.substr(1));
    switch (kind % 16)
    {
        case 0: return "http://" + here + absolute;
        case 1: return "https://" + nobody + absolute;
        case 2: return "file://" + localFile;
        case 3: return "file:" + localFile;
        case 4: return "ftp://" + here + absolute;
        case 5: return absolute; // a path on the same server
        case 6:
            return "next" + (path.empty() || path[0] != '/' ? path : path.substr(1)); // relative to the current path
        case 7: return "HTTP://" + here + absolute;
        case 8: return "http://localhost:" + std::to_string(port) + absolute;
        case 9: return "http://" + nobody + absolute;
        case 10: return "gopher://" + here + absolute;
        case 11: return "data:text/plain,local";
        case 12: return "?" + path;
        case 13: return "  http://" + here + absolute + " ";
        default: return std::string();
    }
}

std::string Response(Bytes& in, uint16_t port, const std::string& localFile)
{
    static const int kStatuses[] = {301, 302, 303, 307, 308, 300, 305, 306, 399, 304, 200, 204, 401, 404, 500, 999};
    const int status = kStatuses[in.Next() % 16];
    const uint8_t kind = in.Next() % 16;
    const size_t pathLength = in.Next() % 32;
    const size_t bodyLength = in.Next() % 64;
    const uint8_t flags = in.Next();
    const std::string path = SafePath(in, pathLength);
    std::string body;
    for (size_t i = 0; i < bodyLength; ++i)
        body += char('a' + in.Next() % 26);
    std::string response = "HTTP/1.1 " + std::to_string(status) + " Fuzzed\r\nConnection: close\r\n";
    if (kind != 15)
    {
        const std::string name = (flags & 1) != 0 ? "location" : "Location";
        response += name + ": " + Target(kind, path, port, localFile) + "\r\n";
        if ((flags & 2) != 0)
            response += "Location: http://127.0.0.1:" + std::to_string(port) + "/second\r\n";
    }
    if ((flags & 4) == 0)
        response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    response += "\r\n" + body;
    return response;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ChainServer server;
    static const std::string localFile = [] {
        const std::string path = FuzzScratchFolder() + "/local-file";
        WriteFuzzFile(path, "bytes of a local file");
        plat::SetLogHook([](plat::LogLevel, const char*) {});
        return path;
    }();
    if (size < 1)
        return 0;
    Bytes in{data, size};
    const uint8_t request = in.Next();
    std::vector<std::string> chain;
    while (!in.Empty() && chain.size() < 8)
        chain.push_back(Response(in, server.Port(), localFile));
    server.SetChain(std::move(chain));

    static const char* const kMethods[] = {"GET", "POST", "HEAD", "PUT"};
    Recorder recorder;
    {
        plat::URLConnection connection("http://127.0.0.1:" + std::to_string(server.Port()) + "/start",
                                       kMethods[request & 3], {}, &recorder);
        static const char kBody[] = "field=value";
        const bool withBody = (request & 8) != 0;
        connection.start(withBody ? kBody : nullptr, withBody ? sizeof(kBody) - 1 : 0, (request & 4) != 0);
        connection.waitForCompletion();
        if (!connection.isFinished())
            std::abort();
    }
    // No chain delivers more than its largest body or the local file.
    if (recorder.Received() > 64)
        std::abort();
    return 0;
}
