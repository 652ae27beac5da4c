#include "Tools/ContentBuilder/AudioMixerSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Internal.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Tools/ContentBuilder/ContentKind.h"

namespace fs = std::filesystem;

namespace
{
constexpr size_t kMaxGroups = 256;
constexpr size_t kMaxDepth = 32;

struct Reader
{
    std::string error;

    bool Fail(const std::string& path, const std::string& reason)
    {
        if (error.empty())
            error = path + ": " + reason;
        return false;
    }
    bool Members(const rapidjson::Value& object, const std::string& path, std::initializer_list<const char*> known)
    {
        if (!object.IsObject())
            return Fail(path, "an object is expected");
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
            if (std::none_of(known.begin(), known.end(),
                             [&](const char* k) { return it->name.GetString() == std::string(k); }))
                return Fail(Join(path, it->name.GetString()), "not a member here");
        return true;
    }
    static std::string Join(const std::string& path, const std::string& name)
    {
        return path.empty() ? name : path + "." + name;
    }
    bool Number(const rapidjson::Value& object, const char* name, const std::string& path, double lo, double hi,
                float& out)
    {
        if (!object.HasMember(name))
            return true;
        const rapidjson::Value& v = object[name];
        if (!v.IsNumber())
            return Fail(Join(path, name), "a number is expected");
        const double value = v.GetDouble();
        if (!std::isfinite(value) || value < lo || value > hi)
            return Fail(Join(path, name), FormatString("%g is outside %g to %g", value, lo, hi));
        out = static_cast<float>(value);
        return true;
    }
    bool Bool(const rapidjson::Value& object, const char* name, const std::string& path, bool& out)
    {
        if (!object.HasMember(name))
            return true;
        if (!object[name].IsBool())
            return Fail(Join(path, name), "true or false is expected");
        out = object[name].GetBool();
        return true;
    }
    bool Text(const rapidjson::Value& object, const char* name, const std::string& path, std::string& out)
    {
        if (!object.HasMember(name))
            return true;
        if (!object[name].IsString() || object[name].GetStringLength() == 0)
            return Fail(Join(path, name), "a non-empty text is expected");
        out = object[name].GetString();
        return true;
    }
};

struct ParameterInfo
{
    float value;
    float lo;
    float hi;
};

struct EffectKind
{
    const char* name;
    int32_t type;
};
const EffectKind kEffectKinds[] = {
    {"attenuation", kMixerEffectAttenuation}, {"send", kMixerEffectSend},
    {"receive", kMixerEffectReceive},         {"duck", kMixerEffectDuckVolume},
    {"lowpass", audiokit::kDSPTypeLowPass},   {"highpass", audiokit::kDSPTypeHighPass},
    {"echo", audiokit::kDSPTypeEcho},         {"distortion", audiokit::kDSPTypeDistortion},
    {"chorus", audiokit::kDSPTypeChorus},     {"sfxreverb", audiokit::kDSPTypeSFXReverb},
    {"plugin", kMixerEffectPluginFirst}, // an effect definition found by name when the mixer runs
};

const char* const kTransitionNames[] = {"linear", "smoothstep", "squared", "sqrt", "immediate", "atEnd"};

// The parameters an effect type has, with their defaults and ranges.
std::vector<std::pair<std::string, ParameterInfo>> EffectParameters(int32_t type)
{
    std::vector<std::pair<std::string, ParameterInfo>> out;
    if (type == kMixerEffectDuckVolume)
    {
        uint32_t count = 0;
        const QuellinAudioParameterDefinition* definitions = AudioMixerRuntime::DuckVolumeParameters(count);
        for (uint32_t i = 0; i < count; ++i)
            out.push_back({definitions[i].name, {definitions[i].defaultval, definitions[i].min, definitions[i].max}});
    }
    else if (type > 0)
    {
        std::vector<float> values;
        std::vector<audiokit::DSPParameterDesc> descriptions;
        if (audiokit::detail::MakeEffect(static_cast<audiokit::DSPType>(type), values, descriptions) != nullptr)
            for (const audiokit::DSPParameterDesc& d : descriptions)
                out.push_back({d.name, {d.defaultval, d.min, d.max}});
    }
    return out;
}

struct Builder
{
    Reader& reader;
    AudioMixerSource& out;
    std::vector<ParameterInfo> parameters;
    std::map<std::string, uint32_t> parameterIndex;
    std::map<std::string, uint32_t> effectIndex; // "<group path>/<effect name>"
    std::vector<std::string> pluginNames;        // the plug-in name buffer's names, in order
    struct PendingSend
    {
        uint32_t effect;
        std::string to;
        std::string where;
    };
    std::vector<PendingSend> sends;

    uint32_t AddParameter(const std::string& name, ParameterInfo info)
    {
        const uint32_t index = static_cast<uint32_t>(parameters.size());
        parameters.push_back(info);
        out.parameterNames.push_back(name);
        parameterIndex[name] = index;
        return index;
    }

    bool Group(const rapidjson::Value& v, const std::string& where, int32_t parent, const std::string& parentPath,
               size_t depth)
    {
        if (!reader.Members(v, where,
                            {"name", "volume", "pitch", "mute", "solo", "bypassEffects", "effects", "children"}))
            return false;
        if (depth > kMaxDepth)
            return reader.Fail(where, "groups nest deeper than " + std::to_string(kMaxDepth));
        if (out.groupPaths.size() >= kMaxGroups)
            return reader.Fail(where, "a mixer holds at most " + std::to_string(kMaxGroups) + " groups");
        std::string name;
        if (!reader.Text(v, "name", where, name))
            return false;
        if (name.empty())
            return reader.Fail(Reader::Join(where, "name"), "missing");
        if (name.find_first_of("/#@") != std::string::npos)
            return reader.Fail(Reader::Join(where, "name"), "'/', '#' and '@' cannot be part of a group's name");
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        if (std::find(out.groupPaths.begin(), out.groupPaths.end(), path) != out.groupPaths.end())
            return reader.Fail(Reader::Join(where, "name"), "a second group " + path);
        float volume = 0.0f, pitch = 1.0f;
        AudioMixerGroupConstantData group;
        if (!reader.Number(v, "volume", where, -80, 20, volume) || !reader.Number(v, "pitch", where, 0.01, 10, pitch) ||
            !reader.Bool(v, "mute", where, group.mute) || !reader.Bool(v, "solo", where, group.solo) ||
            !reader.Bool(v, "bypassEffects", where, group.bypassEffects))
            return false;
        const uint32_t index = static_cast<uint32_t>(out.groupPaths.size());
        group.parentConstantIndex = parent;
        group.volumeIndex = AddParameter(path + "/volume", {volume, -80, 20});
        group.pitchIndex = AddParameter(path + "/pitch", {pitch, 0.01f, 10});
        out.constant.groups.push_back(group);
        out.constant.groupGUIDs.push_back(MixerGUIDFromName(mixerName + "#" + path));
        out.groupPaths.push_back(path);
        out.groupNames.push_back(name);
        out.children.emplace_back();
        if (parent >= 0)
            out.children[parent].push_back(index);
        for (char c : name)
            out.constant.groupNameBuffer.push_back(c);
        out.constant.groupNameBuffer.push_back('\0');

        if (v.HasMember("effects"))
        {
            const rapidjson::Value& effects = v["effects"];
            const std::string at = Reader::Join(where, "effects");
            if (!effects.IsArray())
                return reader.Fail(at, "a list of effects is expected");
            uint32_t previous = kMixerNoIndex;
            for (rapidjson::SizeType i = 0; i < effects.Size(); ++i)
                if (!Effect(effects[i], at + "[" + std::to_string(i) + "]", index, path, previous))
                    return false;
        }
        if (v.HasMember("children"))
        {
            const rapidjson::Value& children = v["children"];
            const std::string at = Reader::Join(where, "children");
            if (!children.IsArray())
                return reader.Fail(at, "a list of groups is expected");
            for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
                if (!Group(children[i], at + "[" + std::to_string(i) + "]", static_cast<int32_t>(index), path,
                           depth + 1))
                    return false;
        }
        return true;
    }

    bool Effect(const rapidjson::Value& v, const std::string& where, uint32_t group, const std::string& groupPath,
                uint32_t& previous)
    {
        if (!reader.Members(v, where, {"type", "name", "wet", "level", "bypass", "params", "to", "plugin"}))
            return false;
        std::string typeName;
        if (!reader.Text(v, "type", where, typeName))
            return false;
        const EffectKind* kind = nullptr;
        for (const EffectKind& k : kEffectKinds)
            if (typeName == k.name)
                kind = &k;
        if (kind == nullptr)
        {
            std::string known;
            for (const EffectKind& k : kEffectKinds)
                known += std::string(known.empty() ? "" : ", ") + k.name;
            return reader.Fail(Reader::Join(where, "type"),
                               typeName.empty() ? "missing (" + known + ")" : "'" + typeName + "' is none of " + known);
        }
        const bool isPlugin = kind->type == kMixerEffectPluginFirst;
        std::string plugin;
        if (v.HasMember("plugin") != isPlugin)
            return reader.Fail(Reader::Join(where, "plugin"), isPlugin ? "missing: the name of the plug-in's effect"
                                                                       : "only a plug-in effect names a plug-in");
        if (isPlugin && !reader.Text(v, "plugin", where, plugin))
            return false;
        std::string name = isPlugin ? plugin : kind->name;
        if (!reader.Text(v, "name", where, name))
            return false;
        if (name.find_first_of("/#@") != std::string::npos)
            return reader.Fail(Reader::Join(where, "name"), "'/', '#' and '@' cannot be part of an effect's name");
        const std::string path = groupPath + "/" + name;
        if (effectIndex.count(path) != 0)
            return reader.Fail(Reader::Join(where, "name"), "a second effect " + path + " (name one of them)");
        AudioMixerEffectConstantData effect;
        effect.type = kind->type;
        if (isPlugin)
        {
            // Type 1000 + k runs the k-th name of the plug-in name buffer.
            auto known = std::find(pluginNames.begin(), pluginNames.end(), plugin);
            if (known == pluginNames.end())
            {
                known = pluginNames.insert(pluginNames.end(), plugin);
                out.constant.pluginEffectNameBuffer.insert(out.constant.pluginEffectNameBuffer.end(), plugin.begin(),
                                                           plugin.end());
                out.constant.pluginEffectNameBuffer.push_back('\0');
            }
            effect.type = kMixerEffectPluginFirst + static_cast<int32_t>(known - pluginNames.begin());
        }
        effect.groupConstantIndex = group;
        effect.prevEffectIndex = previous;
        if (!reader.Bool(v, "bypass", where, effect.bypass))
            return false;
        const bool isSend = kind->type == kMixerEffectSend;
        if (v.HasMember("level") && !isSend)
            return reader.Fail(Reader::Join(where, "level"), "only a send has a level (an effect's is \"wet\")");
        if (v.HasMember("to") != isSend)
            return reader.Fail(Reader::Join(where, "to"),
                               isSend ? "missing: the receive or duck effect it sends to (\"<group path>/<effect>\")"
                                      : "only a send names a target");
        if (v.HasMember("wet") && (isSend || kind->type == kMixerEffectReceive || kind->type == kMixerEffectDuckVolume))
            return reader.Fail(Reader::Join(where, "wet"), "this effect has no wet level");
        float level = isSend ? -80.0f : 0.0f;
        if (!reader.Number(v, isSend ? "level" : "wet", where, -80, 20, level))
            return false;
        if (isSend || v.HasMember("wet"))
            effect.wetMixLevelIndex = AddParameter(path + (isSend ? "/level" : "/wet"), {level, -80, 20});
        auto own = EffectParameters(kind->type);
        if (isPlugin && v.HasMember("params") && v["params"].IsObject())
        {
            // The plug-in's parameters are known only where it is loaded: they are taken as
            // written, in the plug-in's own order, with no bounds but finite values.
            const float most = std::numeric_limits<float>::max();
            for (auto it = v["params"].MemberBegin(); it != v["params"].MemberEnd(); ++it)
                own.push_back({it->name.GetString(), {0.0f, -most, most}});
        }
        if (v.HasMember("params"))
        {
            const rapidjson::Value& params = v["params"];
            const std::string at = Reader::Join(where, "params");
            if (!params.IsObject())
                return reader.Fail(at, "an object of parameter values is expected");
            for (auto it = params.MemberBegin(); it != params.MemberEnd(); ++it)
                if (std::none_of(own.begin(), own.end(),
                                 [&](const auto& p) { return p.first == it->name.GetString(); }))
                {
                    std::string known;
                    for (const auto& p : own)
                        known += std::string(known.empty() ? "" : ", ") + p.first;
                    return reader.Fail(Reader::Join(at, it->name.GetString()),
                                       own.empty() ? "this effect has no parameters"
                                                   : "not a parameter of " + typeName + " (" + known + ")");
                }
        }
        for (const auto& [parameter, info] : own)
        {
            ParameterInfo value = info;
            if (v.HasMember("params") && !reader.Number(v["params"], parameter.c_str(), Reader::Join(where, "params"),
                                                        info.lo, info.hi, value.value))
                return false;
            effect.parameterIndices.push_back(AddParameter(path + "/" + parameter, value));
        }
        const uint32_t index = static_cast<uint32_t>(out.constant.effects.size());
        if (isSend)
            sends.push_back({index, v["to"].IsString() ? v["to"].GetString() : "", Reader::Join(where, "to")});
        // A plug-in says only when it runs whether it takes a side chain: each gets a buffer.
        if (kind->type == kMixerEffectReceive || kind->type == kMixerEffectDuckVolume || isPlugin)
            ++out.constant.numSideChainBuffers;
        out.constant.effects.push_back(std::move(effect));
        out.constant.effectGUIDs.push_back(MixerGUIDFromName(mixerName + "#" + path));
        effectIndex[path] = index;
        previous = index;
        return true;
    }

    bool Snapshot(const rapidjson::Value& v, const std::string& where)
    {
        if (!reader.Members(v, where, {"name", "values", "transitions"}))
            return false;
        std::string name;
        if (!reader.Text(v, "name", where, name))
            return false;
        if (name.empty())
            return reader.Fail(Reader::Join(where, "name"), "missing");
        if (std::find(out.snapshotNames.begin(), out.snapshotNames.end(), name) != out.snapshotNames.end())
            return reader.Fail(Reader::Join(where, "name"), "a second snapshot " + name);
        AudioMixerSnapshotConstantData snapshot;
        snapshot.nameHash = CRC32End(CRC32Update(CRC32Begin(), name.data(), name.size()));
        for (const ParameterInfo& p : parameters)
            snapshot.values.push_back(p.value);
        if (v.HasMember("values"))
        {
            const rapidjson::Value& values = v["values"];
            const std::string at = Reader::Join(where, "values");
            if (!values.IsObject())
                return reader.Fail(at, "an object of parameter values is expected");
            for (auto it = values.MemberBegin(); it != values.MemberEnd(); ++it)
            {
                const auto found = parameterIndex.find(it->name.GetString());
                if (found == parameterIndex.end())
                    return reader.Fail(Reader::Join(at, it->name.GetString()), "no parameter of this mixer");
                const ParameterInfo& info = parameters[found->second];
                if (!reader.Number(values, it->name.GetString(), at, info.lo, info.hi, snapshot.values[found->second]))
                    return false;
            }
        }
        if (v.HasMember("transitions"))
        {
            const rapidjson::Value& transitions = v["transitions"];
            const std::string at = Reader::Join(where, "transitions");
            if (!transitions.IsObject())
                return reader.Fail(at, "an object of transition names is expected");
            for (auto it = transitions.MemberBegin(); it != transitions.MemberEnd(); ++it)
            {
                const std::string member = Reader::Join(at, it->name.GetString());
                const auto found = parameterIndex.find(it->name.GetString());
                if (found == parameterIndex.end())
                    return reader.Fail(member, "no parameter of this mixer");
                uint32_t type = 0;
                bool known = false;
                for (uint32_t t = 0; t < std::size(kTransitionNames); ++t)
                    if (it->value.IsString() && it->value.GetString() == std::string(kTransitionNames[t]))
                    {
                        type = t;
                        known = true;
                    }
                if (!known)
                    return reader.Fail(member, "linear, smoothstep, squared, sqrt, immediate or atEnd is expected");
                if (type != 0)
                {
                    snapshot.transitionTypes.push_back(type);
                    snapshot.transitionIndices.push_back(found->second);
                }
            }
        }
        for (char c : name)
            out.constant.snapshotNameBuffer.push_back(c);
        out.constant.snapshotNameBuffer.push_back('\0');
        out.constant.snapshots.push_back(std::move(snapshot));
        out.constant.snapshotGUIDs.push_back(MixerGUIDFromName(mixerName + "@" + name));
        out.snapshotNames.push_back(name);
        return true;
    }

    std::string mixerName;
};
} // namespace

std::string ReadAudioMixerSource(const std::string& mixerName, const std::string& text, AudioMixerSource& out)
{
    out = AudioMixerSource();
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError())
        return "offset " + std::to_string(doc.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(doc.GetParseError());
    Reader reader;
    Builder builder{reader, out, {}, {}, {}, {}, {}, mixerName};
    if (!reader.Members(doc, "(the mixer)",
                        {"master", "snapshots", "startSnapshot", "exposed", "suspendThreshold", "enableSuspend",
                         "updateMode", "outputGroup"}))
        return reader.error;
    if (!doc.HasMember("master"))
        return "master: missing (the master group)";
    if (!builder.Group(doc["master"], "master", -1, std::string(), 0))
        return reader.error;
    for (const Builder::PendingSend& send : builder.sends)
    {
        const auto found = builder.effectIndex.find(send.to);
        if (found == builder.effectIndex.end())
            return send.where + ": no effect " + send.to + " in this mixer";
        const int32_t type = out.constant.effects[found->second].type;
        if (type != kMixerEffectReceive && type != kMixerEffectDuckVolume)
            return send.where + ": " + send.to + " is no receive or duck effect";
        out.constant.effects[send.effect].sendTargetEffectIndex = found->second;
    }
    if (doc.HasMember("snapshots"))
    {
        const rapidjson::Value& snapshots = doc["snapshots"];
        if (!snapshots.IsArray())
            return "snapshots: a list of snapshots is expected";
        for (rapidjson::SizeType i = 0; i < snapshots.Size(); ++i)
            if (!builder.Snapshot(snapshots[i], "snapshots[" + std::to_string(i) + "]"))
                return reader.error;
    }
    if (out.snapshotNames.empty())
    {
        // A mixer always has a snapshot: the defaults, as "Snapshot".
        rapidjson::Document fallback;
        fallback.Parse("{\"name\": \"Snapshot\"}");
        builder.Snapshot(fallback, "snapshots");
    }
    std::string start;
    if (!reader.Text(doc, "startSnapshot", "", start))
        return reader.error;
    if (!start.empty())
    {
        const auto found = std::find(out.snapshotNames.begin(), out.snapshotNames.end(), start);
        if (found == out.snapshotNames.end())
            return "startSnapshot: no snapshot " + start;
        out.startSnapshot = static_cast<uint32_t>(found - out.snapshotNames.begin());
    }
    if (doc.HasMember("exposed"))
    {
        const rapidjson::Value& exposed = doc["exposed"];
        if (!exposed.IsObject())
            return "exposed: an object of names and parameters is expected";
        for (auto it = exposed.MemberBegin(); it != exposed.MemberEnd(); ++it)
        {
            const std::string member = std::string("exposed.") + it->name.GetString();
            if (!it->value.IsString())
                return member + ": the parameter's name is expected";
            const auto found = builder.parameterIndex.find(it->value.GetString());
            if (found == builder.parameterIndex.end())
                return member + ": no parameter " + it->value.GetString() + " in this mixer";
            const uint32_t hash = CRC32End(CRC32Update(CRC32Begin(), it->name.GetString(), it->name.GetStringLength()));
            if (std::find(out.constant.exposedParameterNames.begin(), out.constant.exposedParameterNames.end(), hash) !=
                out.constant.exposedParameterNames.end())
                return member + ": a second exposed name of that hash";
            out.constant.exposedParameterNames.push_back(hash);
            out.constant.exposedParameterIndices.push_back(found->second);
        }
    }
    if (!reader.Number(doc, "suspendThreshold", "", -80, 0, out.suspendThreshold) ||
        !reader.Bool(doc, "enableSuspend", "", out.enableSuspend))
        return reader.error;
    if (doc.HasMember("updateMode"))
    {
        const rapidjson::Value& mode = doc["updateMode"];
        if (!mode.IsString() ||
            (mode.GetString() != std::string("scaled") && mode.GetString() != std::string("unscaled")))
            return "updateMode: \"scaled\" or \"unscaled\" is expected";
        out.updateMode = mode.GetString() == std::string("scaled") ? 0 : 1;
    }
    if (doc.HasMember("outputGroup"))
    {
        const rapidjson::Value& group = doc["outputGroup"];
        const std::string prefix = "@asset:audio/mixers/";
        if (!group.IsString() || std::string(group.GetString()).compare(0, prefix.size(), prefix) != 0 ||
            std::string(group.GetString()).find('#') == std::string::npos)
            return "outputGroup: \"@asset:audio/mixers/<mixer>#<group path>\" is expected";
        out.outputGroup = std::string(group.GetString()).substr(7);
        if (out.outputGroup.rfind("audio/mixers/" + mixerName + "#", 0) == 0)
            return "outputGroup: a mixer cannot play into its own group";
    }
    if (std::string fault = CheckMixerConstant(out.constant); !fault.empty())
        return "the constant: " + fault;
    return std::string();
}

namespace
{
template<class T>
T* NewObjectNamed(ContentBuild& build, const std::string& name)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    build.Own(object);
    object->ResetToDefaults();
    object->SetName(name.c_str());
    return object;
}

std::string BuildAudioMixers(ContentBuild& build)
{
    const fs::path folder = build.source / "audio" / "mixers";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    if (ec)
        return "audio/mixers: cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    std::vector<std::pair<AudioMixer*, std::pair<std::string, std::string>>> outputs; // mixer, (target, where)
    for (const fs::path& source : sources)
    {
        const std::string where = "audio/mixers/" + source.filename().string();
        const std::string name = source.stem().string();
        std::string text;
        if (!ReadFile(source, text))
            return where + ": cannot be read";
        AudioMixerSource mixerSource;
        if (std::string error = ReadAudioMixerSource(name, text, mixerSource); !error.empty())
            return where + ": " + error;
        const std::string assetName = "audio/mixers/" + name;
        AudioMixer* mixer = NewObjectNamed<AudioMixer>(build, name);
        std::vector<AudioMixerGroup*> groups;
        for (size_t g = 0; g < mixerSource.groupPaths.size(); ++g)
        {
            AudioMixerGroup* group = NewObjectNamed<AudioMixerGroup>(build, mixerSource.groupNames[g]);
            group->m_AudioMixer.SetInstanceID(mixer->GetInstanceID());
            static_cast<GUID&>(group->m_GroupID) = mixerSource.constant.groupGUIDs[g];
            groups.push_back(group);
        }
        for (size_t g = 0; g < groups.size(); ++g)
            for (uint32_t child : mixerSource.children[g])
            {
                PPtr<AudioMixerGroup> reference;
                reference.SetInstanceID(groups[child]->GetInstanceID());
                groups[g]->m_Children.push_back(reference);
            }
        mixer->m_MasterGroup.SetInstanceID(groups[0]->GetInstanceID());
        for (size_t s = 0; s < mixerSource.snapshotNames.size(); ++s)
        {
            AudioMixerSnapshot* snapshot = NewObjectNamed<AudioMixerSnapshot>(build, mixerSource.snapshotNames[s]);
            snapshot->m_AudioMixer.SetInstanceID(mixer->GetInstanceID());
            static_cast<GUID&>(snapshot->m_SnapshotID) = mixerSource.constant.snapshotGUIDs[s];
            PPtr<AudioMixerSnapshot> reference;
            reference.SetInstanceID(snapshot->GetInstanceID());
            mixer->m_Snapshots.push_back(reference);
            if (s == mixerSource.startSnapshot)
                mixer->m_StartSnapshot = reference;
            build.AddAsset(assetName + "@" + mixerSource.snapshotNames[s], *snapshot);
        }
        mixer->m_SuspendThreshold = mixerSource.suspendThreshold;
        mixer->m_EnableSuspend = mixerSource.enableSuspend;
        mixer->m_UpdateMode = mixerSource.updateMode;
        if (!mixer->SetConstant(mixerSource.constant))
            return where + ": the constant does not load";
        for (size_t g = 0; g < groups.size(); ++g)
            build.AddAsset(assetName + "#" + mixerSource.groupPaths[g], *groups[g]);
        build.AddAsset(assetName, *mixer);
        if (!mixerSource.outputGroup.empty())
            outputs.push_back({mixer, {mixerSource.outputGroup, where}});
    }
    // Outputs name groups of other mixers, which exist once every source is read.
    for (const auto& [mixer, target] : outputs)
    {
        AudioMixerGroup* group = dynamic_cast<AudioMixerGroup*>(build.FindAsset(target.first));
        if (group == nullptr)
            return target.second + ": outputGroup: no group " + target.first + " among the mixers";
        mixer->m_OutputGroup.SetInstanceID(group->GetInstanceID());
    }
    return std::string();
}
} // namespace

ContentKind AudioMixerSourceKind()
{
    return {
        "mixers",
        "audio/mixers/*.json",
        "AudioMixer in sharedassets0.assets as audio/mixers/<name>, its groups as audio/mixers/<name>#<group path>, "
        "its snapshots as audio/mixers/<name>@<snapshot>",
        "unknown members, effect types and parameters; values outside their ranges; sends without a receiver; "
        "duplicate names; an output group that is none",
        "each mixer with its constant, each group and snapshot",
        {},
        &BuildAudioMixers};
}
