// The shell's web connection delegates: the class-name settings for the delegate and request
// provider classes, the challenge hook a delegate class may answer, and certificate checks that
// stay on for every delegate class (a loopback TLS server with a self-signed certificate).
#include "Kits/SystemShell/Foundation/WWWConnectionDelegate.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/SystemShell/Foundation/ClassRegistry.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace
{
using plat::QuellinWWWConnectionDelegate;

// What the engine's callbacks heard, in order.
struct Heard
{
    std::mutex lock;
    std::string trace;
    std::string body;
};

const ShellWWWCallbacks kCallbacks = {
    [](void* udata, int64_t status, uint64_t, const char*) {
        auto& heard = *static_cast<Heard*>(udata);
        std::lock_guard<std::mutex> guard(heard.lock);
        heard.trace += "response " + std::to_string(status) + "\n";
        return true;
    },
    [](void* udata, const void* bytes, uint64_t length, uint64_t) {
        auto& heard = *static_cast<Heard*>(udata);
        std::lock_guard<std::mutex> guard(heard.lock);
        heard.body.append(static_cast<const char*>(bytes), length);
        return true;
    },
    [](void* udata, int64_t code, const char* text) {
        auto& heard = *static_cast<Heard*>(udata);
        std::lock_guard<std::mutex> guard(heard.lock);
        heard.trace += "error " + std::to_string(code) + " " + text + "\n";
    },
    nullptr,
    [](void* udata) {
        auto& heard = *static_cast<Heard*>(udata);
        std::lock_guard<std::mutex> guard(heard.lock);
        heard.trace += "complete\n";
    },
};

std::vector<std::string>& LoggedErrors()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

// A transfer through the configured classes; null delegate: nothing was made.
ShellWWWDelegate* Start(Heard& heard, const std::string& url,
                        std::vector<std::pair<std::string, std::string>> headers = {})
{
    ShellWWWHeaderDictionary* dictionary = QuellinWWWConnectionDelegate::newHeaderDictionary(1);
    for (const auto& [name, value] : headers)
        QuellinWWWConnectionDelegate::setHeader(dictionary, name.c_str(), value.c_str());
    ShellWWWDelegate* delegate =
        QuellinWWWConnectionDelegate::create(&heard, &kCallbacks, "GET", dictionary, url.c_str());
    if (delegate != nullptr)
        QuellinWWWConnectionDelegate::from(delegate)->createRequest(nullptr, 0, false);
    return delegate;
}

void Finish(ShellWWWDelegate* delegate)
{
    QuellinWWWConnectionDelegate::from(delegate)->waitForCompletion();
    QuellinWWWConnectionDelegate::destroy(delegate);
}

// A provider that marks every request, as a game's own provider might.
class StampingProvider : public plat::QuellinWWWRequestProvider
{
public:
    plat::URLRequest allocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                               plat::URLConnection::HeaderList headers) override
    {
        headers.emplace_back("X-Stamp", "provider");
        return plat::URLRequest{url, method, std::move(headers)};
    }
};

// A delegate class that answers challenges itself: with user:secret, or not at all.
class AnsweringDelegate : public QuellinWWWConnectionDelegate
{
public:
    static inline bool s_WithCredential = true;
    static inline std::vector<std::string> s_Seen;
    bool handleAuthenticationChallenge(plat::URLAuthenticationChallenge& challenge) override
    {
        s_Seen.push_back(challenge.scheme + " " + std::to_string(challenge.previousFailureCount));
        if (s_WithCredential && challenge.previousFailureCount == 0)
        {
            challenge.useCredential = true;
            challenge.user = "user";
            challenge.password = "secret";
        }
        return true;
    }
};

class WWWConnectionDelegateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        plat::RegisterWWWConnectionClasses();
        plat::ClassRegistry& classes = plat::ClassRegistry::shared();
        classes.registerClass<plat::QuellinWWWRequestProvider>("StampingProvider",
                                                               [] { return std::make_shared<StampingProvider>(); });
        classes.registerClass<QuellinWWWConnectionDelegate>("AnsweringDelegate",
                                                            [] { return std::make_shared<AnsweringDelegate>(); });
    }
    void SetUp() override
    {
        LoggedErrors().clear();
        plat::SetLogHook([](plat::LogLevel level, const char* text) {
            if (level == plat::LogLevel::Error)
                LoggedErrors().push_back(text);
        });
    }
    void TearDown() override
    {
        plat::SetLogHook(nullptr);
        plat::SetWWWConnectionDelegateClassName(plat::kDefaultWWWConnectionDelegateClass);
        plat::SetWWWRequestProviderClassName(plat::kDefaultWWWRequestProviderClass);
    }
    LoopbackHttpServer server;
};

TEST_F(WWWConnectionDelegateTest, TheClassNameSettingsChooseTheClassesOrLogTheAssertion)
{
    EXPECT_EQ(plat::WWWConnectionDelegateClassName(), "QuellinWWWConnectionDelegate");
    EXPECT_EQ(plat::WWWRequestProviderClassName(), "QuellinWWWRequestDefaultProvider");
    struct Case
    {
        const char* delegateClass;
        const char* providerClass;
        const char* logged; // null: the request runs
    };
    const Case cases[] = {
        {"QuellinWWWConnectionDelegate", "QuellinWWWRequestDefaultProvider", nullptr},
        {"QuellinWWWConnectionSelfSignedCertDelegate", "QuellinWWWRequestDefaultProvider", nullptr},
        {"NoSuchDelegate", "QuellinWWWRequestDefaultProvider", "You MUST subclass QuellinWWWConnectionDelegate"},
        // A class of another kind does not qualify either.
        {"QuellinWWWRequestDefaultProvider", "QuellinWWWRequestDefaultProvider",
         "You MUST subclass QuellinWWWConnectionDelegate"},
        {"QuellinWWWConnectionDelegate", "QuellinWWWConnectionDelegate",
         "You MUST implement QuellinWWWRequestProvider protocol"},
        {"QuellinWWWConnectionDelegate", "", "You MUST implement QuellinWWWRequestProvider protocol"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.delegateClass) + " / " + c.providerClass);
        LoggedErrors().clear();
        plat::SetWWWConnectionDelegateClassName(c.delegateClass);
        plat::SetWWWRequestProviderClassName(c.providerClass);
        Heard heard;
        ShellWWWDelegate* delegate = Start(heard, server.url("/ok"));
        if (c.logged == nullptr)
        {
            ASSERT_NE(delegate, nullptr);
            Finish(delegate);
            EXPECT_EQ(heard.trace, "response 200\ncomplete\n");
            EXPECT_EQ(heard.body, "hello");
            EXPECT_TRUE(LoggedErrors().empty());
        }
        else
        {
            EXPECT_EQ(delegate, nullptr);
            // The registry may first say why the class does not qualify.
            ASSERT_FALSE(LoggedErrors().empty());
            EXPECT_EQ(LoggedErrors().back(), std::string("Classes/Quellin/WWWConnection: ") + c.logged);
        }
    }
    EXPECT_EQ(server.requestCount("/ok"), 2);
}

TEST_F(WWWConnectionDelegateTest, TheConfiguredProviderMakesTheRequest)
{
    plat::SetWWWRequestProviderClassName("StampingProvider");
    Heard heard;
    Finish(Start(heard, server.url("/echo"), {{"X-Mine", "1"}}));
    EXPECT_NE(heard.body.find("X-Mine: 1\n"), std::string::npos) << heard.body;
    EXPECT_NE(heard.body.find("X-Stamp: provider\n"), std::string::npos) << heard.body;
}

TEST_F(WWWConnectionDelegateTest, ADelegateClassMayAnswerChallengesItself)
{
    plat::SetWWWConnectionDelegateClassName("AnsweringDelegate");
    // Its own credential, though the URL carries none: the second request succeeds.
    AnsweringDelegate::s_Seen.clear();
    AnsweringDelegate::s_WithCredential = true;
    Heard answered;
    Finish(Start(answered, server.url("/auth")));
    EXPECT_EQ(answered.trace, "response 200\ncomplete\n");
    EXPECT_EQ(answered.body, "welcome");
    EXPECT_EQ(AnsweringDelegate::s_Seen, std::vector<std::string>{"Basic 0"});
    EXPECT_EQ(server.requestCount("/auth"), 2);

    // Handled without a credential: the URL's credentials are not sent; the 401 stands.
    AnsweringDelegate::s_Seen.clear();
    AnsweringDelegate::s_WithCredential = false;
    Heard refused;
    Finish(Start(refused, "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/auth"));
    EXPECT_EQ(refused.trace, "error 401 unauthorized\nresponse 401\ncomplete\n");
    EXPECT_EQ(AnsweringDelegate::s_Seen, std::vector<std::string>{"Basic 0"});
    EXPECT_EQ(server.requestCount("/auth"), 3);
}

// A TLS server on 127.0.0.1 with a freshly made self-signed certificate: it completes handshakes
// that a client accepts and answers any request with "200 secure".
class SelfSignedTlsServer
{
public:
    SelfSignedTlsServer()
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        m_Context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_Context, certificate);
        SSL_CTX_use_PrivateKey(m_Context, key);
        X509_free(certificate);
        EVP_PKEY_free(key);

        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        ::listen(m_Listener, 4);
        m_Thread = std::thread([this] { serve(); });
    }
    ~SelfSignedTlsServer()
    {
        ::shutdown(m_Listener, SHUT_RDWR);
        ::close(m_Listener);
        m_Thread.join();
        SSL_CTX_free(m_Context);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_Port) + "/"; }
    int completedHandshakes() const { return m_Handshakes; }

private:
    void serve()
    {
        for (;;)
        {
            int socket = ::accept(m_Listener, nullptr, nullptr);
            if (socket < 0)
                return;
            SSL* ssl = SSL_new(m_Context);
            SSL_set_fd(ssl, socket);
            if (SSL_accept(ssl) == 1)
            {
                ++m_Handshakes;
                char buffer[4096];
                SSL_read(ssl, buffer, sizeof(buffer));
                const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure";
                SSL_write(ssl, reply, sizeof(reply) - 1);
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(socket);
        }
    }

    SSL_CTX* m_Context = nullptr;
    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::atomic<int> m_Handshakes{0};
    std::thread m_Thread;
};

TEST_F(WWWConnectionDelegateTest, ASelfSignedCertificateFailsWithEveryDelegateClass)
{
    SelfSignedTlsServer tls;
    // The server itself works: a client that skips the check is served.
    {
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, tls.url().c_str());
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
                static_cast<std::string*>(user)->append(data, size * count);
                return size * count;
            });
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
        curl_easy_cleanup(curl);
        EXPECT_EQ(body, "secure");
        EXPECT_EQ(tls.completedHandshakes(), 1);
    }
    for (const char* delegateClass : {"QuellinWWWConnectionDelegate", "QuellinWWWConnectionSelfSignedCertDelegate"})
    {
        SCOPED_TRACE(delegateClass);
        plat::SetWWWConnectionDelegateClassName(delegateClass);
        Heard heard;
        Finish(Start(heard, tls.url()));
        EXPECT_EQ(heard.trace, "error -1202 The certificate for this server is invalid.\ncomplete\n");
        EXPECT_EQ(heard.body, "");
    }
    EXPECT_EQ(tls.completedHandshakes(), 1);
}
} // namespace
