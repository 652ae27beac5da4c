#include "Tools/ContentBuilder/BattleSceneCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <rapidjson/document.h>

#include "scriptrt/Class.h"
#include "scriptrt/Embedding.h"

namespace
{
struct Component
{
    std::string kind; // the script's class ("Game.BattleSetup") or the native class ("AudioListener")
    const rapidjson::Value* fields = nullptr;
};

// Every component of the scene's objects and their children, depth first.
void Collect(const rapidjson::Value& objects, std::vector<Component>& out)
{
    if (!objects.IsArray())
        return;
    for (const rapidjson::Value& object : objects.GetArray())
    {
        if (!object.IsObject())
            continue;
        if (auto components = object.FindMember("components");
            components != object.MemberEnd() && components->value.IsArray())
            for (const rapidjson::Value& component : components->value.GetArray())
            {
                if (!component.IsObject())
                    continue;
                Component c;
                for (const char* key : {"script", "class"})
                    if (auto kind = component.FindMember(key); kind != component.MemberEnd() && kind->value.IsString())
                        c.kind = kind->value.GetString();
                if (auto fields = component.FindMember("fields");
                    fields != component.MemberEnd() && fields->value.IsObject())
                    c.fields = &fields->value;
                out.push_back(c);
            }
        if (auto children = object.FindMember("children"); children != object.MemberEnd())
            Collect(children->value, out);
    }
}

std::vector<Component> ComponentsOf(const rapidjson::Document& document)
{
    std::vector<Component> components;
    if (document.IsObject())
        if (auto objects = document.FindMember("objects"); objects != document.MemberEnd())
            Collect(objects->value, components);
    return components;
}

const Component* Find(const std::vector<Component>& components, const char* kind)
{
    for (const Component& c : components)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

// The field's text; empty when it is absent, null or not text.
std::string Field(const Component* c, const char* name)
{
    if (c == nullptr || c->fields == nullptr)
        return std::string();
    auto field = c->fields->FindMember(name);
    return field != c->fields->MemberEnd() && field->value.IsString() ? field->value.GetString() : std::string();
}

constexpr std::string_view kPrefab = "@prefab:";

// Set when the field names an object: a reference text, or an array of them with none empty.
bool IsSet(const Component* c, const char* name)
{
    if (c == nullptr || c->fields == nullptr)
        return false;
    auto field = c->fields->FindMember(name);
    if (field == c->fields->MemberEnd())
        return false;
    const rapidjson::Value& value = field->value;
    if (value.IsString())
        return value.GetStringLength() > 0;
    if (!value.IsArray() || value.Empty())
        return false;
    return std::all_of(value.Begin(), value.End(),
                       [](const rapidjson::Value& item) { return item.IsString() && item.GetStringLength() > 0; });
}

// The HUD controller's object fields it fills itself when it wakes (found by name, made from a
// prefab it holds, pools it creates) or that only some battles have.
constexpr const char* kFilledByTheHud[] = {
    "aimMarker",          "aimMarkerTint", "headingArrow",  "rangeAnchors",  "impactAnchors", "compassTargetTracker",
    "compassUnitTracker", "chatPanel",     "vrCompassRoot", "vrHeadingDial", "vrArcImage",    "vrRearArcImage"};

const scriptrt::ClassInfo* ClassNamed(const char* nameSpace, const char* name)
{
    for (const scriptrt::ClassInfo* klass : scriptrt::AllClasses())
        if (std::strcmp(scriptrt::ClassGetName(klass), name) == 0 &&
            std::strcmp(scriptrt::ClassGetNamespace(klass), nameSpace) == 0)
            return klass;
    return nullptr;
}
} // namespace

std::vector<std::string> ObjectReferenceFields(const char* nameSpace, const char* name)
{
    std::vector<std::string> names;
    const scriptrt::ClassInfo* klass = ClassNamed(nameSpace, name);
    const scriptrt::ClassInfo* engineObject = ClassNamed("QuellinEngine", "Object");
    if (klass == nullptr || engineObject == nullptr)
        return names;
    // The count is at most the buffer's: grow it until the class's fields fit.
    std::vector<const scriptrt::FieldInfo*> fields(256);
    while (scriptrt::ClassGetFields(klass, fields.data(), uint32_t(fields.size())) == fields.size())
        fields.resize(fields.size() * 2);
    fields.resize(scriptrt::ClassGetFields(klass, fields.data(), uint32_t(fields.size())));
    for (const scriptrt::FieldInfo* field : fields)
    {
        const uint32_t flags = scriptrt::FieldGetFlags(field);
        if ((flags & scriptrt::kFieldAccessMask) != scriptrt::kFieldPublic ||
            (flags & (scriptrt::kFieldStatic | scriptrt::kFieldNotSerialized)) != 0)
            continue;
        const scriptrt::TypeInfo* type = scriptrt::FieldGetType(field);
        if (type->code != scriptrt::kTypeClass && type->code != scriptrt::kTypeSzArray &&
            type->code != scriptrt::kTypeArray)
            continue;
        const scriptrt::ClassInfo* held = scriptrt::TypeGetClassOrElementClass(type);
        if (held != nullptr && scriptrt::IsSubclassOf(held, engineObject))
            names.emplace_back(scriptrt::FieldGetName(field));
    }
    return names;
}

std::string CheckBattleScene(const std::string& sceneText, const std::string& where, const PrefabTextReader& readPrefab,
                             const std::vector<std::string>& hudReferences)
{
    rapidjson::Document scene;
    scene.Parse(sceneText.c_str(), sceneText.size());
    if (scene.HasParseError())
        return std::string();
    const std::vector<Component> components = ComponentsOf(scene);
    if (Find(components, "Game.BattleManager") == nullptr)
        return std::string();
    auto missing = [&](const std::string& piece) {
        return where + ": a battle scene (it has a Game.BattleManager) without " + piece;
    };

    const Component* setup = Find(components, "Game.BattleSetup");
    const Component* hud = Find(components, "Game.BattleHudController");
    // The spawned HUD's document and components, which `hud` may point into.
    rapidjson::Document prefab;
    std::vector<Component> prefabComponents;
    std::string hudName = "the Game.BattleHudController";
    if (hud == nullptr)
    {
        const std::string spawned = Field(setup, "alwaysSpawnedPrefab");
        std::string text;
        if (spawned.rfind(kPrefab, 0) != 0 || !readPrefab(spawned.substr(kPrefab.size()), text))
            return missing("the HUD canvas (Game.BattleSetup's alwaysSpawnedPrefab names no prefab)");
        prefab.Parse(text.c_str(), text.size());
        prefabComponents = prefab.HasParseError() ? std::vector<Component>() : ComponentsOf(prefab);
        hud = Find(prefabComponents, "Game.BattleHudController");
        if (hud == nullptr)
            return missing("the HUD canvas (" + spawned + " holds no Game.BattleHudController)");
        if (Field(hud, "unitDisplayContainer").empty())
            return missing("the status-display spawners' container (" + spawned +
                           "'s Game.BattleHudController has no unitDisplayContainer)");
        hudName = spawned + "'s Game.BattleHudController";
    }
    else if (Field(hud, "unitDisplayContainer").empty())
        return missing("the status-display spawners' container (the Game.BattleHudController's unitDisplayContainer)");
    for (const std::string& reference : hudReferences)
        if (std::find_if(std::begin(kFilledByTheHud), std::end(kFilledByTheHud),
                         [&](const char* filled) { return reference == filled; }) == std::end(kFilledByTheHud) &&
            !IsSet(hud, reference.c_str()))
            return missing("a reference of the HUD (" + hudName + "'s " + reference + " is not set)");
    if (Find(components, "Game.BattleControls") == nullptr)
        return missing("the battle controls (Game.BattleControls)");
    if (setup == nullptr)
        return missing("the sound view (Game.BattleSetup attaches it)");
    if (Find(components, "AudioListener") == nullptr)
        return missing("the sound view's listener (an AudioListener)");
    const Component* effects = Find(components, "Game.AirStrikeController");
    if (effects == nullptr)
        return missing("the effect prefabs (Game.AirStrikeController)");
    for (const char* field : {"bombExplosionPrefab", "flakBurstPrefab", "splashPrefab", "damageSmokePrefab"})
        if (Field(effects, field).rfind(kPrefab, 0) != 0)
            return missing(std::string("the effect prefabs (Game.AirStrikeController's ") + field + ")");
    if (Find(components, "Game.FogOfWar") == nullptr)
        return missing("the fog (Game.FogOfWar)");
    if (Find(components, "Game.FogOfWarImageEffect") == nullptr)
        return missing("the fog (a camera's Game.FogOfWarImageEffect)");
    return std::string();
}
