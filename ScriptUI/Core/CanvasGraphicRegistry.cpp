#include "ScriptUI/Core/CanvasGraphicRegistry.h"

#include "ScriptAPI/Canvas.h"
#include "ScriptUI/Core/Graphic.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::UI
{
namespace
{
bool Usable(const Ref<Canvas>& canvas)
{
    return canvas.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(canvas.get());
}
} // namespace

CanvasGraphicRegistry::Statics& CanvasGraphicRegistry::S()
{
    static Statics statics;
    return statics;
}

void CanvasGraphicRegistry::ctor()
{
    m_Graphics = GraphicMap::New();
}

Ref<CanvasGraphicRegistry> CanvasGraphicRegistry::GetInstance()
{
    Ref<CanvasGraphicRegistry>& instance = S().s_Instance;
    if (instance.object() == nullptr)
        instance = scriptrt::Make<CanvasGraphicRegistry>();
    return instance;
}

void CanvasGraphicRegistry::AddGraphic(Ref<Canvas> c, Ref<Graphic> graphic)
{
    if (!Usable(c))
        return;
    Ref<GraphicMap>& map = GetInstance()->m_Graphics;
    Ref<GraphicSet> set;
    if (map->TryGetValue(c, set))
    {
        set->AddIfAbsent(graphic);
        return;
    }
    set = GraphicSet::New();
    set->Add(graphic);
    map->Add(c, set);
}

void CanvasGraphicRegistry::RemoveGraphic(Ref<Canvas> c, Ref<Graphic> graphic)
{
    if (!Usable(c))
        return;
    Ref<GraphicSet> set;
    if (GetInstance()->m_Graphics->TryGetValue(c, set))
        set->Remove(graphic);
}

Ref<CanvasGraphicRegistry::GraphicSet> CanvasGraphicRegistry::GetGraphics(Ref<Canvas> canvas)
{
    Ref<GraphicSet> set;
    if (canvas.object() != nullptr && GetInstance()->m_Graphics->TryGetValue(canvas, set))
        return set;
    Ref<GraphicSet>& empty = S().s_EmptyList;
    if (empty.object() == nullptr)
        empty = GraphicSet::New();
    return empty;
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::CanvasGraphicRegistry, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(s_Instance),
               SCRIPT_PRIVATE_STATIC_FIELD(s_EmptyList), SCRIPT_PRIVATE_FIELD(m_Graphics), SCRIPT_METHOD(GetInstance),
               SCRIPT_METHOD(AddGraphic), SCRIPT_METHOD(RemoveGraphic), SCRIPT_METHOD(GetGraphics));
