#pragma once
// Small helpers the generator's records share over their parallel lists.
//
//     SwapListItems(weights, 0, 2);            // the two elements change places
//     labels->Add(RangeLabel(0.25f, 0.5f));  // "range 0.25 - 0.50"
#include <cstdio>

#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
template<class T>
void SwapListItems(Ref<List<T>> list, int32_t a, int32_t b)
{
    T first = list->get_Item(a);
    list->set_Item(a, list->get_Item(b));
    list->set_Item(b, first);
}

// A choice's range as its label shows it.
inline Text RangeLabel(float from, float to)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f - %.2f", double(from), double(to));
    return System::String::Concat(Text("range "_s), System::String::FromUTF8(text));
}
} // namespace Game::ScriptAssembly
