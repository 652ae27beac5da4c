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

namespace
{
struct EnumeratedField
{
    const char* script;    // the behaviour that holds the drop-down
    const char* field;     // its field referencing the drop-down
    const char* nameSpace; // the enumeration its texts name
    const char* name;
};

constexpr EnumeratedField kEnumeratedDropdowns[] = {
    {"Game.OptionsWindow", "languageDropdown", "QuellinEngine", "SystemLanguage"},
    {"Game.OptionsWindow", "qualityDropdown", "Game", "QualityName"},
    {"Game.OptionsWindow", "uiScaleDropdown", "Game", "InterfaceSize"},
    {"Game.OptionsWindow", "displayChoiceDropdown", "Game", "DisplayChoice"},
};

// The object at a path of names from the document's roots ("/Canvas/Options/Quality"), or null.
const rapidjson::Value* ObjectAt(const rapidjson::Document& document, const std::string& path)
{
    if (!document.IsObject())
        return nullptr;
    auto objects = document.FindMember("objects");
    if (objects == document.MemberEnd())
        return nullptr;
    const rapidjson::Value* level = &objects->value;
    const rapidjson::Value* found = nullptr;
    size_t at = 0;
    while (at < path.size() && path[at] == '/')
    {
        const size_t end = path.find('/', at + 1);
        const std::string name = path.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        found = nullptr;
        if (level == nullptr || !level->IsArray())
            return nullptr;
        for (const rapidjson::Value& object : level->GetArray())
            if (object.IsObject())
                if (auto n = object.FindMember("name");
                    n != object.MemberEnd() && n->value.IsString() && name == n->value.GetString())
                {
                    found = &object;
                    break;
                }
        if (found == nullptr)
            return nullptr;
        auto children = found->FindMember("children");
        level = children != found->MemberEnd() ? &children->value : nullptr;
        at = end == std::string::npos ? path.size() : end;
    }
    return found;
}

// The option texts of the object's drop-down component; false when it has none.
bool DropdownTexts(const rapidjson::Value& object, std::vector<std::string>& texts)
{
    auto components = object.FindMember("components");
    if (components == object.MemberEnd() || !components->value.IsArray())
        return false;
    for (const rapidjson::Value& component : components->value.GetArray())
    {
        if (!component.IsObject())
            continue;
        auto script = component.FindMember("script");
        if (script == component.MemberEnd() || !script->value.IsString() ||
            std::strcmp(script->value.GetString(), "QuellinEngine.UI.Dropdown") != 0)
            continue;
        auto fields = component.FindMember("fields");
        if (fields == component.MemberEnd() || !fields->value.IsObject())
            return true;
        auto outer = fields->value.FindMember("m_Options");
        if (outer == fields->value.MemberEnd() || !outer->value.IsObject())
            return true;
        auto list = outer->value.FindMember("m_Options");
        if (list == outer->value.MemberEnd() || !list->value.IsArray())
            return true;
        for (const rapidjson::Value& option : list->value.GetArray())
            if (option.IsObject())
                if (auto text = option.FindMember("m_Text"); text != option.MemberEnd() && text->value.IsString())
                    texts.emplace_back(text->value.GetString());
        return true;
    }
    return false;
}

// The object path of a reference into this document ("@scene:/A/B#Type", "@prefab:name:/A/B#Type"
// with `name` this prefab's), empty for anything else.
std::string ReferencedPath(const std::string& reference, const std::string& ownPrefab)
{
    std::string rest;
    if (reference.rfind("@scene:", 0) == 0)
        rest = reference.substr(7);
    else if (reference.rfind(kPrefab, 0) == 0 && !ownPrefab.empty())
    {
        const size_t colon = reference.find(':', kPrefab.size());
        if (colon == std::string::npos || reference.compare(kPrefab.size(), colon - kPrefab.size(), ownPrefab) != 0)
            return std::string();
        rest = reference.substr(colon + 1);
    }
    else
        return std::string();
    return rest.substr(0, rest.find('#'));
}

} // namespace

std::string CheckEnumeratedDropdowns(const std::string& text, const std::string& where, const std::string& ownPrefab)
{
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError())
        return std::string();
    for (const Component& component : ComponentsOf(document))
        for (const EnumeratedField& entry : kEnumeratedDropdowns)
        {
            if (component.kind != entry.script)
                continue;
            const std::string path = ReferencedPath(Field(&component, entry.field), ownPrefab);
            const scriptrt::ClassInfo* enumeration = ClassNamed(entry.nameSpace, entry.name);
            if (path.empty() || enumeration == nullptr || !enumeration->IsEnum())
                continue;
            const rapidjson::Value* object = ObjectAt(document, path);
            std::vector<std::string> texts;
            if (object == nullptr || !DropdownTexts(*object, texts))
                continue;
            for (const std::string& option : texts)
            {
                const auto& values = enumeration->enumValues;
                if (std::none_of(values.begin(), values.end(),
                                 [&](const scriptrt::EnumValue& v) { return option == v.name; }))
                    return where + ": the drop-down " + path + " offers \"" + option + "\", which names no value of " +
                           entry.nameSpace + "." + entry.name + " (" + entry.script + "." + entry.field +
                           " reads the choice by that name)";
            }
        }
    return std::string();
}
