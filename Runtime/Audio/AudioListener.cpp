#include "Runtime/Audio/AudioListener.h"

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(AudioListener, 81, "", false, &AudioListener::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

namespace
{
// The class id of the 3D rigid body: audio finds it by class, without the physics module.
constexpr int32_t kRigidbodyClassID = 54;

void HandleDidAddComponent(Component* receiver, int32_t, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

// A direction normalised, or zero when it is too short to give one.
audiokit::Vector NormalisedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    if (length <= 0.00001f)
        return audiokit::Vector{0, 0, 0};
    return audiokit::Vector{v.x / length, v.y / length, v.z / length};
}
} // namespace

void AudioListener::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<AudioListener>(), kOnDidAddComponent, &HandleDidAddComponent,
                                                nullptr);
}

AudioListener::AudioListener(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_WorldToLocal.SetIdentity();
}

AudioListener::~AudioListener() = default;

uint32_t AudioListener::GetUpdateMode(const GameObject& gameObject)
{
    for (Transform* t = static_cast<Transform*>(gameObject.GetTransformComponent()); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner != nullptr && owner->FindComponentOfTypes(kRigidbodyClassID) != nullptr)
            return kUpdateModeFixed;
    }
    return kUpdateModeFrame;
}

float AudioListener::CurrentInverseDeltaTime()
{
    const float delta = GetGameClock().GetDeltaTime();
    return delta > 0.00001f ? 1.0f / delta : 1.0f;
}

void AudioListener::AddToManager()
{
    if (Transform* t = static_cast<Transform*>(GetGameObject().GetTransformComponent()))
        m_PreviousPosition = t->GetPosition();
    if (AudioManager* audio = GetAudioManagerPtr())
    {
        audio->RemoveListener(this);
        audio->AddListener(this);
    }
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->RemoveListener(this);
}

void AudioListener::Update()
{
    if (m_UpdateMode == kUpdateModeUnknown)
        m_UpdateMode = GetUpdateMode(GetGameObject());
    if (m_UpdateMode == kUpdateModeFrame)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_UpdateMode == kUpdateModeUnknown)
        m_UpdateMode = GetUpdateMode(GetGameObject());
    if (m_UpdateMode == kUpdateModeFixed)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* t = static_cast<Transform*>(GetGameObject().GetTransformComponent());
    if (t == nullptr)
        return;
    const Vector3f p = t->GetPosition();
    m_WorldToLocal = t->GetWorldToLocalMatrix();
    m_Velocity = (p - m_PreviousPosition) * CurrentInverseDeltaTime();
    // The axes through the whole matrix: a transform scaled to zero along one gives zero.
    const Matrix4x4f localToWorld = t->GetLocalToWorldMatrix();
    const audiokit::Vector forward = NormalisedOrZero(localToWorld.MultiplyVector3(Vector3f(0, 0, 1)));
    const audiokit::Vector up = NormalisedOrZero(localToWorld.MultiplyVector3(Vector3f(0, 1, 0)));
    AudioManager* audio = GetAudioManagerPtr();
    if (audio != nullptr && audio->GetFMODSystem() != nullptr)
    {
        const audiokit::Vector position{p.x, p.y, p.z};
        const audiokit::Vector velocity{m_Velocity.x, m_Velocity.y, m_Velocity.z};
        AUDIO_KIT_CALL(audio->GetFMODSystem()->set3DListenerAttributes(0, &position, &velocity, &forward, &up));
    }
    m_PreviousPosition = p;
    if (AudioLowPassFilter* lowPass = GetGameObject().QueryComponent<AudioLowPassFilter>())
        if (lowPass->GetDSP() != nullptr && lowPass->GetCustomLowpassLevelCurve().GetKeyCount() > 0)
            lowPass->SetCutoffParameter(
                AudioLowPassFilter::CutoffFromCurveValue(lowPass->GetCustomLowpassLevelCurve().GetKey(0).value));
}

void AudioListener::ApplyFilters()
{
    AudioManager* audio = GetAudioManagerPtr();
    if (audio == nullptr || audio->GetFMODSystem() == nullptr)
        return;
    ForEachFilterUnit(GetGameObject(), true, [this](audiokit::DSP* dsp, AudioCustomFilter* custom) {
        if (custom != nullptr)
        {
            if (custom->GetPlayingSource() != nullptr)
                return; // a source on this object plays it: it stays there
            custom->SetListener(this);
        }
        AUDIO_KIT_CALL(dsp->remove());
        AUDIO_KIT_CALL(GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    });
}

void AudioListener::ReleaseFilterDSPs()
{
    ReleaseFilterUnits(GetGameObject());
}
