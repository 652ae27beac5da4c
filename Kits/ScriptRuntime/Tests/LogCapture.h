#pragma once
// Collects the runtime's log lines during a test.
#include <mutex>
#include <string>
#include <vector>

#include "scriptrt/Log.h"

class LogCapture
{
public:
    LogCapture()
    {
        Lines().clear();
        scriptrt::SetLogHook([](scriptrt::LogLevel, const char* text) {
            std::lock_guard lock(Mutex());
            Lines().push_back(text);
        });
    }
    ~LogCapture() { scriptrt::SetLogHook(nullptr); }
    bool Contains(const std::string& part) const
    {
        std::lock_guard lock(Mutex());
        for (const std::string& l : Lines())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    size_t Count() const
    {
        std::lock_guard lock(Mutex());
        return Lines().size();
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
};

// The collector tests rely on conservative scanning, which AddressSanitizer's stack handling and
// redzones disturb; they run in the plain build only.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITHOUT_PLAIN_COLLECTOR() GTEST_SKIP() << "collector tests run without AddressSanitizer"
#else
#define SKIP_WITHOUT_PLAIN_COLLECTOR() (void)0
#endif
