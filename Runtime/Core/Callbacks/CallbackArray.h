#pragma once
// CallbackArray: a fixed list of at most 64 callbacks, called in registration order.
//
//     CallbackArray<int> onLevelLoaded;
//     onLevelLoaded.Register(&MyModule::OnLevelLoaded);          // void (*)(int)
//     onLevelLoaded.Register(&OnLevelLoadedWithContext, context); // void (*)(void*, int)
//     onLevelLoaded.Invoke(3);
//     onLevelLoaded.Unregister(&MyModule::OnLevelLoaded);
//
// Callbacks may register or unregister entries while the array is being invoked: the count
// is re-read after each call, so an entry added during a pass is called in the same pass,
// and an entry that moves down because an earlier one was removed is skipped for that pass.

#include "Runtime/Core/Diagnostics/Assert.h"

#include <cstdint>

// The storage and the list operations, shared by every signature.
class CallbackArrayBase
{
public:
    enum : uint32_t
    {
        kMaxCallback = 64
    };

    typedef void (*GenericFunction)();

    struct Entry
    {
        GenericFunction function = nullptr;
        void* userData = nullptr;
        uint8_t hasUserData = 0; // 1: the function takes the user data as its first argument
    };

    constexpr CallbackArrayBase() : m_Entries(), m_Count(0) {}

    uint32_t GetCount() const { return m_Count; }
    const Entry& GetEntry(uint32_t index) const
    {
        QUELLIN_ASSERT(index < m_Count, "CallbackArray: entry index past the registered callbacks");
        return m_Entries[index];
    }
    void Clear();

protected:
    // Appends one entry; false (with the error logged) when the array is full or function is null.
    bool RegisterEntry(GenericFunction function, void* userData, bool hasUserData);
    // Removes the first entry with this function whose user data matches (entries without
    // user data match whatever user data is given); the later entries move down one place.
    void UnregisterEntry(GenericFunction function, void* userData);
    bool ContainsEntry(GenericFunction function, void* userData) const;

    Entry m_Entries[kMaxCallback];
    uint32_t m_Count;
};

template<typename... Args>
class CallbackArray : public CallbackArrayBase
{
public:
    typedef void (*Function)(Args...);
    typedef void (*FunctionWithUserData)(void* userData, Args...);

    bool Register(Function function) { return RegisterEntry(Generic(function), nullptr, false); }
    bool Register(FunctionWithUserData function, void* userData)
    {
        return RegisterEntry(Generic(function), userData, true);
    }
    // Exactly one of the two functions is given: the plain one, or the one taking userData.
    bool Register(Function function, FunctionWithUserData functionWithUserData, void* userData)
    {
        return function ? Register(function) : Register(functionWithUserData, userData);
    }

    void Unregister(Function function, void* userData = nullptr) { UnregisterEntry(Generic(function), userData); }
    void Unregister(FunctionWithUserData function, void* userData) { UnregisterEntry(Generic(function), userData); }

    bool Contains(Function function, void* userData = nullptr) const
    {
        return ContainsEntry(Generic(function), userData);
    }
    bool Contains(FunctionWithUserData function, void* userData) const
    {
        return ContainsEntry(Generic(function), userData);
    }

    void Invoke(Args... args)
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (entry.hasUserData)
                reinterpret_cast<FunctionWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Function>(entry.function)(args...);
        }
    }

private:
    template<typename F>
    static GenericFunction Generic(F function)
    {
        return reinterpret_cast<GenericFunction>(function);
    }
};
