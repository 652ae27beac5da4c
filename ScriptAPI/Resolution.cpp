#include "ScriptAPI/Resolution.h"

#include "ScriptAPI/StringFormatHelper.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
scriptrt::Ref<System::String> Resolution::ToString() const
{
    auto args = scriptrt::Array<scriptrt::Ref<System::Object>>::New(3);
    (*args)[0] = scriptrt::Box(m_Width);
    (*args)[1] = scriptrt::Box(m_Height);
    (*args)[2] = scriptrt::Box(m_RefreshRate);
    return StringFormatHelper::Format("{0} x {1} @ {2}Hz"_s, args);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Resolution, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Width),
               SCRIPT_PRIVATE_FIELD(m_Height), SCRIPT_PRIVATE_FIELD(m_RefreshRate), SCRIPT_PROPERTY(width),
               SCRIPT_PROPERTY(height), SCRIPT_PROPERTY(refreshRate), SCRIPT_METHOD(ToString));
static_assert(sizeof(QuellinEngine::Resolution) == 12, "three 32-bit integers, as the engine returns them");
