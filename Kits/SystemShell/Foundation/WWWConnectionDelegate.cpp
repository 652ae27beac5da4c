#include "Kits/SystemShell/Foundation/WWWConnectionDelegate.h"

#include <cctype>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

struct ShellWWWHeaderDictionary
{
    plat::URLConnection::HeaderList headers;
};

namespace plat
{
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
    auto* delegate = new QuellinWWWConnectionDelegate();
    delegate->m_UData = udata;
    if (callbacks != nullptr)
        delegate->m_Callbacks = *callbacks;
    URLConnection::HeaderList list;
    if (headers != nullptr)
        list = std::move(headers->headers);
    delete headers;
    delegate->m_Connection = std::make_unique<URLConnection>(
        url != nullptr ? url : "", method != nullptr ? method : "GET", std::move(list), delegate);
    return reinterpret_cast<ShellWWWDelegate*>(delegate);
}

QuellinWWWConnectionDelegate* QuellinWWWConnectionDelegate::from(ShellWWWDelegate* delegate)
{
    return reinterpret_cast<QuellinWWWConnectionDelegate*>(delegate);
}

void QuellinWWWConnectionDelegate::destroy(ShellWWWDelegate* delegate)
{
    // The connection's destructor cancels and waits, so no report reaches a freed delegate.
    delete from(delegate);
}

void QuellinWWWConnectionDelegate::createRequest(const void* body, uint64_t length, bool synchronous)
{
    m_Connection->start(body, static_cast<size_t>(length), synchronous);
}

void QuellinWWWConnectionDelegate::connectionDidReceiveResponse(int64_t status, uint64_t expectedLength,
                                                                const std::string& headerText)
{
    if (m_Callbacks.response)
        m_Callbacks.response(m_UData, status, expectedLength, headerText.c_str());
}

void QuellinWWWConnectionDelegate::connectionDidReceiveData(const void* bytes, size_t length, uint64_t expectedLength)
{
    if (m_Callbacks.data)
        m_Callbacks.data(m_UData, bytes, length, static_cast<uint32_t>(expectedLength));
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
