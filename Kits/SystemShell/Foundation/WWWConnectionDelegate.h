#pragma once
// The shell's connection delegate of one web request: a URL connection whose reports go to the
// engine's callbacks with the engine's record. The shell's web-request seam functions
// (ShellWWWCreateDelegate and the rest, Seam/ShellFunctions.h) are thin calls of these.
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
class QuellinWWWConnectionDelegate : public URLConnectionDelegate
{
public:
    static ShellWWWHeaderDictionary* newHeaderDictionary(int32_t capacity);
    static void setHeader(ShellWWWHeaderDictionary* headers, const char* name, const char* value);
    // Takes the header dictionary.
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

private:
    QuellinWWWConnectionDelegate() = default;

    void* m_UData = nullptr;
    ShellWWWCallbacks m_Callbacks{};
    std::unique_ptr<URLConnection> m_Connection;
};

// Text that names a URL with a scheme ("https://example.com", "mailto:a@b").
bool IsOpenableURL(const char* url);
// Starts "xdg-open url" detached (no shell); false when it could not start.
bool OpenURLWithSystem(const char* url);
} // namespace plat
