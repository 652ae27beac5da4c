#include "Game/AppFlow/MenuTestQueue.h"

#include "Game/AppFlow/MenuLog.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
Ref<System::Collections::Generic::List<int32_t>> MenuTestQueue::Entries()
{
    if (entries == nullptr)
        entries = System::Collections::Generic::List<int32_t>::New();
    return entries;
}

void MenuTestQueue::Add(int32_t value)
{
    Entries()->Add(value);
}

void MenuTestQueue::ProcessNext()
{
    Ref<System::Collections::Generic::List<int32_t>> list = Entries();
    if (next >= list->get_Count())
    {
        list->Clear();
        next = 0;
        HandleEven(0);
        HandleOdd(0);
        return;
    }
    const int32_t value = list->get_Item(next++);
    if (value % 2 == 0)
        HandleEven(value);
    else
        HandleOdd(value);
}

void MenuTestQueue::HandleEven(int32_t value)
{
    MenuLine("test queue: even " + std::to_string(value));
}

void MenuTestQueue::HandleOdd(int32_t value)
{
    MenuLine("test queue: odd " + std::to_string(value));
}
} // namespace Game

SCRIPT_REFLECT(Game::MenuTestQueue, "Game", SCRIPT_FIELD(entries), SCRIPT_FIELD(next), SCRIPT_METHOD(Add),
               SCRIPT_METHOD(ProcessNext), SCRIPT_METHOD(HandleEven), SCRIPT_METHOD(HandleOdd));
