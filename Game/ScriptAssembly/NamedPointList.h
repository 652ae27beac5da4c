#pragma once
// NamedPointList: a numbered list of named entries (their captions gathered in `names` by
// BuildArray) with a geographic point.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class NamedPointList : public System::Object
{
    SCRIPT_CLASS(NamedPointList, System::Object);

public:
    Text name;
    Ref<List<Ref<EditableText>>> entries;
    Ref<Array<Text>> names;
    Ref<GeoPoint> point;

    void ctor(int32_t number);
    void BuildArray();
};
} // namespace Game::ScriptAssembly
