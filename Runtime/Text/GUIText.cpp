#include "Runtime/Text/GUIText.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextPlacement.h"

namespace TextRenderingPrivate
{
using TextRendering::Font;
using TextRendering::TextPlacement;

IMPLEMENT_OBJECT_CLASS(GUIText, 132, "TextRenderingPrivate")
IMPLEMENT_OBJECT_SERIALIZE(GUIText)

namespace
{
float Round(float v)
{
    return std::floor(v + 0.5f);
}

Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, 0.0f));
    return m;
}

Matrix4x4f Scale(float x, float y)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, 1.0f));
    return m;
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}
} // namespace

GUIText::GUIText(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

GUIText::~GUIText() = default;

void GUIText::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    return TextRendering::GetRememberedBuiltinFont();
}

Material* GUIText::GetMaterial() const
{
    return m_Material.Resolve();
}

bool GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font.Resolve();
    material = m_Material.Resolve();
    if (font != nullptr && material == nullptr)
        material = PPtr<Material>(font->GetMaterial()).Resolve();
    if (font != nullptr && material != nullptr)
        return true;
    Font* builtin = TextRendering::GetRememberedBuiltinFont();
    if (builtin == nullptr)
    {
        LogMessage("Couldn't load default font!", 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return false;
    }
    Material* builtinMaterial = PPtr<Material>(builtin->GetMaterial()).Resolve();
    if (builtinMaterial == nullptr)
    {
        LogMessage("Couldn't load default font material!", 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return false;
    }
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = builtinMaterial;
    return true;
}

bool GUIText::Place(TextPlacement& placed, Font*& font, Material*& material)
{
    placed = TextPlacement();
    if (m_Text.size() == 0 || !GetFontAndMaterial(font, material))
        return false;
    TextRendering::TextPlacementSettings settings;
    settings.anchor = m_Anchor;
    settings.alignment = m_Alignment;
    settings.richText = m_RichText;
    settings.pixelSnap = m_PixelCorrect;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.style = m_FontStyle;
    settings.tabSize = m_TabSize;
    settings.lineSpacing = m_LineSpacing;
    return TextRendering::PlaceText(m_Text, *font, settings, placed);
}

Vector3f GUIText::WorldPosition() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector2f GUIText::ViewportScale(const Font& font) const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float k = font.GetContents().m_PixelScale;
    return Vector2f(s.x * k * 0.05f, s.y * k * -0.05f);
}

bool GUIText::GetDrawMatrices(const Rectf& cameraRect, Matrix4x4f& view, Matrix4x4f& projection, TextPlacement& placed,
                              Material*& material)
{
    Font* font = nullptr;
    if (!Place(placed, font, material) || placed.entry->GetMesh() == nullptr ||
        placed.entry->GetMesh()->GetVertexCount() == 0)
        return false;
    float ox = placed.offset.x;
    const float oy = placed.offset.y;
    if (m_Alignment == 1)
        ox += m_PixelCorrect ? Round(placed.width / 2) : placed.width / 2;
    else if (m_Alignment == 2)
        ox += placed.width;
    const Vector3f p = WorldPosition();
    if (m_PixelCorrect)
    {
        const float sw = cameraRect.width, sh = cameraRect.height;
        projection.SetOrtho(0.0f, sw, 0.0f, sh, -1.0f, 100.0f);
        const float px = Round(p.x * sw + m_PixelOffset.x), py = Round(p.y * sh + m_PixelOffset.y);
        view = Product(Product(Translation(px, py), Scale(1.0f, -1.0f)), Translation(ox, -oy));
    }
    else
    {
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        const Vector2f scale = ViewportScale(*font);
        view = Product(Translation(p.x + ox * scale.x, p.y - oy * scale.y), Scale(scale.x, scale.y));
    }
    return true;
}

void GUIText::Render(const Rectf& cameraRect, GlobalShaderState& state)
{
    if (!IsGfxDevice())
        return;
    Matrix4x4f view, projection;
    TextPlacement placed;
    Material* material = nullptr;
    if (!GetDrawMatrices(cameraRect, view, projection, placed, material))
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved(device);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(Matrix4x4f::identity);
    Mesh& mesh = *placed.entry->GetMesh();
    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    const MeshDrawPassState pass = {TextRendering::kTextVertexChannels};
    const int32_t passCount = material->GetPassCount();
    for (int32_t i = 0; i < passCount; ++i)
    {
        if (material->SetPass(i, state, subShader) == nullptr)
            continue;
        for (int32_t subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
            DrawMesh(pass, mesh, subMesh);
    }
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    TextPlacement placed;
    Font* font = nullptr;
    Material* material = nullptr;
    if (!Place(placed, font, material))
        return Rectf(0, 0, 0, 0);
    int32_t screenWidth = 0, screenHeight = 0;
    if (GetCameraHooks().getScreenSize != nullptr)
        GetCameraHooks().getScreenSize(screenWidth, screenHeight);
    const float W = float(screenWidth), H = float(screenHeight);
    const float w = placed.width, h = placed.height, ox = placed.offset.x, oy = placed.offset.y;
    const Vector3f p = WorldPosition();
    if (m_PixelCorrect)
    {
        const float x = Round(p.x * W + m_PixelOffset.x) + ox;
        const float top = Round(p.y * H + m_PixelOffset.y) + oy;
        return Rectf(x, top - h, w, h);
    }
    const Vector2f scale = ViewportScale(*font);
    Rectf r((p.x + ox * scale.x) * W, (p.y - oy * scale.y) * H, w * scale.x * W, h * scale.y * H);
    if (r.height < 0)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}
} // namespace TextRenderingPrivate
