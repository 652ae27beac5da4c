#include "Runtime/Text/TextMesh.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextPlacement.h"

namespace TextRenderingPrivate
{
using TextRendering::Font;

IMPLEMENT_OBJECT_CLASS_FULL(TextMesh, 102, "TextRenderingPrivate", false, &TextMesh::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

namespace
{
// Hidden, never saved, never unloaded with a scene.
constexpr uint32_t kOwnedMeshHideFlags = 61;

// A renderer added beside the text mesh gets its mesh (and the font's material).
void HandleDidAddComponent(Component* receiver, int32_t, MessageData&)
{
    static_cast<TextMesh*>(receiver)->AttachToRenderer();
}
} // namespace

void TextMesh::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<TextMesh>(), kOnDidAddComponent, &HandleDidAddComponent,
                                                nullptr);
    TextRendering::SetTextMeshRefresher(&RebuildAllTextMeshes);
}

TextMesh::TextMesh(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

TextMesh::~TextMesh() = default;

void TextMesh::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    AttachToRenderer();
    RebuildMesh();
}

void TextMesh::CleanupBeforeDestroy()
{
    if (Mesh* mesh = GetMeshIfMade())
        DestroyObjectChecked(mesh, true);
    m_MeshID = 0;
    Super::CleanupBeforeDestroy();
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    return TextRendering::GetRememberedBuiltinFont();
}

void TextMesh::SetText(const EngineString& text)
{
    if (text.size() == m_Text.size() && std::equal(text.data(), text.data() + text.size(), m_Text.data()))
        return;
    m_Text = text;
    RebuildMesh();
}

void TextMesh::SetFont(int32_t fontInstanceID)
{
    if (m_Font.GetInstanceID() == fontInstanceID)
        return;
    m_Font = PPtr<Font>(fontInstanceID);
    RebuildMesh();
}

void TextMesh::SetAlignment(int16_t alignment)
{
    if (m_Alignment == alignment)
        return;
    m_Alignment = alignment;
    RebuildMesh();
}

void TextMesh::SetAnchor(int16_t anchor)
{
    if (m_Anchor == anchor)
        return;
    m_Anchor = anchor;
    RebuildMesh();
}

void TextMesh::SetCharacterSize(float size)
{
    if (!(m_CharacterSize != size))
        return;
    m_CharacterSize = size;
    RebuildMesh();
}

Mesh* TextMesh::GetMeshIfMade() const
{
    if (m_MeshID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(m_MeshID);
    return object != nullptr && object->IsDerivedFrom<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = GetMeshIfMade())
        return mesh;
    Mesh* mesh = NewMesh();
    if (mesh == nullptr)
        return nullptr;
    mesh->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    mesh->SetHideFlags(kOwnedMeshHideFlags);
    m_MeshID = mesh->GetInstanceID();
    return mesh;
}

void TextMesh::RebuildMesh()
{
    ++m_RebuildCount;
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    Font* font = GetFont();
    TextRendering::TextPlacement placed;
    TextRendering::TextPlacementSettings settings;
    settings.anchor = m_Anchor;
    settings.alignment = m_Alignment;
    settings.richText = m_RichText;
    settings.pixelSnap = false;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.style = m_FontStyle;
    settings.tabSize = m_TabSize;
    settings.lineSpacing = m_LineSpacing;
    if (font == nullptr || !TextRendering::PlaceText(m_Text, *font, settings, placed) ||
        placed.entry->GetMesh() == nullptr)
    {
        // Nothing resolves to lay the text out with (the lookup has said why): no stale text stays.
        mesh->Clear(false);
        mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    }
    else
    {
        float ox = placed.offset.x;
        const float oy = placed.offset.y;
        if (m_Alignment == 1)
            ox += placed.width / 2;
        else if (m_Alignment == 2)
            ox += placed.width;
        const float c = font->GetContents().m_PixelScale * m_CharacterSize;
        Matrix4x4f translation, scale, matrix;
        translation.SetTranslate(Vector3f(ox * c, oy * c, m_OffsetZ));
        scale.SetScale(Vector3f(c, -c, c));
        MultiplyMatrices4x4(translation, scale, matrix);
        const Mesh& source = *placed.entry->GetMesh();
        mesh->CopyTransformed(source, matrix);
        AABB bounds;
        TransformAABB(source.GetBounds(), matrix, bounds);
        mesh->SetBounds(bounds);
    }
    if (GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
            renderer->SetSharedMesh(mesh->GetInstanceID());
}

void TextMesh::AttachToRenderer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    if (Mesh* mesh = GetMesh())
        renderer->SetSharedMesh(mesh->GetInstanceID());
    // A bare renderer has no slot at all; without one the text would never show.
    if (renderer->GetMaterialCount() == 0)
        renderer->SetMaterialCount(1);
    if (PPtr<Material>(renderer->GetMaterialInstanceID(0)).Resolve() != nullptr)
        return;
    Font* font = GetFont();
    // Resolved here, so a font material still on disk is loaded before the renderer draws.
    Material* material = font != nullptr ? PPtr<Material>(font->GetMaterial()).Resolve() : nullptr;
    if (material != nullptr)
        renderer->SetMaterial(material->GetInstanceID(), 0);
}

void RebuildAllTextMeshes()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    FindObjectsOfType(TypeOf<TextMesh>(), meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->RebuildMesh();
}
} // namespace TextRenderingPrivate
