#pragma once
// [FormerlySerializedAs("old")]: a field's data may still be stored under its old name.
#include "scriptrt/Corlib.h"
#include "scriptrt/String.h"

namespace QuellinEngine::Serialization
{
class FormerlySerializedAsAttribute : public System::Attribute
{
    SCRIPT_CLASS(FormerlySerializedAsAttribute, System::Attribute);

public:
    void ctor(scriptrt::Ref<System::String> oldName) { m_oldName = oldName; }
    scriptrt::Ref<System::String> get_oldName() { return m_oldName; }

private:
    scriptrt::Ref<System::String> m_oldName;
};
} // namespace QuellinEngine::Serialization
