#include "Runtime/Animation/Tests/AnimationFixture.h"

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"

AnimationClip* NewLegacyClip(const char* name, int32_t wrapMode)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(wrapMode);
    return clip;
}

void AddLinearPosition(AnimationClip& clip, const char* path, float t0, const Vector3f& from, float t1,
                       const Vector3f& to)
{
    const Vector3f slope = (to - from) / (t1 - t0);
    Vector3Curve& record = clip.AddPositionCurve(path);
    record.curve.AddKey(KeyedVector3Curve::Key(t0, from, slope, slope));
    record.curve.AddKey(KeyedVector3Curve::Key(t1, to, slope, slope));
}

void AddLinearFloat(AnimationClip& clip, const char* path, int32_t classID, const char* attribute, float t0, float v0,
                    float t1, float v1)
{
    const float slope = (v1 - v0) / (t1 - t0);
    FloatCurve& record = clip.AddFloatCurve(path, classID, attribute);
    record.curve.AddKey(Keyframe(t0, v0, slope, slope));
    record.curve.AddKey(Keyframe(t1, v1, slope, slope));
}

void Loaded(AnimationClip& clip)
{
    clip.AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
}

AnimationFixture::AnimationFixture() : root(CreateGameObjectWithTransform("Root"))
{
}

AnimationFixture::~AnimationFixture()
{
    DestroyObjectChecked(root, true);
    for (AnimationClip* clip : clips)
        DestroyObjectChecked(clip, true);
}

Transform& AnimationFixture::AddChild(const char* name, Transform* parent)
{
    GameObject* child = CreateGameObjectWithTransform(name);
    Transform& transform = *child->QueryComponent<Transform>();
    transform.SetParent(parent != nullptr ? parent : root->QueryComponent<Transform>());
    return transform;
}

AnimationClip& AnimationFixture::Clip(const char* name, int32_t wrapMode)
{
    clips.push_back(NewLegacyClip(name, wrapMode));
    return *clips.back();
}

Animation& AnimationFixture::Component(const std::vector<AnimationClip*>& list)
{
    if (animation == nullptr)
        animation = static_cast<Animation*>(AddComponentOfClass(*root, 111));
    dynamic_array<PPtr<AnimationClip>> references;
    for (AnimationClip* clip : list)
    {
        Loaded(*clip);
        references.push_back(PPtr<AnimationClip>(clip));
    }
    animation->SetClips(references);
    return *animation;
}

void AnimationFixture::UpdateAt(double time)
{
    clock.time = time;
    animation->UpdateAnimation(time);
}
