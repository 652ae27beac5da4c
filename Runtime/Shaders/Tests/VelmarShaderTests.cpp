#include "Runtime/Shaders/Velmar/VelmarShader.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Console text printed while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        s_Text.clear();
        SetPrintfRedirect(&Capture);
    }
    ~ConsoleCapture() { SetPrintfRedirect(nullptr); }
    const std::string& Text() const { return s_Text; }

private:
    static bool Capture(LogType, const char* format, va_list args)
    {
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Text += buffer;
        return false;
    }
    static std::string s_Text;
};
std::string ConsoleCapture::s_Text;

int32_t Tag(const char* text)
{
    return ShaderTagMap::GetOrCreate(text);
}

// A normal pass with one variant in the vertex and fragment stages; `usable` false marks its
// programs unusable, as a device that refused every variant would.
Velmar::Pass* MakePass(const char* name, const char* lightMode, bool usable = true)
{
    Velmar::Pass* pass = new Velmar::Pass(Velmar::kPassNormal);
    pass->name = name;
    if (lightMode != nullptr)
        pass->tags[kShaderTagLightMode] = Tag(lightMode);
    for (int32_t stage : {1, 2})
    {
        Velmar::Program* program = new Velmar::Program(1, stage);
        program->AddSubProgram(new Velmar::SubProgram(name, 4, "x", 1, nullptr, ShaderKeywordSet()));
        pass->state.SetProgram(stage, program);
        program->Release();
    }
    pass->state.unsupportedProgram = !usable;
    pass->ParseLightModeTags();
    return pass;
}

Velmar::SubShader* MakeSubShader(std::vector<Velmar::Pass*> passes, int32_t lod = 0)
{
    Velmar::SubShader* subShader = new Velmar::SubShader();
    for (Velmar::Pass* pass : passes)
        subShader->AddPass(pass);
    subShader->lod = lod;
    return subShader;
}

struct QueueCase
{
    const char* text;
    bool ok;
    int32_t value;
};

TEST(VelmarShader, QueueTextsParseNamesWithOffsetsIgnoringCase)
{
    const QueueCase cases[] = {
        {"Geometry+1", true, 2001},
        {"Transparent-1", true, 2999},
        {"transparent-10", true, 2990},
        {"Overlay", true, 4000},
        {"geometry", true, 2000},
        {"AlphaTest +5", true, 2455},
        {"Background", true, 1000},
        {"Geometry+x", false, 0},
        {"2500", false, 0},
        {"Opaque", false, 0},
        {"Geo", false, 0},
    };
    for (const QueueCase& c : cases)
    {
        int32_t value = 0;
        EXPECT_EQ(Velmar::ParseRenderQueue(c.text, value), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(VelmarShader, AnUndefinedQueueLogsAndKeepsTheDefaults)
{
    Velmar::Shader shader;
    shader.subShaders.push_back(MakeSubShader({MakePass("P", nullptr)}));
    shader.subShaders[0]->tags[kShaderTagQueue] = Tag("Geometry+x");
    LogRecorder log;
    shader.ChooseActiveSubShader("Hidden/Odd", 7);
    EXPECT_EQ(shader.renderQueue, 2000);
    EXPECT_EQ(shader.subShaders[0]->renderQueue, -1);
    EXPECT_EQ(log.Count(kLogTypeError, "Shader Hidden/Odd uses undefined Queue: 'Geometry+x'"), 2u);

    shader.subShaders[0]->tags[kShaderTagQueue] = Tag("Transparent-1");
    shader.ChooseActiveSubShader(nullptr);
    EXPECT_EQ(shader.renderQueue, 2999);
    EXPECT_EQ(shader.GetSubShaderQueue(0), 2999);
}

TEST(VelmarShader, LevelOfDetailPicksTheFirstSubShaderWithinTheLimit)
{
    Velmar::Shader shader;
    for (int32_t lod : {600, 300, 100})
        shader.subShaders.push_back(MakeSubShader({MakePass("P", nullptr)}, lod));
    shader.SetLOD(250);
    EXPECT_EQ(shader.activeSubShader, 2);
    shader.SetLOD(50);
    EXPECT_EQ(shader.activeSubShader, 0); // none eligible
    shader.SetLOD(-1);
    EXPECT_EQ(shader.activeSubShader, 0);
}

TEST(VelmarShader, PathsDoNotUseASubShaderAfterTheOneAnEarlierPathUses)
{
    Velmar::Shader shader;
    shader.subShaders.push_back(MakeSubShader({MakePass("Base", "ForwardBase")}));
    shader.subShaders.push_back(MakeSubShader({MakePass("V", "Vertex"), MakePass("Pre", "PrePassBase")}));
    shader.ChooseActiveSubShader(nullptr);
    const int32_t expected[Velmar::kRenderingPathCount] = {1, -1, 0, -1, -1, -1};
    for (int p = 0; p < Velmar::kRenderingPathCount; ++p)
        EXPECT_EQ(shader.pathSubShader[p], expected[p]) << "path " << p;
    EXPECT_TRUE(shader.hasBasicPathPass);
}

TEST(VelmarShader, PruningDropsSubShadersAndPassesTheDeviceCannotRun)
{
    ConsoleCapture console;
    Velmar::Shader shader;
    shader.name = "Test/Prune";
    // 0: the only pass is unusable and has no light mode: the sub-shader goes, silently.
    shader.subShaders.push_back(MakeSubShader({MakePass("A", nullptr, false)}));
    // 1: forward base unusable: its forward add pass (same path) goes too, nothing is left.
    shader.subShaders.push_back(MakeSubShader({MakePass("Base", "ForwardBase", false), MakePass("Add", "ForwardAdd")}));
    // 2: a usable shadow caster after an unusable meta pass keeps working.
    Velmar::SubShader* third = MakeSubShader({MakePass("Meta", "Meta", false), MakePass("Caster", "ShadowCaster")});
    third->shadowCasterPass = 1;
    shader.subShaders.push_back(third);
    // 3: no shadow caster at all.
    shader.subShaders.push_back(MakeSubShader({MakePass("Plain", "Always")}));

    shader.DeleteRemovedSubShaders();
    ASSERT_EQ(shader.subShaders.size(), 2u);
    EXPECT_EQ(shader.subShaders[0], third);
    EXPECT_EQ(third->passCount, 1);
    EXPECT_EQ(third->shadowCasterPass, 0);
    EXPECT_EQ(shader.subShaders[1]->shadowCasterPass, -1);
    EXPECT_EQ(console.Text(), "WARNING: Shader Unsupported: 'Test/Prune' - All passes removed\n");
}

TEST(VelmarShader, PassesWithoutStagesReportWhichStageIsMissing)
{
    ConsoleCapture console;
    Velmar::Pass* pass = MakePass("NoFragment", nullptr);
    pass->state.SetProgram(2, nullptr);
    EXPECT_FALSE(pass->IsSupported("S"));
    pass->state.SetProgram(1, nullptr);
    EXPECT_FALSE(pass->IsSupported("S"));
    EXPECT_EQ(console.Text(), "WARNING: Shader Unsupported: 'S' - Pass 'NoFragment' has no fragment shader\n"
                              "WARNING: Shader Unsupported: 'S' - Pass 'NoFragment' has no vertex shader\n");
    pass->Release();
}

TEST(VelmarShader, FallbackChainsAppendTheFallbacksWholeListInOrder)
{
    Velmar::Shader last;
    last.name = "Last";
    last.subShaders.push_back(MakeSubShader({MakePass("L", nullptr)}, 3));
    Velmar::Shader middle;
    middle.name = "Middle";
    middle.fallbackName = "Last";
    middle.subShaders.push_back(MakeSubShader({MakePass("M", nullptr)}, 2));
    Velmar::Shader first;
    first.name = "First";
    first.fallbackName = "Middle";
    first.subShaders.push_back(MakeSubShader({MakePass("F", nullptr)}, 1));

    Velmar::ShaderLookup lookup = [&](const std::string& name, Velmar::Shader*& runtime) {
        runtime = name == "Last" ? &last : name == "Middle" ? &middle : nullptr;
        return runtime != nullptr || name == "Empty";
    };
    middle.AddFallbackSubShaders(lookup);
    first.AddFallbackSubShaders(lookup);
    ASSERT_EQ(first.subShaders.size(), 3u);
    EXPECT_EQ(first.subShaders[1]->lod, 2);
    EXPECT_EQ(first.subShaders[2]->lod, 3);
    EXPECT_EQ(first.subShaders[2]->passes[0], last.subShaders[0]->passes[0]);
    EXPECT_EQ(last.subShaders[0]->passes[0]->refCount, 3);

    ConsoleCapture console;
    Velmar::Shader orphan;
    orphan.name = "Orphan";
    orphan.fallbackName = "Nowhere";
    orphan.AddFallbackSubShaders(lookup);
    orphan.fallbackName = "Empty";
    orphan.AddFallbackSubShaders(lookup);
    orphan.dependencies.push_back({"Tree", "Nothing"});
    orphan.PostBuild(lookup);
    EXPECT_EQ(console.Text(), "Shader 'Orphan': fallback shader 'Nowhere' not found\n"
                              "Shader 'Orphan': failed to set fallback shader 'Empty'\n"
                              "Shader 'Orphan': dependency 'Tree' shader 'Nothing' not found\n");
    EXPECT_EQ(*orphan.FindDependency("Tree"), "Nothing");
    EXPECT_EQ(orphan.FindDependency("tree"), nullptr);
}

TEST(VelmarShader, UsePassesShareOnePassThatOutlivesTheOtherShader)
{
    Velmar::Shader* owner = new Velmar::Shader();
    owner->subShaders.push_back(
        MakeSubShader({MakePass("SHARED", nullptr), MakePass("OTHER", nullptr), MakePass("SHARED", nullptr)}));
    std::vector<Velmar::Pass*> taken;
    owner->subShaders[0]->CollectPassesByName("SHARED", taken);
    owner->subShaders[0]->CollectPassesByName("shared", taken);
    ASSERT_EQ(taken.size(), 2u);
    Velmar::Shader user;
    user.subShaders.push_back(MakeSubShader(taken));
    delete owner;
    EXPECT_EQ(user.subShaders[0]->passes[0]->refCount, 1);
    EXPECT_EQ(user.subShaders[0]->passes[0]->name, "SHARED");
}

TEST(VelmarShader, TagsAndLightModesAreReadIgnoringCase)
{
    LogRecorder log;
    Velmar::Pass* pass = MakePass("P", "shadowcaster");
    EXPECT_EQ(pass->lightMode, Velmar::kLightModeShadowCaster);
    pass->tags[kShaderTagLightMode] = Tag("Sideways");
    pass->tags[kShaderTagPassFlags] = Tag("OnlyDirectional");
    pass->ParseLightModeTags();
    EXPECT_EQ(pass->lightMode, Velmar::kLightModeAlways);
    EXPECT_EQ(pass->passFlags, 2);
    EXPECT_EQ(log.Count(kLogTypeError, "Invalid lightMode: Sideways"), 1u);

    Velmar::Shader shader;
    shader.subShaders.push_back(MakeSubShader({pass}));
    shader.subShaders.push_back(MakeSubShader({MakePass("Q", nullptr)}));
    shader.subShaders[1]->tags[kShaderTagIgnoreProjector] = kShaderTagTrue;
    shader.subShaders[1]->tags[Tag("DisableBatching")] = Tag("LodFading");
    shader.subShaders[1]->tags[kShaderTagForceNoShadowCasting] = kShaderTagTrue;
    shader.SetLOD(10);
    EXPECT_EQ(shader.GetTag(kShaderTagIgnoreProjector, 0), kShaderTagTrue);
    EXPECT_EQ(shader.GetTag(kShaderTagIgnoreProjector, 1), -1);
    EXPECT_FALSE(shader.ignoreProjector);
    EXPECT_FALSE(shader.subShaders[1]->castShadows);
    shader.subShaders[0]->passCount = 0; // not eligible: the second becomes active
    shader.ChooseActiveSubShader(nullptr);
    EXPECT_EQ(shader.activeSubShader, 1);
    EXPECT_TRUE(shader.ignoreProjector);
    EXPECT_EQ(shader.disableBatching, 2);
    shader.subShaders[0]->passCount = 1;
}
} // namespace
