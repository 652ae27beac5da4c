#include "Kits/SystemShell/Foundation/ClassRegistry.h"

#include "Kits/SystemShell/Foundation/Log.h"

#include <algorithm>

namespace plat
{
ClassRegistry& ClassRegistry::shared()
{
    static ClassRegistry s_Registry;
    return s_Registry;
}

bool ClassRegistry::registerErased(std::string_view name, std::type_index base,
                                   std::function<std::shared_ptr<void>()> factory)
{
    const std::string key(name);
    if (key.empty() || !factory)
    {
        Log(LogLevel::Error, "Class registry: '%s' needs a name and a factory", key.c_str());
        return false;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Classes.emplace(key, Entry{base, std::move(factory)}).second)
    {
        Log(LogLevel::Error, "Class registry: a class named '%s' is registered already", key.c_str());
        return false;
    }
    return true;
}

std::shared_ptr<void> ClassRegistry::createErased(std::string_view name, std::type_index base) const
{
    std::function<std::shared_ptr<void>()> factory;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto found = m_Classes.find(std::string(name));
        if (found == m_Classes.end())
            return nullptr;
        if (found->second.base != base)
        {
            Log(LogLevel::Error, "Class registry: '%s' is not registered as the kind of object asked for",
                found->first.c_str());
            return nullptr;
        }
        factory = found->second.factory;
    }
    // Outside the lock: a factory may look up other classes.
    return factory();
}

bool ClassRegistry::contains(std::string_view name) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Classes.count(std::string(name)) != 0;
}

bool ClassRegistry::unregisterClass(std::string_view name)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Classes.erase(std::string(name)) != 0;
}

std::vector<std::string> ClassRegistry::classNames() const
{
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (const auto& entry : m_Classes)
            names.push_back(entry.first);
    }
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace plat
