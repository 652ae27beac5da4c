#pragma once
// RectTransform: the transform of user-interface objects. Besides its transform values it holds a
// rectangle laid out against its parent's rectangle by two anchors (fractions of the parent
// rect), a pivot (fraction of its own rect), an anchored position and a size delta. Any change of
// these recomputes its rect and its local position, and its rect-transform children.
//
//     RectTransform& panel = *go->QueryComponent<RectTransform>();
//     panel.SetAnchorMin(Vector2f(0, 0));
//     panel.SetAnchorMax(Vector2f(1, 1));                 // stretch over the parent
//     panel.SetSizeDelta(Vector2f(-20, -20));             // 10 units margin on each side
//     Rectf r = panel.GetRect();                          // in the panel's own local space
//
// Values within 10 units in the last place of the current ones change nothing. Moving the
// transform with the plain transform setters moves its anchored position by the same amount.
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

class RectTransform : public Transform
{
    QUELLIN_OBJECT_CLASS(RectTransform, Transform)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Change bits of RecomputeRectAndPosition.
    enum
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2,
    };

    RectTransform(MemLabelIdentifier label, ObjectCreationMode mode);

    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    void ResetWithScripts() override;
    void Deactivate(int32_t mode) override;

    // The rect in the transform's own local space, brought up to date first.
    const Rectf& GetRect();
    Vector2f GetAnchorMin() const { return m_AnchorMin; }
    Vector2f GetAnchorMax() const { return m_AnchorMax; }
    Vector2f GetAnchoredPosition() const { return m_AnchoredPosition; }
    Vector2f GetSizeDelta() const { return m_SizeDelta; }
    Vector2f GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // Stores without any update (a Transform being replaced by a RectTransform).
    void SetAnchoredPositionRaw(const Vector2f& value) { m_AnchoredPosition = value; }
    bool IsRectDirty() const { return m_RectDirty != 0; }
    // Sets the anchored position so that the layout reproduces the current local position (a
    // plain transform's pose taken over by this one) and marks the rect for recomputation.
    void TakeLayoutFromLocalPosition();

    // Recomputes this rect and local position and, when the rect changed, the rect-transform
    // children; with `sendMessages`, the change messages go out.
    void UpdateRect(bool sendMessages);
    // kLocalPositionChanged | kRectChanged for what changed.
    uint32_t RecomputeRectAndPosition();
    // (lower-left corner x, y in the parent's space, width, height) of this rect.
    Rectf GetParentRectInfo();
    // Rect size and world position; the size and world position of a saved layout.
    void GetSizeAndWorldPosition(Vector2f& outSize, Vector3f& outWorldPosition);
    void SetSizeAndWorldPosition(const Vector3f& worldPosition, const Vector2f& size, bool sendMessages);

    // "OnTransformChanged" with the change flags.
    void OnTransformChanged(uint32_t flags);
    static void RegisterMessageHandlers();

    // What a sprite on the same game object tells ResetWithScripts.
    struct SpriteLayout
    {
        float rectWidth;  // pixels
        float rectHeight; // pixels
        float pixelsPerUnit;
        Vector2f boundsMin; // minimum corner of the sprite's local bounds
    };
    // Answers for a game object with a sprite renderer: -1 when it has none, 0 when its sprite
    // does not resolve, 1 with the layout filled. Installed by the sprite module.
    typedef int32_t SpriteLayoutQuery(GameObject& gameObject, SpriteLayout& outLayout);
    static void SetSpriteLayoutQuery(SpriteLayoutQuery* query);
    // Asks the script side to reapply the properties it drives; installed by the scripting module.
    typedef void ReapplyDrivenPropertiesFunction(RectTransform& transform);
    static void SetReapplyDrivenPropertiesFunction(ReapplyDrivenPropertiesFunction* function);

    static void InitializeClass();

private:
    // The parent's rect when the parent is a rect transform, else (0, 0, 0, 0).
    Rectf GetParentRect();
    // Stores and updates unless within 10 units in the last place of the current value.
    void SetLayoutValue(Vector2f& field, const Vector2f& value);
    void ReapplyDrivenProperties();
    Vector3f GetLocalPositionForLayout() const;
    void SetLocalPositionForLayout(const Vector3f& position);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    uint8_t m_PositionPending;
    uint8_t m_RectDirty;
};

// Two floats are approximately equal within `ulps` units in the last place (sign-magnitude);
// values of different sign only when they compare equal (+0 and −0).
bool CompareApproximatelyUlps(float a, float b, int32_t ulps);

void RegisterClass_RectTransform();
