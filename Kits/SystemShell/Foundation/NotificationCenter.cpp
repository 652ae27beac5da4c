#include "Kits/SystemShell/Foundation/NotificationCenter.h"

namespace plat
{
NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter s_Center;
    return s_Center;
}

ObserverToken NotificationCenter::addObserver(const void* observer, std::string_view name, const void* object,
                                              Block block)
{
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = std::string(name);
    entry->object = object;
    entry->block = std::move(block);
    std::lock_guard<std::mutex> guard(m_Lock);
    entry->id = m_NextId++;
    m_Entries.push_back(entry);
    return ObserverToken{entry->id};
}

ObserverToken NotificationCenter::addObserverForName(std::string_view name, const void* object, Block block)
{
    return addObserver(nullptr, name, object, std::move(block));
}

void NotificationCenter::removeIf(const std::function<bool(const Entry&)>& match)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (match(**it))
        {
            // A post holding this entry sees the flag before calling it.
            (*it)->active.store(false);
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    if (token)
        removeIf([&](const Entry& entry) { return entry.id == token.id; });
}

void NotificationCenter::removeObserver(const void* observer)
{
    if (observer)
        removeIf([&](const Entry& entry) { return entry.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name, const void* object)
{
    if (!observer)
        return;
    removeIf([&](const Entry& entry) {
        return entry.observer == observer && (name.empty() || entry.name == name) &&
               (!object || entry.object == object);
    });
}

void NotificationCenter::post(const Notification& notification)
{
    // The matching registrations as they stand now; the lock is not held while observers run,
    // so they may add, remove and post.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (const std::shared_ptr<Entry>& entry : m_Entries)
        {
            if (!entry->name.empty() && entry->name != notification.name)
                continue;
            if (entry->object && entry->object != notification.object)
                continue;
            matching.push_back(entry);
        }
    }
    for (const std::shared_ptr<Entry>& entry : matching)
    {
        if (entry->active.load() && entry->block)
            entry->block(notification);
    }
}

void NotificationCenter::post(std::string_view name, const void* object, const Value& userInfo)
{
    Notification notification;
    notification.name = std::string(name);
    notification.object = object;
    notification.userInfo = userInfo;
    post(notification);
}

size_t NotificationCenter::observerCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Entries.size();
}
} // namespace plat
