// The GUI texture element and the immediate screen-texture draw.
#include "Runtime/Camera/GUI/GUITexture.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_CLASS_FULL(GUITexture, 131, "", false, &GUITexture::InitializeClass, nullptr,
                            &GUITexture::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

const uint16_t kNineSliceIndices[54] = {
    0, 4,  1, 1, 4,  5,  1, 5,  2,  2,  5,  6,  2,  6,  3,  3,  6,  7,  //
    4, 8,  5, 5, 8,  9,  5, 9,  6,  6,  9,  10, 6,  10, 7,  7,  10, 11, //
    8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15,
};

namespace
{
// Hidden and never saved or unloaded with a scene.
constexpr uint32_t kGUITextureMaterialHideFlags = 61;
// The texture format code whose images are never padded.
constexpr int32_t kUnpaddedFormat = 6;
const uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};
// Position, colour and uv0.
constexpr uint32_t kScreenTextureChannels = (1u << 0) | (1u << 2) | (1u << 3);

Material* s_GUITextureMaterial = nullptr;
Shader* s_GUITextureShader = nullptr;
bool s_MissingShaderLogged = false;

const FastPropertyName& MainTex()
{
    static const FastPropertyName kMainTex("_MainTex");
    return kMainTex;
}

VertexDeclaration* ScreenTextureDeclaration(GfxDevice& device)
{
    VertexChannelsInfo info = {};
    info.channels[0] = {0, 0, 0, 3};  // position, 3 floats
    info.channels[2] = {0, 12, 2, 4}; // colour, 4 bytes
    info.channels[3] = {0, 16, 0, 2}; // u, v
    return device.GetVertexDeclaration(info);
}

float Round(float v)
{
    return std::floor(v + 0.5f);
}

bool IsPowerOfTwo(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

int32_t MipLimitOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

// Writes the vertices and indices into a dynamic-buffer chunk; false when the buffer has no room.
bool FillChunk(GfxDevice& device, const ScreenTextureVertex* vertices, int32_t vertexCount, const uint16_t* indices,
               int32_t indexCount, DynamicVBOChunkHandle& chunk)
{
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr || !vbo->GetChunk(sizeof(ScreenTextureVertex), uint32_t(vertexCount), uint32_t(indexCount),
                                         kPrimitiveTriangles, &chunk))
        return false;
    std::memcpy(chunk.vertexData, vertices, sizeof(ScreenTextureVertex) * size_t(vertexCount));
    std::memcpy(chunk.indexData, indices, sizeof(uint16_t) * size_t(indexCount));
    vbo->ReleaseChunk(chunk, uint32_t(vertexCount), uint32_t(indexCount));
    return true;
}

void DrawChunk(GfxDevice& device, const DynamicVBOChunkHandle& chunk)
{
    device.GetDynamicVBO()->DrawChunk(chunk, kScreenTextureChannels, kScreenTextureChannels,
                                      ScreenTextureDeclaration(device));
}
} // namespace

// ==== Shared material ============================================================================

Material* GetGUITextureMaterial()
{
    if (s_GUITextureMaterial != nullptr)
        return s_GUITextureMaterial;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    if (shader == nullptr)
    {
        // Once until the material is forgotten: elements ask on every texture or colour change.
        if (!s_MissingShaderLogged)
            LogErrorMessage("The GUI texture shader \"Hidden/Internal-GUITexture\" is not loaded");
        s_MissingShaderLogged = true;
        return nullptr;
    }
    s_GUITextureShader = shader;
    s_GUITextureMaterial = Material::CreateMaterial(shader, kGUITextureMaterialHideFlags);
    return s_GUITextureMaterial;
}

void ForgetGUITextureMaterial()
{
    s_GUITextureMaterial = nullptr;
    s_GUITextureShader = nullptr;
    s_MissingShaderLogged = false;
}

Vector2f GetPaddedTextureScale(const Texture& texture, int32_t mipLimit)
{
    const auto* texture2D = dynamic_cast<const Texture2D*>(&texture);
    const int32_t w = texture.GetDataWidth(), h = texture.GetDataHeight();
    if (texture2D == nullptr || texture.GetDimension() != kTexDim2D || (IsPowerOfTwo(w) && IsPowerOfTwo(h)) ||
        texture.SupportsNonPowerOfTwoUpload() || texture2D->GetTextureFormat() == kUnpaddedFormat)
        return Vector2f(1.0f, 1.0f);
    const int32_t W = std::max(texture.GetDeviceWidth() >> mipLimit, 1);
    const int32_t H = std::max(texture.GetDeviceHeight() >> mipLimit, 1);
    return Vector2f(float(w >> mipLimit) / float(W), float(h >> mipLimit) / float(H));
}

// ==== GUITexture =================================================================================

GUITexture::GUITexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Color(0.5f, 0.5f, 0.5f, 0.5f)
    , m_PixelInset{0, 0, 0, 0}
    , m_CachedMipLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    delete m_Sheet;
}

void GUITexture::InitializeClass()
{
}

void GUITexture::CleanupClass()
{
    ForgetGUITextureMaterial();
}

void GUITexture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf{0, 0, 0, 0};
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (Texture* texture = GetTexture())
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = MipLimitOf(*texture);
    }
    RebuildPropertySheet();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    if (texture != nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = MipLimitOf(*texture);
    }
    RebuildPropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Resolve();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    RebuildPropertySheet();
}

void GUITexture::SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::RebuildPropertySheet()
{
    // The material exists first so the shader's defaults are known; without the shader there is
    // nothing to draw with and the sheet is left as it was.
    if (GetGUITextureMaterial() == nullptr)
        return;
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    delete m_Sheet;
    m_Sheet = new ShaderPropertySheet(kMemMaterial);
    ShaderTextureInfo info;
    texture->GetShaderTextureInfo(info);
    const Vector2f scale = GetPaddedTextureScale(*texture, m_CachedMipLimit);
    const float scales[2] = {scale.x, scale.y};
    const float offsets[2] = {0.0f, 0.0f};
    m_Sheet->SetTextureWithScaleOffset(MainTex(), &info, scales, offsets);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Vector3f p(0, 0, 0), s(1, 1, 1);
    GameObject* go = GetGameObjectPtr();
    if (Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
    {
        p = transform->GetPosition();
        s = transform->GetWorldScaleLossy();
    }
    const float W = cameraRect.width, H = cameraRect.height;
    return Rectf{(p.x - s.x / 2) * W + m_PixelInset.x, (p.y - s.y / 2) * H + m_PixelInset.y,
                 s.x * W + m_PixelInset.width, s.y * H + m_PixelInset.height};
}

bool GUITexture::BuildVertices(const Rectf& r, ScreenTextureVertex out[16])
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return false;
    const float tw = float(texture->GetDataWidth()), th = float(texture->GetDataHeight());
    const ColorRGBA32 color(m_Color);
    const float x0 = Round(r.x), x3 = Round(r.x + r.width), y0 = Round(r.y), y3 = Round(r.y + r.height);
    const float xs[4] = {x0, x0 + float(m_LeftBorder), x3 - float(m_RightBorder), x3};
    const float us[4] = {0.0f, float(m_LeftBorder) / tw, 1.0f - float(m_RightBorder) / tw, 1.0f};
    const float ys[4] = {y0, y0 + float(m_BottomBorder), y3 - float(m_TopBorder), y3};
    const float vs[4] = {0.0f, float(m_BottomBorder) / th, 1.0f - float(m_TopBorder) / th, 1.0f};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = {xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    return true;
}

void GUITexture::Render(const Rectf& cameraRect, GlobalShaderState& state)
{
    Texture* texture = GetTexture();
    if (texture == nullptr || !IsGfxDevice())
        return;
    const int32_t mipLimit = MipLimitOf(*texture);
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        mipLimit != m_CachedMipLimit || m_Sheet == nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = mipLimit;
        RebuildPropertySheet();
    }
    Velmar::Shader* runtime = s_GUITextureShader != nullptr ? s_GUITextureShader->GetRuntimeShader() : nullptr;
    if (m_Sheet == nullptr || runtime == nullptr || runtime->subShaders.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved(device);
    int32_t screenWidth = 0, screenHeight = 0;
    if (GetCameraHooks().getScreenSize != nullptr)
        GetCameraHooks().getScreenSize(screenWidth, screenHeight);
    LoadPixelMatrix(Rectf{0, 0, float(screenWidth), float(screenHeight)}, device, true);
    device.SetWorldMatrix(Matrix4x4f::identity);

    ScreenTextureVertex vertices[16];
    BuildVertices(GetScreenRect(cameraRect), vertices);
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    if (!FillChunk(device, vertices, 16, kNineSliceIndices, 54, chunk))
        return;
    Velmar::SubShader& subShader = runtime->GetActiveSubShader();
    for (size_t i = 0; i < subShader.passes.size(); ++i)
    {
        if (s_GUITextureMaterial->ApplyPass(*subShader.passes[i], state, s_GUITextureShader) == nullptr)
            continue;
        device.SetShaderPropertiesCopied(*m_Sheet);
        DrawChunk(device, chunk);
    }
}

// ==== Immediate draw =============================================================================

bool BuildScreenTextureGeometry(const Rectf& screenRect, const Texture& texture, const Rectf& sourceRect, int32_t left,
                                int32_t right, int32_t top, int32_t bottom, ColorRGBA32 color, float borderScale,
                                ScreenTextureGeometry& out)
{
    const float tx = texture.GetTexelSizeX(), ty = texture.GetTexelSizeY();
    const float w = float(texture.GetDataWidth()), h = float(texture.GetDataHeight());
    const float ul = tx * w * sourceRect.x, ur = tx * w * (sourceRect.x + sourceRect.width);
    const float vb = ty * h * sourceRect.y, vt = ty * h * (sourceRect.y + sourceRect.height);
    const float xLeft = Round(screenRect.x), xRight = Round(screenRect.x + screenRect.width);
    const float yTop = Round(screenRect.y), yBottom = Round(screenRect.y + screenRect.height);
    if (left != 0 || right != 0 || top != 0 || bottom != 0)
    {
        const float k = borderScale;
        const float xs[4] = {xLeft, xLeft + float(left), xRight - float(right), xRight};
        const float us[4] = {ul, ul + float(left) * tx * k, ur - float(right) * tx * k, ur};
        const float ys[4] = {yBottom, yBottom - float(bottom), yTop + float(top), yTop};
        const float vs[4] = {vb, vb + float(bottom) * ty * k, vt - float(top) * ty * k, vt};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                out.vertices[row * 4 + column] = {xs[column], ys[row], 0.0f, color, us[column], vs[row]};
        out.vertexCount = 16;
        out.indexCount = 54;
        return true;
    }
    out.vertices[0] = {xLeft, yBottom, 0.0f, color, ul, vb};
    out.vertices[1] = {xRight, yBottom, 0.0f, color, ur, vb};
    out.vertices[2] = {xLeft, yTop, 0.0f, color, ul, vt};
    out.vertices[3] = {xRight, yTop, 0.0f, color, ur, vt};
    out.vertexCount = 4;
    out.indexCount = 6;
    return true;
}

int32_t DrawScreenTexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t left,
                          int32_t right, int32_t top, int32_t bottom, ColorRGBA32 color, float borderScale,
                          Material* material, int32_t pass)
{
    Material* shared = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        LogErrorMessage("DrawGUITexture: texture is null");
        return 0;
    }
    if (material == nullptr)
        material = shared;
    if (material == nullptr)
        return 0;
    ScreenTextureGeometry geometry;
    BuildScreenTextureGeometry(screenRect, *texture, sourceRect, left, right, top, bottom, color, borderScale,
                               geometry);

    material->SetTexture(MainTex(), texture);
    material->SetTextureScaleAndOffset(MainTex(), GetPaddedTextureScale(*texture, MipLimitOf(*texture)),
                                       Vector2f(0.0f, 0.0f));
    const int32_t passCount = material->GetPassCount();
    if (pass >= passCount)
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                      material->GetName(), passCount);
        LogErrorMessage(message);
        return 0;
    }
    if (!IsGfxDevice() || GetGlobalShaderState() == nullptr)
        return 0;
    GfxDevice& device = GetGfxDevice();
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    if (!FillChunk(device, geometry.vertices, geometry.vertexCount,
                   geometry.vertexCount == 16 ? kNineSliceIndices : kQuadIndices, geometry.indexCount, chunk))
        return 0;
    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    int32_t drawn = 0;
    for (int32_t i = 0; i < passCount; ++i)
    {
        if (pass != -1 && pass != i)
            continue;
        if (material->SetPass(i, *GetGlobalShaderState(), subShader) == nullptr)
            continue;
        DrawChunk(device, chunk);
        ++drawn;
    }
    return drawn;
}

int32_t DrawScreenTexture(const Rectf& screenRect, Texture* texture, int32_t left, int32_t right, int32_t top,
                          int32_t bottom, ColorRGBA32 color, Material* material, int32_t pass)
{
    return DrawScreenTexture(screenRect, texture, Rectf{0, 0, 1, 1}, left, right, top, bottom, color, 1.0f, material,
                             pass);
}
