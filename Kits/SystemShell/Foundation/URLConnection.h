#pragma once
// URL connections: one transfer per connection over libcurl, run by one `curl_easy_perform`
// on a thread of a shared pool: the web queue (processors x 5 transfers at once) for remote
// URLs, the file queue (processors) for file: URLs. The connection reports to its delegate
// from that pool thread, in this order: response, data..., (error), complete.
//
//     plat::URLConnection connection(url, "GET", {{"Accept", "text/plain"}}, &delegate);
//     connection.start(nullptr, 0, false);
//     connection.waitForCompletion();
//
// HTTP: the response carries the status, the expected length (0 when unknown, for 3xx and
// for 304) and the header text "Status: HTTP/1.1 <code> <text>\n" then "Name: value\n" per
// header; headers start afresh at each status line, so a 401 challenge or a followed redirect
// leaves nothing behind. Statuses of 400 and above also report an error (the status and its
// text), and the body still arrives. Redirects are followed only to http and https, and from
// https only to https unless the request allows plain http: a server's answer never makes the
// connection read a file or speak another protocol (a refused redirect fails the transfer with
// an error naming the target). A synchronous start reports the 3xx instead (with "Location"
// holding the absolute new URL) and stops there. A user name and
// password in the URL are taken out of it and sent once, only after the server challenged (the
// delegate is offered each challenge first). Server certificates are always verified.
// Other schemes (file:) answer status 200 with an empty header text. A failed transfer reports
// an error code and text, then completes. After cancel() no report is made any more.
// Destroying a connection cancels it and waits for its pool thread to let go of it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plat
{
class OperationQueue;

// A server's request for credentials (HTTP 401). Server certificates are never offered as a
// challenge: they are always checked.
struct URLAuthenticationChallenge
{
    // The first scheme of the server's "WWW-Authenticate" ("Basic"); empty without one.
    std::string scheme;
    // Challenges of this transfer answered before.
    int32_t previousFailureCount = 0;
    // A delegate that handles the challenge may answer it with a credential; without one the
    // challenge response is reported as it came.
    bool useCredential = false;
    std::string user;
    std::string password;
};

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(int64_t status, uint64_t expectedLength,
                                              const std::string& headerText) = 0;
    virtual void connectionDidReceiveData(const void* bytes, size_t length, uint64_t expectedLength) = 0;
    virtual void connectionDidFail(int64_t code, const std::string& text) = 0;
    // Request body bytes sent so far.
    virtual void connectionDidSendBodyData(uint64_t totalBytesWritten) {}
    // Offered every challenge first; false leaves it to the connection (the URL's credentials
    // answer the first challenge, later ones are cancelled).
    virtual bool connectionHandleAuthenticationChallenge(URLAuthenticationChallenge& challenge) { return false; }
    virtual void connectionDidFinish() = 0;
};

class URLConnection
{
public:
    using HeaderList = std::vector<std::pair<std::string, std::string>>;

    URLConnection(const std::string& url, std::string method, HeaderList headers, URLConnectionDelegate* delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // The request URL without user name and password, and those two.
    const std::string& url() const;
    const std::string& user() const;
    const std::string& password() const;

    // Queues the transfer (once). A body with a length above 0 is copied and sent with
    // "Content-Length". Synchronous: redirects are reported, not followed, and the call
    // returns when the transfer has finished.
    void start(const void* body, size_t length, bool synchronous);
    // Before start: a redirect from https may go on to plain http (refused by default).
    void setAllowsRedirectFromHttpsToHttp(bool allows);
    // Why a redirect from `from` to `to` is not followed; empty when it is.
    static std::string redirectRefusal(const std::string& from, const std::string& to, bool allowsHttpsToHttp);
    bool isFinished() const;
    // Returns at once when finished (or never started).
    void waitForCompletion();
    // Stops the transfer; no report after this returns; waiters wake.
    void cancel();
    // Ends the transfer early (the delegate wants no more of it, typically from its own data
    // report): nothing more is received and only the completion is reported, without an error.
    void stop();

    // The shared pools (made on first use).
    static OperationQueue& webQueue();
    static OperationQueue& fileQueue();

    // The text of a status code ("not found" for 404).
    static const char* localizedStringForStatusCode(int64_t status);

    struct State;

private:
    std::shared_ptr<State> m_State;
};
} // namespace plat
