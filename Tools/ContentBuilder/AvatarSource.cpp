#include "Tools/ContentBuilder/AvatarSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>

#include <rapidjson/document.h>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Animation/Torvik/Names.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/SceneBuilder.h"

namespace fs = std::filesystem;
using namespace torvik;

namespace
{
const float kDegrees = 0.0174532925f;
const float kDefaultLimit = 40.0f;

// Counts what the constant's parts take, so the stored size reserves them in one block.
class SizedAllocator : public memory::Allocator
{
public:
    explicit SizedAllocator(memory::ChainedAllocator& chain) : m_Chain(chain) {}
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        used = memory::AlignUp(uintptr_t(used), alignment) + size;
        return m_Chain.Allocate(size, alignment);
    }
    void Deallocate(void*) override {}
    uint64_t used = 0;

private:
    memory::ChainedAllocator& m_Chain;
};

struct RigNode
{
    Transform* transform;
    int32_t parent;
    std::string path;
    uint32_t hash;
    xform local;
};

xform LocalOf(Transform& t)
{
    const Vector3f p = t.GetLocalPosition(), s = t.GetLocalScale();
    const Quaternionf q = t.GetLocalRotation();
    return xform(float3(p.x, p.y, p.z), float4(q.x, q.y, q.z, q.w), float3(s.x, s.y, s.z));
}

void CollectRig(Transform& t, int32_t parent, std::vector<RigNode>& out)
{
    RigNode node;
    node.transform = &t;
    node.parent = parent;
    node.local = LocalOf(t);
    if (parent == -1)
    {
        node.hash = 0;
    }
    else
    {
        const std::string name = t.GetGameObject().GetName();
        const RigNode& p = out[size_t(parent)];
        node.path = p.path.empty() ? name : p.path + "/" + name;
        node.hash = p.path.empty() ? CRC32(name.data(), name.size())
                                   : CRC32Append(p.hash, ("/" + name).data(), name.size() + 1);
    }
    out.push_back(node);
    const int32_t self = int32_t(out.size() - 1);
    for (int32_t i = 0; i < t.GetChildrenCount(); ++i)
        CollectRig(t.GetChild(i), self, out);
}

bool ReadVector(const JsonValue& value, float3& out)
{
    if (!value.IsArray() || value.Size() != 3)
        return false;
    float v[3];
    for (rapidjson::SizeType i = 0; i < 3; ++i)
    {
        if (!value[i].IsNumber())
            return false;
        v[i] = value[i].GetFloat();
    }
    out = float3(v[0], v[1], v[2]);
    return true;
}

int32_t HumanBoneByName(const std::string& name)
{
    for (uint32_t i = 0; i < kHumanBoneCount; ++i)
        if (name == HumanBoneName(i))
            return int32_t(i);
    return -1;
}

int32_t FingerByName(const std::string& name)
{
    for (uint32_t i = 0; i < kFingerCount; ++i)
        if (name == FingerName(i))
            return int32_t(i);
    return -1;
}

struct AxesSource
{
    float3 min = float3(-kDefaultLimit, -kDefaultLimit, -kDefaultLimit);
    float3 max = float3(kDefaultLimit, kDefaultLimit, kDefaultLimit);
    float3 sign = float3(1, 1, 1);
    uint32_t type = 1;
    float length = -1; // the distance to the first mapped child
};

std::string ReadAxes(const JsonValue& value, const std::string& at, AxesSource& axes)
{
    if (!value.IsObject())
        return at + ": expected an object";
    for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m)
    {
        const std::string name(m->name.GetString(), m->name.GetStringLength());
        const std::string where = at + "." + name;
        if (name == "min" || name == "max" || name == "sign")
        {
            float3& target = name == "min" ? axes.min : (name == "max" ? axes.max : axes.sign);
            if (!ReadVector(m->value, target))
                return where + ": expected [x, y, z]";
        }
        else if (name == "type")
        {
            if (!m->value.IsUint() || m->value.GetUint() > 3)
                return where + ": expected 0, 1, 2 or 3";
            axes.type = m->value.GetUint();
        }
        else if (name == "length")
        {
            if (!m->value.IsNumber() || !(m->value.GetFloat() >= 0))
                return where + ": expected a length of 0 or more";
            axes.length = m->value.GetFloat();
        }
        else
        {
            return where + ": no such member of axes (min, max, sign, type, length)";
        }
    }
    return std::string();
}

struct HumanSource
{
    int32_t bones[human::kLastBone];
    int32_t fingers[2][hand::kBoneCount];
    bool hasHand[2] = {false, false};
    std::map<int32_t, AxesSource> axes; // by rig node
    float scale = 1, armTwist = 0.5f, foreArmTwist = 0.5f, upperLegTwist = 0.5f, legTwist = 0.5f;
    float armStretch = 0.05f, legStretch = 0.05f, feetSpacing = 0;
    bool translationDoF = false;

    HumanSource()
    {
        std::fill(std::begin(bones), std::end(bones), -1);
        for (auto& side : fingers)
            std::fill(std::begin(side), std::end(side), -1);
    }
};

std::string ReadHuman(const JsonValue& value, const std::string& at, const std::map<std::string, int32_t>& byPath,
                      HumanSource& h)
{
    if (!value.IsObject())
        return at + ": expected an object";
    auto node = [&](const JsonValue& v, const std::string& where, int32_t& out) -> std::string {
        if (!v.IsString())
            return where + ": expected the path of a node of the rig";
        auto found = byPath.find(std::string(v.GetString(), v.GetStringLength()));
        if (found == byPath.end() || found->second == 0)
            return where + ": the rig has no node " + QuoteForMessage(v.GetString());
        out = found->second;
        return std::string();
    };
    std::map<std::string, const JsonValue*> axesByBone;
    for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m)
    {
        const std::string name(m->name.GetString(), m->name.GetStringLength());
        const std::string where = at + "." + name;
        const JsonValue& v = m->value;
        if (name == "bones")
        {
            if (!v.IsObject())
                return where + ": expected human bone names with paths";
            for (auto b = v.MemberBegin(); b != v.MemberEnd(); ++b)
            {
                const std::string bone(b->name.GetString(), b->name.GetStringLength());
                const int32_t index = HumanBoneByName(bone);
                if (index == -1)
                    return where + ": " + QuoteForMessage(bone) + " is not a human bone";
                if (std::string error = node(b->value, where + "." + bone, h.bones[index]); !error.empty())
                    return error;
            }
        }
        else if (name == "axes")
        {
            if (!v.IsObject())
                return where + ": expected axes by human bone";
            for (auto b = v.MemberBegin(); b != v.MemberEnd(); ++b)
                axesByBone[std::string(b->name.GetString(), b->name.GetStringLength())] = &b->value;
        }
        else if (name == "leftHand" || name == "rightHand")
        {
            const int side = name == "leftHand" ? 0 : 1;
            if (!v.IsObject())
                return where + ": expected finger names with up to three paths";
            h.hasHand[side] = true;
            for (auto f = v.MemberBegin(); f != v.MemberEnd(); ++f)
            {
                const std::string finger(f->name.GetString(), f->name.GetStringLength());
                const int32_t index = FingerByName(finger);
                if (index == -1)
                    return where + ": " + QuoteForMessage(finger) +
                           " is not a finger (Thumb, Index, Middle, Ring, Little)";
                if (!f->value.IsArray() || f->value.Size() > 3)
                    return where + "." + finger + ": expected up to three paths, nearest the palm first";
                for (rapidjson::SizeType p = 0; p < f->value.Size(); ++p)
                    if (std::string error = node(f->value[p], where + "." + finger + "[" + std::to_string(p) + "]",
                                                 h.fingers[side][3 * index + int32_t(p)]);
                        !error.empty())
                        return error;
            }
        }
        else if (name == "translationDoF")
        {
            if (!v.IsBool())
                return where + ": expected true or false";
            h.translationDoF = v.GetBool();
        }
        else
        {
            float* target = name == "scale"           ? &h.scale
                            : name == "armTwist"      ? &h.armTwist
                            : name == "foreArmTwist"  ? &h.foreArmTwist
                            : name == "upperLegTwist" ? &h.upperLegTwist
                            : name == "legTwist"      ? &h.legTwist
                            : name == "armStretch"    ? &h.armStretch
                            : name == "legStretch"    ? &h.legStretch
                            : name == "feetSpacing"   ? &h.feetSpacing
                                                      : nullptr;
            if (target == nullptr)
                return where + ": no such member of a human (bones, axes, leftHand, rightHand, scale, armTwist, "
                               "foreArmTwist, upperLegTwist, legTwist, armStretch, legStretch, feetSpacing, "
                               "translationDoF)";
            if (!v.IsNumber() || !std::isfinite(v.GetFloat()) || (name == "scale" && !(v.GetFloat() > 0)))
                return where + (name == "scale" ? ": expected a number above 0" : ": expected a number");
            *target = v.GetFloat();
        }
    }
    if (h.bones[human::kHips] == -1)
        return at + ".bones: the human needs its Hips";
    for (const auto& [bone, source] : axesByBone)
    {
        const int32_t index = HumanBoneByName(bone);
        if (index == -1 || h.bones[index] == -1)
            return at + ".axes." + bone + ": not a mapped human bone";
        if (std::string error = ReadAxes(*source, at + ".axes." + bone, h.axes[h.bones[index]]); !error.empty())
            return error;
    }
    return std::string();
}

// The human description over the rig, in the avatar's allocator.
std::string BuildHuman(const std::vector<RigNode>& rig, const std::vector<xform>& global, const HumanSource& source,
                       const std::string& at, memory::Allocator& alloc, Human*& out)
{
    const int32_t hips = source.bones[human::kHips];
    const int32_t top = rig[size_t(hips)].parent;
    std::vector<bool> mapped(rig.size(), false), included(rig.size(), false);
    for (int32_t node : source.bones)
        if (node != -1)
            mapped[size_t(node)] = true;
    for (const auto& side : source.fingers)
        for (int32_t node : side)
            if (node != -1)
                mapped[size_t(node)] = true;
    for (size_t i = 0; i < rig.size(); ++i)
    {
        if (!mapped[i])
            continue;
        int32_t n = int32_t(i);
        while (n != hips && n != -1)
            n = rig[size_t(n)].parent;
        if (n == -1)
            return at + ": " + QuoteForMessage(rig[i].path) + " is not below the hips";
        for (n = int32_t(i); n != top; n = rig[size_t(n)].parent)
            included[size_t(n)] = true;
    }
    std::vector<int32_t> humanOf(rig.size(), -1), rigOf;
    humanOf[size_t(top)] = 0;
    rigOf.push_back(top);
    for (size_t i = 0; i < rig.size(); ++i)
        if (included[i])
        {
            humanOf[i] = int32_t(rigOf.size());
            rigOf.push_back(int32_t(i));
        }
    int32_t axesCount = 0;
    for (int32_t r : rigOf)
        axesCount += mapped[size_t(r)] ? 1 : 0;

    Skeleton* skeleton = CreateSkeleton(int32_t(rigOf.size()), axesCount, alloc);
    SkeletonPose* pose = CreateSkeletonPose(skeleton, alloc);
    int32_t nextAxes = 0;
    for (size_t h = 0; h < rigOf.size(); ++h)
    {
        const RigNode& node = rig[size_t(rigOf[h])];
        skeleton->m_ID[h] = node.hash;
        skeleton->m_Node[h].m_ParentId = h == 0 ? -1 : humanOf[size_t(node.parent)];
        pose->m_X[h] = h == 0 ? global[size_t(rigOf[h])] : node.local;
        if (!mapped[size_t(rigOf[h])])
            continue;
        // The first mapped node whose nearest mapped ancestor is this one.
        int32_t child = -1;
        for (size_t c = size_t(rigOf[h]) + 1; c < rig.size() && child == -1; ++c)
        {
            if (!mapped[c])
                continue;
            int32_t up = rig[c].parent;
            while (up != -1 && !mapped[size_t(up)])
                up = rig[size_t(up)].parent;
            if (up == rigOf[h])
                child = int32_t(c);
        }
        const float3 toChild =
            child != -1 ? invMul(global[size_t(rigOf[h])], global[size_t(child)]).t : float3(0, 0, 0);
        auto given = source.axes.find(rigOf[h]);
        const AxesSource settings = given != source.axes.end() ? given->second : AxesSource();
        Axes& axes = skeleton->m_AxesArray[nextAxes];
        skeleton->m_Node[h].m_AxesId = nextAxes++;
        axes.m_PostQ = child != -1 ? QuatFromTo(float3(1, 0, 0), toChild) : quatIdentity();
        axes.m_PreQ = normalize(quatMul(node.local.q, axes.m_PostQ));
        axes.m_Sgn = settings.sign;
        axes.m_Limit.m_Min = settings.min * kDegrees;
        axes.m_Limit.m_Max = settings.max * kDegrees;
        axes.m_Length = settings.length >= 0 ? settings.length : (child != -1 ? length(toChild) : 0.0f);
        axes.m_Type = settings.type;
    }

    Human* h = new (alloc.Allocate(sizeof(Human), 16)) Human();
    h->m_Skeleton = skeleton;
    h->m_SkeletonPose = pose;
    for (int32_t bone = 0; bone < human::kLastBone; ++bone)
        h->m_HumanBoneIndex[bone] = source.bones[bone] != -1 ? humanOf[size_t(source.bones[bone])] : -1;
    for (int side = 0; side < 2; ++side)
    {
        if (!source.hasHand[side])
            continue;
        Hand* hand = new (alloc.Allocate(sizeof(Hand), 8)) Hand();
        for (int32_t i = 0; i < hand::kBoneCount; ++i)
            hand->m_HandBoneIndex[i] = source.fingers[side][i] != -1 ? humanOf[size_t(source.fingers[side][i])] : -1;
        (side == 0 ? h->m_LeftHand : h->m_RightHand) = hand;
        (side == 0 ? h->m_HasLeftHand : h->m_HasRightHand) = true;
    }
    h->m_Scale = source.scale;
    h->m_ArmTwist = source.armTwist;
    h->m_ForeArmTwist = source.foreArmTwist;
    h->m_UpperLegTwist = source.upperLegTwist;
    h->m_LegTwist = source.legTwist;
    h->m_ArmStretch = source.armStretch;
    h->m_LegStretch = source.legStretch;
    h->m_FeetSpacing = source.feetSpacing;
    h->m_HasTDoF = source.translationDoF;
    SkeletonPose* reference = CreateSkeletonPose(skeleton, alloc);
    SkeletonPoseComputeGlobal(skeleton, pose, reference);
    h->m_RootX = ComputeBodyCentre(*h, *reference);
    out = h;
    return std::string();
}
} // namespace

std::string FillAvatarFromRig(Avatar& avatar, Transform& root, const std::string& text, const std::string& where)
{
    JsonReadTransfer document(text.data(), text.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
    if (document.GetParseError() != 0)
        return where + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
               GetJsonParseErrorText(document.GetParseError());
    const JsonValue& source = document.GetDocument();
    if (!source.IsObject())
        return where + ": the source must be one JSON object";

    std::vector<RigNode> rig;
    CollectRig(root, -1, rig);
    std::map<std::string, int32_t> byPath;
    for (size_t i = 0; i < rig.size(); ++i)
        if (!byPath.emplace(rig[i].path, int32_t(i)).second)
            return where + ": rig: two nodes share the path " + QuoteForMessage(rig[i].path);
    std::vector<xform> global(rig.size());
    for (size_t i = 0; i < rig.size(); ++i)
        global[i] = rig[i].parent == -1 ? xform() : mul(global[size_t(rig[i].parent)], rig[i].local);

    int32_t rootMotionBone = -1;
    HumanSource human;
    bool hasHuman = false;
    for (auto m = source.MemberBegin(); m != source.MemberEnd(); ++m)
    {
        const std::string name(m->name.GetString(), m->name.GetStringLength());
        const std::string at = where + ": " + name;
        if (name == "rig")
            continue;
        if (name == "rootMotionBone")
        {
            auto found = m->value.IsString() ? byPath.find(m->value.GetString()) : byPath.end();
            if (found == byPath.end() || found->second == 0)
                return at + ": expected the path of a node below the rig's root";
            rootMotionBone = found->second;
        }
        else if (name == "human")
        {
            if (std::string error = ReadHuman(m->value, at, byPath, human); !error.empty())
                return error;
            hasHuman = true;
        }
        else
        {
            return at + ": no such member of an avatar (rig, rootMotionBone, human)";
        }
    }

    SizedAllocator alloc(avatar.GetAllocator());
    const uint32_t count = uint32_t(rig.size());
    Skeleton* skeleton = CreateSkeleton(int32_t(count), 0, alloc);
    SkeletonPose* pose = CreateSkeletonPose(skeleton, alloc);
    SkeletonPose* defaultPose = CreateSkeletonPose(skeleton, alloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = rig[i].parent;
        skeleton->m_ID[i] = rig[i].hash;
        pose->m_X[i] = defaultPose->m_X[i] = rig[i].local;
    }
    Human* humanRecord = nullptr;
    if (hasHuman)
        if (std::string error = BuildHuman(rig, global, human, where + ": human", alloc, humanRecord); !error.empty())
            return error;

    Skeleton* rootMotion = nullptr;
    SkeletonPose* rootMotionPose = nullptr;
    if (rootMotionBone != -1)
    {
        std::vector<int32_t> chain;
        for (int32_t n = rootMotionBone; n != -1; n = rig[size_t(n)].parent)
            chain.insert(chain.begin(), n);
        rootMotion = CreateSkeleton(int32_t(chain.size()), 0, alloc);
        rootMotionPose = CreateSkeletonPose(rootMotion, alloc);
        for (size_t i = 0; i < chain.size(); ++i)
        {
            rootMotion->m_Node[i].m_ParentId = int32_t(i) - 1;
            rootMotion->m_ID[i] = rig[size_t(chain[i])].hash;
            rootMotionPose->m_X[i] = rig[size_t(chain[i])].local;
        }
    }
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, defaultPose, humanRecord, rootMotion, rootMotionBone,
                             rootMotionBone != -1 ? global[size_t(rootMotionBone)] : xform(), alloc);
    constant->m_RootMotionSkeletonPose = rootMotionPose;
    if (rootMotion != nullptr && constant->m_RootMotionSkeletonIndexArray.IsNull())
    {
        int32_t* index = static_cast<int32_t*>(alloc.Allocate(sizeof(int32_t) * rootMotion->m_Count, 4));
        SkeletonBuildIndexArray(index, rootMotion, skeleton);
        constant->m_RootMotionSkeletonIndexArray = index;
        constant->m_RootMotionSkeletonIndexCount = rootMotion->m_Count;
    }
    uint32_t* ids = static_cast<uint32_t*>(alloc.Allocate(sizeof(uint32_t) * count, 4));
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = rig[i].hash;
    constant->m_SkeletonNameIDArray = ids;
    constant->m_SkeletonNameIDCount = count;
    if (const char* problem = CheckAvatarConstant(*constant))
        return where + ": the rig makes an avatar that does not hold together (" + problem + ")";

    avatar.SetConstant(constant, uint32_t(alloc.used));
    Avatar::TOSMap& tos = avatar.GetTOS();
    tos.clear();
    for (const RigNode& node : rig)
        tos.emplace(node.hash, node.path.c_str());
    return std::string();
}

std::string DescribeStoredAvatar(int32_t classID, const std::vector<uint8_t>& bytes)
{
    if (classID != TypeOf<Avatar>()->persistentTypeID)
        return std::string();
    auto* avatar = static_cast<Avatar*>(Object::Produce(TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    std::string text;
    if (ReadObjectFromMemory(*avatar, stored, kReadWriteFromSerializedFile) && avatar->GetConstant() != nullptr)
    {
        const AvatarConstant& c = *avatar->GetConstant();
        auto pathOf = [&](uint32_t hash) {
            auto found = avatar->GetTOS().find(hash);
            return found != avatar->GetTOS().end() ? std::string(found->second.c_str()) : std::string("?");
        };
        char line[512];
        const Skeleton& s = *c.m_AvatarSkeleton;
        const std::string motion =
            c.m_RootMotionBoneIndex != -1 ? pathOf(s.m_ID[c.m_RootMotionBoneIndex]) : std::string("none");
        std::snprintf(line, sizeof line, "    avatar %s: %u nodes, %zu paths, root-motion bone %s (chain of %u)\n",
                      avatar->GetName(), s.m_Count, avatar->GetTOS().size(), motion.c_str(),
                      c.m_RootMotionSkeleton.IsNull() ? 0u : c.m_RootMotionSkeleton->m_Count);
        text = line;
        if (avatar->IsHuman())
        {
            const Human& h = *c.m_Human;
            const Skeleton& hs = *h.m_Skeleton;
            std::snprintf(line, sizeof line,
                          "      human: %u nodes, scale %.3f, centre (%.3f, %.3f, %.3f), twists %.2f %.2f %.2f %.2f, "
                          "stretch %.2f %.2f, feet spacing %.3f%s%s%s\n",
                          hs.m_Count, h.m_Scale, h.m_RootX.t.x, h.m_RootX.t.y, h.m_RootX.t.z, h.m_ArmTwist,
                          h.m_ForeArmTwist, h.m_UpperLegTwist, h.m_LegTwist, h.m_ArmStretch, h.m_LegStretch,
                          h.m_FeetSpacing, h.m_HasLeftHand ? ", left hand" : "", h.m_HasRightHand ? ", right hand" : "",
                          h.m_HasTDoF ? ", translation offsets" : "");
            text += line;
            for (int32_t bone = 0; bone < human::kLastBone; ++bone)
            {
                const int32_t node = h.m_HumanBoneIndex[bone];
                if (node == -1)
                    continue;
                const int32_t axesId = hs.m_Node[node].m_AxesId;
                const Axes* axes = axesId != -1 ? &hs.m_AxesArray[uint32_t(axesId)] : nullptr;
                std::snprintf(
                    line, sizeof line, "      %s: %s, node %d of the avatar, length %.3f, limits %.1f..%.1f deg\n",
                    HumanBoneName(uint32_t(bone)), pathOf(hs.m_ID[node]).c_str(), c.m_HumanSkeletonIndexArray[node],
                    axes != nullptr ? axes->m_Length : 0.0f, axes != nullptr ? axes->m_Limit.m_Min.x / kDegrees : 0.0f,
                    axes != nullptr ? axes->m_Limit.m_Max.x / kDegrees : 0.0f);
                text += line;
            }
        }
    }
    Object::Destroy(avatar);
    return text;
}

namespace
{
std::string BuildAvatars(ContentBuild& build)
{
    const fs::path folder = build.source / "avatars";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    for (const fs::path& file : sources)
    {
        const std::string where = CutForMessage(file.string());
        const std::string name = "avatars/" + fs::relative(file, folder, ec).replace_extension().generic_string();
        std::string text;
        if (!ReadFile(file, text))
            return where + ": cannot be read";
        JsonReadTransfer document(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                                  MemLabelIdentifier(kMemTempAlloc));
        if (document.GetParseError() != 0)
            return where + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
                   GetJsonParseErrorText(document.GetParseError());
        const JsonValue& source = document.GetDocument();
        const JsonValue* rig = source.IsObject() && source.HasMember("rig") ? &source["rig"] : nullptr;
        const std::string prefix = "@prefab:";
        if (rig == nullptr || !rig->IsString() || std::strncmp(rig->GetString(), prefix.c_str(), prefix.size()) != 0)
            return where + ": rig: expected the rig's prefab (\"@prefab:characters/Mannequin\")";
        auto found = build.prefabs->byName.find(rig->GetString() + prefix.size());
        if (found == build.prefabs->byName.end() || found->second.root == nullptr)
            return where + ": rig: no prefab " + QuoteForMessage(rig->GetString() + prefix.size());
        auto* avatar =
            static_cast<Avatar*>(build.Own(Object::Produce(TypeOf<Avatar>(), 0, kMemBaseObject, kCreateObjectDefault)));
        avatar->SetName(file.stem().string().c_str());
        Transform* root = found->second.root->QueryComponent<Transform>();
        if (std::string error = FillAvatarFromRig(*avatar, *root, text, where); !error.empty())
            return error;
        build.AddAsset(name, *avatar);
    }
    return std::string();
}
} // namespace

ContentKind AvatarSourceKind()
{
    return {"avatars",
            "avatars/**/*.json",
            "Avatar in sharedassets0.assets as avatars/<path>",
            "the rig names a prefab; bones and fingers name its nodes, below the hips; axes name mapped bones",
            "each avatar's node counts and root-motion bone, its human's settings and mapped bones",
            {"prefabs"},
            &BuildAvatars};
}
