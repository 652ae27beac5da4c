#include "Runtime/UI/Tests/UITestScene.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/CameraHooks.h"

namespace
{
void ScreenSize(int32_t& w, int32_t& h)
{
    w = 320;
    h = 240;
}
} // namespace

void UIScene::SetUp()
{
    m_Saved = SavedGfxDevices();
    SetGfxDevice(&device);
    CameraHooks hooks;
    hooks.getScreenSize = &ScreenSize;
    SetCameraHooks(hooks);
}

void UIScene::TearDown()
{
    for (GameObject* go : roots)
        DestroyObjectChecked(go, true);
    for (Object* asset : assets)
        DestroyObjectChecked(asset, true);
    roots.clear();
    assets.clear();
    device.EndAllGeometryJobs();
    SetCameraHooks(CameraHooks());
    m_Saved.Restore();
}

GameObject* UIScene::MakeUIObject(const char* name, GameObject* parent, Vector2f position, Vector2f size)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    AddComponentByClassName(*go, "RectTransform", nullptr);
    RectTransform& rect = Rect(go);
    if (parent != nullptr)
        rect.SetParent(static_cast<Transform*>(parent->GetTransformComponent()), Transform::kLocalPositionStays);
    else
        roots.push_back(go);
    rect.SetAnchorMin(Vector2f(0, 0));
    rect.SetAnchorMax(Vector2f(0, 0));
    rect.SetPivot(Vector2f(0, 0));
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return go;
}

UI::Canvas* UIScene::AddCanvas(GameObject* go, int32_t mode)
{
    auto* canvas = static_cast<UI::Canvas*>(AddComponentOfClass(*go, 223));
    if (mode >= 0)
        canvas->SetRenderMode(mode);
    return canvas;
}

UI::CanvasRenderer* UIScene::AddRenderer(GameObject* go, Mesh* mesh, Material* material)
{
    auto* renderer = static_cast<UI::CanvasRenderer*>(AddComponentOfClass(*go, 222));
    renderer->SetMesh(mesh);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    return renderer;
}

UI::CanvasGroup* UIScene::AddGroup(GameObject* go, float alpha)
{
    auto* group = static_cast<UI::CanvasGroup*>(AddComponentOfClass(*go, 225));
    group->SetAlpha(alpha);
    return group;
}

Mesh* UIScene::Quad(float w, float h)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[4] = {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}};
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetVertices(positions, 4);
    mesh->SetIndices32(indices, 6, 0, kPrimitiveTriangles, true);
    assets.push_back(mesh);
    return mesh;
}

Material* UIScene::NewMaterial()
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    assets.push_back(material);
    return material;
}

void UIScene::Complete(UI::Canvas& canvas)
{
    canvas.CompleteBatchBuild();
    for (UI::Canvas* nested : canvas.GetNestedCanvases())
        Complete(*nested);
}

void UIScene::Frame()
{
    CanvasManager& manager = GetCanvasManager();
    manager.UpdateCanvasRectTransforms();
    manager.UpdateCanvasRectTransforms();
    manager.UpdateCameraPlacements();
    manager.WillRenderCanvases();
    for (UI::Canvas* canvas : manager.GetListedCanvases())
        Complete(*canvas);
}

const std::vector<uint8_t>& UIScene::VertexBytes(UI::Canvas& canvas)
{
    return static_cast<TestGfxBuffer*>(canvas.GetBatchData().vertexBuffer->GetBuffer())->bytes;
}

const std::vector<uint8_t>& UIScene::IndexBytes(UI::Canvas& canvas)
{
    return static_cast<TestGfxBuffer*>(canvas.GetBatchData().indexBuffer->GetBuffer())->bytes;
}
