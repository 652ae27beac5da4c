#include "ScriptUI/Core/Tests/GraphicTestHelpers.h"

#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Material.h"
#include "scriptrt/Reflect.h"

namespace UITests
{
using QuellinEngine::Color32;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

NativeRendererState NativeState(const Ref<QuellinEngine::CanvasRenderer>& renderer)
{
    const auto* native = static_cast<UI::CanvasRenderer*>(renderer->GetCachedPtr());
    return {native->GetCull(), native->GetHasPopInstruction(), native->GetPopMaterialCount(),
            native->GetLocalBounds().GetMax().y};
}

void SetIgnoreParentGroups(const Ref<QuellinEngine::CanvasGroup>& group, bool value)
{
    static_cast<UI::CanvasGroup*>(group->GetCachedPtr())->SetIgnoreParentGroups(value);
}

Ref<QuellinEngine::Material> StencilReadyMaterial(const char* name)
{
    Ref<QuellinEngine::Material> m = QuellinEngine::Material::New(QuellinEngine::Canvas::GetDefaultCanvasMaterial());
    m->set_name(System::String::FromUTF8(name));
    for (const char* property : {"_StencilRef", "_StencilPassOp", "_StencilCompare", "_StencilReadMask",
                                 "_StencilWriteMask", "_ColorWriteMask"})
        m->SetFloat(System::String::FromUTF8(property), 0);
    return m;
}

void TestGraphic::OnPopulateMesh(Ref<QuellinEngine::UI::VertexHelper> vh)
{
    if (extraVertices == 0)
    {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    vh->Reset();
    for (int32_t i = 0; i < extraVertices; ++i)
        vh->AppendVertex(Vector3(float(i % 100), float(i / 100), 0), Color32(255, 255, 255, 255), Vector2(0, 0));
}

void GraphicWorldTest::SetUp()
{
    UIWorldTest::SetUp();
    Pass(); // queues left by other tests are gone
}

Ref<QuellinEngine::Canvas> GraphicWorldTest::MakeCanvas(const char* name)
{
    Ref<QuellinEngine::RectTransform> rect = MakeRect(name, nullptr, 400, 300);
    Ref<QuellinEngine::Canvas> canvas = rect->get_gameObject()->AddComponent<QuellinEngine::Canvas>();
    canvas->set_renderMode(QuellinEngine::RenderMode::ScreenSpaceOverlay);
    return canvas;
}
} // namespace UITests

SCRIPT_REFLECT(UITests::TestGraphic, "UITests", SCRIPT_FIELD(extraVertices), SCRIPT_FIELD(geometryUploads),
               SCRIPT_FIELD(materialUploads));
SCRIPT_REFLECT(UITests::TestClippable, "UITests");
