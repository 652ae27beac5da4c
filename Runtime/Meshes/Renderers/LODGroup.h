#pragma once
// LODGroup (class 205): a game object's levels of detail. Each level names the renderers it
// shows and the screen-relative height down to which it is shown; while the group is enabled
// and active its record is in the level-of-detail manager and every camera's culling keeps only
// the renderers of the levels the camera selected.
//
//     {"class": "LODGroup", "m_Size": 2,
//      "m_LODs": [{"screenRelativeHeight": 0.5, "renderers": [{"renderer": "@scene:/Ship/High#MeshRenderer"}]},
//                 {"screenRelativeHeight": 0.1, "renderers": [{"renderer": "@scene:/Ship/Low#MeshRenderer"}]}]}
//
// Heights must decrease from level 0 and lie in (0, 1]; a group that breaks this is refused with
// an error and its renderers draw as if there were no group. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

class Renderer;

struct LODRenderer
{
    PPtr<Renderer> renderer;
    static const char* GetTypeString() { return "LODRenderer"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct LODLevel
{
    float screenRelativeHeight = 1.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<LODRenderer> renderers{kMemRenderer};
    static const char* GetTypeString() { return "LOD"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Behaviour
{
    QUELLIN_OBJECT_CLASS(LODGroup, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    LODGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LODGroup() override;

    void AwakeAfterLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const dynamic_array<LODLevel>& GetLODs() const { return m_LODs; }
    // Replaces the levels (refreshing the registration when the group is in the manager).
    void SetLODs(const dynamic_array<LODLevel>& levels);
    void SetSize(float size);
    float GetSize() const { return m_Size; }
    void SetLocalReferencePoint(const Vector3f& point);
    void SetFadeMode(int32_t mode) { m_FadeMode = mode; }
    int32_t GetFadeMode() const { return m_FadeMode; }
    void SetAnimateCrossFading(bool on) { m_AnimateCrossFading = on; }
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    // The index in the manager (0 while not registered).
    uint32_t GetManagerIndex() const { return m_ManagerIndex; }
    // The levels a renderer belongs to (bit i: level i).
    uint8_t GetRendererLODMask(const Renderer& renderer) const;
    // Recomputes the world reference point and size (the transform moved).
    void UpdateWorldPlacement();

    static void InitializeClass();

private:
    bool Validate() const;
    void Describe(struct LODGroupDescription& description, Vector3f& point, float& size) const;
    void Register();
    void Unregister();
    void ApplyRendererReferences(uint32_t index);

    Vector3f m_LocalReferencePoint;
    float m_Size;
    int32_t m_FadeMode;
    bool m_AnimateCrossFading;
    dynamic_array<LODLevel> m_LODs;
    uint32_t m_ManagerIndex;
};

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    transfer.Transfer(m_LODs, "m_LODs");
}

void RegisterClass_LODGroup();

// The clock (seconds) cameras' level selections are timed by; null restores the monotonic clock.
// A camera selects again only after a millisecond has passed.
void SetLODGroupClock(double (*clock)());
