// The OpenGL ES 2 programs of the built shaders on Mesa's ES 2 context (llvmpipe): every variant
// the builder translated compiles and links through the device's own program path, except those
// requiring an extension the context lacks, which the device refuses (the pass then falls back).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/ShaderBlob.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tools/ContentBuilder/Shaders/VelmarCompiler.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.graphicsDevice = false; // an ES 2 device of the test's own, below
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

constexpr uint32_t kGles2Platform = 5;
constexpr int32_t kGlslEs2ProgramType = 5;

// The extensions a program text requires ("#extension NAME : require").
std::vector<std::string> RequiredExtensions(const std::string& code)
{
    std::vector<std::string> names;
    for (size_t at = code.find("#extension "); at != std::string::npos; at = code.find("#extension ", at + 1))
    {
        const size_t start = at + 11;
        names.push_back(code.substr(start, code.find_first_of(" :", start) - start));
    }
    return names;
}

TEST(Es2ShaderOnDevice, EveryTranslatedVariantCompilesAndLinksUnlessItNeedsAMissingExtension)
{
    std::shared_ptr<plat::GLContext> context = plat::GLContext::create(2);
    if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
        GTEST_SKIP() << "no OpenGL ES 2 context on Mesa";
    GetGraphicsCaps().ResetToDefaults();
    ResetGraphicsCapsGLES(GetGlesCaps());
    {
        auto device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGlesLevelES2));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        ASSERT_EQ(device->GetRenderer(), kGfxRendererOpenGLES20);
        GlesApi* api = GetCurrentGlesApi();
        ASSERT_NE(api, nullptr);

        std::vector<CompiledShader> shaders;
        ASSERT_EQ(CompileShaderFolder(QUELLIN_CONTENT_SOURCES "/shaders", shaders), "");
        size_t linked = 0, refused = 0;
        for (const CompiledShader& compiled : shaders)
        {
            const ShaderPlatformData& platform = compiled.platform;
            ASSERT_EQ(platform.platforms.size(), 2u) << compiled.file;
            ASSERT_EQ(platform.platforms[1], kGles2Platform) << compiled.file;
            std::vector<uint8_t> blob;
            DecompressPlatformBlob(platform.compressedBlob, blob, platform.decompressedLengths[1],
                                   platform.compressedLengths[1], platform.offsets[1]);
            for (uint32_t i = 0; i < GetBlobEntryCount(blob); ++i)
            {
                SCOPED_TRACE(compiled.parsed.m_Name + " entry " + std::to_string(i));
                const uint8_t* begin = nullptr;
                const uint8_t* end = nullptr;
                ASSERT_TRUE(GetBlobEntry(blob, i, begin, end));
                std::unique_ptr<SerializedSubProgram> entry(ParseBlobEntry(begin, end));
                ASSERT_NE(entry, nullptr);
                ASSERT_EQ(entry->m_GpuProgramType, kGlslEs2ProgramType);
                const std::string code(entry->code.begin(), entry->code.end());
                bool available = true;
                for (const std::string& extension : RequiredExtensions(code))
                    available = available && api->HasExtension(extension.c_str());
                CreateGpuProgramOutput output;
                output.shaderName = compiled.parsed.m_Name.c_str();
                std::unique_ptr<GpuProgram> program(
                    CreateGpuProgram(kGlslEs2ProgramType, code.c_str(), uint32_t(code.size() + 1), output));
                ASSERT_NE(program, nullptr);
                EXPECT_EQ(program->IsSupported(), available) << code;
                (available ? linked : refused) += 1;
                output.Release();
            }
        }
        EXPECT_GT(linked, 0u);
        RecordProperty("linked", int(linked));
        RecordProperty("refusedForMissingExtensions", int(refused));
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    GetGraphicsCaps().ResetToDefaults();
    ResetGraphicsCapsGLES(GetGlesCaps());
    plat::GLContext::setCurrentContext(nullptr);
}
} // namespace
