#pragma once
// The shell's connection delegate of one web request: a URL connection whose reports go to the
// engine's callbacks with the engine's record. The shell's web-request seam functions
// (ShellWWWCreateDelegate and the rest, Seam/ShellFunctions.h) are thin calls of these.
//
// Two class-name settings choose, by their names in plat::ClassRegistry, the class that makes the
// delegates (default "QuellinWWWConnectionDelegate"; it must be registered as that class or one
// derived from it) and the class that makes the requests (default
// "QuellinWWWRequestDefaultProvider"; registered as a QuellinWWWRequestProvider). A name that
// does not qualify logs the assertion and no request is made. The classes of this file are
// registered on first use; a game registers its own the same way:
//
//     plat::RegisterWWWConnectionClasses();
//     plat::ClassRegistry::shared().registerClass<plat::QuellinWWWConnectionDelegate>(
//         "GameConnectionDelegate", [] { return std::make_shared<GameConnectionDelegate>(); });
//     plat::SetWWWConnectionDelegateClassName("GameConnectionDelegate");
//
//     auto* headers = plat::WWWHeaderDictionary::create(2);
//     headers->set("Accept", "*/*");
//     auto* delegate = plat::QuellinWWWConnectionDelegate::create(record, &callbacks, "GET", headers, url);
//     delegate->createRequest(nullptr, 0, false);
//     ...
//     plat::QuellinWWWConnectionDelegate::destroy(delegate);

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kits/SystemShell/Foundation/URLConnection.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"

namespace plat
{
inline constexpr const char* kDefaultWWWConnectionDelegateClass = "QuellinWWWConnectionDelegate";
inline constexpr const char* kDefaultWWWRequestProviderClass = "QuellinWWWRequestDefaultProvider";

// What a provider makes of a method, URL and header list: the request the connection sends.
struct URLRequest
{
    std::string url;
    std::string method;
    URLConnection::HeaderList headers;
};

class QuellinWWWRequestProvider
{
public:
    virtual ~QuellinWWWRequestProvider() = default;
    // `url` as the engine gave it (a user name and password in it are taken out by the
    // connection and sent only when challenged).
    virtual URLRequest allocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                 URLConnection::HeaderList headers) = 0;
};

// The request with the URL, the method and all the header fields as given.
class QuellinWWWRequestDefaultProvider : public QuellinWWWRequestProvider
{
public:
    URLRequest allocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                         URLConnection::HeaderList headers) override;
};

// The class-name settings (thread-safe); the defaults above.
void SetWWWConnectionDelegateClassName(std::string name);
std::string WWWConnectionDelegateClassName();
void SetWWWRequestProviderClassName(std::string name);
std::string WWWRequestProviderClassName();
// Registers QuellinWWWConnectionDelegate, QuellinWWWConnectionSelfSignedCertDelegate and
// QuellinWWWRequestDefaultProvider (once).
void RegisterWWWConnectionClasses();

class QuellinWWWConnectionDelegate : public URLConnectionDelegate
{
public:
    QuellinWWWConnectionDelegate() = default;

    static ShellWWWHeaderDictionary* newHeaderDictionary(int32_t capacity);
    static void setHeader(ShellWWWHeaderDictionary* headers, const char* name, const char* value);
    // Takes the header dictionary. Null (after the assertion's log line) when a configured class
    // name does not qualify.
    static ShellWWWDelegate* create(void* udata, const ShellWWWCallbacks* callbacks, const char* method,
                                    ShellWWWHeaderDictionary* headers, const char* url);
    static QuellinWWWConnectionDelegate* from(ShellWWWDelegate* delegate);
    static void destroy(ShellWWWDelegate* delegate);

    void createRequest(const void* body, uint64_t length, bool synchronous);
    bool isFinished() const { return m_Connection->isFinished(); }
    void waitForCompletion() { m_Connection->waitForCompletion(); }
    void cancel() { m_Connection->cancel(); }
    const URLConnection& connection() const { return *m_Connection; }

    void connectionDidReceiveResponse(int64_t status, uint64_t expectedLength, const std::string& headerText) override;
    void connectionDidReceiveData(const void* bytes, size_t length, uint64_t expectedLength) override;
    void connectionDidFail(int64_t code, const std::string& text) override;
    void connectionDidSendBodyData(uint64_t totalBytesWritten) override;
    void connectionDidFinish() override;
    // A server's request for credentials, offered here before the base handling (the URL's
    // credentials once, then cancellation). True: this delegate answered it. Server
    // certificates never come here: they are always checked.
    virtual bool handleAuthenticationChallenge(URLAuthenticationChallenge& challenge) { return false; }
    bool connectionHandleAuthenticationChallenge(URLAuthenticationChallenge& challenge) final
    {
        return handleAuthenticationChallenge(challenge);
    }

private:
    // The delegate keeps itself until destroy().
    std::shared_ptr<QuellinWWWConnectionDelegate> m_Self;
    void* m_UData = nullptr;
    ShellWWWCallbacks m_Callbacks{};
    std::unique_ptr<URLConnection> m_Connection;
};

// The delegate class kept for servers with a self-signed certificate. Certificates are still
// checked like everywhere else: it gives every challenge the same handling as its base, so a
// certificate that no trusted authority signed fails the transfer with -1202 here as well.
class QuellinWWWConnectionSelfSignedCertDelegate : public QuellinWWWConnectionDelegate
{
public:
    bool handleAuthenticationChallenge(URLAuthenticationChallenge& challenge) override;
};

// Text that names a URL with a scheme ("https://example.com", "mailto:a@b").
bool IsOpenableURL(const char* url);
// Starts "xdg-open url" detached (no shell); false when it could not start.
bool OpenURLWithSystem(const char* url);
} // namespace plat
