#pragma once
// Classes by name: named factories that play the role of looking a class up by its name at
// run time. Replaceable shell classes (the application delegate, the web connection delegate,
// the request provider) are chosen by the name a setting or a switch gives.
//
//     plat::ClassRegistry& classes = plat::ClassRegistry::shared();
//     classes.registerClass<AppDelegate>("QuellinAppController",
//                                        [] { return std::make_shared<QuellinAppController>(); });
//     std::shared_ptr<AppDelegate> delegate = classes.create<AppDelegate>("QuellinAppController");
//     if (!classes.contains("GKLocalPlayer")) ...                  // absent: like a nil class
//
// A class is registered under the base type callers make it as; create<T> answers null when
// the name is unknown or was registered for another base type. Thread-safe.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace plat
{
class ClassRegistry
{
public:
    static ClassRegistry& shared();

    // False (and a log line) when the name is taken or the factory is empty.
    template<class Base>
    bool registerClass(std::string_view name, std::function<std::shared_ptr<Base>()> factory)
    {
        if (!factory)
            return registerErased(name, std::type_index(typeid(Base)), nullptr);
        return registerErased(name, std::type_index(typeid(Base)),
                              [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); });
    }

    template<class Base>
    std::shared_ptr<Base> create(std::string_view name) const
    {
        return std::static_pointer_cast<Base>(createErased(name, std::type_index(typeid(Base))));
    }

    bool contains(std::string_view name) const;
    bool unregisterClass(std::string_view name);
    // Sorted.
    std::vector<std::string> classNames() const;

private:
    struct Entry
    {
        std::type_index base;
        std::function<std::shared_ptr<void>()> factory;
    };

    bool registerErased(std::string_view name, std::type_index base, std::function<std::shared_ptr<void>()> factory);
    std::shared_ptr<void> createErased(std::string_view name, std::type_index base) const;

    mutable std::mutex m_Lock;
    std::unordered_map<std::string, Entry> m_Classes;
};
} // namespace plat
