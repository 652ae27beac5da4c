#include "ScriptAPI/AnimatorStateInfo.h"

#include "ScriptAPI/Animator.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
bool AnimatorStateInfo::IsName(Ref<System::String> name) const
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

bool AnimatorStateInfo::IsTag(Ref<System::String> tag) const
{
    return Animator::StringToHash(tag) == m_Tag;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AnimatorStateInfo, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Name),
               SCRIPT_PRIVATE_FIELD(m_Path), SCRIPT_PRIVATE_FIELD(m_FullPath), SCRIPT_PRIVATE_FIELD(m_NormalizedTime),
               SCRIPT_PRIVATE_FIELD(m_Length), SCRIPT_PRIVATE_FIELD(m_Speed), SCRIPT_PRIVATE_FIELD(m_SpeedMultiplier),
               SCRIPT_PRIVATE_FIELD(m_Tag), SCRIPT_PRIVATE_FIELD(m_Loop), SCRIPT_METHOD(IsName), SCRIPT_METHOD(IsTag),
               SCRIPT_PROPERTY(fullPathHash), SCRIPT_PROPERTY(nameHash), SCRIPT_PROPERTY(shortNameHash),
               SCRIPT_PROPERTY(normalizedTime), SCRIPT_PROPERTY(length), SCRIPT_PROPERTY(speed),
               SCRIPT_PROPERTY(speedMultiplier), SCRIPT_PROPERTY(tagHash), SCRIPT_PROPERTY(loop));
