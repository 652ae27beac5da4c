#include "Game/ScriptAssembly/NamedPointList.h"

#include <string>

#include "Game/ScriptAssembly/EditableText.h"
#include "Game/ScriptAssembly/GeoPoint.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::NamedPointList, "Game.ScriptAssembly", SCRIPT_FIELD(name), SCRIPT_FIELD(entries),
               SCRIPT_FIELD(names), SCRIPT_FIELD(point), SCRIPT_METHOD_SIG(ctor, void(int32_t)),
               SCRIPT_METHOD(BuildArray), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void NamedPointList::ctor(int32_t number)
{
    name = System::String::Concat("Points "_s, System::String::FromUTF8(std::to_string(number)));
    entries = List<Ref<EditableText>>::New();
    point = GeoPoint::New();
    BuildArray();
}

void NamedPointList::BuildArray()
{
    const int32_t count = entries->get_Count();
    names = Array<Text>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*names)[i] = entries->get_Item(i)->caption;
}
} // namespace Game::ScriptAssembly
