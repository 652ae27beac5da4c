#include "Runtime/GfxDevice/opengles/GlesQuadBlitter.h"

#include <algorithm>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
// Three vertices (x, y, u, v): one triangle over the clip square, u and v 0..1 across it.
const float kVertices[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
const uint16_t kIndices[3] = {0, 1, 2};

const char kVertexTemplate[] = "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 "
                               "uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = "
                               "vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * uvOffsetAndScale.zw + "
                               "uvOffsetAndScale.xy;\n}\n";
const char kFragmentTemplate[] = "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef "
                                 "DECLARE_FRAG_COLOR\n    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid "
                                 "main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";
const char kLinearToSRGB[] = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - "
                             "vec3(0.055), step(vec3(0.003130), c));\n}\n";
const char kDefinesES2[] = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT "
                           "varying\n#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char kDefines[] = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define "
                        "DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define "
                        "SAMPLE_TEXTURE_2D texture\n";

const char* VersionLine(int32_t level)
{
    if (IsGlesLevelDesktop(level))
        return "#version 150";
    if (IsGlesLevelES3(level))
        return "#version 300 es";
    return "";
}
} // namespace

bool GlesQuadBlitter::Init(GfxDeviceGLES& device, int32_t alphaMode, bool srgbConversion)
{
    if (m_Program != 0)
        return true;
    GlesApi& api = device.GetApi();
    const int32_t level = device.GetDeviceLevel();
    const char* version = VersionLine(level);
    const char* defines = level == kGlesLevelES2 ? kDefinesES2 : kDefines;
    const char* color = srgbConversion
                            ? (alphaMode == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                            : (alphaMode == 0 ? "vec4(c.rgb, 1.0)" : "c");
    const std::string vertexText = FormatString(kVertexTemplate, version, defines);
    m_FragmentText = FormatString(kFragmentTemplate, version, defines, srgbConversion ? kLinearToSRGB : "", color);

    uint32_t vertex = api.CreateShader(0, vertexText.c_str());
    uint32_t fragment = api.CreateShader(4, m_FragmentText.c_str());
    m_Program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    if (m_Program != 0 && m_Program != kGlesNoObject)
    {
        api.gl.glBindAttribLocation(m_Program, 0, "vertex");
        api.LinkProgram(m_Program);
    }
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    if (m_Program == kGlesNoObject)
        m_Program = 0;
    if (m_Program == 0)
        return false;
    m_TexLocation = api.gl.glGetUniformLocation(m_Program, "tex");
    m_UVLocation = api.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");
    m_VertexBuffer = api.CreateBuffer(kGlesBufferArray, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    m_IndexBuffer = api.CreateBuffer(kGlesBufferElement, sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    const GfxDepthState depth = {0, 0};
    m_Depth = device.CreateDepthState(depth);
    const GfxStencilState stencil = {0, 255, 255, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    m_Stencil = device.CreateStencilState(stencil);
    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.targets)
        target = {15, 1, 0, 1, 0, 0, 0, 0};
    m_Blend = device.CreateBlendState(blend);
    const GfxRasterState raster = {0, 0.0f, 0.0f};
    m_Raster = device.CreateRasterState(raster);
    return true;
}

void GlesQuadBlitter::Release(GfxDeviceGLES& device)
{
    GlesApi& api = device.GetApi();
    if (m_Program != 0)
        api.DeleteProgram(m_Program);
    if (m_VertexBuffer != 0)
        api.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != 0)
        api.DeleteBuffer(m_IndexBuffer);
    m_Program = m_VertexBuffer = m_IndexBuffer = 0;
    m_TexLocation = m_UVLocation = 0;
    m_Depth = nullptr;
    m_Stencil = nullptr;
    m_Blend = nullptr;
    m_Raster = nullptr;
    m_FragmentText.clear();
}

void GlesQuadBlitter::Blit(GfxDeviceGLES& device, TextureID texture)
{
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    BlitWithUV(device, texture, uv);
}

void GlesQuadBlitter::BlitWithUV(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4])
{
    if (m_Program == 0)
        return;
    GlesApi& api = device.GetApi();
    device.ApplyPending();
    device.BindActiveFramebuffer();
    device.UseProgramGLES(m_Program, false, 0);
    api.VertexAttribPointer(0, m_VertexBuffer, 0, 4, 0, 0, nullptr);
    // Arrays the device's last draw left enabled would read buffers this program does not feed.
    const int32_t attribs = std::min<int32_t>(GetGlesCaps().maxVertexAttribs, kGlesVertexAttribs);
    for (int32_t location = 1; location < attribs; ++location)
        api.DisableVertexAttribArray(uint32_t(location));
    api.BindElementBuffer(m_IndexBuffer);
    uint32_t name = 0;
    int32_t dimension = 0;
    if (device.FindTextureName(texture, name, dimension))
        device.BindTextureUnit(name, uint32_t(dimension), 0, 4);
    else
        device.BindTextureUnit(0, kTexDim2D, 0, 4);
    api.gl.glUniform1i(m_TexLocation, 0);
    api.gl.glUniform4fv(m_UVLocation, 1, uvOffsetAndScale);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementBuffer(0);
}

void GlesQuadBlitter::BlitRegion(GfxDeviceGLES& device, int32_t textureWidth, int32_t textureHeight, TextureID texture,
                                 float sourceX, float sourceY, float sourceWidth, float sourceHeight,
                                 const RectInt& destination)
{
    if (textureWidth <= 0 || textureHeight <= 0)
        return;
    const float invWidth = 1.0f / float(textureWidth), invHeight = 1.0f / float(textureHeight);
    const float uv[4] = {invWidth * sourceX, invHeight * sourceY, invWidth * sourceWidth, invHeight * sourceHeight};
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewport = device.GetViewport();
    struct Restore
    {
        GfxDeviceGLES& device;
        bool scissor;
        RectInt scissorRect, viewport;
        ~Restore()
        {
            device.SetViewport(viewport);
            if (scissor)
                device.SetScissorRect(scissorRect);
        }
    } restore{device, scissor, scissorRect, viewport};
    device.SetViewport(destination);
    device.DisableScissor();
    BlitWithUV(device, texture, uv);
}
