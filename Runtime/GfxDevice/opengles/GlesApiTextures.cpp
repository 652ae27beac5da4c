// GlesApi: texture units, texture storage and uploads, sampler parameters, sampler objects.
#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
bool IsRealObject(uint32_t name)
{
    return name != 0 && name != kGlesNoObject;
}

bool IsLayered(uint32_t dimension)
{
    return dimension == 5 || dimension == 6;
}

// The active unit's binding, put back after a call that binds a texture to do its work.
class ScopedTextureRestore
{
public:
    ScopedTextureRestore(GlesApi& api, uint32_t texture, uint32_t dimension)
        : m_Api(api), m_Texture(texture), m_Dimension(dimension)
    {
    }
    ~ScopedTextureRestore() { m_Api.BindActiveTexture(m_Texture, m_Dimension); }

private:
    GlesApi& m_Api;
    uint32_t m_Texture;
    uint32_t m_Dimension;
};
} // namespace

void GlesApi::ActiveTextureUnit(int32_t unit)
{
    if (m_Caching && m_ActiveUnit == unit)
        return;
    m_ActiveUnit = unit;
    gl.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
}

void GlesApi::BindActiveTexture(uint32_t name, uint32_t dimension)
{
    const int32_t unit = std::max(m_ActiveUnit, 0);
    TextureUnit& cached = m_Units[unit];
    if (m_Caching && cached.texture == name)
        return;
    gl.glBindTexture(translate.GetTextureTarget(dimension), name);
    cached.texture = name;
    cached.dimension = dimension;
}

void GlesApi::BindTexture(int32_t unit, uint32_t name, uint32_t dimension)
{
    ActiveTextureUnit(unit);
    BindActiveTexture(name, dimension);
}

uint32_t GlesApi::GenTexture()
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    return name;
}

uint32_t GlesApi::CreateTexture(uint32_t dimension, uint32_t formatRow, int32_t mipCount, int32_t width, int32_t height,
                                int32_t depth)
{
    const uint32_t name = GenTexture();
    TextureStorage(name, dimension, formatRow, mipCount, width, height, depth);
    return name;
}

int32_t GlesApi::TextureStorage(uint32_t name, uint32_t dimension, uint32_t formatRow, int32_t mipCount, int32_t width,
                                int32_t height, int32_t depth)
{
    const GlesFormatRow& row = translate.GetFormatRow(formatRow);
    const GlesCaps& gles = GetGlesCaps();
    const GraphicsCaps& caps = GetGraphicsCaps();

    // Levels below the format's smallest edge are not kept.
    int32_t kept = mipCount;
    if (mipCount >= 2)
    {
        uint32_t minEdge;
        if (formatRow == 45 || formatRow == 46 || formatRow == 49 || formatRow == 50)
            minEdge = 16;
        else if (formatRow == 47 || formatRow == 48 || formatRow == 51 || formatRow == 52)
            minEdge = dimension == 2 ? 8 : 16;
        else
            minEdge = (row.flags & kGlesFormatBlockMinEdge4) != 0 ? 4 : 1;
        const int32_t k = CalculateMipMapCount(minEdge, minEdge, minEdge);
        kept = k > mipCount ? 1 : mipCount + 1 - k;
    }
    const int32_t allocated = caps.hasMipMaxLevel ? mipCount : kept;

    const int32_t unit = std::max(m_ActiveUnit, 0);
    ScopedTextureRestore restore(*this, m_Units[unit].texture, m_Units[unit].dimension);
    BindActiveTexture(name, dimension);
    const GLenum target = translate.GetTextureTarget(dimension);

    if (gles.hasTextureStorage)
    {
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return kept;
    }

    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (gles.hasTextureBaseLevel)
        gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    if (caps.hasMipMaxLevel)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, kept - 1);

    if ((row.flags & kGlesFormatImmutable) != 0)
    {
        if (dimension == 3 || IsLayered(dimension))
            gl.glTexStorage3D(target, allocated, row.internalFormat, width, height, depth);
        else
            gl.glTexStorage2D(target, allocated, row.internalFormat, width, height);
        return kept;
    }

    if ((row.flags & kGlesFormatCompressed) != 0)
    {
        // Compressed levels without immutable storage: level 0 only, the chain from
        // glGenerateMipmap. Compressed 3D and array textures get no storage here (they are
        // made only where immutable storage exists).
        if (dimension == 2)
            gl.glCompressedTexImage2D(target, 0, row.internalFormat, width, height, 0, 0, nullptr);
        else if (dimension == 4)
        {
            for (GLenum face = 0; face < 6; ++face)
                gl.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, row.internalFormat, width, height,
                                          0, 0, nullptr);
        }
        if (mipCount >= 2)
            gl.glGenerateMipmap(target);
        return kept;
    }

    const GLenum internal = m_Level == kGlesLevelES2 ? row.externalFormat : row.internalFormat;
    if (dimension == 2)
        gl.glTexImage2D(target, 0, GLint(internal), width, height, 0, row.externalFormat, row.type, nullptr);
    else if (dimension == 4)
    {
        for (GLenum face = 0; face < 6; ++face)
            gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(internal), width, height, 0,
                            row.externalFormat, row.type, nullptr);
    }
    else
        gl.glTexImage3D(target, 0, GLint(internal), width, height, depth, 0, row.externalFormat, row.type, nullptr);
    if (mipCount >= 2)
        gl.glGenerateMipmap(target);
    return kept;
}

bool GlesApi::TextureStorageSparse(uint32_t dimension, uint32_t formatRow, int32_t mipCount, int32_t width,
                                   int32_t height, int32_t& tileWidth, int32_t& tileHeight, int32_t& sparseLevels)
{
    const GLenum target = translate.GetTextureTarget(dimension);
    const GLenum internal = translate.GetFormatRow(formatRow).internalFormat;
    tileWidth = tileHeight = 0;
    sparseLevels = 0;
    gl.glGetInternalformativ(target, internal, GLES_GL_VIRTUAL_PAGE_SIZE_X, 1, &tileWidth);
    gl.glGetInternalformativ(target, internal, GLES_GL_VIRTUAL_PAGE_SIZE_Y, 1, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0 || width % tileWidth != 0 || height % tileHeight != 0)
    {
        const std::string text = FormatString("Sparse textures on OpenGL must be multiple of tile size. Tile size for "
                                              "this format is %ix%i; trying to create texture of size %ix%i",
                                              tileWidth, tileHeight, width, height);
        LogMessage(text.c_str(), 0, "", 1300, kLogModeError, 0);
        return false;
    }
    gl.glTexParameteri(target, GLES_GL_TEXTURE_SPARSE, GL_TRUE);
    gl.glTexStorage2D(target, mipCount, internal, width, height);
    gl.glGetTexParameteriv(target, GLES_GL_NUM_SPARSE_LEVELS, &sparseLevels);
    if (sparseLevels < mipCount && gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(target, sparseLevels, 0, 0, 0, std::max(width >> sparseLevels, 1),
                               std::max(height >> sparseLevels, 1), 1, GL_TRUE);
    return true;
}

void GlesApi::TexturePageCommitment(uint32_t dimension, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                                    int32_t height, int32_t depth, bool commit)
{
    if (gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(translate.GetTextureTarget(dimension), level, x, y, z, width, height, depth,
                               commit ? GL_TRUE : GL_FALSE);
}

void GlesApi::DeleteTexture(uint32_t& name)
{
    if (!IsRealObject(name))
        return;
    const int32_t previous = m_ActiveUnit;
    const int32_t units = std::min<int32_t>(GetGlesCaps().maxTextureUnits, kGlesTextureUnits);
    for (int32_t unit = 0; unit < units; ++unit)
    {
        if (m_Units[unit].texture == name)
            BindTexture(unit, 0, m_Units[unit].dimension);
    }
    if (previous >= 0)
        ActiveTextureUnit(previous);
    gl.glDeleteTextures(1, &name);
    name = kGlesNoObject;
}

void GlesApi::TextureSampler(uint32_t dimension, uint32_t filter, uint32_t wrap, int32_t anisotropy, bool hasMips,
                             uint32_t shadowMode, float mipBias, uint32_t colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GlesCaps& gles = GetGlesCaps();
    const GLenum target = translate.GetTextureTarget(dimension);
    const GLint wrapMode = GLint(GlesTranslate::GetWrapMode(wrap));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.supports3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(GlesTranslate::GetMagFilter(filter)));
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(GlesTranslate::GetMinFilter(filter, hasMips)));
    if (anisotropy >= 1 && caps.hasAnisoFilter)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));
    if (caps.hasMipLevelBias)
        gl.glTexParameterf(target, GLES_GL_TEXTURE_LOD_BIAS, mipBias);
    if (gles.hasShadowCompare)
    {
        if (shadowMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (shadowMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (gles.hasSRGBDecode)
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GLint(GlesTranslate::GetSRGBDecode(colorSpace)));
}

void GlesApi::TextureSwizzle(uint32_t dimension, uint32_t swizzleKind)
{
    const GLenum target = translate.GetTextureTarget(dimension);
    const uint32_t* sources = GlesTranslate::GetSwizzle(swizzleKind);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GLint(sources[0]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GLint(sources[1]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GLint(sources[2]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GLint(sources[3]));
}

void GlesApi::UploadTexture(uint32_t name, uint32_t dimension, int32_t faceOrSlice, uint32_t formatRow, int32_t level,
                            int32_t width, int32_t height, int32_t depth, int32_t imageSize, const void* data)
{
    const GlesFormatRow& row = translate.GetFormatRow(formatRow);
    const int32_t unit = std::max(m_ActiveUnit, 0);
    ScopedTextureRestore restore(*this, m_Units[unit].texture, m_Units[unit].dimension);
    BindActiveTexture(name, dimension);
    const GLenum target =
        dimension == 4 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceOrSlice) : translate.GetTextureTarget(dimension);
    const bool immutable = (row.flags & kGlesFormatImmutable) != 0;
    const bool compressed = (row.flags & kGlesFormatCompressed) != 0;
    if (immutable && compressed)
    {
        if (IsLayered(dimension))
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, row.internalFormat,
                                         imageSize, data);
        else
            gl.glCompressedTexSubImage2D(target, level, 0, 0, width, height, row.internalFormat, imageSize, data);
    }
    else if (immutable)
    {
        if (IsLayered(dimension))
            gl.glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, row.externalFormat, row.type,
                               data);
        else if (dimension == 3)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, row.externalFormat, row.type, data);
        else
            gl.glTexSubImage2D(target, level, 0, 0, width, height, row.externalFormat, row.type, data);
    }
    else if (compressed)
    {
        gl.glCompressedTexImage2D(target, level, row.internalFormat, width, height, 0, imageSize, data);
        if (IsLayered(dimension))
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, row.internalFormat,
                                         imageSize, data);
    }
    else
    {
        const GLint internal = GLint(m_Level == kGlesLevelES2 ? row.externalFormat : row.internalFormat);
        if (IsLayered(dimension))
            gl.glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, row.externalFormat, row.type,
                               data);
        else if (dimension == 3)
            gl.glTexImage3D(target, level, internal, width, height, depth, 0, row.externalFormat, row.type, data);
        else
            gl.glTexImage2D(target, level, internal, width, height, 0, row.externalFormat, row.type, data);
    }
}

void GlesApi::UploadTextureSubData(uint32_t name, uint32_t dimension, uint32_t formatRow, int32_t level, int32_t x,
                                   int32_t y, int32_t z, int32_t width, int32_t height, int32_t depth,
                                   int32_t imageSize, const void* data)
{
    const GlesFormatRow& row = translate.GetFormatRow(formatRow);
    const int32_t unit = std::max(m_ActiveUnit, 0);
    ScopedTextureRestore restore(*this, m_Units[unit].texture, m_Units[unit].dimension);
    BindActiveTexture(name, dimension);
    const GLenum target = translate.GetTextureTarget(dimension);
    if ((row.flags & kGlesFormatCompressed) != 0)
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, row.internalFormat, imageSize, data);
    else if (dimension == 3)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, row.externalFormat, row.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, row.externalFormat, row.type, data);
}

void GlesApi::CopyTextureImage(uint32_t sourceName, uint32_t sourceDimension, int32_t sourceSlice, int32_t sourceLevel,
                               int32_t sourceX, int32_t sourceY, int32_t sourceZ, uint32_t destinationName,
                               uint32_t destinationDimension, int32_t destinationSlice, int32_t destinationLevel,
                               int32_t destinationX, int32_t destinationY, int32_t destinationZ, int32_t sliceCount,
                               int32_t levelCount, int32_t width, int32_t height, int32_t depth)
{
    if (!GetGlesCaps().hasCopyImage || gl.glCopyImageSubData == nullptr)
        return;
    const GLenum sourceTarget = translate.GetTextureTarget(sourceDimension);
    const GLenum destinationTarget = translate.GetTextureTarget(destinationDimension);
    const int32_t sourceBase = sourceDimension == 3 ? sourceZ : sourceSlice;
    const int32_t destinationBase = destinationDimension == 3 ? destinationZ : destinationSlice;
    for (int32_t i = 0; i < sliceCount; ++i)
    {
        for (int32_t j = 0; j < levelCount; ++j)
        {
            const int32_t copyDepth = destinationDimension == 3 ? std::max(depth >> j, 1) : depth;
            gl.glCopyImageSubData(sourceName, sourceTarget, sourceLevel + j, sourceX, sourceY, sourceBase + i,
                                  destinationName, destinationTarget, destinationLevel + j, destinationX, destinationY,
                                  destinationBase + i, std::max(width >> j, 1), std::max(height >> j, 1), copyDepth);
        }
    }
}

void GlesApi::GenerateMipmap(uint32_t name, uint32_t dimension)
{
    const int32_t unit = std::max(m_ActiveUnit, 0);
    ScopedTextureRestore restore(*this, m_Units[unit].texture, m_Units[unit].dimension);
    BindActiveTexture(name, dimension);
    gl.glGenerateMipmap(translate.GetTextureTarget(dimension));
}

uint32_t GlesApi::CreateSampler(uint32_t filter, uint32_t wrap, int32_t anisotropy)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    const GLint wrapMode = GLint(GlesTranslate::GetWrapMode(wrap));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.supports3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(GlesTranslate::GetMagFilter(filter)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(GlesTranslate::GetMinFilter(filter, false)));
    if (anisotropy >= 1 && caps.hasAnisoFilter)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));
    return sampler;
}

void GlesApi::DeleteSampler(uint32_t& sampler)
{
    if (!IsRealObject(sampler))
        return;
    gl.glDeleteSamplers(1, &sampler);
    sampler = kGlesNoObject;
}

void GlesApi::BindSampler(int32_t unit, uint32_t sampler)
{
    if (m_Caching && m_Units[unit].sampler == sampler)
        return;
    m_Units[unit].sampler = sampler;
    gl.glBindSampler(GLuint(unit), sampler);
}
