#include "Kits/SystemShell/Foundation/URLConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <thread>

#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/OperationQueue.h"

namespace plat
{
namespace
{
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool isHttpUrl(const std::string& url)
{
    return startsWithNoCase(url, "http:") || startsWithNoCase(url, "https:");
}

// The scheme of a URL in lower case ("https"); empty when the text names none.
std::string schemeOf(const std::string& url)
{
    std::string scheme;
    if (CURLU* parts = curl_url())
    {
        char* text = nullptr;
        if (curl_url_set(parts, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
            curl_url_get(parts, CURLUPART_SCHEME, &text, 0) == CURLUE_OK && text != nullptr)
            scheme = text;
        curl_free(text);
        curl_url_cleanup(parts);
    }
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// What a 401's body may hold back while it is unclear whether the challenge is answered.
constexpr size_t kMaxHeldChallengeBody = 1u << 20;

bool isRedirectStatus(long status)
{
    return status >= 300 && status <= 399 && status != 304;
}

// Scheme, host and port of a URL ("https://a.example:443"); empty when it does not parse.
std::string originOf(const std::string& url)
{
    std::string origin;
    if (CURLU* parts = curl_url())
    {
        if (curl_url_set(parts, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
        {
            char* scheme = nullptr;
            char* host = nullptr;
            char* port = nullptr;
            if (curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
                origin = std::string(scheme) + "://" + host + ":" + port;
            curl_free(scheme);
            curl_free(host);
            curl_free(port);
        }
        curl_url_cleanup(parts);
    }
    return origin;
}

int processorCount()
{
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

// The error codes and texts the engine sees for a failed transfer (the system's own set).
std::pair<int64_t, std::string> errorFor(CURLcode code, const char* detail, bool http, bool headersDone)
{
    const std::string said = detail != nullptr ? detail : "";
    // What was wrong with a server's answer, said plainly rather than as the library's nearest
    // general code.
    if (http)
    {
        if (code == CURLE_UNSUPPORTED_PROTOCOL)
            return {-1011, "malformed response"}; // no status line: not an HTTP answer at all
        if ((code == CURLE_OUT_OF_MEMORY && !headersDone) ||
            said.find("Too large response headers") != std::string::npos)
            return {-1011, "header too large"};
        if (said.find("chunked") != std::string::npos)
            return {-1011, "broken chunked encoding"};
    }
    switch (code)
    {
        case CURLE_URL_MALFORMAT: return {-1000, "bad URL"};
        case CURLE_UNSUPPORTED_PROTOCOL: return {-1002, "unsupported URL"};
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return {-1003, "A server with the specified hostname could not be found."};
        case CURLE_COULDNT_CONNECT: return {-1004, "Could not connect to the server."};
        case CURLE_OPERATION_TIMEDOUT: return {-1001, "The request timed out."};
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING: return {-1005, "The network connection was lost."};
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2: return {-1011, "bad server response"};
        case CURLE_TOO_MANY_REDIRECTS: return {-1007, "too many HTTP redirects"};
        case CURLE_FILE_COULDNT_READ_FILE: return {-1100, "The requested URL was not found on this server."};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE: return {-1202, "The certificate for this server is invalid."};
        default: break;
    }
    std::string text = curl_easy_strerror(code);
    if (!said.empty())
        text += ": " + said;
    return {-1, text};
}
} // namespace

struct URLConnection::State : std::enable_shared_from_this<URLConnection::State>
{
    std::string url;
    std::string user;
    std::string password;
    std::string method;
    HeaderList headers;
    std::vector<char> body;
    bool synchronous = false;
    bool allowsRedirectToHttp = false;

    // Reports happen under reportLock and only while not aborted, so that after cancel()
    // returns the delegate hears nothing more.
    std::recursive_mutex reportLock;
    URLConnectionDelegate* delegate = nullptr;
    std::atomic<bool> aborted{false};
    // The delegate wants nothing more: the transfer ends and only its completion is reported.
    std::atomic<bool> stopped{false};

    mutable std::mutex lock;
    std::condition_variable finishedChanged;
    bool started = false;
    bool finished = false;
    std::shared_ptr<Operation> operation;
    std::thread::id worker;
    // Challenges answered so far (the delegate's previous failure count).
    int32_t retryCount = 0;

    // One pass of curl_easy_perform (a redirect or challenge may need another).
    struct Pass
    {
        State* state = nullptr;
        CURL* curl = nullptr;
        bool http = true;
        long status = 200;
        std::vector<std::pair<std::string, std::string>> headerFields;
        bool headersDone = false;
        bool redirect = false;
        // A 401 while credentials may still be tried: held back until the transfer shows
        // whether another response follows.
        bool holdBack = false;
        bool responseReported = false;
        uint64_t expected = 0;
        std::string heldBody;
        uint64_t lastSent = 0;
        bool mayRetryAuth = false;
    };

    // The scheme the server's challenge names first ("Basic", "Digest"); empty without one.
    static std::string challengeScheme(const Pass& pass)
    {
        for (const auto& [name, value] : pass.headerFields)
            if (startsWithNoCase(name, "www-authenticate") && name.size() == 16)
                return value.substr(0, value.find(' '));
        return std::string();
    }

    // A 401 came: the delegate may answer it; otherwise the URL's credentials answer the first
    // challenge and every later one is cancelled. True when the request goes again with
    // `user` and `password`.
    bool answerChallenge(const Pass& pass, std::string& user, std::string& password)
    {
        URLAuthenticationChallenge challenge;
        challenge.scheme = challengeScheme(pass);
        challenge.previousFailureCount = retryCount;
        bool handled = false;
        {
            std::lock_guard<std::recursive_mutex> guard(reportLock);
            if (aborted.load())
                return false;
            handled = delegate->connectionHandleAuthenticationChallenge(challenge);
        }
        if (handled)
        {
            if (!challenge.useCredential)
                return false;
            ++retryCount;
            user = challenge.user;
            password = challenge.password;
            return true;
        }
        ++retryCount;
        if (retryCount != 1 || this->user.empty() || this->password.empty())
            return false;
        user = this->user;
        password = this->password;
        return true;
    }

    template<typename F>
    void report(F&& f)
    {
        std::lock_guard<std::recursive_mutex> guard(reportLock);
        if (!aborted.load())
            f(*delegate);
    }

    void signalCompletion()
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        finishedChanged.notify_all();
    }

    std::string headerText(long code, const std::vector<std::pair<std::string, std::string>>& fields) const
    {
        std::string text =
            "Status: HTTP/1.1 " + std::to_string(code) + " " + URLConnection::localizedStringForStatusCode(code) + "\n";
        for (const auto& [name, value] : fields)
            text += name + ": " + value + "\n";
        return text;
    }

    void reportResponse(Pass& pass)
    {
        if (pass.responseReported)
            return;
        pass.responseReported = true;
        if (!pass.http)
        {
            report([](URLConnectionDelegate& d) { d.connectionDidReceiveResponse(200, 0, std::string()); });
            return;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(pass.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        pass.expected = (length > 0 && !(pass.status >= 300 && pass.status <= 399)) ? static_cast<uint64_t>(length) : 0;
        std::string text = headerText(pass.status, pass.headerFields);
        long status = pass.status;
        uint64_t expected = pass.expected;
        if (status >= 400)
            report([&](URLConnectionDelegate& d) {
                d.connectionDidFail(status, URLConnection::localizedStringForStatusCode(status));
            });
        report([&](URLConnectionDelegate& d) { d.connectionDidReceiveResponse(status, expected, text); });
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* user)
    {
        Pass& pass = *static_cast<Pass*>(user);
        if (pass.state->aborted.load() || pass.state->stopped.load())
            return 0;
        if (!pass.http)
            return size * count;
        std::string line(buffer, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            // A new response: what the previous one said no longer counts.
            pass.headerFields.clear();
            pass.headersDone = false;
            pass.redirect = false;
            pass.holdBack = false;
            pass.heldBody.clear();
            pass.responseReported = false;
            return size * count;
        }
        if (line.empty())
        {
            long code = 0;
            curl_easy_getinfo(pass.curl, CURLINFO_RESPONSE_CODE, &code);
            if (code >= 100 && code < 200)
                return size * count;
            pass.status = code;
            pass.headersDone = true;
            bool hasLocation = std::any_of(pass.headerFields.begin(), pass.headerFields.end(), [](const auto& field) {
                return startsWithNoCase(field.first, "location") && field.first.size() == 8;
            });
            pass.redirect = isRedirectStatus(code) && hasLocation;
            pass.holdBack = code == 401 && pass.mayRetryAuth;
            if (!pass.redirect && !pass.holdBack)
                pass.state->reportResponse(pass);
            return pass.state->stopped.load() ? 0 : size * count;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            return size * count; // a line without a name: nothing to keep
        size_t valueStart = line.find_first_not_of(" \t", colon + 1);
        pass.headerFields.emplace_back(line.substr(0, colon),
                                       valueStart == std::string::npos ? std::string() : line.substr(valueStart));
        return size * count;
    }

    static size_t onData(char* buffer, size_t size, size_t count, void* user)
    {
        Pass& pass = *static_cast<Pass*>(user);
        State& state = *pass.state;
        size_t length = size * count;
        if (state.aborted.load() || state.stopped.load())
            return 0;
        if (pass.redirect)
            return length; // the body of a redirect is never delivered
        if (pass.holdBack && pass.heldBody.size() + length <= kMaxHeldChallengeBody)
        {
            pass.heldBody.append(buffer, length);
            return length;
        }
        if (pass.holdBack)
        {
            // A challenge with a body this large is answered as it stands: no retry, its body
            // delivered as it comes instead of held without bound.
            pass.holdBack = false;
            state.reportResponse(pass);
            if (state.stopped.load())
                return 0;
            uint64_t expected = pass.expected;
            if (!pass.heldBody.empty())
                state.report([&](URLConnectionDelegate& d) {
                    d.connectionDidReceiveData(pass.heldBody.data(), pass.heldBody.size(), expected);
                });
            pass.heldBody.clear();
            if (state.stopped.load())
                return 0;
        }
        state.reportResponse(pass);
        if (state.stopped.load())
            return 0;
        uint64_t expected = pass.expected;
        state.report([&](URLConnectionDelegate& d) { d.connectionDidReceiveData(buffer, length, expected); });
        return state.stopped.load() ? 0 : length;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        Pass& pass = *static_cast<Pass*>(user);
        State& state = *pass.state;
        if (state.aborted.load() || state.stopped.load())
            return 1;
        if (uploaded > 0 && static_cast<uint64_t>(uploaded) != pass.lastSent)
        {
            pass.lastSent = static_cast<uint64_t>(uploaded);
            uint64_t sent = pass.lastSent;
            state.report([&](URLConnectionDelegate& d) { d.connectionDidSendBodyData(sent); });
        }
        return 0;
    }

    void run()
    {
        worker = std::this_thread::get_id();
        CURL* curl = curl_easy_init();
        std::string currentUrl = url;
        std::string currentMethod = method;
        bool sendBody = !body.empty();
        // Nothing is sent before the server asks for it.
        std::string answerUser;
        std::string answerPassword;
        std::string answerScheme;
        bool answering = false;
        for (int hop = 0;; ++hop)
        {
            if (aborted.load())
                break;
            Pass pass;
            pass.state = this;
            pass.curl = curl;
            pass.http = isHttpUrl(currentUrl);
            pass.mayRetryAuth = true;
            char errorText[CURL_ERROR_SIZE] = {};
            curl_easy_reset(curl);
            curl_easy_setopt(curl, CURLOPT_URL, currentUrl.c_str());
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
            curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &State::onHeader);
            curl_easy_setopt(curl, CURLOPT_HEADERDATA, &pass);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &State::onData);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &pass);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &State::onProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &pass);
            // Only the request itself may name a file; whatever a server answers goes on over
            // http or https, or not at all.
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, hop == 0 ? "http,https,file" : "http,https");
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            // Server certificates are always checked, whichever delegate runs the transfer.
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            if (answering)
            {
                // Basic goes with the request at once; any other scheme as the server offers it.
                curl_easy_setopt(curl, CURLOPT_USERNAME, answerUser.c_str());
                curl_easy_setopt(curl, CURLOPT_PASSWORD, answerPassword.c_str());
                curl_easy_setopt(curl, CURLOPT_HTTPAUTH,
                                 static_cast<long>(answerScheme == "basic" ? CURLAUTH_BASIC : CURLAUTH_ANY));
            }
            if (currentMethod == "GET")
                curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            else if (currentMethod == "HEAD")
                curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            else if (currentMethod == "POST")
                curl_easy_setopt(curl, CURLOPT_POST, 1L);
            else
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, currentMethod.c_str());
            if (sendBody)
            {
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            }
            else if (currentMethod == "POST")
            {
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
            }
            curl_slist* list = nullptr;
            for (const auto& [name, value] : headers)
            {
                if (!sendBody && startsWithNoCase(name, "content-length") && name.size() == 14)
                    continue;
                // "Name;" is how curl sends a header with an empty value.
                std::string line = value.empty() ? name + ";" : name + ": " + value;
                list = curl_slist_append(list, line.c_str());
            }
            if (sendBody)
                list = curl_slist_append(list, ("Content-Length: " + std::to_string(body.size())).c_str());
            list = curl_slist_append(list, "Expect:");
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

            CURLcode result = curl_easy_perform(curl);
            curl_slist_free_all(list);
            if (aborted.load())
                break;
            if (stopped.load())
            {
                report([](URLConnectionDelegate& d) { d.connectionDidFinish(); });
                break;
            }

            if (result == CURLE_OK && pass.redirect)
            {
                char* next = nullptr;
                curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
                std::string target = next != nullptr ? next : std::string();
                if (synchronous || target.empty())
                {
                    // Reported, not followed.
                    for (auto& field : pass.headerFields)
                        if (startsWithNoCase(field.first, "location") && field.first.size() == 8 && !target.empty())
                            field.second = target;
                    pass.state->reportResponse(pass);
                    if (target.empty())
                    {
                        std::lock_guard<std::recursive_mutex> guard(reportLock);
                        if (!aborted.load())
                            delegate->connectionDidFinish();
                    }
                    break;
                }
                if (hop >= 20)
                {
                    report([](URLConnectionDelegate& d) { d.connectionDidFail(-1007, "too many HTTP redirects"); });
                    report([](URLConnectionDelegate& d) { d.connectionDidFinish(); });
                    break;
                }
                const std::string refusal = URLConnection::redirectRefusal(currentUrl, target, allowsRedirectToHttp);
                if (!refusal.empty())
                {
                    const int64_t refusedCode = schemeOf(target) == "http" ? -1022 : -1002;
                    report([&](URLConnectionDelegate& d) { d.connectionDidFail(refusedCode, refusal); });
                    report([](URLConnectionDelegate& d) { d.connectionDidFinish(); });
                    break;
                }
                long code = pass.status;
                if ((code == 301 || code == 302 || code == 303) && currentMethod != "GET" && currentMethod != "HEAD")
                {
                    currentMethod = "GET";
                    sendBody = false;
                }
                // An answer to a challenge goes to the server that asked, never on to another.
                if (answering && originOf(target) != originOf(currentUrl))
                    answering = false;
                currentUrl = target;
                continue;
            }
            if (result == CURLE_OK && pass.holdBack && hop < 20)
            {
                std::string scheme = challengeScheme(pass);
                if (answerChallenge(pass, answerUser, answerPassword))
                {
                    answering = true;
                    answerScheme.clear();
                    for (char c : scheme)
                        answerScheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    continue;
                }
            }
            if (result == CURLE_OK)
            {
                if (pass.holdBack)
                {
                    pass.holdBack = false;
                    pass.state->reportResponse(pass);
                    if (!pass.heldBody.empty() && !stopped.load())
                    {
                        uint64_t expected = pass.expected;
                        report([&](URLConnectionDelegate& d) {
                            d.connectionDidReceiveData(pass.heldBody.data(), pass.heldBody.size(), expected);
                        });
                    }
                }
                pass.state->reportResponse(pass);
            }
            else
            {
                // Not a structured binding: the lambda captures it, which clang before 16 refuses.
                const std::pair<int64_t, std::string> failure =
                    errorFor(result, errorText, pass.http, pass.headersDone);
                report([&](URLConnectionDelegate& d) { d.connectionDidFail(failure.first, failure.second); });
            }
            report([](URLConnectionDelegate& d) { d.connectionDidFinish(); });
            break;
        }
        curl_easy_cleanup(curl);
        signalCompletion();
    }
};

URLConnection::URLConnection(const std::string& url, std::string method, HeaderList headers,
                             URLConnectionDelegate* delegate)
    : m_State(std::make_shared<State>())
{
    static std::once_flag s_CurlReady;
    std::call_once(s_CurlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    m_State->url = url;
    m_State->method = std::move(method);
    m_State->headers = std::move(headers);
    m_State->delegate = delegate;

    // Credentials leave the URL; they are offered only when the server asks.
    if (CURLU* parts = curl_url())
    {
        if (curl_url_set(parts, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
        {
            char* user = nullptr;
            char* password = nullptr;
            if (curl_url_get(parts, CURLUPART_USER, &user, CURLU_URLDECODE) == CURLUE_OK && user != nullptr)
            {
                m_State->user = user;
                if (curl_url_get(parts, CURLUPART_PASSWORD, &password, CURLU_URLDECODE) == CURLUE_OK &&
                    password != nullptr)
                    m_State->password = password;
                curl_url_set(parts, CURLUPART_USER, nullptr, 0);
                curl_url_set(parts, CURLUPART_PASSWORD, nullptr, 0);
                char* bare = nullptr;
                if (curl_url_get(parts, CURLUPART_URL, &bare, 0) == CURLUE_OK && bare != nullptr)
                    m_State->url = bare;
                curl_free(bare);
            }
            curl_free(user);
            curl_free(password);
        }
        curl_url_cleanup(parts);
    }
    if (startsWithNoCase(m_State->url, "http:"))
        Log(LogLevel::Info, "You are using download over http. Currently quellin adds NSAllowsArbitraryLoads to "
                            "Info.plist to simplify transition, but it will be removed soon. Please consider "
                            "updating to https.");
}

URLConnection::~URLConnection()
{
    cancel();
    // The state holds its operation and the operation's block holds the state: the connection
    // takes the operation out of the state, so the two go once the operation has run.
    std::shared_ptr<Operation> operation;
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        operation = std::move(m_State->operation);
    }
    // A connection let go of from its own report runs on, harmlessly, to its end.
    if (operation && m_State->worker != std::this_thread::get_id())
    {
        operation->cancel();
        operation->waitUntilFinished();
    }
}

const std::string& URLConnection::url() const
{
    return m_State->url;
}

const std::string& URLConnection::user() const
{
    return m_State->user;
}

const std::string& URLConnection::password() const
{
    return m_State->password;
}

void URLConnection::start(const void* body, size_t length, bool synchronous)
{
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        if (m_State->started)
            return;
        m_State->started = true;
    }
    if (body != nullptr && length > 0)
        m_State->body.assign(static_cast<const char*>(body), static_cast<const char*>(body) + length);
    m_State->synchronous = synchronous;
    std::shared_ptr<State> state = m_State;
    OperationQueue& queue = startsWithNoCase(state->url, "file:") ? fileQueue() : webQueue();
    auto operation = std::make_shared<Operation>([state] { state->run(); });
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        m_State->operation = operation;
    }
    queue.addOperation(operation);
    if (synchronous)
        waitForCompletion();
}

void URLConnection::stop()
{
    m_State->stopped = true;
}

void URLConnection::setAllowsRedirectFromHttpsToHttp(bool allows)
{
    m_State->allowsRedirectToHttp = allows;
}

std::string URLConnection::redirectRefusal(const std::string& from, const std::string& to, bool allowsHttpsToHttp)
{
    const std::string scheme = schemeOf(to);
    if (scheme != "http" && scheme != "https")
        return "redirect to " + to + " refused: only http and https are followed";
    if (scheme == "http" && schemeOf(from) == "https" && !allowsHttpsToHttp)
        return "redirect from https to " + to + " refused: the request does not allow plain http";
    return std::string();
}

bool URLConnection::isFinished() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->finished;
}

void URLConnection::waitForCompletion()
{
    std::unique_lock<std::mutex> guard(m_State->lock);
    if (!m_State->started)
        return;
    m_State->finishedChanged.wait(guard, [this] { return m_State->finished; });
}

void URLConnection::cancel()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_State->reportLock);
        m_State->aborted = true;
    }
    std::shared_ptr<Operation> operation;
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        operation = m_State->operation;
    }
    if (operation)
        operation->cancel();
    m_State->signalCompletion();
}

OperationQueue& URLConnection::webQueue()
{
    static OperationQueue s_Queue("com.quellin.www.web", processorCount() * 5);
    return s_Queue;
}

OperationQueue& URLConnection::fileQueue()
{
    static OperationQueue s_Queue("com.quellin.www.file", processorCount());
    return s_Queue;
}

const char* URLConnection::localizedStringForStatusCode(int64_t status)
{
    switch (status)
    {
        case 100: return "continue";
        case 101: return "switching protocols";
        case 200: return "no error";
        case 201: return "created";
        case 202: return "accepted";
        case 203: return "non-authoritative information";
        case 204: return "no content";
        case 205: return "reset content";
        case 206: return "partial content";
        case 300: return "multiple choices";
        case 301: return "moved permanently";
        case 302: return "found";
        case 303: return "see other";
        case 304: return "not modified";
        case 305: return "needs proxy";
        case 307: return "temporarily redirected";
        case 308: return "permanent redirect";
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 402: return "payment required";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 406: return "unacceptable";
        case 407: return "proxy authentication required";
        case 408: return "request timed out";
        case 409: return "conflict";
        case 410: return "no longer exists";
        case 411: return "length required";
        case 412: return "precondition failed";
        case 413: return "request too large";
        case 414: return "requested URL too long";
        case 415: return "unsupported media type";
        case 429: return "too many requests";
        case 500: return "internal server error";
        case 501: return "unimplemented";
        case 502: return "bad gateway";
        case 503: return "service unavailable";
        case 504: return "gateway timed out";
        case 505: return "unsupported version";
        default: break;
    }
    if (status >= 100 && status < 200)
        return "informational";
    if (status >= 200 && status < 300)
        return "success";
    if (status >= 300 && status < 400)
        return "redirected";
    if (status >= 400 && status < 500)
        return "client error";
    return "server error";
}
} // namespace plat
