#include "Tools/ContentBuilder/BattleSceneCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <rapidjson/document.h>

#include "Kits/Packages/Localization/LocalizationManager.h"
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
// A drop-down whose chosen text a handler parses as the name of an enumeration value.
struct EnumeratedField
{
    const char* script;    // the behaviour that holds the drop-down
    const char* field;     // its field referencing the drop-down
    const char* nameSpace; // the enumeration its texts name
    const char* name;
    bool ownNames; // a language may be listed by its own name ("Deutsch"), which the window maps
};

constexpr EnumeratedField kEnumeratedDropdowns[] = {
    {"Game.OptionsWindow", "languageDropdown", "QuellinEngine", "SystemLanguage", true},
    {"Game.OptionsWindow", "qualityDropdown", "Game", "QualityName", false},
    {"Game.OptionsWindow", "uiScaleDropdown", "Game", "InterfaceSize", false},
    {"Game.OptionsWindow", "displayChoiceDropdown", "Game", "DisplayChoice", false},
};

// A drop-down bound (Game.DropdownBinding) to a view model's property that takes the chosen
// entry's index as a value of an enumeration: entry i must bear the name of value i, or the page
// shows one choice and applies another.
struct IndexedProperty
{
    const char* model;     // the view model's class
    const char* property;  // the bound property
    const char* nameSpace; // the enumeration its index is a value of
    const char* name;
};

constexpr IndexedProperty kIndexedDropdowns[] = {
    {"Game.MnOptionsMenu", "QualityLevel", "Game", "QualityName"},
    {"Game.MnOptionsMenu", "InterfaceSize", "Game", "InterfaceSize"},
};

// Every object of the document with its path of names from the roots ("/Canvas/Options") and its
// parent's index (-1 for a root), depth first.
struct DocumentObject
{
    std::string path;
    const rapidjson::Value* object;
    int parent;
};

void CollectObjects(const rapidjson::Value& objects, const std::string& parentPath, int parent,
                    std::vector<DocumentObject>& out)
{
    if (!objects.IsArray())
        return;
    for (const rapidjson::Value& object : objects.GetArray())
    {
        if (!object.IsObject())
            continue;
        auto name = object.FindMember("name");
        const std::string path =
            parentPath + "/" + (name != object.MemberEnd() && name->value.IsString() ? name->value.GetString() : "");
        const int index = static_cast<int>(out.size());
        out.push_back({path, &object, parent});
        if (auto children = object.FindMember("children"); children != object.MemberEnd())
            CollectObjects(children->value, path, index, out);
    }
}

// The index of the object at `path` (the first of equal paths, as references resolve), or -1.
int ObjectIndex(const std::vector<DocumentObject>& objects, const std::string& path)
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].path == path)
            return static_cast<int>(i);
    return -1;
}

// The object's component of the script class `script`, or null.
const rapidjson::Value* ComponentOf(const rapidjson::Value& object, const char* script)
{
    auto components = object.FindMember("components");
    if (components == object.MemberEnd() || !components->value.IsArray())
        return nullptr;
    for (const rapidjson::Value& component : components->value.GetArray())
        if (component.IsObject())
            if (auto kind = component.FindMember("script"); kind != component.MemberEnd() && kind->value.IsString() &&
                                                            std::strcmp(kind->value.GetString(), script) == 0)
                return &component;
    return nullptr;
}

// A component's field as text; empty when absent or not text.
std::string TextField(const rapidjson::Value* component, const char* name)
{
    if (component == nullptr)
        return std::string();
    auto fields = component->FindMember("fields");
    if (fields == component->MemberEnd() || !fields->value.IsObject())
        return std::string();
    auto field = fields->value.FindMember(name);
    return field != fields->value.MemberEnd() && field->value.IsString() ? field->value.GetString() : std::string();
}

int IntField(const rapidjson::Value* component, const char* name, int fallback)
{
    if (component == nullptr)
        return fallback;
    auto fields = component->FindMember("fields");
    if (fields == component->MemberEnd() || !fields->value.IsObject())
        return fallback;
    auto field = fields->value.FindMember(name);
    return field != fields->value.MemberEnd() && field->value.IsInt() ? field->value.GetInt() : fallback;
}

// The option texts of the object's drop-down component; false when it has none.
bool DropdownTexts(const rapidjson::Value& object, std::vector<std::string>& texts)
{
    const rapidjson::Value* dropdown = ComponentOf(object, "QuellinEngine.UI.Dropdown");
    if (dropdown == nullptr)
        return false;
    auto fields = dropdown->FindMember("fields");
    if (fields == dropdown->MemberEnd() || !fields->value.IsObject())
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

// The class a reference names after its '#' ("Game.MnOptionsMenu"), empty without one.
std::string ReferencedClass(const std::string& reference)
{
    const size_t hash = reference.rfind('#');
    return hash == std::string::npos ? std::string() : reference.substr(hash + 1);
}

// The class of the model the binding context on `object` holds, as far as the document says: the
// instance's class in mode 1 (Instance), the full type name in modes 2 (TypeOnly) and 4 (Service);
// empty otherwise (a parent's property, or no model).
std::string ContextModelClass(const rapidjson::Value& context)
{
    switch (IntField(&context, "Mode", 0))
    {
        case 1: return ReferencedClass(TextField(&context, "InstanceSource"));
        case 2:
        case 4: return TextField(&context, "FullName");
        default: return std::string();
    }
}

// The enumeration's names in value order, as a message lists them ("Fastest, Fast, Simple").
std::string NamesOf(const scriptrt::ClassInfo& enumeration)
{
    std::vector<scriptrt::EnumValue> values(enumeration.enumValues.begin(), enumeration.enumValues.end());
    std::stable_sort(values.begin(), values.end(),
                     [](const scriptrt::EnumValue& a, const scriptrt::EnumValue& b) { return a.value < b.value; });
    std::string names;
    for (const scriptrt::EnumValue& v : values)
        names += (names.empty() ? "" : ", ") + std::string(v.name);
    return names;
}

const scriptrt::EnumValue* ValueNamed(const scriptrt::ClassInfo& enumeration, const std::string& name)
{
    for (const scriptrt::EnumValue& v : enumeration.enumValues)
        if (name == v.name)
            return &v;
    return nullptr;
}

const scriptrt::ClassInfo* EnumerationNamed(const char* nameSpace, const char* name)
{
    const scriptrt::ClassInfo* enumeration = ClassNamed(nameSpace, name);
    return enumeration != nullptr && enumeration->IsEnum() ? enumeration : nullptr;
}
} // namespace

std::string CheckEnumeratedDropdowns(const std::string& text, const std::string& where, const std::string& ownPrefab,
                                     std::vector<std::string>* checked)
{
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return std::string();
    std::vector<DocumentObject> objects;
    if (auto roots = document.FindMember("objects"); roots != document.MemberEnd())
        CollectObjects(roots->value, std::string(), -1, objects);

    for (const DocumentObject& holder : objects)
    {
        // The options window's drop-downs, whose chosen text is parsed by name.
        if (const rapidjson::Value* window = ComponentOf(*holder.object, "Game.OptionsWindow"))
            for (const EnumeratedField& entry : kEnumeratedDropdowns)
            {
                const std::string path = ReferencedPath(TextField(window, entry.field), ownPrefab);
                const scriptrt::ClassInfo* enumeration = EnumerationNamed(entry.nameSpace, entry.name);
                const int at = path.empty() ? -1 : ObjectIndex(objects, path);
                std::vector<std::string> texts;
                if (enumeration == nullptr || at < 0 || !DropdownTexts(*objects[at].object, texts))
                    continue;
                if (checked != nullptr)
                    checked->push_back(path);
                for (const std::string& option : texts)
                {
                    const char* language = entry.ownNames ? Localization::LanguageOfOwnName(option) : nullptr;
                    if (ValueNamed(*enumeration, language != nullptr ? std::string(language) : option) == nullptr)
                        return where + ": the drop-down " + path + " offers \"" + option +
                               "\", which names no value of " + entry.nameSpace + "." + entry.name + " (" +
                               NamesOf(*enumeration) + "; " + entry.script + "." + entry.field +
                               " reads the choice by that name)";
                }
            }

        // The view models' drop-downs, whose chosen index is the value.
        const rapidjson::Value* binding = ComponentOf(*holder.object, "Game.DropdownBinding");
        if (binding == nullptr)
            continue;
        const std::string property = TextField(binding, "propertyName");
        const IndexedProperty* entry = nullptr;
        for (const IndexedProperty& candidate : kIndexedDropdowns)
            if (property == candidate.property)
                entry = &candidate;
        if (entry == nullptr)
            continue;
        // The context is the nearest one at or above the binding's context source (its own
        // object by default), as the binding finds it.
        const std::string source = TextField(binding, "ContextSource");
        int up = source.empty() ? static_cast<int>(&holder - objects.data())
                                : ObjectIndex(objects, ReferencedPath(source, ownPrefab));
        const rapidjson::Value* context = nullptr;
        for (; up >= 0 && context == nullptr; up = objects[up].parent)
            context = ComponentOf(*objects[up].object, "Game.BindingContext");
        if (context == nullptr || ContextModelClass(*context) != entry->model)
            continue;
        const std::string target = TextField(binding, "Target");
        const std::string path = target.empty() ? holder.path : ReferencedPath(target, ownPrefab);
        const scriptrt::ClassInfo* enumeration = EnumerationNamed(entry->nameSpace, entry->name);
        const int at = path.empty() ? -1 : ObjectIndex(objects, path);
        std::vector<std::string> texts;
        if (enumeration == nullptr || at < 0 || !DropdownTexts(*objects[at].object, texts))
            continue;
        if (checked != nullptr)
            checked->push_back(path);
        const std::string reads =
            std::string(entry->model) + "." + entry->property + " takes the chosen entry's index as the value";
        for (size_t i = 0; i < texts.size(); ++i)
        {
            const scriptrt::EnumValue* named = ValueNamed(*enumeration, texts[i]);
            if (named == nullptr)
                return where + ": the drop-down " + path + " offers \"" + texts[i] + "\", which names no value of " +
                       entry->nameSpace + "." + entry->name + " (" + NamesOf(*enumeration) + "; " + reads + ")";
            if (named->value != static_cast<int64_t>(i))
                return where + ": the drop-down " + path + " offers \"" + texts[i] + "\" as entry " +
                       std::to_string(i) + ", where " + entry->nameSpace + "." + entry->name + " names value " +
                       std::to_string(named->value) + " (" + NamesOf(*enumeration) + "; " + reads + ")";
        }
    }
    return std::string();
}

namespace
{
// The object at `path` ("/Root/Child") among `objects` and their children, or null.
const rapidjson::Value* ObjectAt(const rapidjson::Value& objects, const std::string& path)
{
    if (!objects.IsArray() || path.size() < 2 || path[0] != '/')
        return nullptr;
    const size_t end = path.find('/', 1);
    const std::string first = path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    for (const rapidjson::Value& object : objects.GetArray())
    {
        if (!object.IsObject() || !object.HasMember("name") || !object["name"].IsString() ||
            first != object["name"].GetString())
            continue;
        if (end == std::string::npos)
            return &object;
        if (auto children = object.FindMember("children"); children != object.MemberEnd())
            if (const rapidjson::Value* found = ObjectAt(children->value, path.substr(end)))
                return found;
    }
    return nullptr;
}

bool HasComponent(const rapidjson::Value& object, const std::string& kind)
{
    if (auto components = object.FindMember("components");
        components != object.MemberEnd() && components->value.IsArray())
        for (const rapidjson::Value& component : components->value.GetArray())
            for (const char* key : {"script", "class"})
                if (component.IsObject() && component.HasMember(key) && component[key].IsString() &&
                    kind == component[key].GetString())
                    return true;
    return false;
}

// Whether the class (or a class it derives from) declares an instance method `name` that a
// stored call of `mode` can call: mode 1 takes no argument, modes 2 to 6 one (object, int,
// float, text, bool), mode 0 the event's own.
bool HasCallableMethod(const scriptrt::ClassInfo* klass, const std::string& name, int mode)
{
    for (const scriptrt::ClassInfo* k = klass; k != nullptr; k = scriptrt::ClassGetParent(k))
    {
        std::vector<const scriptrt::MethodInfo*> methods(512);
        methods.resize(scriptrt::ClassGetMethods(k, methods.data(), uint32_t(methods.size())));
        for (const scriptrt::MethodInfo* method : methods)
        {
            if (name != scriptrt::MethodGetName(method) || !scriptrt::MethodIsInstance(method))
                continue;
            const uint32_t count = scriptrt::MethodGetParamCount(method);
            if (mode == 0 || (mode == 1 && count == 0) || (mode >= 2 && mode <= 6 && count == 1))
                return true;
        }
    }
    return false;
}

struct CallSite
{
    std::string object; // the path of the object whose component stores the call
    std::string component;
    const rapidjson::Value* call;
};

// Every stored call (an entry of "m_PersistentCalls"."m_Calls") under `value`.
void CollectCalls(const rapidjson::Value& value, const std::string& object, const std::string& component,
                  std::vector<CallSite>& out)
{
    if (value.IsArray())
    {
        for (const rapidjson::Value& item : value.GetArray())
            CollectCalls(item, object, component, out);
        return;
    }
    if (!value.IsObject())
        return;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
    {
        if (std::strcmp(member->name.GetString(), "m_PersistentCalls") == 0 && member->value.IsObject())
            if (auto calls = member->value.FindMember("m_Calls");
                calls != member->value.MemberEnd() && calls->value.IsArray())
                for (const rapidjson::Value& call : calls->value.GetArray())
                    out.push_back({object, component, &call});
        CollectCalls(member->value, object, component, out);
    }
}

void CollectObjectCalls(const rapidjson::Value& objects, const std::string& parent, std::vector<CallSite>& out)
{
    if (!objects.IsArray())
        return;
    for (const rapidjson::Value& object : objects.GetArray())
    {
        if (!object.IsObject() || !object.HasMember("name") || !object["name"].IsString())
            continue;
        const std::string path = parent + "/" + object["name"].GetString();
        if (auto components = object.FindMember("components");
            components != object.MemberEnd() && components->value.IsArray())
            for (const rapidjson::Value& component : components->value.GetArray())
            {
                std::string kind;
                for (const char* key : {"script", "class"})
                    if (component.IsObject() && component.HasMember(key) && component[key].IsString())
                        kind = component[key].GetString();
                if (auto fields = component.FindMember("fields"); fields != component.MemberEnd())
                    CollectCalls(fields->value, path, kind, out);
            }
        if (auto children = object.FindMember("children"); children != object.MemberEnd())
            CollectObjectCalls(children->value, path, out);
    }
}
} // namespace

std::string CheckStoredCalls(const std::string& text, const std::string& where, const std::string& ownPrefab)
{
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("objects"))
        return std::string();
    const rapidjson::Value& objects = document["objects"];
    std::vector<CallSite> sites;
    CollectObjectCalls(objects, "", sites);
    const std::string own = std::string(kPrefab) + ownPrefab + ":";
    for (const CallSite& site : sites)
    {
        const rapidjson::Value& call = *site.call;
        auto member = [&](const char* key) {
            return call.IsObject() && call.HasMember(key) && call[key].IsString() ? std::string(call[key].GetString())
                                                                                  : std::string();
        };
        const std::string method = member("m_MethodName");
        const std::string target = member("m_Target");
        const std::string at =
            where + ": " + site.object + ": a call of its " + site.component + " (\"" + method + "\")";
        if (target.empty())
            return at + " has no target object";
        if (method.empty())
            return at + " names no method";
        const size_t hash = target.find('#');
        const std::string kind = hash == std::string::npos ? "QuellinEngine.GameObject" : target.substr(hash + 1);
        if (target.compare(0, own.size(), own) == 0)
        {
            const std::string path =
                target.substr(own.size(), hash == std::string::npos ? std::string::npos : hash - own.size());
            const rapidjson::Value* object = ObjectAt(objects, path);
            if (object == nullptr)
                return at + " targets " + path + ", which the prefab does not have";
            if (hash != std::string::npos && !HasComponent(*object, kind))
                return at + " targets the " + kind + " of " + path + ", which it does not carry";
        }
        const size_t dot = kind.rfind('.');
        const scriptrt::ClassInfo* klass =
            dot == std::string::npos ? nullptr : ClassNamed(kind.substr(0, dot).c_str(), kind.substr(dot + 1).c_str());
        if (klass == nullptr)
            continue; // a native component's calls are the engine's to check
        const int mode = call.HasMember("m_Mode") && call["m_Mode"].IsInt() ? call["m_Mode"].GetInt() : 1;
        if (!HasCallableMethod(klass, method, mode))
            return at + " calls " + kind + "." + method + ", which " + kind + " does not have";
    }
    return std::string();
}
