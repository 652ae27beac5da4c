#include "Runtime/Shaders/GrabPasses.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
struct NamedGrab
{
    FastPropertyName name;
    RenderTexture* texture;
};

GrabPassHooks s_Hooks;
RenderTexture* s_UnnamedGrabTexture = nullptr;
std::vector<NamedGrab> s_NamedGrabTextures;

const char kGrabPassTempName[] = "GrabPass Temp";

FastPropertyName NameOrDefault(int32_t grabName)
{
    if (grabName == -1)
        return GetGrabTextureName();
    FastPropertyName name;
    name.index = grabName;
    return name;
}

void SetTextureDefaultPlacement(ShaderPropertySheet& sheet, FastPropertyName name, RenderTexture* texture)
{
    ShaderTextureInfo info;
    if (s_Hooks.getTextureInfo != nullptr)
        s_Hooks.getTextureInfo(texture, info);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureWithScaleOffset(name, &info, scale, offset);
}

RenderTexture* TakeTemporary(const RectInt& rect, bool hdr)
{
    if (s_Hooks.getTemporary == nullptr)
        return nullptr;
    RenderTexture* texture = s_Hooks.getTemporary(rect.width, rect.height, hdr);
    if (texture != nullptr && s_Hooks.setName != nullptr)
        s_Hooks.setName(texture, kGrabPassTempName);
    return texture;
}
} // namespace

void SetGrabPassHooks(const GrabPassHooks& hooks)
{
    s_Hooks = hooks;
}

const GrabPassHooks& GetGrabPassHooks()
{
    return s_Hooks;
}

FastPropertyName GetGrabTextureName()
{
    static const FastPropertyName name("_GrabTexture");
    return name;
}

// ---- The map of prepared grabs -------------------------------------------------------------------

PreparedGrab::PreparedGrab(MemLabelIdentifier label) : label(label)
{
    void* memory = LabeledNew(sizeof(ShaderPropertySheet), label, 16, __FILE__, __LINE__);
    sheet = new (memory) ShaderPropertySheet(label);
}

PreparedGrab::~PreparedGrab()
{
    sheet->Release(label);
}

PreparedGrab* GrabTextureMap::Find(int32_t name) const
{
    auto found = m_Records.find(name);
    return found != m_Records.end() ? found->second : nullptr;
}

PreparedGrab* GrabTextureMap::Add(int32_t name)
{
    if (PreparedGrab* existing = Find(name))
        return existing;
    void* memory = LabeledNew(sizeof(PreparedGrab), m_Label, 16, __FILE__, __LINE__);
    PreparedGrab* record = new (memory) PreparedGrab(m_Label);
    m_Records[name] = record;
    return record;
}

void GrabTextureMap::Clear()
{
    for (auto& entry : m_Records)
    {
        entry.second->~PreparedGrab();
        LabeledDelete(entry.second, m_Label);
    }
    m_Records.clear();
}

// ---- Grabs ---------------------------------------------------------------------------------------

RectInt GetGrabRect(const GrabPassCamera& camera)
{
    int32_t width = 0, height = 0;
    if (s_Hooks.getActiveTargetSize != nullptr && s_Hooks.getActiveTargetSize(width, height))
        return {0, 0, width, height};
    return camera.screenViewport;
}

RenderTexture* GetGrabTexture(const GrabPassCamera& camera, FastPropertyName name, bool unnamed, bool grabNow,
                              bool& alreadyGrabbed)
{
    alreadyGrabbed = false;
    const RectInt rect = GetGrabRect(camera);
    RenderTexture* texture = nullptr;
    if (unnamed)
    {
        if (s_UnnamedGrabTexture != nullptr && s_Hooks.releaseTemporary != nullptr)
            s_Hooks.releaseTemporary(s_UnnamedGrabTexture);
        s_UnnamedGrabTexture = texture = TakeTemporary(rect, camera.hdr);
    }
    else
    {
        auto found = std::find_if(s_NamedGrabTextures.begin(), s_NamedGrabTextures.end(),
                                  [&](const NamedGrab& grab) { return grab.name == name; });
        if (found != s_NamedGrabTextures.end() && found->texture != nullptr)
        {
            alreadyGrabbed = true;
            return found->texture;
        }
        texture = TakeTemporary(rect, camera.hdr);
        if (found != s_NamedGrabTextures.end())
            found->texture = texture;
        else
            s_NamedGrabTextures.push_back({name, texture});
    }
    if (texture == nullptr)
        return nullptr;
    if (s_Hooks.prepareForGrab != nullptr)
        s_Hooks.prepareForGrab(texture);
    if (grabNow && s_Hooks.grabPixels != nullptr)
        s_Hooks.grabPixels(texture, rect.x, rect.y, rect.width, rect.height);
    return texture;
}

void ApplyGrabPass(int32_t grabName, GlobalShaderState& context)
{
    GrabPassCamera camera;
    if (s_Hooks.getCurrentCamera == nullptr || !s_Hooks.getCurrentCamera(camera))
        return;
    const FastPropertyName name = NameOrDefault(grabName);
    bool alreadyGrabbed = false;
    RenderTexture* texture = GetGrabTexture(camera, name, name == GetGrabTextureName(), true, alreadyGrabbed);
    if (texture != nullptr)
        SetTextureDefaultPlacement(context.properties, name, texture);
}

bool PrepareGrabPass(GrabTextureMap& map, const Velmar::Pass& pass, const GrabPassCamera& camera)
{
    return PrepareGrabPass(map, pass.grabTextureName, camera);
}

bool PrepareGrabPass(GrabTextureMap& map, int32_t grabName, const GrabPassCamera& camera)
{
    const FastPropertyName name = NameOrDefault(grabName);
    if (map.Find(name.index) != nullptr)
        return true;
    const bool unnamed = name == GetGrabTextureName();
    bool alreadyGrabbed = false;
    RenderTexture* texture = GetGrabTexture(camera, name, unnamed, false, alreadyGrabbed);
    RenderSurfaceBase* surface =
        texture != nullptr && s_Hooks.getColorSurface != nullptr ? s_Hooks.getColorSurface(texture) : nullptr;
    if (surface == nullptr)
        return false;
    int32_t width = 0, height = 0;
    if (s_Hooks.getSize != nullptr)
        s_Hooks.getSize(texture, width, height);
    RectInt rect = camera.targetRect;
    if (rect.x < 0)
    {
        rect.width += rect.x;
        rect.x = 0;
    }
    if (rect.y < 0)
    {
        rect.height += rect.y;
        rect.y = 0;
    }
    rect.width = std::min(rect.width, width);
    rect.height = std::min(rect.height, height);

    PreparedGrab* record = map.Add(name.index);
    record->surface = surface;
    record->rect[0] = rect.x;
    record->rect[1] = rect.y;
    record->rect[2] = rect.width;
    record->rect[3] = rect.height;
    SetTextureDefaultPlacement(*record->sheet, name, texture);
    record->flags = uint8_t((unnamed ? 1 : 0) | (alreadyGrabbed ? 2 : 0));
    if (GlobalShaderState* global = GetGlobalShaderState())
        global->properties.CopyTextureFrom(name, *record->sheet);
    return true;
}

void ApplyPreparedGrabPass(int32_t grabName, GlobalShaderState& context, GrabTextureMap& map)
{
    const FastPropertyName name = NameOrDefault(grabName);
    PreparedGrab* record = map.Find(name.index);
    if (record == nullptr)
        return;
    if ((record->flags & 3) != 2)
    {
        if (IsGfxDevice())
            GetGfxDevice().GrabIntoRenderTexture(record->surface, record->rect[0], record->rect[1], record->rect[2],
                                                 record->rect[3]);
        record->flags |= 2;
    }
    context.properties.CopyTextureFrom(name, *record->sheet);
}

void ReleaseGrabPassTexture()
{
    if (s_Hooks.releaseTemporary != nullptr)
    {
        if (s_UnnamedGrabTexture != nullptr)
            s_Hooks.releaseTemporary(s_UnnamedGrabTexture);
        for (const NamedGrab& grab : s_NamedGrabTextures)
            if (grab.texture != nullptr)
                s_Hooks.releaseTemporary(grab.texture);
    }
    ForgetGrabPassTextures();
}

void ForgetGrabPassTextures()
{
    s_UnnamedGrabTexture = nullptr;
    s_NamedGrabTextures.clear();
}
