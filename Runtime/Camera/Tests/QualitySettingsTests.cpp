#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/SerializeTransfer.h"
#include "Tests/Support/StoredRecords.h"

// ---- Records of the earlier layouts ----------------------------------------------------------------

// A level of the first layout: a few fields and the vertical-sync switch.
struct FirstLayoutLevel
{
    EngineString name = "old";
    int32_t pixelLightCount = 7;
    bool syncToVBL = true;

    static const char* GetTypeString() { return "QualitySetting"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
    }
};

// Quality settings as layouts 2, 3 and 4 stored them; read back as "QualitySettings".
class StoredQualityFixture : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(StoredQualityFixture, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    StoredQualityFixture(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static inline int layout = 4;
    int32_t current = 0;
    int32_t mobile = 1;
    std::vector<QualitySetting> levels;    // layout 4 (a list); layout 3 (one field per level)
    FirstLayoutLevel firstLayoutLevels[6]; // layout 2
};

IMPLEMENT_OBJECT_CLASS(StoredQualityFixture, 99047, "")

template<class TransferFunction>
void StoredQualityFixture::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    Super::Transfer(transfer);
    transfer.SetVersion(layout);
    int32_t standalone = 5;
    int32_t web = 5;
    int32_t editor = 5;
    transfer.Transfer(current, "m_CurrentQuality");
    transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
    transfer.Transfer(web, "m_DefaultWebPlayerQuality");
    transfer.Transfer(mobile, "m_DefaultMobileQuality");
    transfer.Transfer(editor, "m_EditorQuality");
    if (layout == 4)
        transfer.Transfer(levels, "m_QualitySettings");
    else if (layout == 3)
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(levels[i], kNames[i]);
    else
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(firstLayoutLevels[i], kNames[i]);
}

IMPLEMENT_OBJECT_SERIALIZE(StoredQualityFixture)

void RegisterQualityFixtureClasses()
{
    RegisterClass_StoredQualityFixture();
}

namespace
{
struct QualityScope
{
    QualityScope() : quality(NewObject<QualitySettings>()) {}
    ~QualityScope() { Object::Destroy(quality); }
    QualitySettings* operator->() const { return quality; }
    QualitySettings* quality;
};

// Preferences in a map; the texture, LOD and screen calls in order.
struct HookRecorder
{
    static inline std::map<std::string, int32_t> preferences;
    static inline std::vector<std::string> calls;

    static int32_t GetInt(const char* key, int32_t defaultValue)
    {
        const auto found = preferences.find(key);
        return found != preferences.end() ? found->second : defaultValue;
    }
    static void SetInt(const char* key, int32_t value) { preferences[key] = value; }
    static void Anisotropic(int32_t mode) { calls.push_back("aniso " + std::to_string(mode)); }
    static void MasterLimit(int32_t limit) { calls.push_back("mip " + std::to_string(limit)); }
    static void LODBias(float bias) { calls.push_back("lodbias " + std::to_string(bias)); }
    static void MaximumLOD(int32_t level) { calls.push_back("maxlod " + std::to_string(level)); }
    static void Refresh() { calls.push_back("refresh"); }

    HookRecorder() : installed(GetQualitySettingsHooks())
    {
        preferences.clear();
        calls.clear();
        QualitySettingsHooks hooks;
        hooks.getIntPreference = &GetInt;
        hooks.setIntPreference = &SetInt;
        hooks.setAnisotropicFiltering = &Anisotropic;
        hooks.setMasterTextureLimit = &MasterLimit;
        hooks.setLODBias = &LODBias;
        hooks.setMaximumLODLevel = &MaximumLOD;
        hooks.refreshScreen = &Refresh;
        SetQualitySettingsHooks(hooks);
    }
    ~HookRecorder() { SetQualitySettingsHooks(installed); }
    QualitySettingsHooks installed;
};

TEST(QualitySettings, LevelChoiceIsClampedAppliedAndRemembered)
{
    HookRecorder hooks;
    QualityScope quality;
    quality->m_QualitySettings[5].maximumLODLevel = 1;
    quality->m_StrippedMaximumLODLevel = 3;
    quality->SetCurrentIndex(9, true);
    EXPECT_EQ(quality->GetCurrent().name, "Fantastic");
    EXPECT_EQ(HookRecorder::preferences["QuellinGraphicsQuality"], 5);
    // The world is playing: the maximum LOD level is raised to the build's stripped level.
    EXPECT_EQ(HookRecorder::calls,
              (std::vector<std::string>{"aniso 2", "mip 0", "lodbias " + std::to_string(2.0f), "maxlod 3"}));
    quality->SetCurrentIndex(-3, false);
    EXPECT_EQ(quality->GetCurrentIndex(), 0);
    EXPECT_EQ(HookRecorder::preferences["QuellinGraphicsQuality"], 0);
}

TEST(QualitySettings, AwakeRestoresTheSavedLevel)
{
    HookRecorder hooks;
    const std::pair<int, int> cases[] = {{-1, 0}, {2, 2}, {40, 5}};
    for (const auto& c : cases)
    {
        QualityScope quality;
        HookRecorder::preferences["QuellinGraphicsQuality"] = c.first;
        HookRecorder::calls.clear();
        quality->AwakeAfterLoad(3);
        EXPECT_EQ(quality->GetCurrentIndex(), c.second) << c.first;
        // No earlier level: no screen refresh, whatever changed.
        EXPECT_EQ(HookRecorder::calls.size(), 4u);
    }
    HookRecorder::preferences.clear();
    QualityScope unsaved;
    unsaved->m_CurrentQuality = 1;
    unsaved->AwakeAfterLoad(3);
    EXPECT_EQ(unsaved->GetCurrentIndex(), 1);
}

TEST(QualitySettings, ConsistencyClampsEveryLevel)
{
    struct Case
    {
        const char* field;
        std::function<void(QualitySetting&, float)> set;
        std::function<float(const QualitySetting&)> get;
        std::vector<std::pair<float, float>> values; // stored, read
    };
    const Case cases[] = {
        {"antiAliasing",
         [](QualitySetting& q, float v) { q.antiAliasing = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.antiAliasing); },
         {{3, 2}, {5, 4}, {1, 0}, {7, 4}, {9, 8}, {-2, 0}, {8, 8}}},
        {"shadowCascades",
         [](QualitySetting& q, float v) { q.shadowCascades = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.shadowCascades); },
         {{3, 2}, {0, 1}, {9, 4}, {4, 4}}},
        {"blendWeights",
         [](QualitySetting& q, float v) { q.blendWeights = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.blendWeights); },
         {{3, 2}, {0, 1}, {6, 4}}},
        {"pixelLightCount",
         [](QualitySetting& q, float v) { q.pixelLightCount = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.pixelLightCount); },
         {{-4, 0}, {12, 12}}},
        {"shadows",
         [](QualitySetting& q, float v) { q.shadows = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.shadows); },
         {{3, 2}, {-1, 0}}},
        {"shadowResolution",
         [](QualitySetting& q, float v) { q.shadowResolution = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.shadowResolution); },
         {{4, 3}}},
        {"shadowProjection",
         [](QualitySetting& q, float v) { q.shadowProjection = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.shadowProjection); },
         {{2, 1}}},
        {"shadowDistance",
         [](QualitySetting& q, float v) { q.shadowDistance = v; },
         [](const QualitySetting& q) { return q.shadowDistance; },
         {{-5, 0}, {5, 5}}},
        {"shadowNearPlaneOffset",
         [](QualitySetting& q, float v) { q.shadowNearPlaneOffset = v; },
         [](const QualitySetting& q) { return q.shadowNearPlaneOffset; },
         {{-1, 0}}},
        {"textureQuality",
         [](QualitySetting& q, float v) { q.textureQuality = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.textureQuality); },
         {{11, 10}, {-1, 0}}},
        {"anisotropicTextures",
         [](QualitySetting& q, float v) { q.anisotropicTextures = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.anisotropicTextures); },
         {{3, 2}}},
        {"vSyncCount",
         [](QualitySetting& q, float v) { q.vSyncCount = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.vSyncCount); },
         {{5, 2}, {-1, 0}}},
        {"lodBias",
         [](QualitySetting& q, float v) { q.lodBias = v; },
         [](const QualitySetting& q) { return q.lodBias; },
         {{0.01f, 0.01f}, {-1, 0.01f}, {0.02f, 0.02f}}},
        {"maximumLODLevel",
         [](QualitySetting& q, float v) { q.maximumLODLevel = static_cast<int32_t>(v); },
         [](const QualitySetting& q) { return static_cast<float>(q.maximumLODLevel); },
         {{8, 7}, {-1, 0}}},
    };
    for (const Case& c : cases)
        for (const auto& value : c.values)
        {
            QualityScope quality;
            c.set(quality->m_QualitySettings[2], value.first);
            quality->m_CurrentQuality = 17;
            quality->CheckConsistency();
            EXPECT_EQ(c.get(quality->m_QualitySettings[2]), value.second) << c.field << " " << value.first;
            EXPECT_EQ(quality->GetCurrentIndex(), 5);
        }

    QualityScope empty;
    empty->m_QualitySettings.clear();
    empty->CheckConsistency();
    ASSERT_EQ(empty->GetLevelCount(), 1);
    EXPECT_EQ(empty->GetCurrent().name, "Good");
    EXPECT_EQ(empty->GetCurrent().shadowDistance, 40.0f);
    EXPECT_EQ(empty->GetCurrentIndex(), 0);
}

// A headset that keeps the values it is told of.
class ValueRecordingVRDevice : public IVRDevice
{
public:
    void ForwardValueEvent(intptr_t value) override { values.push_back(value); }
    std::vector<intptr_t> values;
};

TEST(QualitySettings, ExpensiveChangesRefreshTheScreenOnlyWhenNeeded)
{
    HookRecorder hooks;
    QualityScope quality;
    ValueRecordingVRDevice vr;
    IVRDevice* previousVR = GetVRDeviceInterface();
    SetVRDeviceInterface(&vr);
    struct Case
    {
        int from;
        int to;
        bool expensive;
        bool refresh;
        std::vector<intptr_t> headsetTold; // the anti-aliasing, when it changed
    };
    const Case cases[] = {
        {QualitySettings::kSimple, QualitySettings::kGood, true, false, {}},     // same anti-aliasing and vSync
        {QualitySettings::kGood, QualitySettings::kBeautiful, true, true, {2}},  // anti-aliasing 0 to 2
        {QualitySettings::kGood, QualitySettings::kBeautiful, false, false, {}}, // not asked to
        {QualitySettings::kFast, QualitySettings::kSimple, true, true, {}},      // vSync 0 to 1
    };
    for (const Case& c : cases)
    {
        quality->SetCurrentIndex(c.from, false);
        HookRecorder::calls.clear();
        vr.values.clear();
        quality->SetCurrentIndex(c.to, c.expensive);
        const bool refreshed = !HookRecorder::calls.empty() && HookRecorder::calls.back() == "refresh";
        EXPECT_EQ(refreshed, c.refresh) << c.from << " to " << c.to;
        EXPECT_EQ(vr.values, c.headsetTold) << c.from << " to " << c.to;
    }
    SetVRDeviceInterface(previousVR);

    // A vSync change refreshes at once; setting the same count does nothing.
    HookRecorder::calls.clear();
    quality->SetVSyncCount(quality->GetCurrent().vSyncCount);
    EXPECT_TRUE(HookRecorder::calls.empty());
    quality->SetVSyncCount(5);
    EXPECT_EQ(quality->GetCurrent().vSyncCount, 2); // clamped by the consistency check
    EXPECT_EQ(HookRecorder::calls, std::vector<std::string>{"refresh"});
    quality->SetShadowDistance(-3.0f);
    EXPECT_EQ(quality->GetShadowDistance(), 0.0f);
}

TEST(QualitySettings, RecordStreamsInBothByteOrders)
{
    QualityScope source;
    source->m_QualitySettings = {QualitySetting()};
    source->m_CurrentQuality = 0;
    source->m_StrippedMaximumLODLevel = 2;
    for (bool bigEndian : {false, true})
    {
        StoredBytes g(bigEndian);
        g.I32(0).I32(1);
        g.Str("Fastest").I32(0).I32(0).I32(0).I32(1).I32(1);
        g.F32(15.0f).F32(3.0f).F32(0.33333334f).F32(0.06666667f).F32(0.2f).F32(0.46666667f);
        g.I32(1).I32(1).I32(0).I32(0);
        g.Bool(false).Bool(false).Bool(false).Bool(false);
        g.I32(0).F32(0.3f).I32(0).I32(4).I32(2).I32(4);
        g.I32(2);
        if (!bigEndian)
        {
            EXPECT_EQ(FirstDifference(WriteBytes(*source.quality), g.bytes), -1);
            continue;
        }
        QualityScope read;
        ASSERT_TRUE(ReadBytes(*read.quality, g.bytes, true));
        EXPECT_EQ(read->GetLevelCount(), 1);
        EXPECT_EQ(read->m_StrippedMaximumLODLevel, 2);
        EXPECT_EQ(FirstDifference(WriteBytes(*read.quality), WriteBytes(*source.quality)), -1);
    }
}

// The fixture's bytes through its tree, renamed to the quality settings with the layout's version.
void ReadStored(StoredQualityFixture& fixture, int layout, QualitySettings& into)
{
    StoredQualityFixture::layout = layout;
    TypeTree tree = TreeOf(fixture);
    tree.SetTypeName(tree.Root(), "QualitySettings");
    ASSERT_TRUE(ReadThroughTree(into, tree, WriteBytes(fixture)));
    into.CheckConsistency();
}

TEST(QualitySettings, EarlierLayoutsFollowTheUpgradeRules)
{
    StoredQualityFixture* fixture = NewObject<StoredQualityFixture>();
    const char* const names[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

    // Layout 4: a list; six levels get the built-in names, the mobile default is current.
    fixture->current = 5;
    fixture->mobile = 1;
    fixture->levels.resize(6);
    for (int i = 0; i < 6; ++i)
    {
        fixture->levels[i].name = "custom";
        fixture->levels[i].pixelLightCount = 20 + i;
    }
    {
        QualityScope read;
        ReadStored(*fixture, 4, *read.quality);
        ASSERT_EQ(read->GetLevelCount(), 6);
        EXPECT_EQ(read->GetCurrentIndex(), 1);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(read->m_QualitySettings[i].name, names[i]);
            EXPECT_EQ(read->m_QualitySettings[i].pixelLightCount, 20 + i);
        }
    }
    // Five levels keep their names.
    fixture->levels.resize(5);
    {
        QualityScope read;
        ReadStored(*fixture, 4, *read.quality);
        ASSERT_EQ(read->GetLevelCount(), 5);
        EXPECT_EQ(read->m_QualitySettings[0].name, "custom");
    }

    // Layout 3: one field per level, read over the built-in levels.
    fixture->levels.resize(6);
    fixture->mobile = 3;
    for (int i = 0; i < 6; ++i)
        fixture->levels[i] = QualitySettings::GetBuiltinLevel(i);
    fixture->levels[4].shadowDistance = 99.0f;
    {
        QualityScope read;
        ReadStored(*fixture, 3, *read.quality);
        ASSERT_EQ(read->GetLevelCount(), 6);
        EXPECT_EQ(read->GetCurrentIndex(), 3);
        EXPECT_EQ(read->m_QualitySettings[4].shadowDistance, 99.0f);
        EXPECT_EQ(read->m_QualitySettings[4].shadowProjection, 1);
    }

    // Layout 2: small first-layout levels; projection 0 everywhere, the switch gives the count.
    fixture->mobile = 4;
    fixture->firstLayoutLevels[2].syncToVBL = false;
    {
        QualityScope read;
        ReadStored(*fixture, 2, *read.quality);
        ASSERT_EQ(read->GetLevelCount(), 6);
        EXPECT_EQ(read->GetCurrentIndex(), 4);
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(read->m_QualitySettings[i].name, names[i]);
            EXPECT_EQ(read->m_QualitySettings[i].pixelLightCount, 7);
            EXPECT_EQ(read->m_QualitySettings[i].shadowProjection, 0);
            EXPECT_EQ(read->m_QualitySettings[i].vSyncCount, i == 2 ? 0 : 1);
            // Fields the layout lacked keep the built-in level's values.
            EXPECT_EQ(read->m_QualitySettings[i].shadowDistance, QualitySettings::GetBuiltinLevel(i).shadowDistance);
        }
    }
    Object::Destroy(fixture);
}
} // namespace
