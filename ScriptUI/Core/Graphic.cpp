#include "ScriptUI/Core/Graphic.h"

#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/RectTransformUtility.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SerializeField.h"
#include "ScriptAPI/Serialization/FormerlySerializedAsAttribute.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/Core/CanvasGraphicRegistry.h"
#include "ScriptUI/Core/PropertySetters.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "ScriptUI/Core/UIObjectUtility.h"
#include "ScriptUI/Core/VertexHelper.h"
#include "ScriptUI/Layout/LayoutRebuildRequest.h"
#include "scriptrt/Attributes.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
template<class T>
bool Alive(const Ref<T>& object)
{
    return object.object() != nullptr && QuellinEngine::Object::ScriptIsAlive(object.get());
}

// A pooled list handed back on every exit, also when a modifier or filter throws.
template<class T>
struct PooledList
{
    using List = System::Collections::Generic::List<Ref<T>>;
    PooledList() : list(SharedListPool<Ref<T>>::Acquire()) {}
    ~PooledList() { SharedListPool<Ref<T>>::Recycle(list); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;
    List* operator->() { return list.get(); }
    Ref<List> list;
};
} // namespace

Graphic::Statics& Graphic::S()
{
    static Statics statics;
    return statics;
}

void Graphic::ctor()
{
    m_Color = Color(1, 1, 1, 1);
    m_RaycastTarget = true;
    m_UseLegacyMeshGeneration = true;
    m_OnDirtyLayoutCallback = ListenerList::New();
    m_OnDirtyVertsCallback = ListenerList::New();
    m_OnDirtyMaterialCallback = ListenerList::New();
    if (m_ColorTweenRunner.object() == nullptr)
        m_ColorTweenRunner = scriptrt::Make<TweenCoroutineRunner<ColorTween>>();
    m_ColorTweenRunner->Bind(Ref<CodeBehaviour>(this));
}

Ref<Material> Graphic::get_defaultGraphicMaterial()
{
    Ref<Material>& cached = S().s_DefaultUI;
    if (!Alive(cached))
        cached = Canvas::GetDefaultCanvasMaterial();
    return cached;
}

Ref<Mesh> Graphic::get_sharedWorkMesh()
{
    Ref<Mesh>& mesh = S().s_Mesh;
    if (!Alive(mesh))
    {
        mesh = Mesh::New();
        mesh->set_name(System::String::FromUTF8(kWorkMeshName));
        UIObjectUtility::SetHideFlags(mesh, UIObjectUtility::kHiddenAndKept);
    }
    return mesh;
}

Ref<VertexHelper> Graphic::get_sharedVertexHelper()
{
    Ref<VertexHelper>& helper = S().s_VertexHelper;
    if (helper.object() == nullptr)
        helper = VertexHelper::New();
    return helper;
}

void Graphic::set_color(Color value)
{
    if (PropertySetters::SetColorIfChanged(m_Color, value))
        MarkGeometryDirty();
}

void Graphic::AddListener(Ref<ListenerList>& list, Ref<Listener> action)
{
    if (list.object() == nullptr)
        list = ListenerList::New();
    list->Add(action);
}

void Graphic::RemoveListener(Ref<ListenerList>& list, Ref<Listener> action)
{
    if (list.object() == nullptr)
        return;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<Listener> entry = list->get_Item(i);
        if (entry.object() == action.object() ||
            (entry.object() != nullptr && entry->Equals(Ref<System::Object>(action.object()))))
        {
            list->RemoveAt(i);
            return;
        }
    }
}

void Graphic::Fire(const Ref<ListenerList>& list)
{
    if (list.object() == nullptr)
        return;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<Listener> action = list->get_Item(i);
        if (action.object() != nullptr)
            action->Invoke();
    }
}

void Graphic::MarkAllDirty()
{
    MarkLayoutDirty();
    MarkGeometryDirty();
    MarkMaterialDirty();
}

void Graphic::MarkLayoutDirty()
{
    if (!IsActive())
        return;
    LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
    Fire(m_OnDirtyLayoutCallback);
}

void Graphic::MarkGeometryDirty()
{
    if (!IsActive())
        return;
    m_VertsDirty = true;
    CanvasRebuildRegistry::QueueForGraphicRebuild(Ref<ICanvasRebuildable>(this));
    Fire(m_OnDirtyVertsCallback);
}

void Graphic::MarkMaterialDirty()
{
    if (!IsActive())
        return;
    m_MaterialDirty = true;
    CanvasRebuildRegistry::QueueForGraphicRebuild(Ref<ICanvasRebuildable>(this));
    Fire(m_OnDirtyMaterialCallback);
}

Ref<Material> Graphic::get_fallbackMaterial()
{
    return get_defaultGraphicMaterial();
}

Ref<Material> Graphic::get_material()
{
    return Alive(m_Material) ? m_Material : get_fallbackMaterial();
}

void Graphic::set_material(Ref<Material> value)
{
    if (QuellinEngine::Object::op_Equality(m_Material, value))
        return;
    m_Material = value;
    MarkMaterialDirty();
}

Ref<Material> Graphic::get_renderMaterial()
{
    PooledList<IRenderMaterialModifier> modifiers;
    GetComponents<IRenderMaterialModifier>(modifiers.list);
    Ref<Material> current = get_material();
    for (int32_t i = 0; i < modifiers->get_Count(); ++i)
    {
        Ref<IRenderMaterialModifier> modifier = modifiers->get_Item(i);
        if (modifier.object() != nullptr)
            current = modifier->ModifyMaterial(current);
    }
    return current;
}

Ref<Texture> Graphic::get_textureForRendering()
{
    return S().s_WhiteTexture;
}

Ref<RectTransform> Graphic::get_rectTransform()
{
    if (m_RectTransform.object() == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Ref<CanvasRenderer> Graphic::get_canvasRenderer()
{
    if (!Alive(m_CanvasRender))
        m_CanvasRender = GetComponent<CanvasRenderer>();
    return m_CanvasRender;
}

Ref<Canvas> Graphic::get_owningCanvas()
{
    if (!Alive(m_Canvas))
        FindOwningCanvas();
    return m_Canvas;
}

int32_t Graphic::get_renderDepth()
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    return Alive(renderer) ? renderer->get_absoluteDepth() : -1;
}

void Graphic::FindOwningCanvas()
{
    PooledList<Canvas> canvases;
    GetComponentsInParent<Canvas>(false, canvases.list);
    if (canvases->get_Count() == 0)
    {
        m_Canvas = nullptr;
        return;
    }
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        Ref<Canvas> canvas = canvases->get_Item(i);
        if (Alive(canvas) && canvas->get_isActiveAndEnabled())
        {
            m_Canvas = canvas;
            return;
        }
    }
}

void Graphic::Rebuild(CanvasRebuildStage update)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (!Alive(renderer) || renderer->get_cull())
        return;
    if (update != CanvasRebuildStage::RenderPrepare)
        return;
    if (m_VertsDirty)
    {
        UploadGeometry();
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        UploadMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::UploadMaterial()
{
    if (!IsActive())
        return;
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (!Alive(renderer))
        return;
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_renderMaterial(), 0);
    renderer->SetTexture(get_textureForRendering());
}

void Graphic::UploadGeometry()
{
    if (m_UseLegacyMeshGeneration)
        GenerateMeshLegacy();
    else
        GenerateMesh();
}

void Graphic::GenerateMesh()
{
    Ref<VertexHelper> vh = get_sharedVertexHelper();
    Ref<RectTransform> rect = get_rectTransform();
    if (Alive(rect) && rect->get_rect().m_Width >= 0 && rect->get_rect().m_Height >= 0)
        OnPopulateMesh(vh);
    else
        vh->Reset();
    {
        PooledList<IMeshModifier> modifiers;
        GetComponents<IMeshModifier>(modifiers.list);
        for (int32_t i = 0; i < modifiers->get_Count(); ++i)
            if (modifiers->get_Item(i).object() != nullptr)
                modifiers->get_Item(i)->ModifyMesh(vh);
    }
    Ref<Mesh> mesh = get_sharedWorkMesh();
    vh->WriteToMesh(mesh);
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (Alive(renderer))
        renderer->SetMesh(mesh);
}

void Graphic::GenerateMeshLegacy()
{
    Ref<Mesh> mesh = get_sharedWorkMesh();
    Ref<RectTransform> rect = get_rectTransform();
    if (Alive(rect) && rect->get_rect().m_Width >= 0 && rect->get_rect().m_Height >= 0)
        OnPopulateMesh(mesh);
    else
        mesh->Clear(true);
    {
        PooledList<IMeshModifier> modifiers;
        GetComponents<IMeshModifier>(modifiers.list);
        for (int32_t i = 0; i < modifiers->get_Count(); ++i)
            if (modifiers->get_Item(i).object() != nullptr)
                modifiers->get_Item(i)->ModifyMesh(mesh);
    }
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (Alive(renderer))
        renderer->SetMesh(mesh);
}

void Graphic::OnPopulateMesh(Ref<Mesh> m)
{
    Ref<VertexHelper> vh = get_sharedVertexHelper();
    OnPopulateMesh(vh);
    vh->WriteToMesh(m);
}

void Graphic::OnPopulateMesh(Ref<VertexHelper> vh)
{
    const Rect r = GetPixelSnappedRect();
    const float left = r.m_XMin, bottom = r.m_YMin, right = r.m_XMin + r.m_Width, top = r.m_YMin + r.m_Height;
    const Color32 color32(get_color());
    vh->Reset();
    vh->AppendVertex(Vector3(left, bottom, 0), color32, Vector2(0, 0));
    vh->AppendVertex(Vector3(left, top, 0), color32, Vector2(0, 1));
    vh->AppendVertex(Vector3(right, top, 0), color32, Vector2(1, 1));
    vh->AppendVertex(Vector3(right, bottom, 0), color32, Vector2(1, 0));
    vh->AppendTriangle(0, 1, 2);
    vh->AppendTriangle(2, 3, 0);
}

bool Graphic::IsRaycastHit(Vector2 sp, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    PooledList<Component> components;
    bool ignoreParentGroups = false;
    bool continueUp = true;
    Ref<Transform> t = get_transform();
    while (Alive(t))
    {
        t->GetComponents<Component>(components.list);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Ref<Component> component = components->get_Item(i);
            if (component.object() == nullptr)
                continue;
            Ref<Canvas> canvas = scriptrt::As<Canvas>(component);
            if (canvas.object() != nullptr && canvas->get_overrideSorting())
                continueUp = false;
            Ref<IRaycastLocationFilter> filter = scriptrt::As<IRaycastLocationFilter>(component);
            if (filter.object() == nullptr)
                continue;
            Ref<CanvasGroup> group = scriptrt::As<CanvasGroup>(component);
            if (group.object() != nullptr)
            {
                if (ignoreParentGroups)
                    continue;
                if (group->get_ignoreParentGroups())
                    ignoreParentGroups = true;
            }
            if (!filter->AcceptsRaycastAt(sp, eventCamera))
                return false;
        }
        t = continueUp ? t->get_parent() : Ref<Transform>();
    }
    return true;
}

bool Graphic::SnapsToPixels(const Ref<Canvas>& canvas)
{
    return Alive(canvas) && canvas->get_renderMode() != RenderMode::WorldSpace && canvas->get_scaleFactor() != 0.0f &&
           canvas->get_pixelPerfect();
}

Rect Graphic::GetPixelSnappedRect()
{
    Ref<RectTransform> rect = get_rectTransform();
    if (!Alive(rect))
        return Rect(0, 0, 0, 0);
    Ref<Canvas> canvas = get_owningCanvas();
    if (!SnapsToPixels(canvas))
        return rect->get_rect();
    return RectTransformUtility::PixelAdjustRect(rect, canvas);
}

Vector2 Graphic::SnapPointToPixels(Vector2 point)
{
    Ref<Canvas> canvas = get_owningCanvas();
    if (!SnapsToPixels(canvas))
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
}

void Graphic::FadeToColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
{
    FadeToColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
}

void Graphic::FadeToColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (!Alive(renderer) || (!useRGB && !useAlpha))
        return;
    const Color current = renderer->GetColor();
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b &&
        current.a == targetColor.a)
    {
        m_ColorTweenRunner->Cancel();
        return;
    }
    ColorTween tween = ColorTween();
    tween.set_duration(duration);
    tween.set_startColor(current);
    tween.set_targetColor(targetColor);
    tween.AddChangeListener(
        Ref<Events::EventAction1<Color>>(scriptrt::Bind<&CanvasRenderer::SetColor>(renderer.get())));
    tween.set_unscaledTime(ignoreTimeScale);
    tween.set_channels(useRGB && useAlpha ? ColorTweenChannels::AllChannels
                       : useRGB           ? ColorTweenChannels::ColorOnly
                                          : ColorTweenChannels::AlphaOnly);
    m_ColorTweenRunner->Begin(tween);
}

void Graphic::FadeToAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    FadeToColor(BlackWithAlpha(alpha), duration, ignoreTimeScale, true, false);
}

void Graphic::OnEnable()
{
    FindOwningCanvas();
    CanvasGraphicRegistry::AddGraphic(m_Canvas, Ref<Graphic>(this));
    if (!Alive(S().s_WhiteTexture))
        S().s_WhiteTexture = Texture2D::get_whiteTexture();
    MarkAllDirty();
}

void Graphic::OnDisable()
{
    CanvasGraphicRegistry::RemoveGraphic(m_Canvas, Ref<Graphic>(this));
    CanvasRebuildRegistry::DequeueFromRebuild(Ref<ICanvasRebuildable>(this));
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (Alive(renderer))
        renderer->Clear();
    LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    MarkGeometryDirty();
    if (!CanvasRebuildRegistry::IsLayoutRebuildRunning())
        MarkLayoutDirty();
}

void Graphic::OnBeforeTransformParentChanged()
{
    CanvasGraphicRegistry::RemoveGraphic(m_Canvas, Ref<Graphic>(this));
    LayoutRebuildRequest::MarkForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    FindOwningCanvas();
    CanvasGraphicRegistry::AddGraphic(m_Canvas, Ref<Graphic>(this));
    MarkAllDirty();
}

void Graphic::OnDidApplyAnimationProperties()
{
    MarkAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    Ref<Canvas> previous = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    FindOwningCanvas();
    if (QuellinEngine::Object::op_Inequality(previous, m_Canvas))
    {
        CanvasGraphicRegistry::RemoveGraphic(previous, Ref<Graphic>(this));
        if (IsActive())
            CanvasGraphicRegistry::AddGraphic(m_Canvas, Ref<Graphic>(this));
    }
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(
    QuellinEngine::UI::Graphic, "QuellinEngine.UI", SCRIPT_PRIVATE_STATIC_FIELD(s_DefaultUI),
    SCRIPT_PRIVATE_STATIC_FIELD(s_WhiteTexture), SCRIPT_PRIVATE_STATIC_FIELD(s_Mesh),
    SCRIPT_PRIVATE_STATIC_FIELD(s_VertexHelper),
    SCRIPT_PRIVATE_FIELD(m_Material, SCRIPT_ATTR(QuellinEngine::SerializeField),
                         SCRIPT_ATTR(QuellinEngine::Serialization::FormerlySerializedAsAttribute, "m_Mat"_s)),
    SCRIPT_PRIVATE_FIELD(m_Color, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_RaycastTarget, SCRIPT_ATTR(QuellinEngine::SerializeField)),
    SCRIPT_PRIVATE_FIELD(m_RectTransform), SCRIPT_PRIVATE_FIELD(m_CanvasRender), SCRIPT_PRIVATE_FIELD(m_Canvas),
    SCRIPT_PRIVATE_FIELD(m_VertsDirty), SCRIPT_PRIVATE_FIELD(m_MaterialDirty),
    SCRIPT_PRIVATE_FIELD(m_OnDirtyLayoutCallback), SCRIPT_PRIVATE_FIELD(m_OnDirtyVertsCallback),
    SCRIPT_PRIVATE_FIELD(m_OnDirtyMaterialCallback), SCRIPT_PRIVATE_FIELD(m_ColorTweenRunner),
    SCRIPT_PRIVATE_FIELD(m_UseLegacyMeshGeneration), SCRIPT_IMPLEMENTS(QuellinEngine::UI::ICanvasRebuildable),
    SCRIPT_PROPERTY(color), SCRIPT_PROPERTY(receivesRaycasts), SCRIPT_PROPERTY(rectTransform),
    SCRIPT_PROPERTY(canvasRenderer), SCRIPT_PROPERTY(owningCanvas), SCRIPT_PROPERTY(renderDepth),
    SCRIPT_PROPERTY(fallbackMaterial), SCRIPT_PROPERTY(material), SCRIPT_PROPERTY(renderMaterial),
    SCRIPT_PROPERTY(textureForRendering), SCRIPT_PROPERTY(defaultGraphicMaterial), SCRIPT_PROPERTY(transform),
    SCRIPT_METHOD(MarkAllDirty), SCRIPT_METHOD(MarkLayoutDirty), SCRIPT_METHOD(MarkGeometryDirty),
    SCRIPT_METHOD(MarkMaterialDirty), SCRIPT_METHOD(Rebuild), SCRIPT_METHOD(LayoutRebuildDone),
    SCRIPT_METHOD(GraphicRebuildDone), SCRIPT_METHOD(WasDestroyed), SCRIPT_METHOD(UploadMaterial),
    SCRIPT_METHOD(UploadGeometry),
    SCRIPT_METHOD(OnFillVBO, SCRIPT_ATTR(System::ObsoleteAttribute, "Use OnPopulateMesh instead."_s, true)),
    SCRIPT_METHOD_SIG(OnPopulateMesh, void(scriptrt::Ref<QuellinEngine::Mesh>),
                      SCRIPT_ATTR(System::ObsoleteAttribute, "Use OnPopulateMesh(VertexHelper vh) instead."_s)),
    SCRIPT_METHOD_SIG(OnPopulateMesh, void(scriptrt::Ref<QuellinEngine::UI::VertexHelper>)),
    SCRIPT_METHOD(SnapToNativeSize), SCRIPT_METHOD(IsRaycastHit),
    SCRIPT_METHOD_SIG(FadeToColor, void(QuellinEngine::Color, float, bool, bool)),
    SCRIPT_METHOD_SIG(FadeToColor, void(QuellinEngine::Color, float, bool, bool, bool)), SCRIPT_METHOD(FadeToAlpha),
    SCRIPT_METHOD(GetPixelSnappedRect), SCRIPT_METHOD(SnapPointToPixels), SCRIPT_METHOD(BlackWithAlpha),
    SCRIPT_METHOD(AddLayoutDirtyListener), SCRIPT_METHOD(RemoveLayoutDirtyListener),
    SCRIPT_METHOD(AddGeometryDirtyListener), SCRIPT_METHOD(RemoveGeometryDirtyListener),
    SCRIPT_METHOD(AddMaterialDirtyListener), SCRIPT_METHOD(RemoveMaterialDirtyListener),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<QuellinEngine::RectTransform>(),
                QuellinEngine::TypeObjectOf<QuellinEngine::CanvasRenderer>()),
    SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent));
SCRIPT_REFLECT(QuellinEngine::UI::IRenderMaterialModifier, "QuellinEngine.UI", SCRIPT_METHOD(ModifyMaterial));
SCRIPT_REFLECT(QuellinEngine::UI::IMeshModifier, "QuellinEngine.UI",
               SCRIPT_METHOD_SIG(ModifyMesh, void(scriptrt::Ref<QuellinEngine::Mesh>),
                                 SCRIPT_ATTR(System::ObsoleteAttribute,
                                             "use IMeshModifier.ModifyMesh (VertexHelper verts) instead"_s)),
               SCRIPT_METHOD_SIG(ModifyMesh, void(scriptrt::Ref<QuellinEngine::UI::VertexHelper>)));
