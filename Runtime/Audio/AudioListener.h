#pragma once
// AudioListener (class 81): the ears of the scene. Every frame (or every fixed step when it moves
// with a rigid body) it hands its position, velocity and orientation to the audio kit as
// listener 0, and it puts the filter components of its game object on the kit's "FX_IgnoreVol"
// group, so they process everything that plays through the effects branch.
//
//     GameObject* ears = CreateGameObjectWithTransform("Ears");
//     ears->AddComponentInternal(NewObject<AudioListener>());   // enabled: joins the manager's list
//     // AudioManager::Update -> AudioListener::Update -> DoUpdate (position, velocity, axes)
//
// Several enabled listeners all write listener 0 in list order; the most recently enabled one
// wins and is the one sources measure their distance to. Main thread only.

#include <cstdint>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class AudioListener : public AudioBehaviour
{
    QUELLIN_OBJECT_CLASS(AudioListener, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum UpdateMode : uint32_t
    {
        kUpdateModeUnknown = 0,
        kUpdateModeFixed = 1,
        kUpdateModeFrame = 2,
    };

    AudioListener(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioListener() override;
    static void InitializeClass();

    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;

    // Position, velocity and axes to the kit; the low-pass filter's cutoff from its first key.
    void DoUpdate();
    // The object's filters go onto "FX_IgnoreVol" (script filters a source uses stay there).
    void ApplyFilters();
    // The kit units of the object's filters are released (the kit closes).
    void ReleaseFilterDSPs();

    const Vector3f& GetPosition() const { return m_PreviousPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    uint32_t GetUpdateModeValue() const { return m_UpdateMode; }

    // Fixed (1) when the object or an ancestor has a rigid body, else frame (2).
    static uint32_t GetUpdateMode(const GameObject& gameObject);
    // 1 / the active step (the fixed step inside a fixed update), 1 when the step is at most 1e-5.
    static float CurrentInverseDeltaTime();

private:
    Vector3f m_PreviousPosition = Vector3f(0, 0, 0);
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    uint32_t m_UpdateMode = kUpdateModeUnknown;
    Matrix4x4f m_WorldToLocal;
};

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RegisterClass_AudioListener();
