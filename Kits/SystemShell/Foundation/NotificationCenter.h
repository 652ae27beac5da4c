#pragma once
// Notification centre: synchronous posts to observers registered by name and, optionally, by
// the object that posts. Posting calls every matching observer on the posting thread before
// it returns.
//
//     plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
//     plat::ObserverToken token = center.addObserver(this, plat::kQuellinViewDidAppear, nullptr,
//         [this](const plat::Notification& note) { ... });
//     center.post(plat::kQuellinViewDidAppear, viewController);
//     center.removeObserver(this);                  // every registration of `this`
//
// An empty name matches every notification; a null object matches every sender. During a
// post: an observer removed (by any thread) before its turn is not called; an observer added
// is not called by that post; observers may post again. Thread-safe.

#include "Kits/SystemShell/Foundation/NotificationNames.h"
#include "Kits/SystemShell/Foundation/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat
{
struct Notification
{
    std::string name;
    const void* object = nullptr; // the sender, compared by identity
    Value userInfo;               // a dictionary or null
};

// Identifies one registration.
struct ObserverToken
{
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class NotificationCenter
{
public:
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `observer` identifies the registration for removeObserver (may be null when the token is
    // kept instead); `name` empty = all names; `object` null = any sender.
    ObserverToken addObserver(const void* observer, std::string_view name, const void* object, Block block);
    // The block form: the token is the only handle.
    ObserverToken addObserverForName(std::string_view name, const void* object, Block block);

    void removeObserver(ObserverToken token);
    // Every registration of the observer.
    void removeObserver(const void* observer);
    // The observer's registrations for that name (empty = any) and sender (null = any).
    void removeObserver(const void* observer, std::string_view name, const void* object);

    void post(const Notification& notification);
    void post(std::string_view name, const void* object, const Value& userInfo = Value());

    size_t observerCount() const;

private:
    struct Entry
    {
        uint64_t id;
        const void* observer;
        std::string name;
        const void* object;
        Block block;
        std::atomic<bool> active{true};
    };

    void removeIf(const std::function<bool(const Entry&)>& match);

    mutable std::mutex m_Lock;
    std::vector<std::shared_ptr<Entry>> m_Entries;
    uint64_t m_NextId = 1;
};
} // namespace plat
