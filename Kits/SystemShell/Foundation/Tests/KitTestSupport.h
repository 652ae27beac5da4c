#pragma once
// Test helpers for the platform kit: a fresh temporary folder per test (removed afterwards),
// the kit's log lines captured, environment variables set for one scope.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Log.h"

namespace plat_test
{
// Collects the kit's log lines while alive.
class LogCapture
{
public:
    LogCapture()
    {
        Lines().clear();
        plat::SetLogHook([](plat::LogLevel, const char* text) {
            std::lock_guard<std::mutex> guard(Lock());
            Lines().push_back(text);
        });
    }
    ~LogCapture() { plat::SetLogHook(nullptr); }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(Lock());
        return Lines();
    }
    size_t count() const { return lines().size(); }
    bool contains(const std::string& part) const
    {
        for (const std::string& line : lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(Lock());
        Lines().clear();
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
};

// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment
{
public:
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_Saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->present)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved
    {
        std::string name;
        std::string value;
        bool present;
    };
    std::vector<Saved> m_Saved;
};

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/quellin-plat-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Root = buffer.data();
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string path(const std::string& relative) const { return m_Root + "/" + relative; }

    void writeFile(const std::string& relative, const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        FILE* f = std::fopen(path(relative).c_str(), "wb");
        ASSERT_NE(f, nullptr) << relative;
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    std::string readFile(const std::string& relative) const
    {
        std::string content;
        FILE* f = std::fopen(path(relative).c_str(), "rb");
        if (!f)
            return content;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            content.append(buffer, got);
        std::fclose(f);
        return content;
    }

    bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }

    std::string m_Root;
};

// Text of `depth` nested arrays around one integer, as an XML property list.
inline std::string NestedXml(int depth)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i)
        text += "<array>";
    text += "<integer>1</integer>";
    for (int i = 0; i < depth; ++i)
        text += "</array>";
    text += "</plist>\n";
    return text;
}
} // namespace plat_test

#include "Kits/SystemShell/Foundation/Value.h"

#include <ostream>

namespace plat
{
// Readable values in test failures.
inline void PrintTo(const Value& value, std::ostream* out)
{
    *out << value.description() << " (type code '" << (value.objCType() ? value.objCType() : '-') << "')";
}
} // namespace plat
