#include "Kits/SystemShell/Foundation/URLConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Kits/SystemShell/Foundation/OperationQueue.h"
#include "Kits/SystemShell/Foundation/WWWConnectionDelegate.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace
{
// Writes down what the connection reports, in order.
class RecordingDelegate : public plat::URLConnectionDelegate
{
public:
    void connectionDidReceiveResponse(int64_t status, uint64_t expectedLength, const std::string& headerText) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("response " + std::to_string(status) + " " + std::to_string(expectedLength));
        headers = headerText;
        this->status = status;
    }
    void connectionDidReceiveData(const void* bytes, size_t length, uint64_t expectedLength) override
    {
        std::lock_guard<std::mutex> guard(lock);
        dataExpectedLength = expectedLength;
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        body.append(static_cast<const char*>(bytes), length);
        changed.notify_all();
    }
    void connectionDidFail(int64_t code, const std::string& text) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("error " + std::to_string(code) + " " + text);
    }
    void connectionDidSendBodyData(uint64_t total) override
    {
        std::lock_guard<std::mutex> guard(lock);
        sent = total;
    }
    void connectionDidFinish() override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back("complete");
    }
    std::string trace()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::string text;
        for (const std::string& event : events)
            text += event + "\n";
        return text;
    }
    void waitForBody()
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return !body.empty(); });
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::string headers;
    std::string body;
    int64_t status = 0;
    uint64_t sent = 0;
    uint64_t dataExpectedLength = 0;
};

struct Fetched
{
    std::string trace;
    std::string headers;
    std::string body;
    uint64_t sent = 0;
};

Fetched fetch(const std::string& url, const std::string& method = "GET", plat::URLConnection::HeaderList headers = {},
              const std::string& body = std::string(), bool synchronous = false)
{
    RecordingDelegate delegate;
    {
        plat::URLConnection connection(url, method, std::move(headers), &delegate);
        connection.start(body.data(), body.size(), synchronous);
        connection.waitForCompletion();
        EXPECT_TRUE(connection.isFinished());
    }
    return Fetched{delegate.trace(), delegate.headers, delegate.body, delegate.sent};
}

int refusedPort()
{
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

class URLConnectionTest : public ::testing::Test
{
protected:
    LoopbackHttpServer server;
};

TEST_F(URLConnectionTest, RoutesReportStatusLengthBodyAndErrors)
{
    struct Case
    {
        const char* path;
        const char* trace;
        const char* body;
    };
    const Case cases[] = {
        {"/ok", "response 200 5\ndata\ncomplete\n", "hello"},
        {"/chunked", "response 200 0\ndata\ncomplete\n", "hello chunked"},
        // Followed redirects: only the final response is reported.
        {"/moved", "response 200 5\ndata\ncomplete\n", "hello"},
        {"/found", "response 200 5\ndata\ncomplete\n", "hello"},
        {"/notmodified", "response 304 0\ncomplete\n", ""},
        // Errors still deliver the body.
        {"/missing", "error 404 not found\nresponse 404 12\ndata\ncomplete\n", "no such page"},
        {"/broken", "error 500 internal server error\nresponse 500 6\ndata\ncomplete\n", "broken"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Fetched result = fetch(server.url(c.path));
        EXPECT_EQ(result.trace, c.trace);
        EXPECT_EQ(result.body, c.body);
    }
}

TEST_F(URLConnectionTest, HeaderTextHasStatusLineThenFields)
{
    Fetched result = fetch(server.url("/ok"));
    EXPECT_EQ(result.headers.rfind("Status: HTTP/1.1 200 no error\n", 0), 0u) << result.headers;
    EXPECT_NE(result.headers.find("\nContent-Type: text/plain\n"), std::string::npos);
    // The redirect's own headers are gone once it is followed.
    EXPECT_EQ(fetch(server.url("/found")).headers.find("Location"), std::string::npos);
}

TEST_F(URLConnectionTest, SynchronousRedirectIsReportedWithAbsoluteLocationAndNotFollowed)
{
    Fetched found = fetch(server.url("/found"), "GET", {}, "", true);
    EXPECT_EQ(found.trace, "response 302 0\n");
    EXPECT_NE(found.headers.find("Location: " + server.url("/ok") + "\n"), std::string::npos) << found.headers;
    EXPECT_EQ(found.body, "");
    // 301 announces 5 bytes; a redirect's length reads 0.
    EXPECT_EQ(fetch(server.url("/moved"), "GET", {}, "", true).trace, "response 301 0\n");
    EXPECT_EQ(server.requestCount("/ok"), 0);
}

TEST_F(URLConnectionTest, FileUrlAnswersAsNonHttp)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("quellin-url-" + std::to_string(::getpid()));
    std::ofstream(file) << "file body";
    Fetched result = fetch("file://" + file.string());
    EXPECT_EQ(result.trace, "response 200 0\ndata\ncomplete\n");
    EXPECT_EQ(result.headers, "");
    EXPECT_EQ(result.body, "file body");
    std::filesystem::remove(file);

    Fetched missing = fetch("file://" + file.string());
    EXPECT_EQ(missing.trace, "error -1100 The requested URL was not found on this server.\ncomplete\n");
}

// A server's redirect never makes the connection read a local file or speak another protocol:
// only http and https are followed, and the refusal names the target.
TEST_F(URLConnectionTest, RedirectsAreFollowedOnlyToHttpAndHttps)
{
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quellin-redirect-secret-" + std::to_string(::getpid()));
    std::ofstream(file) << "secret";
    const std::string fileUrl = "file://" + file.string();
    auto redirectTo = [](const std::string& location) {
        return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    };
    server.setRawRoute("/to-file", redirectTo(fileUrl));
    server.setRawRoute("/to-ftp", redirectTo("ftp://127.0.0.1:" + std::to_string(server.port()) + "/ok"));
    server.setRawRoute("/to-relative", redirectTo("ok"));
    server.setRawRoute("/chain-1", redirectTo("/chain-2"));
    server.setRawRoute("/chain-2", redirectTo(server.url("/ok")));
    server.setRawRoute("/chain-to-file", redirectTo("/to-file"));
    struct Case
    {
        const char* path;
        std::string trace;
        const char* body;
    };
    const std::string refusedFile =
        "error -1002 redirect to " + fileUrl + " refused: only http and https are followed\ncomplete\n";
    const Case cases[] = {
        {"/to-file", refusedFile, ""},
        {"/to-ftp",
         "error -1002 redirect to ftp://127.0.0.1:" + std::to_string(server.port()) +
             "/ok refused: only http and https are followed\ncomplete\n",
         ""},
        {"/to-relative", "response 200 5\ndata\ncomplete\n", "hello"},
        {"/chain-1", "response 200 5\ndata\ncomplete\n", "hello"},
        {"/chain-to-file", refusedFile, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Fetched result = fetch(server.url(c.path));
        EXPECT_EQ(result.trace, c.trace);
        EXPECT_EQ(result.body, c.body);
        EXPECT_EQ(result.body.find("secret"), std::string::npos);
    }
    EXPECT_EQ(server.requestCount("/chain-2"), 1);
    // The request itself may name the file.
    EXPECT_EQ(fetch(fileUrl).body, "secret");
    std::filesystem::remove(file);
}

TEST(URLConnection, RedirectRuleRefusesOtherSchemesAndHttpsToHttp)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowsHttp;
        const char* refusal;
    };
    const Case cases[] = {
        {"http://a.example/x", "https://b.example/y", false, ""},
        {"https://a.example/x", "https://b.example/y", false, ""},
        {"http://a.example/x", "http://b.example/y", false, ""},
        {"HTTPS://a.example/x", "HTTPS://b.example/y", false, ""},
        {"https://a.example/x", "http://b.example/y", false,
         "redirect from https to http://b.example/y refused: the request does not allow plain http"},
        {"https://a.example/x", "http://b.example/y", true, ""},
        {"http://a.example/x", "file:///etc/passwd", true,
         "redirect to file:///etc/passwd refused: only http and https are followed"},
        {"https://a.example/x", "ftp://b.example/y", true,
         "redirect to ftp://b.example/y refused: only http and https are followed"},
        {"http://a.example/x", "gopher://b.example/", false,
         "redirect to gopher://b.example/ refused: only http and https are followed"},
        {"http://a.example/x", "no scheme", false, "redirect to no scheme refused: only http and https are followed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::URLConnection::redirectRefusal(c.from, c.to, c.allowsHttp), c.refusal)
            << c.from << " -> " << c.to;
}

TEST_F(URLConnectionTest, CredentialsAreSentOnceAfterTheChallenge)
{
    std::string base = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/auth";
    RecordingDelegate delegate;
    {
        plat::URLConnection connection(base, "GET", {}, &delegate);
        EXPECT_EQ(connection.url(), server.url("/auth"));
        EXPECT_EQ(connection.user(), "user");
        EXPECT_EQ(connection.password(), "secret");
        connection.start(nullptr, 0, false);
        connection.waitForCompletion();
    }
    EXPECT_EQ(delegate.trace(), "response 200 7\ndata\ncomplete\n");
    EXPECT_EQ(delegate.body, "welcome");
    EXPECT_EQ(delegate.headers.find("X-Challenge"), std::string::npos) << "the 401's headers leaked";
    std::vector<LoopbackHttpServer::Request> requests = server.requests("/auth");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_TRUE(requests[1].hasHeader("Authorization"));
}

TEST_F(URLConnectionTest, WrongCredentialsAreTriedOnceThenTheChallengeStands)
{
    Fetched result = fetch("http://user:wrong@127.0.0.1:" + std::to_string(server.port()) + "/auth");
    EXPECT_EQ(result.trace, "error 401 unauthorized\nresponse 401 6\ndata\ncomplete\n");
    EXPECT_EQ(result.body, "denied");
    EXPECT_EQ(server.requestCount("/auth"), 2);
    // Without credentials nothing is retried.
    fetch(server.url("/auth"));
    EXPECT_EQ(server.requestCount("/auth"), 3);
}

// After a challenge was answered, a redirect to the same server takes the answer along; one to
// another server does not: credentials only ever go to the server that asked for them.
TEST_F(URLConnectionTest, AnAnsweredChallengeFollowsRedirectsOnlyToTheSameServer)
{
    LoopbackHttpServer other;
    auto guarded = [](std::string location) {
        return [location](const LoopbackHttpServer::Request& request) {
            if (request.header("Authorization").empty())
                return std::string("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"q\"\r\n"
                                   "Content-Length: 0\r\nConnection: close\r\n\r\n");
            return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        };
    };
    server.setHandler("/here", guarded(server.url("/auth")));
    server.setHandler("/away", guarded(other.url("/echo")));
    const std::string credentials = "http://user:secret@127.0.0.1:" + std::to_string(server.port());

    Fetched here = fetch(credentials + "/here");
    EXPECT_EQ(here.trace, "response 200 7\ndata\ncomplete\n");
    EXPECT_EQ(here.body, "welcome");
    EXPECT_EQ(server.requestCount("/auth"), 1);

    Fetched away = fetch(credentials + "/away");
    EXPECT_EQ(away.body.rfind("GET\n", 0), 0u) << away.body;
    const std::vector<LoopbackHttpServer::Request> echoed = other.requests("/echo");
    ASSERT_EQ(echoed.size(), 1u);
    EXPECT_FALSE(echoed[0].hasHeader("Authorization"));
}

// A challenge's body is held while the connection may still answer it, but never without
// bound: a large one is delivered whole as the final answer, with no retry.
TEST_F(URLConnectionTest, AChallengeWithALargeBodyIsDeliveredNotHeld)
{
    const std::string page(3 << 20, 'p');
    server.setRawRoute("/big-challenge", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"q\"\r\n"
                                         "Content-Length: " +
                                             std::to_string(page.size()) + "\r\n\r\n" + page);
    Fetched result = fetch("http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/big-challenge");
    EXPECT_EQ(result.trace, "error 401 unauthorized\nresponse 401 3145728\ndata\ncomplete\n");
    EXPECT_EQ(result.body, page);
    EXPECT_EQ(server.requestCount("/big-challenge"), 1);
}

TEST_F(URLConnectionTest, RefusedConnectionReportsCodeAndTextThenCompletes)
{
    Fetched result = fetch("http://127.0.0.1:" + std::to_string(refusedPort()) + "/ok");
    EXPECT_EQ(result.trace, "error -1004 Could not connect to the server.\ncomplete\n");
}

TEST_F(URLConnectionTest, PostSendsBodyLengthAndHeaders)
{
    Fetched result = fetch(server.url("/echo"), "POST", {{"X-Name", "value"}, {"X-Empty", ""}}, "a=b&c=d");
    EXPECT_EQ(result.body.rfind("POST\n", 0), 0u);
    EXPECT_NE(result.body.find("Content-Length: 7\n"), std::string::npos) << result.body;
    EXPECT_NE(result.body.find("X-Name: value\n"), std::string::npos);
    EXPECT_NE(result.body.find("X-Empty: \n"), std::string::npos);
    EXPECT_EQ(result.body.substr(result.body.size() - 9), "\n\na=b&c=d");
    EXPECT_EQ(result.sent, 7u);
}

// Lengths past 4 GiB reach the delegate whole, in the response and with every data report.
TEST_F(URLConnectionTest, ExpectedLengthsAreSixtyFourBit)
{
    server.setRawRoute("/huge", "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\nstart");
    RecordingDelegate delegate;
    {
        plat::URLConnection connection(server.url("/huge"), "GET", {}, &delegate);
        connection.start(nullptr, 0, false);
        connection.waitForCompletion();
    }
    EXPECT_EQ(delegate.trace(),
              "response 200 5000000000\ndata\nerror -1005 The network connection was lost.\ncomplete\n");
    EXPECT_EQ(delegate.dataExpectedLength, 5000000000u);
    EXPECT_EQ(delegate.body, "start");
}

// A delegate that wants no more ends the transfer: the completion follows, no error of the
// connection's own, no more data.
TEST_F(URLConnectionTest, StopEndsTheTransferWithOnlyItsCompletion)
{
    struct Stopping : RecordingDelegate
    {
        plat::URLConnection* connection = nullptr;
        void connectionDidReceiveData(const void* bytes, size_t length, uint64_t expectedLength) override
        {
            RecordingDelegate::connectionDidReceiveData(bytes, length, expectedLength);
            connection->stop();
        }
    };
    Stopping delegate;
    plat::URLConnection connection(server.url("/slow"), "GET", {}, &delegate);
    delegate.connection = &connection;
    connection.start(nullptr, 0, false);
    connection.waitForCompletion();
    EXPECT_EQ(delegate.trace(), "response 200 1000000\ndata\ncomplete\n");
    EXPECT_LT(delegate.body.size(), 1000u);
}

TEST_F(URLConnectionTest, CancelStopsReportsAndWakesWaiters)
{
    RecordingDelegate delegate;
    plat::URLConnection connection(server.url("/slow"), "GET", {}, &delegate);
    connection.start(nullptr, 0, false);
    delegate.waitForBody();
    connection.cancel();
    EXPECT_TRUE(connection.isFinished());
    connection.waitForCompletion();
    std::string afterCancel = delegate.trace();
    EXPECT_EQ(afterCancel, "response 200 1000000\ndata\n");
    // Waiting on a finished connection returns at once.
    connection.waitForCompletion();
    EXPECT_EQ(delegate.trace(), afterCancel);
}

TEST_F(URLConnectionTest, DestroyingARunningConnectionIsSafe)
{
    RecordingDelegate delegate;
    {
        plat::URLConnection connection(server.url("/slow"), "GET", {}, &delegate);
        connection.start(nullptr, 0, false);
        delegate.waitForBody();
    }
    EXPECT_EQ(delegate.trace().find("complete"), std::string::npos);
}

TEST_F(URLConnectionTest, PoolNeverRunsMoreTransfersThanItsLimit)
{
    plat::OperationQueue& queue = plat::URLConnection::webQueue();
    int previous = queue.maxConcurrentOperationCount();
    queue.setMaxConcurrentOperationCount(2);
    std::vector<std::unique_ptr<RecordingDelegate>> delegates;
    std::vector<std::unique_ptr<plat::URLConnection>> connections;
    for (int i = 0; i < 6; ++i)
    {
        delegates.push_back(std::make_unique<RecordingDelegate>());
        connections.push_back(std::make_unique<plat::URLConnection>(
            server.url("/count"), "GET", plat::URLConnection::HeaderList{}, delegates.back().get()));
        connections.back()->start(nullptr, 0, false);
    }
    for (auto& connection : connections)
        connection->waitForCompletion();
    queue.setMaxConcurrentOperationCount(previous);
    EXPECT_EQ(server.requestCount("/count"), 6);
    EXPECT_LE(server.maxConcurrent("/count"), 2);
    for (auto& delegate : delegates)
        EXPECT_EQ(delegate->body, "counted");
}

TEST_F(URLConnectionTest, HostileResponsesGiveAnErrorOrAShortBodyNeverACrash)
{
    server.setRawRoute("/badstatus", "HTTX/1.1 abc\r\n\r\nbody");
    server.setRawRoute("/hugeheader",
                       "HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\nContent-Length: 2\r\n\r\nok");
    server.setRawRoute("/badchunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\n\r\n");
    server.setRawRoute("/nocolon", "HTTP/1.1 200 OK\r\nNoColonHere\r\nContent-Length: 2\r\n\r\nok");
    server.setRawRoute("/short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
    std::string many = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 10000; ++i)
        many += "X-H" + std::to_string(i) + ": v\r\n";
    server.setRawRoute("/many", many + "Content-Length: 2\r\n\r\nok");

    // Each failure says what was wrong with the response.
    EXPECT_EQ(fetch(server.url("/badstatus")).trace, "error -1011 malformed response\ncomplete\n");
    EXPECT_EQ(fetch(server.url("/hugeheader")).trace, "error -1011 header too large\ncomplete\n");
    Fetched chunks = fetch(server.url("/badchunks"));
    EXPECT_EQ(chunks.trace, "response 200 0\ndata\nerror -1011 broken chunked encoding\ncomplete\n");
    EXPECT_EQ(chunks.body, "hello");

    Fetched noColon = fetch(server.url("/nocolon"));
    EXPECT_EQ(noColon.trace, "error -1011 bad server response\ncomplete\n");

    Fetched shortBody = fetch(server.url("/short"));
    EXPECT_EQ(shortBody.trace, "response 200 100\ndata\nerror -1005 The network connection was lost.\ncomplete\n");
    EXPECT_EQ(shortBody.body, "short");

    Fetched lots = fetch(server.url("/many"));
    EXPECT_EQ(lots.trace.substr(lots.trace.size() - 9), "complete\n");
}
} // namespace

namespace
{
TEST(URLOpening, OnlyTextWithASchemeIsAUrl)
{
    struct Case
    {
        const char* text;
        bool url;
    };
    const Case cases[] = {{"https://example.com/a?b=c", true},
                          {"mailto:someone@example.com", true},
                          {"quellin-game://open/level", true},
                          {"example.com", false},
                          {"", false},
                          {"not a url", false}};
    for (const Case& c : cases)
        EXPECT_EQ(plat::IsOpenableURL(c.text), c.url) << c.text;
    EXPECT_FALSE(plat::IsOpenableURL(nullptr));
}
} // namespace
