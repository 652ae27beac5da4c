#include "ScriptAPI/ResourceRequest.h"

#include "ScriptAPI/Resources.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<QuellinEngine::Object> ResourceRequest::get_asset()
{
    return Resources::Load(m_Path, m_Type);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::ResourceRequest, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Path),
               SCRIPT_PRIVATE_FIELD(m_Type), SCRIPT_PROPERTY(asset));
