#pragma once
// QuellinEngine.TreePrototype: one kind of terrain tree: the prefab to plant and how much wind
// bends it. A plain script object (not an engine object).
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class TreePrototype : public System::Object
{
    SCRIPT_CLASS(TreePrototype, System::Object);

public:
    void ctor() {}
    Ref<GameObject> get_prefab() { return m_Prefab; }
    void set_prefab(Ref<GameObject> value) { m_Prefab = value; }
    float get_bendFactor() { return m_BendFactor; }
    void set_bendFactor(float value) { m_BendFactor = value; }

private:
    Ref<GameObject> m_Prefab;
    float m_BendFactor;
};
} // namespace QuellinEngine
