// The sample graphs' outputs in the compressed formats, decoded by the texture module, against
// the RGBA outputs of the same computation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Kits/ProceduralTextures/ProceduralTextures.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/ProceduralTextures/ProcTexCompiler.h"

namespace
{
using namespace proctex;

struct Received
{
    std::vector<SubstanceOutputData> outputs;
};

void* Allocate(void*, size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void Release(void*, void* block)
{
    std::free(block);
}
void Deliver(void* user, SubstanceHandle*, const SubstanceOutputData* output)
{
    static_cast<Received*>(user)->outputs.push_back(*output);
}

TEST(ProcTexSampleFormats, CompressedOutputsStayCloseToRgba)
{
    Package package;
    std::string error;
    ASSERT_TRUE(CompilePackageFile(std::string(QUELLIN_PROCTEX_SAMPLES) + "/Samples.json", package, error)) << error;
    const std::vector<uint8_t> assembly = WriteAssembly(package);
    struct Format
    {
        int32_t kit, texture;
        double limit; // mean absolute difference per channel, of 255
    };
    const Format formats[] = {{kSubstanceFormatPVRTC4, kTexFormatPVRTC_RGBA4, 12.0},
                              {kSubstanceFormatDXT1, kTexFormatDXT1, 12.0},
                              {kSubstanceFormatDXT5, kTexFormatDXT5, 12.0}};
    for (const Graph& graph : package.graphs)
        for (const Output& output : graph.outputs)
            for (const Format& format : formats)
            {
                SCOPED_TRACE(testing::Message()
                             << graph.name << " " << output.name << " in " << FormatName(format.kit));
                SubstanceLinkerContext* linkerContext = nullptr;
                SubstanceLinkerHandle* linker = nullptr;
                ASSERT_EQ(
                    SubstanceLinker::ContextInit(&linkerContext, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform),
                    0);
                ASSERT_EQ(SubstanceLinker::HandleInit(linkerContext, &linker), 0);
                ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, assembly.data(), assembly.size()), 0);
                uint32_t rgba = 0, compressed = 0;
                SubstanceLinkerChannel channels[4];
                for (int c = 0; c < 4; ++c)
                    channels[c] = {output.id, c, 0.0f, 1.0f};
                ASSERT_EQ(SubstanceLinker::HandleCreateOutput(linker, kSubstanceFormatRGBA8, 0,
                                                              kSubstanceCreateOutputChannels, channels, 0, &rgba),
                          0);
                ASSERT_EQ(SubstanceLinker::HandleCreateOutput(linker, format.kit, 0, kSubstanceCreateOutputChannels,
                                                              channels, 0, &compressed),
                          0);
                // 128 x 128, fixed at link time.
                for (const Input& in : graph.inputs)
                    if (in.name == "$outputsize")
                    {
                        const int32_t size[4] = {7, 7, 0, 0};
                        ASSERT_EQ(SubstanceLinker::HandleOpD(linker, in.id, size), 0);
                    }
                ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectOutput, rgba), 0);
                ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectOutput, compressed), 0);
                const void* linked = nullptr;
                size_t linkedSize = 0;
                ASSERT_EQ(substanceLinkerHandleLink(linker, &linked, &linkedSize), 0);
                Received received;
                const SubstanceEngineCallbacks callbacks{&received, Allocate, Release, Deliver};
                SubstanceContext* context = nullptr;
                SubstanceHandle* handle = nullptr;
                ASSERT_EQ(SubstanceEngine::ContextInit(&context, &callbacks), 0);
                ASSERT_EQ(substanceHandleInit(&handle, context, linked, linkedSize, nullptr), 0);
                const uint32_t ids[2] = {rgba, compressed};
                ASSERT_EQ(SubstanceEngine::HandlePushOutputs(handle, kSubstancePushIdentifiers, ids, 2, nullptr), 0);
                ASSERT_EQ(SubstanceEngine::HandleCompute(handle, 0), 0);
                EXPECT_EQ(SubstanceEngine::HandleRelease(handle), 0);
                EXPECT_EQ(SubstanceEngine::ContextRelease(context), 0);
                SubstanceLinker::HandleOpA(linker);
                SubstanceLinker::ContextRelease(linkerContext);

                ASSERT_EQ(received.outputs.size(), 2u);
                const SubstanceOutputData& a = received.outputs[0];
                const SubstanceOutputData& b = received.outputs[1];
                EXPECT_EQ(a.descriptor & 0xFFFFFFFFu, 128u | (128u << 16));
                std::vector<uint8_t> decoded(a.size);
                ASSERT_TRUE(DecompressNativeTextureFormat(format.texture, kTexFormatRGBA32, 128, 128, b.pixels, b.size,
                                                          128, 128, decoded.data()));
                const uint8_t* original = static_cast<const uint8_t*>(a.pixels);
                // DXT1 keeps no alpha: its colours only.
                const size_t compared = format.kit == kSubstanceFormatDXT1 ? 3 : 4;
                double total = 0;
                for (size_t i = 0; i < decoded.size(); ++i)
                    if (i % 4 < compared)
                        total += std::abs(int(decoded[i]) - int(original[i]));
                EXPECT_LE(total / double(decoded.size() / 4 * compared), format.limit);
                std::free(a.pixels);
                std::free(b.pixels);
            }
}
} // namespace
