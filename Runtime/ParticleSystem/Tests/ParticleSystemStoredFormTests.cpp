#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Persistence/ObjectTypeTree.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/SerializedFileWriter/StoredBytes.h"

namespace
{
// The stored bytes past the game object reference (12 bytes), which names each reader's own object.
std::vector<uint8_t> AfterReference(const dynamic_array<uint8_t>& bytes)
{
    return bytes.size() < 12 ? std::vector<uint8_t>() : std::vector<uint8_t>(bytes.begin() + 12, bytes.end());
}

bool Same(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    return AfterReference(a) == AfterReference(b);
}

// A read takes the written component's game object reference along; the fresh component keeps
// its own, or destroying both objects would destroy the written one twice.
class KeepOwner
{
public:
    explicit KeepOwner(Component& component) : m_Component(component), m_Owner(component.GetGameObjectPtr()) {}
    ~KeepOwner() { m_Component.SetGameObjectInternal(m_Owner); }

private:
    Component& m_Component;
    GameObject* m_Owner;
};

void ReadSwapped(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer<true> transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0, object.GetMemoryLabel());
    object.VirtualRedirectTransfer(transfer);
    EXPECT_EQ(transfer.End(), bytes.size());
}

// Writes the object, reads it into a fresh one each way (binary, the other byte order, by type
// tree), and expects each to write the same bytes again.
template<class T>
void ExpectRoundTrips(T& written, T& (*fresh)())
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(written, bytes, 0));
    TypeTree tree;
    GenerateTypeTree(written, tree, 0);
    dynamic_array<uint8_t> again(kMemTempAlloc);

    T& plain = fresh();
    {
        KeepOwner keep(plain);
        ASSERT_TRUE(ReadObjectFromMemory(plain, bytes, 0));
    }
    WriteObjectToMemory(plain, again, 0);
    EXPECT_TRUE(Same(again, bytes)) << "binary";

    dynamic_array<uint8_t> swapped(bytes);
    SwapToBigEndian(tree, swapped);
    T& big = fresh();
    {
        KeepOwner keep(big);
        ReadSwapped(big, swapped);
    }
    WriteObjectToMemory(big, again, 0);
    EXPECT_TRUE(Same(again, bytes)) << "other byte order";

    T& byTree = fresh();
    {
        KeepOwner keep(byTree);
        ASSERT_TRUE(ReadObjectWithTypeTree(byTree, tree, bytes.data(), bytes.size(), 0));
    }
    WriteObjectToMemory(byTree, again, 0);
    EXPECT_TRUE(Same(again, bytes)) << "type tree";
}

// The fresh systems and their own game objects: a read takes the written system's game object
// reference, so each is destroyed through the object it was made on.
std::vector<ParticleSystem*> s_Made;
std::vector<GameObject*> s_MadeObjects;
ParticleSystem& FreshSystem()
{
    s_Made.push_back(CreateTestSystem("Read", 0u));
    s_MadeObjects.push_back(&s_Made.back()->GetGameObject());
    return *s_Made.back();
}

TEST(ParticleSystem, StoredFormRoundTripsAndStartsWithTheMainSettings)
{
    ParticleSystem* ps = CreateTestSystem("Stored", 31u);
    ParticleSystemMainSettings& main = ps->GetMainSettings();
    main.lengthInSec = 2.5f;
    main.simulationSpeed = 1.5f;
    main.looping = false;
    main.moveWithTransform = kSimulationSpaceWorld;
    main.scalingMode = kScalingModeShape;
    main.startDelay.SetConstantScalar(0.25f);
    ps->GetInitialModule().maxNumParticles = 77;
    ps->GetEmissionModule().burstCount = 2;
    ps->GetCollisionModule().enabled = true;
    ps->GetTrailModule().ratio = 0.5f;
    ExpectRoundTrips<ParticleSystem>(*ps, &FreshSystem);
    EXPECT_EQ(s_Made[0]->GetInitialModule().maxNumParticles, 77);
    EXPECT_TRUE(s_Made[1]->GetCollisionModule().enabled);
    EXPECT_EQ(s_Made[2]->GetMainSettings().scalingMode, kScalingModeShape);
    // After a read the system stays step by step until it restarts.
    EXPECT_TRUE(s_Made[0]->GetState().proceduralInvalid);

    // The system's own fields by hand, after the game object reference (12 bytes); the other
    // byte order of the same bytes is the swapped read above.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToMemory(*ps, bytes, 0);
    StoredBytes out(false);
    out.F32(2.5f).F32(1.5f).Bool(false).Bool(false).Bool(false).Bool(false).Align();
    out.F32(0.25f); // the start delay's scalar leads its curve
    ASSERT_GE(bytes.size(), 12 + out.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 12 + out.bytes.size()), out.bytes);
    for (GameObject* made : s_MadeObjects)
        DestroyGameObjectHierarchy(*made);
    s_Made.clear();
    s_MadeObjects.clear();
    DestroyTestSystem(ps);
}

// The whole system's stored bytes against the kept hex files, one a byte order, so that a layout
// change of any module shows. The game object reference (the first 12 bytes) names an object of
// this run and is left out. QUELLIN_UPDATE_PARTICLE_GOLDEN=1 rewrites the files and skips the comparison.
std::string GoldenPath(const char* name)
{
    return std::string(QUELLIN_PARTICLE_GOLDEN_FOLDER) + "/" + name;
}

std::vector<uint8_t> ReadHex(const std::string& path)
{
    std::ifstream in(path);
    std::vector<uint8_t> bytes;
    std::string word;
    while (in >> word)
        bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

void WriteHex(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path);
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i)
        out << kDigits[bytes[i] >> 4] << kDigits[bytes[i] & 15]
            << ((i % 32 == 31 || i + 1 == bytes.size()) ? "\n" : " ");
}

TEST(ParticleSystem, WholeStoredFormEqualsTheGoldenBytesInBothByteOrders)
{
    ParticleSystem* ps = CreateTestSystem("Golden", 41u);
    ParticleSystemMainSettings& main = ps->GetMainSettings();
    main.lengthInSec = 3.0f;
    main.prewarm = true; // kept, since the system loops
    main.scalingMode = kScalingModeShape;
    main.moveWithTransform = kSimulationSpaceWorld;
    main.simulationSpeed = 0.5f; // a prewarmed system keeps no start delay
    InitialModule& initial = ps->GetInitialModule();
    initial.startLifetime.SetConstantScalar(2.0f);
    initial.startColor.minMaxState = kMinMaxGradientTwoColors;
    initial.startColor.minColor = ColorRGBA32(255, 0, 0, 255);
    initial.maxNumParticles = 500;
    EmissionModule& emission = ps->GetEmissionModule();
    emission.rateOverTime.SetConstantScalar(25.0f);
    emission.burstCount = 1;
    emission.burstTime[0] = 0.5f;
    emission.burstMinCount[0] = 10;
    emission.burstMaxCount[0] = 20;
    ps->GetShapeModule().type = kShapeSphere;
    ps->GetShapeModule().radius = 2.0f;
    ps->GetCollisionModule().enabled = true;
    ps->GetTrailModule().ratio = 0.5f;

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*ps, bytes, 0));
    TypeTree tree;
    GenerateTypeTree(*ps, tree, 0);
    dynamic_array<uint8_t> big(bytes);
    SwapToBigEndian(tree, big);
    const std::string littlePath = GoldenPath("ParticleSystem-little.hex");
    const std::string bigPath = GoldenPath("ParticleSystem-big.hex");
    const char* update = std::getenv("QUELLIN_UPDATE_PARTICLE_GOLDEN");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        // Compared with what was just written the files could never differ: an update run only
        // writes them, and the next run checks them.
        WriteHex(littlePath, AfterReference(bytes));
        WriteHex(bigPath, AfterReference(big));
        DestroyTestSystem(ps);
        GTEST_SKIP() << "QUELLIN_UPDATE_PARTICLE_GOLDEN=1: wrote " << littlePath << " and " << bigPath
                     << "; run again without it to compare";
    }
    const std::vector<uint8_t> little = ReadHex(littlePath), bigGolden = ReadHex(bigPath);
    ASSERT_FALSE(little.empty()) << littlePath;
    EXPECT_EQ(AfterReference(bytes), little);
    EXPECT_EQ(AfterReference(big), bigGolden);

    // Both golden forms read back into a system that writes the little-endian golden bytes.
    for (bool swapped : {false, true})
    {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        for (size_t i = 0; i < 12; ++i)
            stored.push_back(bytes[i]);
        const std::vector<uint8_t>& body = swapped ? bigGolden : little;
        if (swapped)
        {
            // The reference's own bytes in the other order: its two fields swapped in place.
            std::reverse(stored.begin(), stored.begin() + 4);
            std::reverse(stored.begin() + 4, stored.begin() + 12);
        }
        for (uint8_t b : body)
            stored.push_back(b);
        ParticleSystem& read = FreshSystem();
        {
            KeepOwner keep(read);
            if (swapped)
                ReadSwapped(read, stored);
            else
                ASSERT_TRUE(ReadObjectFromMemory(read, stored, 0));
        }
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToMemory(read, again, 0);
        EXPECT_EQ(AfterReference(again), little) << (swapped ? "big-endian golden" : "little-endian golden");
        EXPECT_EQ(read.GetInitialModule().maxNumParticles, 500);
        EXPECT_EQ(read.GetShapeModule().type, kShapeSphere);
        EXPECT_EQ(read.GetEmissionModule().burstMaxCount[0], 20);
    }
    for (ParticleSystem* made : s_Made)
        DestroyTestSystem(made);
    s_Made.clear();
    DestroyTestSystem(ps);
}

std::vector<GameObject*> s_Renderers;
ParticleSystemRenderer& FreshRenderer()
{
    ParticleSystem* ps = CreateTestSystem("Renderer", 0u);
    s_Renderers.push_back(&ps->GetGameObject());
    return *ps->GetGameObject().QueryComponent<ParticleSystemRenderer>();
}

TEST(ParticleSystemRenderer, StoredFormRoundTripsAndClamps)
{
    ParticleSystemRenderer& r = FreshRenderer();
    r.m_RenderMode = ParticleSystemRenderer::kRenderStretch;
    r.m_LengthScale = 3.0f;
    r.m_Pivot = Vector3f(1, 2, 3);
    r.m_UseCustomVertexStreams = true;
    r.m_VertexStreamMask = 31;
    ExpectRoundTrips<ParticleSystemRenderer>(r, &FreshRenderer);
    struct Case
    {
        float minSize, maxSize, normal, expectedMin, expectedMax, expectedNormal;
    };
    const Case cases[] = {
        {0.1f, 0.5f, 0.5f, 0.1f, 0.5f, 0.5f},
        {-1.0f, -2.0f, -1.0f, 0.0f, 0.0f, 0.0f},
        {0.6f, 0.5f, 3.0f, 0.6f, 0.6f, 1.0f},
    };
    for (const Case& c : cases)
    {
        r.m_MinParticleSize = c.minSize;
        r.m_MaxParticleSize = c.maxSize;
        r.m_NormalDirection = c.normal;
        r.CheckConsistency();
        EXPECT_EQ(r.m_MinParticleSize, c.expectedMin);
        EXPECT_EQ(r.m_MaxParticleSize, c.expectedMax);
        EXPECT_EQ(r.m_NormalDirection, c.expectedNormal);
    }
    EXPECT_EQ(r.GetMesh(), nullptr);
    r.SetMesh(nullptr);
    EXPECT_EQ(r.GetCachedMesh(0), nullptr);
    for (GameObject* go : s_Renderers)
        DestroyGameObjectHierarchy(*go);
    s_Renderers.clear();
}
} // namespace
