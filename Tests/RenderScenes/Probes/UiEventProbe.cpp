#include "Tests/RenderScenes/Probes/UiEventProbe.h"

#include <string>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/Graphic.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Probes
{
namespace
{
// One tint per event kind, in receiver order.
const QuellinEngine::Color kTints[] = {
    {0.9f, 0.9f, 0.3f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.4f, 0.9f, 1},
    {0.2f, 0.9f, 0.3f, 1}, {0.9f, 0.5f, 0.1f, 1}, {0.7f, 0.2f, 0.9f, 1}, {0.9f, 0.3f, 0.8f, 1},
    {0.3f, 0.9f, 0.9f, 1}, {1.0f, 1.0f, 1.0f, 1}, {0.6f, 0.4f, 0.2f, 1},
};
} // namespace

void UiEventProbe::ReceivePointerClick(Record e)
{
    const std::string text = "click " + std::to_string(e->get_clickCount());
    Note(text.c_str(), 4);
}

void UiEventProbe::Note(const char* event, int32_t kind)
{
    ++events;
    const std::string line =
        "probe: " + get_gameObject()->get_name()->ToUTF8() + " #" + std::to_string(events) + " " + event;
    QuellinEngine::Debug::Log(System::String::FromUTF8(line));
    scriptrt::Ref<QuellinEngine::UI::Graphic> graphic = GetComponent<QuellinEngine::UI::Graphic>();
    if (graphic != nullptr)
        graphic->set_color(kTints[kind]);
}
} // namespace Probes

SCRIPT_REFLECT(Probes::UiEventProbe, "Probes", SCRIPT_PRIVATE_FIELD(events),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerEnterReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerExitReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerDownReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerUpReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPotentialDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IBeginDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IEndDragReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IDropReceiver),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IScrollReceiver));
