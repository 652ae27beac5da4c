#include "Runtime/BaseClasses/Transform/RectTransform.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(RectTransform, 224, "UI", false, &RectTransform::InitializeClass, nullptr, nullptr)

namespace
{
RectTransform::SpriteLayoutQuery* s_SpriteLayoutQuery = nullptr;
RectTransform::ReapplyDrivenPropertiesFunction* s_ReapplyDrivenProperties = nullptr;

constexpr int32_t kLayoutUlps = 10;

void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}
}

bool CompareApproximatelyUlps(float a, float b, int32_t ulps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    if ((ia < 0) != (ib < 0))
        return a == b;
    const int64_t difference = static_cast<int64_t>(ia) - static_cast<int64_t>(ib);
    return std::llabs(difference) <= ulps;
}

void RectTransform::RegisterMessageHandlers()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<RectTransform>(), kOnTransformChanged, &HandleTransformChanged,
                                                nullptr);
}

void RectTransform::InitializeClass()
{
    // Older data stored the anchored position as "m_Position".
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    // Messages are numbered before the class start-up; a start-up without them (tools, tests)
    // registers later through RegisterMessageHandlers.
    if (GetMessageHandler().GetMessageCount() > 0)
        RegisterMessageHandlers();
}

void RectTransform::SetSpriteLayoutQuery(SpriteLayoutQuery* query)
{
    s_SpriteLayoutQuery = query;
}

void RectTransform::SetReapplyDrivenPropertiesFunction(ReapplyDrivenPropertiesFunction* function)
{
    s_ReapplyDrivenProperties = function;
}

RectTransform::RectTransform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Transform(label, mode)
    , m_Rect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_AnchorMin(0.5f, 0.5f)
    , m_AnchorMax(0.5f, 0.5f)
    , m_AnchoredPosition(0.0f, 0.0f)
    , m_SizeDelta(100.0f, 100.0f)
    , m_Pivot(0.5f, 0.5f)
    , m_PositionPending(0)
    , m_RectDirty(1)
{
}

// ---- Object operations ------------------------------------------------------------------------------

void RectTransform::AwakeAfterLoad(int32_t mode)
{
    Transform::AwakeAfterLoad(mode);
    UpdateRect((mode & (1 | 4 | 8)) == 0);
    m_PositionPending = 0;
    ReapplyDrivenProperties();
}

void RectTransform::ResetToDefaults()
{
    Transform::ResetToDefaults();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = 1;
}

void RectTransform::ResetWithScripts()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || s_SpriteLayoutQuery == nullptr)
        return;
    SpriteLayout layout = {};
    const int32_t answer = s_SpriteLayoutQuery(*gameObject, layout);
    if (answer < 0)
        return;
    if (answer == 0)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    const Vector2f size(layout.rectWidth / layout.pixelsPerUnit, layout.rectHeight / layout.pixelsPerUnit);
    SetSizeDelta(size);
    if (size.x != 0.0f && size.y != 0.0f)
        SetPivot(Vector2f(-layout.boundsMin.x / size.x, -layout.boundsMin.y / size.y));
}

void RectTransform::Deactivate(int32_t mode)
{
    if (mode == 1)
    {
        MessageData none;
        SendMessageToHierarchy(kOnRectTransformRemoved, none);
    }
    ReapplyDrivenProperties();
}

void RectTransform::ReapplyDrivenProperties()
{
    if (s_ReapplyDrivenProperties != nullptr)
        s_ReapplyDrivenProperties(*this);
}

// ---- Layout -----------------------------------------------------------------------------------------

Vector3f RectTransform::GetLocalPositionForLayout() const
{
    TransformHierarchy* h = GetHierarchy();
    return h ? h->localTransforms[GetHierarchyIndex()].position : GetStagedPosition();
}

void RectTransform::SetLocalPositionForLayout(const Vector3f& position)
{
    if (TransformHierarchy* h = GetHierarchy())
        TransformHierarchy::SetLocalPositionWithoutNotification(*h, static_cast<int32_t>(GetHierarchyIndex()),
                                                                position);
    else
        SetStagedValues(position, GetStagedRotation(), GetStagedScale());
}

Rectf RectTransform::GetParentRect()
{
    Transform* parent = GetParent();
    if (parent != nullptr && parent->IsDerivedFrom<RectTransform>())
        return static_cast<RectTransform*>(parent)->GetRect();
    return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

Rectf RectTransform::GetParentRectInfo()
{
    const Rectf p = GetParentRect();
    const float minX = p.x + p.width * m_AnchorMin.x;
    const float minY = p.y + p.height * m_AnchorMin.y;
    const float cornerX = minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    const float cornerY = minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    const float width = (p.x + p.width * m_AnchorMax.x) - minX + m_SizeDelta.x;
    const float height = (p.y + p.height * m_AnchorMax.y) - minY + m_SizeDelta.y;
    return Rectf(cornerX, cornerY, width, height);
}

const Rectf& RectTransform::GetRect()
{
    if (m_RectDirty)
        UpdateRect(true);
    return m_Rect;
}

uint32_t RectTransform::RecomputeRectAndPosition()
{
    uint32_t changes = 0;
    const Vector3f local = GetLocalPositionForLayout();
    Rectf info = GetParentRectInfo();
    const Vector3f position(info.x + info.width * m_Pivot.x, info.y + info.height * m_Pivot.y, local.z);
    if (position != local)
    {
        SetLocalPositionForLayout(position);
        changes |= kLocalPositionChanged;
    }
    info = GetParentRectInfo();
    const Rectf rect(-info.width * m_Pivot.x, -info.height * m_Pivot.y, info.width, info.height);
    if (rect != m_Rect)
    {
        m_Rect = rect;
        changes |= kRectChanged;
    }
    m_RectDirty = 0;
    return changes;
}

void RectTransform::UpdateRect(bool sendMessages)
{
    const uint32_t changes = RecomputeRectAndPosition();
    if ((changes & kLocalPositionChanged) && sendMessages)
        SendTransformChanged(kChangedAfterLoad | kPositionChanged);
    if ((changes & kRectChanged) == 0)
        return;
    const int32_t selfID = GetInstanceID();
    for (int32_t i = 0; i < GetChildrenCount(); ++i)
    {
        Transform& child = GetChild(i);
        if (child.IsDerivedFrom<RectTransform>())
            static_cast<RectTransform&>(child).UpdateRect(sendMessages);
        if (Object::IDToPointer(selfID) != this)
            return;
    }
    if (sendMessages)
    {
        MessageData none;
        SendMessageAny(kOnRectTransformDimensionsChange, none);
    }
}

void RectTransform::SetLayoutValue(Vector2f& field, const Vector2f& value)
{
    if (CompareApproximatelyUlps(field.x, value.x, kLayoutUlps) &&
        CompareApproximatelyUlps(field.y, value.y, kLayoutUlps))
        return;
    field = value;
    UpdateRect(true);
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetLayoutValue(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetLayoutValue(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetLayoutValue(m_Pivot, value);
}

void RectTransform::GetSizeAndWorldPosition(Vector2f& outSize, Vector3f& outWorldPosition)
{
    const Rectf& rect = GetRect();
    outSize = Vector2f(rect.width, rect.height);
    outWorldPosition = GetPosition();
}

void RectTransform::SetSizeAndWorldPosition(const Vector3f& worldPosition, const Vector2f& size, bool sendMessages)
{
    const Rectf info = GetParentRectInfo();
    m_SizeDelta += Vector2f(size.x - info.width, size.y - info.height);
    RecomputeRectAndPosition();
    const Vector3f current = GetPosition();
    const Transform* frame = GetParent() ? GetParent() : this;
    const Matrix4x4f m = frame->GetWorldToLocalMatrix();
    const Vector3f d = worldPosition - current;
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRect(sendMessages);
}

void RectTransform::TakeLayoutFromLocalPosition()
{
    const Vector3f local = GetLocalPositionForLayout();
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    const Rectf info = GetParentRectInfo();
    m_AnchoredPosition =
        Vector2f(local.x - (info.x + info.width * m_Pivot.x), local.y - (info.y + info.height * m_Pivot.y));
    m_RectDirty = 1;
}

void RectTransform::OnTransformChanged(uint32_t flags)
{
    if (flags & kParentChanged)
    {
        UpdateRect(true);
        return;
    }
    if ((flags & (kChangedAfterLoad | kChildrenChangedRequest | kPositionChanged)) != kPositionChanged)
        return;
    // The transform was moved directly: the anchored position follows it.
    const Vector3f local = GetLocalPositionForLayout();
    const Rectf info = GetParentRectInfo();
    const float impliedX = info.x + info.width * m_Pivot.x;
    const float impliedY = info.y + info.height * m_Pivot.y;
    SetAnchoredPosition(Vector2f(m_AnchoredPosition.x + local.x - impliedX, m_AnchoredPosition.y + local.y - impliedY));
}

// ---- Serialization ----------------------------------------------------------------------------------

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if constexpr (TransferFunction::IsReading())
        m_RectDirty = 1;
}

IMPLEMENT_OBJECT_SERIALIZE(RectTransform)
