#include "Kits/SystemShell/Foundation/WWWConnectionDelegate.h"

#include <cctype>
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

#include "Kits/SystemShell/Foundation/ClassRegistry.h"
#include "Kits/SystemShell/Foundation/Log.h"

extern char** environ;

struct ShellWWWHeaderDictionary
{
    plat::URLConnection::HeaderList headers;
};

namespace plat
{
namespace
{
std::mutex& SettingsLock()
{
    static std::mutex s_Lock;
    return s_Lock;
}
std::string& DelegateClassName()
{
    static std::string s_Name = kDefaultWWWConnectionDelegateClass;
    return s_Name;
}
std::string& ProviderClassName()
{
    static std::string s_Name = kDefaultWWWRequestProviderClass;
    return s_Name;
}
} // namespace

void SetWWWConnectionDelegateClassName(std::string name)
{
    std::lock_guard<std::mutex> guard(SettingsLock());
    DelegateClassName() = std::move(name);
}

std::string WWWConnectionDelegateClassName()
{
    std::lock_guard<std::mutex> guard(SettingsLock());
    return DelegateClassName();
}

void SetWWWRequestProviderClassName(std::string name)
{
    std::lock_guard<std::mutex> guard(SettingsLock());
    ProviderClassName() = std::move(name);
}

std::string WWWRequestProviderClassName()
{
    std::lock_guard<std::mutex> guard(SettingsLock());
    return ProviderClassName();
}

void RegisterWWWConnectionClasses()
{
    static std::once_flag s_Registered;
    std::call_once(s_Registered, [] {
        ClassRegistry& classes = ClassRegistry::shared();
        classes.registerClass<QuellinWWWConnectionDelegate>(
            kDefaultWWWConnectionDelegateClass, [] { return std::make_shared<QuellinWWWConnectionDelegate>(); });
        classes.registerClass<QuellinWWWConnectionDelegate>("QuellinWWWConnectionSelfSignedCertDelegate", [] {
            return std::make_shared<QuellinWWWConnectionSelfSignedCertDelegate>();
        });
        classes.registerClass<QuellinWWWRequestProvider>(
            kDefaultWWWRequestProviderClass, [] { return std::make_shared<QuellinWWWRequestDefaultProvider>(); });
    });
}

URLRequest QuellinWWWRequestDefaultProvider::allocRequestForHTTPMethod(const std::string& method,
                                                                       const std::string& url,
                                                                       URLConnection::HeaderList headers)
{
    return URLRequest{url, method, std::move(headers)};
}

bool QuellinWWWConnectionSelfSignedCertDelegate::handleAuthenticationChallenge(URLAuthenticationChallenge& challenge)
{
    return QuellinWWWConnectionDelegate::handleAuthenticationChallenge(challenge);
}

ShellWWWHeaderDictionary* QuellinWWWConnectionDelegate::newHeaderDictionary(int32_t capacity)
{
    auto* dictionary = new ShellWWWHeaderDictionary();
    dictionary->headers.reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0);
    return dictionary;
}

void QuellinWWWConnectionDelegate::setHeader(ShellWWWHeaderDictionary* headers, const char* name, const char* value)
{
    if (headers == nullptr || name == nullptr)
        return;
    std::string key = name;
    for (auto& entry : headers->headers)
        if (entry.first == key)
        {
            entry.second = value != nullptr ? value : "";
            return;
        }
    headers->headers.emplace_back(std::move(key), value != nullptr ? value : "");
}

ShellWWWDelegate* QuellinWWWConnectionDelegate::create(void* udata, const ShellWWWCallbacks* callbacks,
                                                       const char* method, ShellWWWHeaderDictionary* headers,
                                                       const char* url)
{
    URLConnection::HeaderList list;
    if (headers != nullptr)
        list = std::move(headers->headers);
    delete headers;
    RegisterWWWConnectionClasses();
    // A name nobody registered, or registered as another kind of class, does not qualify.
    std::shared_ptr<QuellinWWWConnectionDelegate> delegate =
        ClassRegistry::shared().create<QuellinWWWConnectionDelegate>(WWWConnectionDelegateClassName());
    if (delegate == nullptr)
    {
        Log(LogLevel::Error, "Classes/Quellin/WWWConnection: You MUST subclass QuellinWWWConnectionDelegate");
        return nullptr;
    }
    std::shared_ptr<QuellinWWWRequestProvider> provider =
        ClassRegistry::shared().create<QuellinWWWRequestProvider>(WWWRequestProviderClassName());
    if (provider == nullptr)
    {
        Log(LogLevel::Error, "Classes/Quellin/WWWConnection: You MUST implement QuellinWWWRequestProvider protocol");
        return nullptr;
    }
    delegate->m_Self = delegate;
    delegate->m_UData = udata;
    if (callbacks != nullptr)
        delegate->m_Callbacks = *callbacks;
    URLRequest request = provider->allocRequestForHTTPMethod(method != nullptr ? method : "GET",
                                                             url != nullptr ? url : "", std::move(list));
    delegate->m_Connection = std::make_unique<URLConnection>(request.url, std::move(request.method),
                                                             std::move(request.headers), delegate.get());
    return reinterpret_cast<ShellWWWDelegate*>(delegate.get());
}

QuellinWWWConnectionDelegate* QuellinWWWConnectionDelegate::from(ShellWWWDelegate* delegate)
{
    return reinterpret_cast<QuellinWWWConnectionDelegate*>(delegate);
}

void QuellinWWWConnectionDelegate::destroy(ShellWWWDelegate* delegate)
{
    // The connection's destructor cancels and waits, so no report reaches a freed delegate.
    QuellinWWWConnectionDelegate* self = from(delegate);
    if (self == nullptr)
        return;
    // The last reference: the delegate and its connection go now.
    std::shared_ptr<QuellinWWWConnectionDelegate> last = std::move(self->m_Self);
}

void QuellinWWWConnectionDelegate::createRequest(const void* body, uint64_t length, bool synchronous)
{
    m_Connection->start(body, static_cast<size_t>(length), synchronous);
}

void QuellinWWWConnectionDelegate::connectionDidReceiveResponse(int64_t status, uint64_t expectedLength,
                                                                const std::string& headerText)
{
    if (m_Callbacks.response && !m_Callbacks.response(m_UData, status, expectedLength, headerText.c_str()))
        m_Connection->stop();
}

void QuellinWWWConnectionDelegate::connectionDidReceiveData(const void* bytes, size_t length, uint64_t expectedLength)
{
    if (m_Callbacks.data && !m_Callbacks.data(m_UData, bytes, length, expectedLength))
        m_Connection->stop();
}

void QuellinWWWConnectionDelegate::connectionDidFail(int64_t code, const std::string& text)
{
    if (m_Callbacks.error)
        m_Callbacks.error(m_UData, code, text.c_str());
}

void QuellinWWWConnectionDelegate::connectionDidSendBodyData(uint64_t totalBytesWritten)
{
    if (m_Callbacks.uploadProgress)
        m_Callbacks.uploadProgress(m_UData, totalBytesWritten);
}

void QuellinWWWConnectionDelegate::connectionDidFinish()
{
    if (m_Callbacks.complete)
        m_Callbacks.complete(m_UData);
}

// A scheme (a letter, then letters, digits, '+', '-' or '.'), a colon, and something after it,
// with no white space or control characters anywhere.
bool IsOpenableURL(const char* url)
{
    if (url == nullptr || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    size_t i = 1;
    while (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.')
        ++i;
    if (url[i] != ':' || url[i + 1] == '\0')
        return false;
    for (const char* c = url; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) <= 32 || *c == 127)
            return false;
    return true;
}

bool OpenURLWithSystem(const char* url)
{
    // In a session of its own, detached from ours; the URL is one argument, no shell reads it.
    pid_t child = 0;
    const char* arguments[] = {"xdg-open", url, nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    int status = posix_spawnp(&child, "xdg-open", nullptr, &attributes, const_cast<char* const*>(arguments), environ);
    posix_spawnattr_destroy(&attributes);
    if (status != 0)
        return false;
    // Reap it off the caller's thread: the opener may take a while.
    std::thread([child] {
        int ignored = 0;
        waitpid(child, &ignored, 0);
    }).detach();
    return true;
}
} // namespace plat
