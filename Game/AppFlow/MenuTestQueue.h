#pragma once
// MenuTestQueue: a developer's queue of numbered entries that the menu navigator's three test
// operations fill and work off. An entry is handled by one of two handlers, chosen by whether its
// value is even or odd; processing past the last entry empties the queue and runs both handlers
// with 0. Every handler logs one "[menu] " line, so the queue's order can be read in the log.
// A persistent singleton: the queue survives scene loads.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "scriptrt/Collections.h"

namespace Game
{
class MenuTestQueue : public PersistentSingleton<MenuTestQueue>
{
    SCRIPT_CLASS(MenuTestQueue, PersistentSingleton<MenuTestQueue>);

public:
    Ref<System::Collections::Generic::List<int32_t>> entries;
    int32_t next; // index of the entry ProcessNext handles

    void Add(int32_t value);
    void ProcessNext();
    void HandleEven(int32_t value);
    void HandleOdd(int32_t value);

private:
    Ref<System::Collections::Generic::List<int32_t>> Entries();
};
} // namespace Game
