#include "Runtime/IMGUI/GUIResources.h"

#include <cmath>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr uint32_t kGUIMaterialHideFlags = 61;
constexpr int32_t kClipTextureSize = 16;

struct GUIResourceSet
{
    Material* blit = nullptr;
    Material* blend = nullptr;
    Material* text = nullptr;
    int32_t clipTexture = 0;
    int32_t defaultFontOverride = 0;
    bool missingFontLogged = false;
    int32_t defaultSkins[3] = {0, 0, 0}; // by skin mode; only mode 0 is ever filled
};
GUIResourceSet s_Resources;

bool InsideClipTexture(int32_t x, int32_t y)
{
    return x > 0 && y > 0 && x < kClipTextureSize - 1 && y < kClipTextureSize - 1;
}

void BindClipTexture(Texture2D& texture)
{
    if (GetGlobalShaderState() == nullptr)
        return;
    ShaderTextureInfo info;
    texture.GetShaderTextureInfo(info);
    GlobalShaders::SetTexture(FastPropertyName("_GUIClipTexture"), &info);
}

Material* MakeMaterial(Material*& slot, const char* shaderName)
{
    if (slot != nullptr && PPtr<Material>(slot->GetInstanceID()).Resolve() == slot)
        return slot;
    slot = nullptr;
    GetGUIClipTexture();
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        LogErrorMessage(std::string("The GUI shader \"") + shaderName + "\" is not loaded");
        return nullptr;
    }
    slot = Material::CreateMaterial(shader, kGUIMaterialHideFlags);
    return slot;
}

TextRendering::Font* ResolveFont(int32_t id)
{
    Object* object = ResolvePPtrInstanceID(id);
    return object != nullptr && object->IsDerivedFrom<TextRendering::Font>() ? static_cast<TextRendering::Font*>(object)
                                                                             : nullptr;
}
} // namespace

Material* GetGUIBlitMaterial()
{
    return MakeMaterial(s_Resources.blit, "Hidden/Internal-GUITextureBlit");
}

Material* GetGUIBlendMaterial()
{
    return MakeMaterial(s_Resources.blend, "Hidden/Internal-GUITextureClip");
}

Material* GetGUITextMaterial()
{
    return MakeMaterial(s_Resources.text, "Hidden/Internal-GUITextureClipText");
}

Texture2D* GetGUIClipTexture()
{
    Object* existing = ResolvePPtrInstanceID(s_Resources.clipTexture);
    if (existing != nullptr && existing->IsDerivedFrom<Texture2D>())
        return static_cast<Texture2D*>(existing);
    void* memory = LabeledNew(sizeof(Texture2D), kMemBaseObject, 16, __FILE__, __LINE__);
    Texture2D* texture = new (memory) Texture2D(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->ResetToDefaults();
    texture->SetHideFlags(kGUIMaterialHideFlags);
    if (!texture->InitTexture(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, 0u, 1, -1, 0))
    {
        Object::Destroy(texture);
        return nullptr;
    }
    texture->SetName("QuellinGUIClip");
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    uint8_t* pixel = texture->GetTextureData()->GetData();
    for (int32_t y = 0; y < kClipTextureSize; ++y)
        for (int32_t x = 0; x < kClipTextureSize; ++x)
            *pixel++ = InsideClipTexture(x, y) ? 255 : 0;
    texture->UpdateImageDataDontTouchMipmap();
    s_Resources.clipTexture = texture->GetInstanceID();
    BindClipTexture(*texture);
    return texture;
}

uint8_t SampleGUIClipTexture(float u, float v)
{
    // Point sampling with clamped addressing.
    auto texel = [](float t) {
        const int32_t i = static_cast<int32_t>(std::floor(t * kClipTextureSize));
        return i < 0 ? 0 : (i >= kClipTextureSize ? kClipTextureSize - 1 : i);
    };
    return InsideClipTexture(texel(u), texel(v)) ? 255 : 0;
}

TextRendering::Font* GetGUIDefaultFont()
{
    if (TextRendering::Font* font = ResolveFont(s_Resources.defaultFontOverride))
        return font;
    if (TextRendering::Font* font = TextRendering::GetBuiltinFont())
        return font;
    if (!s_Resources.missingFontLogged)
        PrintConsole("Couldn't load default font or font material!\n");
    s_Resources.missingFontLogged = true;
    return nullptr;
}

void SetGUIDefaultFont(int32_t fontInstanceID)
{
    s_Resources.defaultFontOverride = fontInstanceID;
}

int32_t GetGUIDefaultFontOverride()
{
    return s_Resources.defaultFontOverride;
}

Object* GetGUIDefaultSkin(int32_t skinMode)
{
    if (skinMode < 0 || skinMode > 2)
        return nullptr;
    int32_t& slot = s_Resources.defaultSkins[skinMode];
    if (Object* skin = ResolvePPtrInstanceID(slot))
        return skin;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    TypeManager* types = TypeManager::GetPtr();
    if (skinMode != 0 || resources == nullptr || types == nullptr)
        return nullptr;
    // Its script first: a behaviour read before its script (the same file, a later row) is
    // left without its script's class.
    ResolvePPtrInstanceID(resources->FindResource(types->ClassNameToRTTI("CodeScript", false), "GUISkin"));
    // A script behaviour, which this module does not see: found by its class name.
    slot = resources->FindResource(types->ClassNameToRTTI("CodeBehaviour", false), "GameSkin/GameSkin.guiskin");
    return ResolvePPtrInstanceID(slot);
}

void ForgetGUIResources()
{
    if (Object* texture = ResolvePPtrInstanceID(s_Resources.clipTexture))
        Object::Destroy(texture);
    s_Resources = GUIResourceSet();
}
