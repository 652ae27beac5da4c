#include "Runtime/BaseClasses/Transform/RectTransform.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/Persistence/TransferUtility.h"

namespace
{
using Lines = std::vector<std::string>;

class RectTransformTest : public TransformTestBase
{
protected:
    // A parent whose rect is (−400, −300, 800, 600).
    RectTransform* Screen()
    {
        RectTransform* screen = MakeRect("Screen");
        screen->SetSizeDelta(Vector2f(800, 600));
        return screen;
    }
};

float UlpsAway(float value, int32_t ulps)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    bits += ulps;
    std::memcpy(&value, &bits, 4);
    return value;
}

void ExpectRect(const Rectf& rect, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, w);
    EXPECT_FLOAT_EQ(rect.height, h);
}

TEST(RectTransform, ApproximateEqualityCountsUnitsInTheLastPlace)
{
    struct Case
    {
        float a;
        float b;
        bool equal;
    };
    const Case cases[] = {
        {1.0f, UlpsAway(1.0f, 10), true},
        {1.0f, UlpsAway(1.0f, 11), false},
        {-3.0f, UlpsAway(-3.0f, 10), true},
        {-3.0f, UlpsAway(-3.0f, -11), false},
        {0.0f, -0.0f, true},
        {1e-45f, -1e-45f, false},
        {100.0f, 100.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareApproximatelyUlps(c.a, c.b, 10), c.equal) << c.a << " " << c.b;
}

TEST_F(RectTransformTest, ANewRectWithoutRectParentIsCenteredAroundItsPivot)
{
    RectTransform* rect =
        static_cast<RectTransform*>(Object::Produce(TypeOf<RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
    rect->SetStagedValues(Vector3f(3, 4, 5), Quaternionf::identity(), Vector3f(1, 1, 1));
    EXPECT_TRUE(rect->IsRectDirty());
    ExpectRect(rect->GetRect(), -50, -50, 100, 100);
    EXPECT_FALSE(rect->IsRectDirty());
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 5));
    Object::Destroy(rect);
}

TEST_F(RectTransformTest, ChildrenLayOutAgainstTheirParentsRect)
{
    RectTransform* screen = Screen();
    ExpectRect(screen->GetRect(), -400, -300, 800, 600);

    RectTransform* stretched = MakeRect("Stretched", screen);
    stretched->SetAnchorMin(Vector2f(0, 0));
    stretched->SetAnchorMax(Vector2f(1, 1));
    stretched->SetSizeDelta(Vector2f(0, 0));
    ExpectRect(stretched->GetRect(), -400, -300, 800, 600);
    EXPECT_EQ(stretched->GetLocalPosition(), Vector3f(0, 0, 0));

    RectTransform* box = MakeRect("Box", screen);
    box->SetSizeDelta(Vector2f(100, 50));
    box->SetAnchoredPosition(Vector2f(10, 20));
    ExpectRect(box->GetRect(), -50, -25, 100, 50);
    EXPECT_EQ(box->GetLocalPosition(), Vector3f(10, 20, 0));

    // Corner anchors with a pivot at the lower left.
    RectTransform* corner = MakeRect("Corner", screen);
    corner->SetAnchorMin(Vector2f(1, 1));
    corner->SetAnchorMax(Vector2f(1, 1));
    corner->SetPivot(Vector2f(0, 0));
    corner->SetSizeDelta(Vector2f(40, 30));
    ExpectRect(corner->GetRect(), 0, 0, 40, 30);
    EXPECT_EQ(corner->GetLocalPosition(), Vector3f(400, 300, 0));

    // A plain transform parent counts as the empty rect.
    Transform* plain = Make("Plain");
    RectTransform* underPlain = MakeRect("UnderPlain", plain);
    underPlain->SetAnchorMin(Vector2f(0, 0));
    underPlain->SetAnchorMax(Vector2f(1, 1));
    underPlain->SetSizeDelta(Vector2f(10, 20));
    ExpectRect(underPlain->GetRect(), -5, -10, 10, 20);
    EXPECT_EQ(underPlain->GetLocalPosition(), Vector3f(0, 0, 0));
}

TEST_F(RectTransformTest, ParentRectChangesReachRectChildrenWithMessages)
{
    RectTransform* screen = Screen();
    RectTransform* stretched = MakeRect("Stretched", screen, true);
    stretched->SetAnchorMin(Vector2f(0, 0));
    stretched->SetAnchorMax(Vector2f(1, 1));
    stretched->SetSizeDelta(Vector2f(0, 0));
    RectTransform* fixed = MakeRect("Fixed", stretched, true);
    TransformEvents().clear();

    screen->SetSizeDelta(Vector2f(1000, 600));
    ExpectRect(stretched->GetRect(), -500, -300, 1000, 600);
    // The fixed-size child neither moved nor changed its rect.
    EXPECT_EQ(TransformEvents(), (Lines{"dimensions Stretched"}));
    ExpectRect(fixed->GetRect(), -50, -50, 100, 100);
}

TEST_F(RectTransformTest, ChangesWithinTenUnitsInTheLastPlaceDoNothing)
{
    RectTransform* rect = MakeRect("Rect", nullptr, true);
    rect->GetRect();
    TransformEvents().clear();
    rect->SetSizeDelta(Vector2f(UlpsAway(100.0f, 10), UlpsAway(100.0f, -10)));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_TRUE(TransformEvents().empty());

    rect->SetSizeDelta(Vector2f(UlpsAway(100.0f, 11), 100.0f));
    EXPECT_EQ(rect->GetSizeDelta().x, UlpsAway(100.0f, 11));
    EXPECT_EQ(TransformEvents(), (Lines{"dimensions Rect"}));
}

TEST_F(RectTransformTest, MovingTheTransformShiftsTheAnchoredPosition)
{
    RectTransform* screen = Screen();
    RectTransform* box = MakeRect("Box", screen, true);
    box->SetAnchoredPosition(Vector2f(10, 20));
    TransformEvents().clear();

    box->SetLocalPosition(Vector3f(15, 30, 2));
    EXPECT_EQ(box->GetAnchoredPosition(), Vector2f(15, 30));
    ExpectRect(box->GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(box->GetLocalPosition(), Vector3f(15, 30, 2));
    EXPECT_EQ(Events("dimensions"), Lines{});

    // A move through the parent does not count as a move of the rect itself.
    screen->SetLocalPosition(Vector3f(100, 0, 0));
    EXPECT_EQ(box->GetAnchoredPosition(), Vector2f(15, 30));
}

TEST_F(RectTransformTest, AwakeComputesTheRectAndSendsMessagesOnlyForPlainLoads)
{
    struct Case
    {
        int32_t mode;
        bool messages;
    };
    const Case cases[] = {{0, true}, {1, false}, {4, false}, {8, false}, {3, false}, {2, true}};
    for (const Case& c : cases)
    {
        GameObject* gameObject = MakeGameObject("Loaded");
        gameObject->AddComponentInternal(static_cast<Component*>(
            Object::Produce(TypeOf<TransformMessageRecorder>(), 0, kMemBaseObject, kCreateObjectDefault)));
        RectTransform* rect = static_cast<RectTransform*>(
            Object::Produce(TypeOf<RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AppendComponent(rect);
        rect->SetStagedValues(Vector3f(7, 7, 0), Quaternionf::identity(), Vector3f(1, 1, 1));
        TransformEvents().clear();
        rect->AwakeAfterLoad(c.mode);
        EXPECT_FALSE(rect->IsRectDirty());
        EXPECT_EQ(rect->GetLocalPosition(), Vector3f(0, 0, 0)) << c.mode;
        EXPECT_EQ(Events("dimensions").size(), c.messages ? 1u : 0u) << c.mode;
    }
}

TEST_F(RectTransformTest, KeepingTheWorldPoseAcrossParentsAdjustsTheLayout)
{
    RectTransform* screen = Screen();
    RectTransform* panel = MakeRect("Panel", screen);
    panel->SetAnchorMin(Vector2f(0, 0));
    panel->SetAnchorMax(Vector2f(0.5f, 1));
    panel->SetSizeDelta(Vector2f(0, 0));
    RectTransform* box = MakeRect("Box", screen);
    box->SetAnchoredPosition(Vector2f(120, -40));
    box->SetSizeDelta(Vector2f(60, 30));
    const Vector3f world = box->GetPosition();

    ASSERT_TRUE(box->SetParent(panel, Transform::kWorldPositionStays));
    EXPECT_TRUE(NearlyEqual(box->GetPosition(), world, 1e-3f));
    ExpectRect(box->GetRect(), -30, -15, 60, 30);
    EXPECT_TRUE(NearlyEqual(box->GetLocalPosition(), Vector3f(320, -40, 0), 1e-3f));
    EXPECT_FLOAT_EQ(box->GetAnchoredPosition().x, 320.0f);
}

TEST_F(RectTransformTest, LayoutFieldsFollowTheTransformFieldsWhenStored)
{
    RectTransform* source = MakeRect("Source");
    source->SetAnchorMin(Vector2f(0.1f, 0.2f));
    source->SetAnchorMax(Vector2f(0.3f, 0.4f));
    source->SetAnchoredPosition(Vector2f(5, 6));
    source->SetSizeDelta(Vector2f(7, 8));
    source->SetPivot(Vector2f(0, 1));
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, buffer, kIgnoreHierarchyLinks));
    ASSERT_EQ(buffer.size(), 40u + 5 * 8);
    float stored[10];
    std::memcpy(stored, buffer.data() + 40, sizeof(stored));
    const float expected[10] = {0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7, 8, 0, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(stored[i], expected[i]) << i;

    RectTransform* copy =
        static_cast<RectTransform*>(Object::Produce(TypeOf<RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
    copy->GetRect();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, buffer, kIgnoreHierarchyLinks));
    EXPECT_TRUE(copy->IsRectDirty());
    EXPECT_EQ(copy->GetAnchorMax(), Vector2f(0.3f, 0.4f));
    EXPECT_EQ(copy->GetPivot(), Vector2f(0, 1));
    Object::Destroy(copy);
}

// ---- Hooks of other modules ------------------------------------------------------------------------

int32_t s_SpriteAnswer = -1;
int32_t FakeSprite(GameObject&, RectTransform::SpriteLayout& layout)
{
    layout.rectWidth = 64;
    layout.rectHeight = 32;
    layout.pixelsPerUnit = 32;
    layout.boundsMin = Vector2f(-0.5f, -0.25f);
    return s_SpriteAnswer;
}

std::vector<int32_t> s_Reapplied;
void RecordReapply(RectTransform& rect)
{
    s_Reapplied.push_back(rect.GetInstanceID());
}

TEST_F(RectTransformTest, ResetWithScriptsSizesToTheSprite)
{
    RectTransform* rect = MakeRect("Sprite");
    rect->ResetWithScripts();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100)); // no sprite module

    RectTransform::SetSpriteLayoutQuery(&FakeSprite);
    s_SpriteAnswer = -1;
    rect->ResetWithScripts();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    s_SpriteAnswer = 0;
    rect->ResetWithScripts();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(1, 1));
    s_SpriteAnswer = 1;
    rect->ResetWithScripts();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(2, 1));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.25f, 0.25f));
    RectTransform::SetSpriteLayoutQuery(nullptr);
}

TEST_F(RectTransformTest, AddedNextToASpriteTakesItsSize)
{
    // Adding runs the reset and then the post-reset step: the sprite's size, not the default's.
    RectTransform::SetSpriteLayoutQuery(&FakeSprite);
    s_SpriteAnswer = 1;
    GameObject* badge = MakeGameObject("Badge");
    EngineString error;
    auto* rect = static_cast<RectTransform*>(AddComponentChecked(*badge, 224, nullptr, &error));
    ASSERT_NE(rect, nullptr) << error.c_str();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(2, 1));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.25f, 0.25f));
    RectTransform::SetSpriteLayoutQuery(nullptr);
}

TEST_F(RectTransformTest, RemovalIsAnnouncedToTheSubtreeAndDrivenPropertiesReapplied)
{
    RectTransform::SetReapplyDrivenPropertiesFunction(&RecordReapply);
    s_Reapplied.clear();
    RectTransform* panel = MakeRect("Panel", nullptr, true);
    Transform* child = Make("Child", panel, true);
    MakeRect("Grandchild", child, true);
    EXPECT_EQ(s_Reapplied.size(), 4u); // one per awake: creation awakes twice
    TransformEvents().clear();
    s_Reapplied.clear();

    panel->Deactivate(1);
    EXPECT_EQ(Events("removed"), (Lines{"removed Panel", "removed Child", "removed Grandchild"}));
    EXPECT_EQ(s_Reapplied, std::vector<int32_t>{panel->GetInstanceID()});
    panel->Deactivate(0);
    EXPECT_EQ(Events("removed").size(), 3u);
    RectTransform::SetReapplyDrivenPropertiesFunction(nullptr);
}
}
