#include "Tools/ContentBuilder/ClipSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>

#include <rapidjson/document.h>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/MuscleSpace.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/AnimationBaker/AnimationBaker.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"

namespace fs = std::filesystem;

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
const int32_t kAnimatorClassID = 95;

// Keys as time plus N components, read from [[t, v0, ...], ...] in time order.
template<int N>
struct SourceKey
{
    float time;
    float value[N];
};

template<int N>
std::string ReadKeys(const JsonValue& list, const std::string& where, std::vector<SourceKey<N>>& out)
{
    if (!list.IsArray() || list.Size() == 0)
        return where + ": expected a non-empty array of keys";
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const JsonValue& key = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!key.IsArray() || key.Size() != N + 1)
            return at + ": expected [time, " + std::to_string(N) + (N == 1 ? " value]" : " values]");
        SourceKey<N> k;
        for (int c = 0; c <= N; ++c)
        {
            if (!key[c].IsNumber())
                return at + ": expected numbers";
            (c == 0 ? k.time : k.value[c - 1]) = key[c].GetFloat();
        }
        if (!std::isfinite(k.time) || (!out.empty() && !(k.time > out.back().time)))
            return at + ": key times must be finite and rise";
        out.push_back(k);
    }
    return std::string();
}

enum Tangents
{
    kLinear,
    kSmooth,
    kConstant,
};

// Slopes of key i for component c under the tangent rule.
template<int N>
void Slopes(const std::vector<SourceKey<N>>& keys, size_t i, int c, Tangents tangents, float& in, float& out)
{
    auto segment = [&](size_t a) {
        return (keys[a + 1].value[c] - keys[a].value[c]) / (keys[a + 1].time - keys[a].time);
    };
    const size_t n = keys.size();
    if (n < 2)
    {
        in = out = 0.0f;
        return;
    }
    if (tangents == kConstant)
    {
        in = out = kInfinity;
        return;
    }
    const float left = i > 0 ? segment(i - 1) : segment(0);
    const float right = i + 1 < n ? segment(i) : segment(n - 2);
    if (tangents == kSmooth && i > 0 && i + 1 < n)
        in = out = (keys[i + 1].value[c] - keys[i - 1].value[c]) / (keys[i + 1].time - keys[i - 1].time);
    else
    {
        in = left;
        out = right;
    }
}

template<int N, class Curve>
void FillVectorCurve(Curve& curve, const std::vector<SourceKey<N>>& keys, Tangents tangents)
{
    for (size_t i = 0; i < keys.size(); ++i)
    {
        typename Curve::Key key;
        key.time = keys[i].time;
        for (int c = 0; c < N; ++c)
        {
            key.value[c] = keys[i].value[c];
            Slopes(keys, i, c, tangents, key.inSlope[c], key.outSlope[c]);
        }
        curve.AddKey(key);
    }
}

std::string ReadString(const JsonValue& object, const char* name, const std::string& where, std::string& out,
                       bool required)
{
    auto member = object.FindMember(name);
    if (member == object.MemberEnd())
        return required ? where + "." + name + ": missing" : std::string();
    if (!member->value.IsString())
        return where + "." + name + ": expected a text";
    out.assign(member->value.GetString(), member->value.GetStringLength());
    return std::string();
}

std::string ReadNumber(const JsonValue& object, const char* name, const std::string& where, float& out)
{
    auto member = object.FindMember(name);
    if (member == object.MemberEnd())
        return std::string();
    if (!member->value.IsNumber())
        return where + "." + name + ": expected a number";
    out = member->value.GetFloat();
    return std::string();
}

std::string ReadWrapMode(const JsonValue& value, const std::string& where, int32_t& out)
{
    static const struct
    {
        const char* name;
        int32_t mode;
    } kModes[] = {{"default", kWrapDefault}, {"clamp", kWrapClamp},       {"once", kWrapClamp},
                  {"loop", kWrapLoop},       {"pingpong", kWrapPingPong}, {"clampforever", kWrapClampHold}};
    if (value.IsInt())
        out = value.GetInt();
    else if (value.IsString())
    {
        for (const auto& mode : kModes)
            if (std::strcmp(value.GetString(), mode.name) == 0)
            {
                out = mode.mode;
                return std::string();
            }
        return where + ": unknown wrap mode " + QuoteForMessage(value.GetString());
    }
    else
        return where + ": expected a wrap mode name or number";
    if (out != kWrapDefault && out != kWrapClamp && out != kWrapLoop && out != kWrapPingPong && out != kWrapClampHold)
        return where + ": " + std::to_string(out) + " is not a wrap mode (0, 1, 2, 4, 8)";
    return std::string();
}

// An object-reference curve: "objects": [[time, "@asset:<name>"], ...], times rising, on a class
// and attribute ("SpriteRenderer" / "m_Sprite", "MeshRenderer" / "m_Materials.Array.data[0]").
std::string ReadObjectCurve(AnimationClip& clip, const JsonValue& entry, const JsonValue& list, const std::string& path,
                            const std::string& className, const std::string& attribute, const std::string& where)
{
    const std::string at = where + ".objects";
    if (entry.HasMember("keys") || entry.HasMember("property") || entry.HasMember("tangents"))
        return where + ": a curve of objects has no keys, property or tangents";
    if (className.empty() || attribute.empty())
        return where + ": a curve of objects names a class and an attribute";
    const int32_t classID = TypeManager::Get().ClassNameToClassID(className.c_str());
    if (classID < 0)
        return where + ".class: no class " + QuoteForMessage(className);
    if (!list.IsArray() || list.Size() == 0)
        return at + ": expected a non-empty array of [time, \"@asset:<name>\"]";
    const AssetReferenceResolver* resolve = CurrentAssetReferenceResolver();
    PPtrCurve record;
    record.path = path.c_str();
    record.attribute = attribute.c_str();
    record.classID = classID;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const JsonValue& key = list[i];
        const std::string keyAt = at + "[" + std::to_string(i) + "]";
        if (!key.IsArray() || key.Size() != 2 || !key[0].IsNumber() || !key[1].IsString())
            return keyAt + ": expected [time, \"@asset:<name>\"]";
        const float time = key[0].GetFloat();
        if (!std::isfinite(time) || (!record.curve.empty() && !(time > record.curve.back().time)))
            return keyAt + ": key times must be finite and rise";
        int32_t instanceID = 0;
        std::string reason = "the clips are built without the build's assets";
        if (resolve == nullptr || !(*resolve)(key[1].GetString(), "Object", instanceID, reason))
            return keyAt + ": " + reason;
        record.curve.push_back(PPtrKeyframe{time, PPtr<Object>(instanceID)});
    }
    clip.GetPPtrCurves().push_back(record);
    return std::string();
}

std::string ReadCurve(AnimationClip& clip, const JsonValue& entry, const std::string& where)
{
    if (!entry.IsObject())
        return where + ": expected an object";
    for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
    {
        static const char* const kMembers[] = {"path", "property", "class", "attribute", "keys", "tangents", "objects"};
        if (std::none_of(std::begin(kMembers), std::end(kMembers),
                         [&](const char* name) { return std::strcmp(name, member->name.GetString()) == 0; }))
            return where + "." + member->name.GetString() + ": no such member of a curve";
    }
    std::string path, property, className, attribute, tangentText = "linear";
    for (std::string error :
         {ReadString(entry, "path", where, path, false), ReadString(entry, "property", where, property, false),
          ReadString(entry, "class", where, className, false), ReadString(entry, "attribute", where, attribute, false),
          ReadString(entry, "tangents", where, tangentText, false)})
        if (!error.empty())
            return error;
    Tangents tangents = kLinear;
    if (tangentText == "smooth")
        tangents = kSmooth;
    else if (tangentText == "constant")
        tangents = kConstant;
    else if (tangentText != "linear")
        return where + ".tangents: expected linear, smooth or constant";
    auto objects = entry.FindMember("objects");
    if (objects != entry.MemberEnd())
        return ReadObjectCurve(clip, entry, objects->value, path, className, attribute, where);
    auto keys = entry.FindMember("keys");
    if (keys == entry.MemberEnd())
        return where + ".keys: missing";
    const std::string keysWhere = where + ".keys";
    if (!property.empty())
    {
        if (!className.empty() || !attribute.empty())
            return where + ": a curve names either a property or a class and attribute";
        if (property == "rotation")
        {
            std::vector<SourceKey<4>> source;
            if (std::string error = ReadKeys(keys->value, keysWhere, source); !error.empty())
                return error;
            FillVectorCurve<4, KeyedQuaternionCurve>(clip.AddRotationCurve(path.c_str()).curve, source, tangents);
            return std::string();
        }
        Vector3Curve* record = nullptr;
        if (property == "position")
            record = &clip.AddPositionCurve(path.c_str());
        else if (property == "euler")
            record = &clip.AddEulerCurve(path.c_str());
        else if (property == "scale")
            record = &clip.AddScaleCurve(path.c_str());
        else
            return where + ".property: expected position, rotation, euler or scale";
        std::vector<SourceKey<3>> source;
        if (std::string error = ReadKeys(keys->value, keysWhere, source); !error.empty())
            return error;
        FillVectorCurve<3, KeyedVector3Curve>(record->curve, source, tangents);
        return std::string();
    }
    if (className.empty() || attribute.empty())
        return where + ": a curve names a property, or a class and an attribute";
    if (className == "Animator")
    {
        // A humanoid or root-motion curve: it feeds one of the clip constant's 155 slots.
        torvik::InitializeRootMotionBindingNames();
        if (torvik::FindHumanBindingIndex(CRC32(attribute.c_str())) < 0)
            return where + ".attribute: " + QuoteForMessage(attribute) +
                   " is not a root-motion, goal, muscle, finger or translation name";
        std::vector<SourceKey<1>> source;
        if (std::string error = ReadKeys(keys->value, keysWhere, source); !error.empty())
            return error;
        FloatCurve& record = clip.AddFloatCurve(path.c_str(), kAnimatorClassID, attribute.c_str());
        for (size_t i = 0; i < source.size(); ++i)
        {
            Keyframe key(source[i].time, source[i].value[0]);
            Slopes(source, i, 0, tangents, key.inSlope, key.outSlope);
            record.curve.AddKey(key);
        }
        return std::string();
    }
    const int32_t classID = TypeManager::Get().ClassNameToClassID(className.c_str());
    if (classID < 0)
        return where + ".class: no class " + QuoteForMessage(className);
    // Material values are animated on the renderer that draws them: "[n]._Name.r" through the
    // renderer's material (class 21), "material._Name.r" through the renderer's own property sheet.
    const bool material = (className == "Renderer" || className == "MeshRenderer" || className == "Material") &&
                          attribute.rfind("material.", 0) != 0;
    std::vector<SourceKey<1>> source;
    if (std::string error = ReadKeys(keys->value, keysWhere, source); !error.empty())
        return error;
    const int32_t rendererClassID =
        className == "Material" ? TypeManager::Get().ClassNameToClassID("Renderer") : classID;
    FloatCurve& record = clip.AddFloatCurve(path.c_str(), material ? 21 : rendererClassID, attribute.c_str());
    for (size_t i = 0; i < source.size(); ++i)
    {
        Keyframe key(source[i].time, source[i].value[0]);
        Slopes(source, i, 0, tangents, key.inSlope, key.outSlope);
        record.curve.AddKey(key);
    }
    return std::string();
}

std::string ReadEvent(AnimationClip& clip, const JsonValue& entry, const std::string& where)
{
    if (!entry.IsObject())
        return where + ": expected an object";
    AnimationEvent event;
    std::string function, data;
    float floatParameter = 0.0f, time = 0.0f, intParameter = 0.0f;
    if (!entry.HasMember("time"))
        return where + ".time: missing";
    for (std::string error :
         {ReadNumber(entry, "time", where, time), ReadString(entry, "function", where, function, true),
          ReadString(entry, "string", where, data, false), ReadNumber(entry, "float", where, floatParameter),
          ReadNumber(entry, "int", where, intParameter)})
        if (!error.empty())
            return error;
    for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
    {
        static const char* const kMembers[] = {"time", "function", "string", "float", "int"};
        if (std::none_of(std::begin(kMembers), std::end(kMembers),
                         [&](const char* name) { return std::strcmp(name, member->name.GetString()) == 0; }))
            return where + "." + member->name.GetString() + ": no such member of an event";
    }
    if (!std::isfinite(time))
        return where + ".time: expected a finite time";
    event.time = time;
    event.functionName = function.c_str();
    event.data = data.c_str();
    event.floatParameter = floatParameter;
    event.intParameter = static_cast<int32_t>(intParameter);
    clip.AddEvent(event);
    return std::string();
}
// Passes every request on and adds up the bump layout of what was asked for, so that the stored
// size of the baked constant reserves all of its parts in one block when the clip is read.
class CountingAllocator : public torvik::memory::Allocator
{
public:
    explicit CountingAllocator(torvik::memory::Allocator& target) : m_Target(target) {}
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        used = (used + alignment - 1) / alignment * alignment + size;
        return m_Target.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override { m_Target.Deallocate(pointer); }

    uint64_t used = 0;

private:
    torvik::memory::Allocator& m_Target;
};

// One float curve per component of a keyed vector or rotation curve.
template<class Curve>
void SplitComponents(const Curve& source, int components, std::deque<AnimationCurve>& parts,
                     AnimationClipBakeGroup& group)
{
    for (int c = 0; c < components; ++c)
    {
        AnimationCurve& part = parts.emplace_back();
        part.SetPreInfinityCode(source.GetPreInfinityCode());
        part.SetPostInfinityCode(source.GetPostInfinityCode());
        for (int k = 0; k < source.GetKeyCount(); ++k)
        {
            const auto& key = source.GetKey(k);
            Keyframe frame(key.time, (&key.value.x)[c]);
            frame.inSlope = (&key.inSlope.x)[c];
            frame.outSlope = (&key.outSlope.x)[c];
            part.AddKey(frame);
        }
        group.curves.push_back(&part);
    }
}

// A clip the Animator plays: its curves baked into the clip constant, one generic binding per
// curve group in the order of the constant's value bindings (positions, rotations, scales, float
// properties, object references), and the objects of the object-reference curves, whose curves
// hold indices into that list.
std::string BakeClipConstant(AnimationClip& clip, const std::string& where)
{
    if (!clip.GetEulerCurves().empty())
        return where + ": curves: a clip that is not legacy takes rotations as \"rotation\" quaternions, not \"euler\"";
    for (const FloatCurve& curve : clip.GetFloatCurves())
        if (curve.classID == 21)
            return where +
                   ": curves: a clip that is not legacy animates material values as \"material.<name>\" or "
                   "\"material.<name>.<r, g, b, a, x, y, z or w>\", not " +
                   QuoteForMessage(curve.attribute.c_str());
    AnimationClipBindingConstant& bindings = clip.GetBindingConstant();
    bindings.genericBindings.clear();
    bindings.pptrCurveMapping.clear();
    std::deque<AnimationCurve> parts;
    std::vector<AnimationClipBakeGroup> groups;

    auto addTransform = [&](const EngineString& path, uint32_t attribute, uint32_t type) -> AnimationClipBakeGroup& {
        GenericBinding binding;
        binding.path = CRC32(path.c_str());
        binding.attribute = attribute;
        binding.classID = 4;
        bindings.genericBindings.push_back(binding);
        AnimationClipBakeGroup& group = groups.emplace_back();
        group.id = binding.path;
        group.type = type;
        return group;
    };
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        SplitComponents(curve.curve, 3, parts, addTransform(curve.path, 1, torvik::kPositionType));
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        SplitComponents(curve.curve, 4, parts, addTransform(curve.path, 2, torvik::kQuaternionType));
    for (const Vector3Curve& curve : clip.GetScaleCurves())
        SplitComponents(curve.curve, 3, parts, addTransform(curve.path, 3, torvik::kScaleType));
    for (const FloatCurve& curve : clip.GetFloatCurves())
    {
        if (curve.classID == kAnimatorClassID)
        {
            // Slot only: the constant's index array finds it, no generic binding does.
            AnimationClipBakeGroup& group = groups.emplace_back();
            group.curves.push_back(&curve.curve);
            group.attributeNames.push_back(curve.attribute.c_str());
            continue;
        }
        const GenericBinding binding = AnimationBindingRegistry::CreateGenericBinding(
            curve.path.c_str(), curve.classID, 0, curve.attribute.c_str(), false);
        bindings.genericBindings.push_back(binding);
        AnimationClipBakeGroup& group = groups.emplace_back();
        group.id = binding.attribute;
        group.type = torvik::kFloatType;
        group.curves.push_back(&curve.curve);
        group.attributeNames.push_back(curve.attribute.c_str());
    }
    for (const PPtrCurve& curve : clip.GetPPtrCurves())
    {
        const GenericBinding binding = AnimationBindingRegistry::CreateGenericBinding(curve.path.c_str(), curve.classID,
                                                                                      0, curve.attribute.c_str(), true);
        bindings.genericBindings.push_back(binding);
        AnimationClipBakeGroup& group = groups.emplace_back();
        group.id = binding.attribute;
        group.type = torvik::kIntType;
        AnimationCurve& steps = parts.emplace_back();
        for (const PPtrKeyframe& key : curve.curve)
        {
            size_t index = 0;
            while (index < bindings.pptrCurveMapping.size() &&
                   bindings.pptrCurveMapping[index].GetInstanceID() != key.value.GetInstanceID())
                ++index;
            if (index == bindings.pptrCurveMapping.size())
                bindings.pptrCurveMapping.push_back(key.value);
            Keyframe frame(key.time, float(index));
            frame.inSlope = frame.outSlope = kInfinity; // held until the next key
            steps.AddKey(frame);
        }
        group.curves.push_back(&steps);
    }
    if (groups.empty())
        return std::string();

    AnimationClipBakeSettings settings;
    settings.loopTime = clip.GetWrapMode() == kWrapLoop;
    CountingAllocator counting(clip.GetClipAllocator());
    torvik::ClipMuscleConstant* baked = BakeAnimationClip(groups, settings, counting, nullptr);
    if (baked == nullptr)
        return where + ": curves: the clip could not be baked";
    clip.SetMuscleClip(baked, static_cast<uint32_t>(counting.used));
    return std::string();
}
} // namespace

std::string FillClipFromJsonText(AnimationClip& clip, const std::string& text, const std::string& where,
                                 std::string* avatar)
{
    JsonReadTransfer document(text.data(), text.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
    if (document.GetParseError() != 0)
        return where + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
               GetJsonParseErrorText(document.GetParseError());
    const JsonValue& root = document.GetDocument();
    if (!root.IsObject())
        return where + ": the source must be one JSON object";
    clip.SetLegacy(true);
    for (auto member = root.MemberBegin(); member != root.MemberEnd(); ++member)
    {
        const std::string name(member->name.GetString(), member->name.GetStringLength());
        const std::string at = where + ": " + name;
        const JsonValue& value = member->value;
        if (name == "legacy")
        {
            if (!value.IsBool())
                return at + ": expected true or false";
            clip.SetLegacy(value.GetBool());
        }
        else if (name == "compressed")
        {
            if (!value.IsBool())
                return at + ": expected true or false";
            clip.SetCompressed(value.GetBool());
        }
        else if (name == "sampleRate")
        {
            if (!value.IsNumber() || !(value.GetFloat() > 0.0f))
                return at + ": expected a positive number";
            clip.SetSampleRate(value.GetFloat());
        }
        else if (name == "wrapMode")
        {
            int32_t mode = 0;
            if (std::string error = ReadWrapMode(value, at, mode); !error.empty())
                return error;
            clip.SetWrapMode(mode);
        }
        else if (name == "curves" || name == "events")
        {
            if (!value.IsArray())
                return at + ": expected an array";
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            {
                const std::string entry = at + "[" + std::to_string(i) + "]";
                std::string error =
                    name == "curves" ? ReadCurve(clip, value[i], entry) : ReadEvent(clip, value[i], entry);
                if (!error.empty())
                    return error;
            }
        }
        else if (name == "avatar")
        {
            const std::string prefix = "@asset:avatars/";
            if (!value.IsString() || std::strncmp(value.GetString(), prefix.c_str(), prefix.size()) != 0)
                return at + ": expected an avatar of the build (\"@asset:avatars/Mannequin\")";
            if (avatar != nullptr)
                *avatar = value.GetString() + std::strlen("@asset:");
        }
        else
            return at + ": no such member of a clip (legacy, wrapMode, sampleRate, compressed, curves, events, avatar)";
    }
    const bool humanCurves = std::any_of(clip.GetFloatCurves().begin(), clip.GetFloatCurves().end(),
                                         [](const FloatCurve& curve) { return curve.classID == kAnimatorClassID; });
    if (humanCurves && clip.IsLegacy())
        return where + ": curves: \"Animator\" curves belong to a clip that is not legacy (\"legacy\": false)";
    if (root.HasMember("avatar") && clip.IsLegacy())
        return where + ": avatar: only a clip that is not legacy names an avatar";
    if (!clip.IsLegacy())
        if (std::string error = BakeClipConstant(clip, where); !error.empty())
            return error;
    clip.AwakeAfterLoad(kAwakeFromLoadDefault);
    return std::string();
}

std::string CollectClips(const fs::path& folder, std::vector<ClipAsset>& out)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        ClipAsset asset;
        asset.where = CutForMessage(source.string());
        asset.name = "clips/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::string text;
        if (!ReadFile(source, text))
            return asset.where + ": cannot be read";
        asset.clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        out.push_back(asset);
        asset.clip->SetName(source.stem().string().c_str());
        if (std::string error = FillClipFromJsonText(*asset.clip, text, asset.where, &out.back().avatar);
            !error.empty())
            return error;
    }
    return std::string();
}

std::string DescribeStoredClip(int32_t classID, const std::vector<uint8_t>& bytes)
{
    if (classID != TypeOf<AnimationClip>()->persistentTypeID)
        return std::string();
    auto* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    std::string text;
    if (ReadObjectFromMemory(*clip, stored, kReadWriteFromSerializedFile))
    {
        char line[256];
        const torvik::ClipMuscleConstant* constant = clip->GetMuscleClip();
        const torvik::Clip* parts = constant != nullptr ? constant->m_Clip.Get() : nullptr;
        if (parts == nullptr)
            std::snprintf(line, sizeof line, "    clip %s: %s, no baked constant\n", clip->GetName(),
                          clip->IsLegacy() ? "legacy" : "not legacy");
        else
            std::snprintf(
                line, sizeof line,
                "    clip %s: %s, baked constant of %u bytes: %u curves (%u streamed, %u dense, %u constant), "
                "%.3f to %.3f s\n",
                clip->GetName(), clip->IsLegacy() ? "legacy" : "not legacy", clip->GetMuscleClipSize(),
                torvik::GetClipCurveCount(*parts), parts->m_StreamedClip.curveCount, parts->m_DenseClip.m_CurveCount,
                parts->m_ConstantClip.dataSize, constant->m_StartTime, constant->m_StopTime);
        text = line;
        if (constant != nullptr)
        {
            // Curves the constant's index array finds: root motion and root, goals, muscles,
            // fingers, translation offsets.
            const int32_t first[] = {0, 14, 42, 94, 134, 155};
            int counts[5] = {0, 0, 0, 0, 0};
            for (int part = 0; part < 5; ++part)
                for (int32_t slot = first[part]; slot < first[part + 1]; ++slot)
                    counts[part] += constant->m_IndexArray[slot] != -1 ? 1 : 0;
            if (counts[0] + counts[1] + counts[2] + counts[3] + counts[4] > 0)
            {
                std::snprintf(line, sizeof line,
                              "      human slots: %d root, %d goal, %d muscle, %d finger, %d offset curves\n",
                              counts[0], counts[1], counts[2], counts[3], counts[4]);
                text += line;
            }
            if (counts[1] > 0)
            {
                const torvik::float3 l = constant->m_LeftFootStartX.t, r = constant->m_RightFootStartX.t;
                std::snprintf(line, sizeof line, "      feet start at (%.3f, %.3f, %.3f) and (%.3f, %.3f, %.3f)\n", l.x,
                              l.y, l.z, r.x, r.y, r.z);
                text += line;
            }
        }
        const AnimationClipBindingConstant& bindings = clip->GetBindingConstant();
        for (size_t i = 0; i < bindings.genericBindings.size(); ++i)
        {
            const GenericBinding& b = bindings.genericBindings[i];
            std::snprintf(line, sizeof line,
                          "      binding %zu: path %08x, attribute %08x, class %u, custom type %u%s\n", i, b.path,
                          b.attribute, unsigned(b.classID), unsigned(b.customType),
                          b.isPPtrCurve != 0 ? ", object references" : "");
            text += line;
        }
        if (!bindings.pptrCurveMapping.empty())
            text +=
                "      " + std::to_string(bindings.pptrCurveMapping.size()) + " objects for object-reference curves\n";
    }
    Object::Destroy(clip);
    return text;
}

namespace
{
std::string BuildClips(ContentBuild& build)
{
    std::vector<ClipAsset> clips;
    // Object-reference curves name the assets the kinds before this one made.
    AssetReferenceScope resolving(
        [&](const std::string& text, const std::string& className, int32_t& instanceID, std::string& reason) {
            Object* found = nullptr;
            const bool ok = ResolveAssetReferenceText([&](const std::string& asset) { return build.FindAsset(asset); },
                                                      text, className, found, reason);
            instanceID = found != nullptr ? found->GetInstanceID() : 0;
            return ok;
        });
    const std::string error = CollectClips(build.source / "clips", clips);
    for (const ClipAsset& clip : clips)
        build.Own(clip.clip);
    if (!error.empty())
        return error;
    for (const ClipAsset& clip : clips)
    {
        build.AddAsset(clip.name, *clip.clip);
        if (!clip.avatar.empty())
            build.humanoidClips.push_back({clip.clip, clip.avatar, clip.where});
    }
    return std::string();
}
} // namespace

namespace
{
// The goal curves of a humanoid clip over its avatar: at each sample of the clip's range its
// pose is retargeted onto the avatar's human skeleton, and the four goal bones' transforms (the
// bone frames relative to the body root the root curves give at that time, in human scale; the
// feet moved forward by their length, which the retargeting takes back) become slots 14-41.
std::string MakeGoalCurves(AnimationClip& clip, const Avatar& avatar, const std::string& where)
{
    using namespace torvik;
    if (!avatar.IsHuman())
        return where + ": avatar: " + QuoteForMessage(avatar.GetName()) + " is not humanoid";
    for (const FloatCurve& curve : clip.GetFloatCurves())
    {
        const int32_t slot = FindHumanBindingIndex(CRC32(curve.attribute.c_str()));
        if (curve.classID == kAnimatorClassID && slot >= 14 && slot < 42)
            return where +
                   ": curves: the goal curves of a clip that names an avatar are made from the avatar, not "
                   "authored (" +
                   QuoteForMessage(curve.attribute.c_str()) + ")";
    }
    const Human& human = *avatar.GetConstant()->m_Human;
    const Skeleton* skeleton = human.m_Skeleton.Get();
    memory::ChainedAllocator scratch(8192);
    SkeletonPose* local = CreateSkeletonPose(skeleton, scratch);
    SkeletonPose* global = CreateSkeletonPose(skeleton, scratch);

    struct Slot
    {
        const AnimationCurve* curve;
        int32_t slot;
    };
    std::vector<Slot> slots;
    for (const FloatCurve& curve : clip.GetFloatCurves())
        if (curve.classID == kAnimatorClassID)
            slots.push_back({&curve.curve, FindHumanBindingIndex(CRC32(curve.attribute.c_str()))});
    const std::pair<float, float> range = clip.GetRange();
    const float duration = range.second - range.first;
    const int count = std::max(2, int(std::floor(duration * clip.GetSampleRate() + 0.5f)) + 1);

    static const int32_t kGoalBones[4] = {human::kLeftFoot, human::kRightFoot, human::kLeftHand, human::kRightHand};
    std::vector<Keyframe> keys[4][7];
    xform first[2];
    float4 previous[4] = {quatIdentity(), quatIdentity(), quatIdentity(), quatIdentity()};
    for (int i = 0; i < count; ++i)
    {
        const float t = range.first + duration * float(i) / float(count - 1);
        HumanPose pose, working;
        HumanPoseInit(pose);
        HumanPoseInit(working);
        float4 rootQ(0, 0, 0, 0);
        bool hasRootQ = false;
        for (const Slot& s : slots)
        {
            const float v = s.curve->EvaluateClamp(t);
            if (s.slot >= 7 && s.slot < 10)
                (&pose.m_RootX.t.x)[s.slot - 7] = v;
            else if (s.slot >= 10 && s.slot < 14)
            {
                (&rootQ.x)[s.slot - 10] = v;
                hasRootQ = true;
            }
            else if (s.slot >= 42 && s.slot < 94)
                pose.m_DoFArray[s.slot - 42] = v;
            else if (s.slot >= 94 && s.slot < 114)
                pose.m_LeftHandPose.m_DoFArray[s.slot - 94] = v;
            else if (s.slot >= 114 && s.slot < 134)
                pose.m_RightHandPose.m_DoFArray[s.slot - 114] = v;
            else if (s.slot >= 134 && s.slot < 155)
                (&pose.m_TDoFArray[(s.slot - 134) / 3].x)[(s.slot - 134) % 3] = v;
        }
        if (hasRootQ)
            pose.m_RootX.q = normalize(rootQ);
        RetargetToSkeleton(human, pose, nullptr, xform(), working, *local, *global);
        SkeletonPoseComputeGlobal(skeleton, local, global);
        for (int g = 0; g < 4; ++g)
        {
            const int32_t node = human.BoneNode(kGoalBones[g]);
            xform goal;
            if (node != -1)
            {
                goal.q = normalize(quatMul(global->m_X[node].q, NodePostQ(skeleton, node)));
                goal.t = global->m_X[node].t;
                const Axes* axes = NodeAxes(skeleton, node);
                if (g < 2 && axes != nullptr)
                    goal.t = goal.t + quatMulVec(goal.q, float3(axes->m_Length, 0, 0));
                goal.t = goal.t * (1.0f / human.m_Scale);
                // The player puts a clip's goals on its body root (the root curves' transform).
                const float4 inverse = quatConj(pose.m_RootX.q);
                goal.t = quatMulVec(inverse, goal.t - pose.m_RootX.t);
                goal.q = normalize(quatMul(inverse, goal.q));
            }
            if (dot(goal.q, previous[g]) < 0.0f)
                goal.q = goal.q * -1.0f; // one hemisphere, so the curves do not jump
            previous[g] = goal.q;
            if (i == 0 && g < 2)
                first[g] = goal;
            const float values[7] = {goal.t.x, goal.t.y, goal.t.z, goal.q.x, goal.q.y, goal.q.z, goal.q.w};
            for (int c = 0; c < 7; ++c)
                keys[g][c].push_back(Keyframe(t, values[c]));
        }
    }
    for (int g = 0; g < 4; ++g)
        for (int c = 0; c < 7; ++c)
        {
            std::vector<Keyframe>& list = keys[g][c];
            FloatCurve& record = clip.AddFloatCurve("", kAnimatorClassID, GetRootMotionBindingName(14 + 7 * g + c));
            for (size_t k = 0; k < list.size(); ++k)
            {
                // Straight segments between the samples.
                const size_t a = k == 0 ? 0 : k - 1, b = k + 1 < list.size() ? k + 1 : k;
                list[k].inSlope = k == 0 ? 0.0f : (list[k].value - list[a].value) / (list[k].time - list[a].time);
                list[k].outSlope = b == k ? 0.0f : (list[b].value - list[k].value) / (list[b].time - list[k].time);
                if (k == 0)
                    list[k].inSlope = list[k].outSlope;
                if (b == k)
                    list[k].outSlope = list[k].inSlope;
                record.curve.AddKey(list[k]);
            }
        }
    if (std::string error = BakeClipConstant(clip, where); !error.empty())
        return error;
    if (ClipMuscleConstant* constant = clip.GetStoredMuscleClip())
    {
        constant->m_LeftFootStartX = first[0];
        constant->m_RightFootStartX = first[1];
    }
    clip.AwakeAfterLoad(kAwakeFromLoadDefault);
    return std::string();
}

std::string BuildClipGoals(ContentBuild& build)
{
    for (const ContentBuild::HumanoidClip& pending : build.humanoidClips)
    {
        Object* found = build.FindAsset(pending.avatar);
        Avatar* avatar =
            found != nullptr && found->GetType() == TypeOf<Avatar>() ? static_cast<Avatar*>(found) : nullptr;
        if (avatar == nullptr)
            return pending.where + ": avatar: the build has no avatar " + QuoteForMessage(pending.avatar);
        if (std::string error = MakeGoalCurves(*pending.clip, *avatar, pending.where); !error.empty())
            return error;
    }
    return std::string();
}
} // namespace

ContentKind ClipGoalsKind()
{
    return {"clip-goals",
            "clips/**/*.json that name an \"avatar\"",
            "the goal curves (slots 14-41) of those clips, baked with the rest",
            "the avatar is a humanoid avatar of the build; goal curves are not authored",
            "a humanoid clip's human slots and where its feet start",
            {"clips", "avatars"},
            &BuildClipGoals};
}

ContentKind ClipSourceKind()
{
    return {"clips",
            "clips/**/*.json",
            "AnimationClip in sharedassets0.assets as clips/<path>",
            "curves name a transform property or a class and attribute; keys rise in time; events name a function",
            "each clip with its curves and events; its baked constant (curve counts by part) and bindings",
            {"art", "materials"},
            &BuildClips};
}
