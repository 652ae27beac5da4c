#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioBehaviour, 180, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)

AudioBehaviour::AudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioBehaviour::~AudioBehaviour()
{
}

void AudioBehaviour::CleanupBeforeDestroy()
{
    m_PlayingNode.Unlink();
    m_ScheduledNode.Unlink();
    m_ListenerNode.Unlink();
    Super::CleanupBeforeDestroy();
}
