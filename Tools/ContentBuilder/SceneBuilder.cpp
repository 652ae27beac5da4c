#include "Tools/ContentBuilder/SceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/NativeComponentSource.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/ScriptFieldSource.h"

ScriptAssets::~ScriptAssets()
{
    for (const auto& [script, localID] : scripts)
        Object::Destroy(script);
}

CodeScript* ScriptAssets::Get(const std::string& fullName, bool dataObject, std::string& error)
{
    const int expected = dataObject ? kScriptTypeScriptableObject : kScriptTypeBehaviour;
    auto known = m_ByName.find(fullName);
    if (known != m_ByName.end())
    {
        if (known->second->GetScriptType() == expected)
            return known->second;
        error = QuoteForMessage(fullName) + (dataObject ? " is not a data-object script class (a ScriptableObject)"
                                                        : " is not a script behaviour class");
        return nullptr;
    }
    const size_t dot = fullName.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : fullName.substr(0, dot);
    const std::string className = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    if (className.empty())
    {
        error = "expected \"Namespace.Class\"";
        return nullptr;
    }
    const char* assembly = nullptr;
    for (const std::string& name : m_Assemblies)
        if (FindScriptingClass(name.c_str(), nameSpace.c_str(), className.c_str()) != nullptr)
        {
            assembly = name.c_str();
            break;
        }
    if (assembly == nullptr)
    {
        error = "no class " + QuoteForMessage(fullName) + " in the assemblies the code manager lists";
        return nullptr;
    }
    auto* script =
        static_cast<CodeScript*>(Object::Produce(TypeOf<CodeScript>(), 0, kMemBaseObject, kCreateObjectDefault));
    script->Init(EngineString(), className.c_str(), nameSpace.c_str(), assembly, false);
    script->SetName(className.c_str());
    script->RebindClass();
    const int64_t localID = LocalIdentifierOfPath("CodeScript:" + fullName);
    scripts.push_back({script, localID});
    if (script->GetScriptType() != expected)
    {
        error = QuoteForMessage(fullName) + (dataObject ? " is not a data-object script class (a ScriptableObject)"
                                                        : " is not a script behaviour class");
        return nullptr;
    }
    m_ByName[fullName] = script;
    return script;
}

SceneBuilder::~SceneBuilder()
{
    for (GameObject* root : m_Roots)
        DestroyObjectChecked(root, true);
}

bool SceneBuilder::Build(const JsonValue& document)
{
    if (!Objects(document))
        return false;
    return FillPendingFields();
}

bool SceneBuilder::BuildPrefab(const std::string& name, const std::string& where,
                               std::unique_ptr<JsonReadTransfer> document, PrefabRegistry& registry)
{
    m_Where = CutForMessage(where);
    const JsonValue& root = document->GetDocument();
    m_Documents.push_back(std::move(document));
    auto objects = root.IsObject() ? root.FindMember("objects") : root.MemberEnd();
    if (root.IsObject() && (objects == root.MemberEnd() || !objects->value.IsArray() || objects->value.Size() != 1))
        return Fail("objects", "a prefab holds exactly one root object");
    m_RootHash = PathHash().Then("prefab:" + name + "/");
    const size_t firstObject = m_Objects.size();
    if (!Objects(root))
        return false;
    PrefabRegistry::Entry& entry = registry.byName[name];
    entry.builder = this;
    entry.root = m_Roots.back();
    for (size_t i = firstObject; i < m_Objects.size(); ++i)
        entry.objects.push_back(m_Objects[i].first);
    m_RootHash = PathHash();
    return true;
}

bool SceneBuilder::FillPendingFields()
{
    for (const PendingComponent& pending : m_PendingComponents)
        if (!FillComponent(pending))
            return false;
    m_PendingComponents.clear();
    for (const PendingFields& pending : m_PendingFields)
        if (!FillFields(pending))
            return false;
    m_PendingFields.clear();
    return true;
}

bool SceneBuilder::BuildScriptAsset(const std::string& where, std::unique_ptr<JsonReadTransfer> document,
                                    int64_t localID, Object*& made, CodeScript*& script)
{
    made = nullptr;
    script = nullptr;
    const std::string file = CutForMessage(where);
    auto fail = [&](const std::string& path, const std::string& reason) {
        if (error.empty())
            error = file + ": " + path + ": " + reason;
        return false;
    };
    const JsonValue& source = document->GetDocument();
    if (!source.IsObject())
        return fail("(root)", "expected an object with \"script\" and \"fields\"");
    for (auto member = source.MemberBegin(); member != source.MemberEnd(); ++member)
        if (std::strcmp(member->name.GetString(), "script") != 0 &&
            std::strcmp(member->name.GetString(), "fields") != 0)
            return fail(std::string(member->name.GetString(), member->name.GetStringLength()),
                        "no field reads this member");
    auto name = source.FindMember("script");
    if (name == source.MemberEnd() || !name->value.IsString() || name->value.GetStringLength() == 0)
        return fail("script", "expected a text");
    std::string reason;
    script = m_Scripts.Get(name->value.GetString(), true, reason);
    if (script == nullptr)
        return fail("script", reason);
    auto* object =
        static_cast<CodeBehaviour*>(Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    made = object;
    object->SetScript(PPtr<CodeScript>(script->GetInstanceID()), nullptr);
    if (!object->HasInstance())
        return fail("script", "the script's class could not be instantiated");
    const std::string stem = std::filesystem::path(where).filename().string();
    object->SetName(stem.substr(0, stem.find('.')).c_str());
    m_UsedScripts.insert(script);
    auto fields = source.FindMember("fields");
    if (fields != source.MemberEnd())
    {
        if (!fields->value.IsObject())
            return fail("fields", "expected an object");
        m_PendingFields.push_back({object, &fields->value, "fields", file});
    }
    m_Documents.push_back(std::move(document));
    AddAsset(*object, localID);
    return true;
}

void SceneBuilder::AddAsset(Object& object, int64_t localID)
{
    m_Objects.emplace_back(&object, localID);
    m_LocalIDs[object.GetInstanceID()] = StoredReference{0, localID};
}

int64_t SceneBuilder::StoreAfter(Object& object, const std::vector<const Object*>& before)
{
    auto own = m_LocalIDs.find(object.GetInstanceID());
    auto entry = std::find_if(m_Objects.begin(), m_Objects.end(),
                              [&](const std::pair<Object*, int64_t>& o) { return o.first == &object; });
    if (own == m_LocalIDs.end() || own->second.fileID != 0 || entry == m_Objects.end())
        return 0;
    int64_t highest = 0;
    for (const Object* other : before)
    {
        if (other == nullptr || other == &object)
            continue;
        auto found = m_LocalIDs.find(other->GetInstanceID());
        if (found != m_LocalIDs.end() && found->second.fileID == 0)
            highest = std::max(highest, found->second.localID);
    }
    const int64_t current = own->second.localID;
    if (current > highest)
        return current;
    std::set<int64_t> used;
    for (const auto& [stored, localID] : m_Objects)
        used.insert(localID);
    int64_t moved = highest;
    do
    {
        if (moved == std::numeric_limits<int64_t>::max())
            return 0;
        ++moved;
    } while (used.count(moved) != 0);
    own->second.localID = moved;
    entry->second = moved;
    return moved;
}

bool SceneBuilder::ResolveSceneObject(const std::string& text, const std::string& className, int32_t& instanceID,
                                      std::string& reason)
{
    return ResolveSceneReferenceForNative(text, className, instanceID, reason);
}

void SceneBuilder::RefersTo(const SceneBuilder& other)
{
    if (&other != this)
        m_ReferencedFiles.insert(&other);
}

bool SceneBuilder::Write(SerializedFileWriter& target, const std::vector<const SceneBuilder*>& others)
{
    // Scripts live in the managers' asset file: the scene names it as its first external.
    int32_t externals = 0;
    if (!m_UsedScripts.empty())
    {
        target.AddExternal(ScriptAssets::kFile, GUID(), 0);
        ++externals;
        for (const auto& [script, localID] : m_Scripts.scripts)
            if (m_UsedScripts.count(script) != 0)
                m_LocalIDs[script->GetInstanceID()] = StoredReference{1, localID};
    }
    for (const SceneBuilder* other : others)
    {
        if (other == this || !other->HasObjects() || m_ReferencedFiles.count(other) == 0)
            continue;
        target.AddExternal(other->fileName.c_str(), GUID(), 0);
        ++externals;
        for (const auto& [instanceID, stored] : other->m_LocalIDs)
            if (stored.fileID == 0)
                m_LocalIDs.emplace(instanceID, StoredReference{externals, stored.localID});
    }
    // Stored in ascending local identifier, the order the loaders give contiguous identifiers in.
    std::sort(
        m_Objects.begin(), m_Objects.end(),
        [](const std::pair<Object*, int64_t>& a, const std::pair<Object*, int64_t>& b) { return a.second < b.second; });
    for (const auto& [object, localID] : m_Objects)
    {
        const std::string failed = AddWithReferences(*object, localID, m_LocalIDs, target);
        if (!failed.empty())
            return Fail(std::string(object->GetName()), failed.c_str());
    }
    return true;
}

bool SceneBuilder::Fail(const std::string& path, const char* reason)
{
    if (error.empty())
        error = m_Where + ": " + (path.empty() ? std::string("(root)") : CutForMessage(path)) + ": " + reason;
    return false;
}

bool SceneBuilder::Fail(const EntryPath* entry, const char* member, const char* reason)
{
    std::string path = entry != nullptr ? entry->Text() : std::string("objects");
    if (member != nullptr)
        path += std::string(".") + member;
    return Fail(path, reason);
}

bool SceneBuilder::Children(const JsonValue& list, const EntryPath* owner, const char* member,
                            const PathHash* parentPath, Transform* parent, size_t depth)
{
    if (!list.IsArray())
        return Fail(owner, member, "expected an array");
    // Each level of the source is a level of transforms, whose every change walks the
    // object's ancestors, and a level of this walk: the depth is bounded so a build stays
    // proportional to its source.
    if (depth > kMaxSceneDepth && list.Size() > 0)
        return Fail(owner, member, ("objects nest deeper than " + std::to_string(kMaxSceneDepth) + " levels").c_str());
    // Names point into the source document, which outlives the walk: no name is copied.
    std::unordered_set<std::string_view> names;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const JsonValue& entry = list[i];
        const EntryPath entryPath{owner, member, i};
        if (!entry.IsObject())
            return Fail(&entryPath, nullptr, "expected an object");
        for (auto field = entry.MemberBegin(); field != entry.MemberEnd(); ++field)
        {
            const char* name = field->name.GetString();
            if (std::strcmp(name, "name") != 0 && std::strcmp(name, "active") != 0 &&
                std::strcmp(name, "children") != 0 && std::strcmp(name, "components") != 0 &&
                std::strcmp(name, "tag") != 0 && std::strcmp(name, "layer") != 0 &&
                std::strcmp(name, "position") != 0 && std::strcmp(name, "rotation") != 0 &&
                std::strcmp(name, "scale") != 0 && std::strcmp(name, "rect") != 0)
                return Fail(entryPath.Text() + "." + std::string(name, field->name.GetStringLength()),
                            "no field reads this member");
        }
        auto name = entry.FindMember("name");
        if (name == entry.MemberEnd() || !name->value.IsString() || name->value.GetStringLength() == 0)
            return Fail(&entryPath, "name", "expected a text");
        const std::string_view objectName(name->value.GetString(), name->value.GetStringLength());
        if (objectName.find('/') != std::string_view::npos)
            return Fail(&entryPath, "name", "a name may not hold '/'");
        if (objectName.find('\0') != std::string_view::npos)
            return Fail(&entryPath, "name", "a name may not hold a zero character");
        if (!names.insert(objectName).second)
            return Fail(&entryPath, "name", "duplicate object name");
        bool active = true;
        auto activeMember = entry.FindMember("active");
        if (activeMember != entry.MemberEnd())
        {
            if (!activeMember->value.IsBool())
                return Fail(&entryPath, "active", "expected true or false");
            active = activeMember->value.GetBool();
        }

        const PathHash objectPath = (parentPath == nullptr ? m_RootHash : parentPath->Then("/")).Then(objectName);
        // Named once filled: the fill stores and reads back the whole object, name included.
        // An object with a "rect" member lays out as a user-interface element: a RectTransform.
        const bool isRect = entry.HasMember("rect");
        GameObject* object =
            CreateGameObjectWithComponentList("", false, 0, isRect ? "RectTransform" : "Transform", nullptr);
        if (object == nullptr)
            return Fail(&entryPath, nullptr, "the engine could not make the game object");
        Transform* transform = object->QueryComponent<Transform>();
        // A fresh transform's local and world poses are both the identity: keeping the local
        // values spares working the world pose out through every ancestor.
        if (parent == nullptr)
            m_Roots.push_back(object);
        else if (transform == nullptr || !transform->SetParent(parent, Transform::kLocalPositionStays))
        {
            DestroyObjectChecked(object, true);
            return Fail(&entryPath, nullptr, "the game object could not be parented");
        }
        // Components go on while the object is inactive: nothing of theirs runs in the builder.
        auto components = entry.FindMember("components");
        // On failure the object is already held (a root, or its parent's child) and goes with the rest.
        if (components != entry.MemberEnd() && !Components(*object, components->value, entryPath))
            return false;
        // The stored flag, tag and layer; the object stays inactive here, so nothing awakes in
        // the builder.
        JsonDocument stored;
        stored.SetObject();
        stored.AddMember("m_IsActive", JsonValue(active), stored.GetAllocator());
        if (!TagAndLayer(entry, entryPath, stored))
            return false;
        const std::string filled = FillObjectFromJson(*object, stored, m_Where, kIgnoreHierarchyLinks);
        if (!filled.empty())
            return Fail(&entryPath, nullptr, filled.c_str());
        if (transform != nullptr && !Pose(entry, entryPath, *transform))
            return false;
        if (isRect && !RectLayout(entry["rect"], entryPath, *static_cast<RectTransform*>(transform)))
            return false;
        object->SetName(name->value.GetString());
        if (!Add(object, objectPath.LocalIdentifier(), &entryPath))
            return false;
        for (int32_t c = 0; c < object->GetComponentCount(); ++c)
        {
            Component& component = object->GetComponentAtIndex(c);
            const PathHash componentPath =
                objectPath.Then("#").Then(component.GetClassName()).Then("#").Then(std::to_string(c));
            if (!Add(&component, componentPath.LocalIdentifier(), &entryPath))
                return false;
        }
        auto children = entry.FindMember("children");
        if (children != entry.MemberEnd() &&
            !Children(children->value, &entryPath, "children", &objectPath, transform, depth + 1))
            return false;
    }
    return true;
}

namespace
{
// True when a text anywhere in the value is an "@scene:" reference.
bool NamesSceneObjects(const JsonValue& value)
{
    if (value.IsString())
        return value.GetStringLength() >= 7 && std::strncmp(value.GetString(), "@scene:", 7) == 0;
    if (value.IsArray())
    {
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            if (NamesSceneObjects(value[i]))
                return true;
        return false;
    }
    if (value.IsObject())
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
            if (NamesSceneObjects(member->value))
                return true;
    return false;
}
} // namespace

std::string SceneBuilder::FillNativeNow(GameObject& object, const JsonValue& entry, const std::string& entryPath)
{
    AssetReferenceScope assets(
        [this](const std::string& text, const std::string& className, int32_t& instanceID, std::string& reason) {
            return ResolveForNative(text, className, instanceID, reason);
        });
    return AddNativeComponentFromSource(object, entry, entryPath);
}

bool SceneBuilder::ResolveForNative(const std::string& text, const std::string& className, int32_t& instanceID,
                                    std::string& reason)
{
    if (text.compare(0, 7, "@scene:") == 0)
        return ResolveSceneReferenceForNative(text, className, instanceID, reason);
    Object* found = nullptr;
    const bool ok = ResolveAssetReferenceText([this](const std::string& name) { return FindAsset(name); }, text,
                                              className, found, reason);
    instanceID = found != nullptr ? found->GetInstanceID() : 0;
    return ok;
}

bool SceneBuilder::FillComponent(const PendingComponent& pending)
{
    AssetReferenceScope assets(
        [this](const std::string& text, const std::string& className, int32_t& instanceID, std::string& reason) {
            return ResolveForNative(text, className, instanceID, reason);
        });
    const std::string failed = FillNativeComponentFromSource(*pending.component, *pending.entry, pending.path);
    if (failed.empty())
        return true;
    if (error.empty())
        error = pending.where + ": " + failed;
    return false;
}

bool SceneBuilder::Components(GameObject& object, const JsonValue& list, const EntryPath& owner)
{
    if (!list.IsArray())
        return Fail(&owner, "components", "expected an array");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const JsonValue& entry = list[i];
        const std::string entryPath = owner.Text() + ".components[" + std::to_string(i) + "]";
        if (!entry.IsObject())
            return Fail(entryPath, "expected an object");
        if (entry.HasMember("class"))
        {
            // Reference members name the build's assets ("m_Material": "@asset:physics/ice") or
            // an object of this document ("m_ConnectedBody": "@scene:/Crane#Rigidbody"; a game
            // object stands for its component of the member's class). Those naming objects wait
            // until the whole document is built: a prefab root's LODGroup names the renderers
            // below it, which do not exist yet.
            const bool namesObjects = NamesSceneObjects(entry);
            Component* added = nullptr;
            const std::string failed = namesObjects
                                           ? AddNativeComponentFromSource(object, entry, entryPath, &added, false)
                                           : FillNativeNow(object, entry, entryPath);
            if (!failed.empty() && error.empty())
                error = m_Where + ": " + failed;
            if (!failed.empty())
                return false;
            if (namesObjects && added != nullptr)
                m_PendingComponents.push_back({added, &entry, entryPath, m_Where});
            continue;
        }
        for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
            if (std::strcmp(member->name.GetString(), "script") != 0 &&
                std::strcmp(member->name.GetString(), "fields") != 0)
                return Fail(entryPath + "." + std::string(member->name.GetString(), member->name.GetStringLength()),
                            "no field reads this member");
        auto name = entry.FindMember("script");
        if (name == entry.MemberEnd() || !name->value.IsString() || name->value.GetStringLength() == 0)
            return Fail(entryPath + ".script", "expected a text");
        std::string reason;
        CodeScript* script = m_Scripts.Get(name->value.GetString(), reason);
        if (script == nullptr)
            return Fail(entryPath + ".script", reason.c_str());
        auto* behaviour = static_cast<CodeBehaviour*>(AddComponentOfClass(object, kCodeBehaviourClassID));
        if (behaviour == nullptr)
            return Fail(entryPath, "the engine could not add the behaviour");
        behaviour->SetScript(PPtr<CodeScript>(script->GetInstanceID()), nullptr);
        if (!behaviour->HasInstance())
            return Fail(entryPath + ".script", "the script's class could not be instantiated");
        m_UsedScripts.insert(script);
        auto fields = entry.FindMember("fields");
        if (fields != entry.MemberEnd())
        {
            if (!fields->value.IsObject())
                return Fail(entryPath + ".fields", "expected an object");
            m_PendingFields.push_back({behaviour, &fields->value, entryPath + ".fields", m_Where});
        }
    }
    return true;
}

bool SceneBuilder::Objects(const JsonValue& document)
{
    if (!document.IsObject())
        return Fail(std::string(), "the source must be one JSON object");
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
        if (std::strcmp(member->name.GetString(), "objects") != 0 &&
            !(bakesNavigation && (std::strcmp(member->name.GetString(), "navigation") == 0 ||
                                  std::strcmp(member->name.GetString(), "managers") == 0)))
            return Fail(std::string(member->name.GetString(), member->name.GetStringLength()),
                        "no field reads this member");
    auto objects = document.FindMember("objects");
    if (objects == document.MemberEnd())
        return true;
    return Children(objects->value, nullptr, nullptr, nullptr, nullptr, 1);
}

bool SceneBuilder::FillFields(const PendingFields& pending)
{
    ScriptFieldSourceContext context;
    context.tags = tags;
    context.resolveReference = [this](const std::string& text, ScriptingClassPtr fieldClass, int32_t& instanceID,
                                      std::string& reason) {
        Object* found = Resolve(text, fieldClass, reason);
        instanceID = found != nullptr ? found->GetInstanceID() : 0;
        return found != nullptr;
    };
    JsonDocument converted;
    const std::string error =
        ConvertScriptFieldSource(*pending.fields, pending.behaviour->GetClass(), context, converted);
    // Messages give the member's whole path: "objects[0].components[1].fields.data.level: ...".
    if (!error.empty())
    {
        if (this->error.empty())
            this->error = pending.where + ": " + pending.path + "." + error;
        return false;
    }
    const std::string filled = FillObjectFromJson(*pending.behaviour, converted, pending.path, kIgnoreHierarchyLinks);
    if (!filled.empty())
    {
        std::string text = filled;
        if (filled.compare(0, pending.path.size() + 2, pending.path + ": ") == 0)
            text = pending.path + "." + filled.substr(pending.path.size() + 2);
        if (this->error.empty())
            this->error = pending.where + ": " + text;
        return false;
    }
    return true;
}

Object* SceneBuilder::FindAsset(const std::string& name)
{
    if (prefabs == nullptr)
        return nullptr;
    auto found = prefabs->assets.find(name);
    if (found == prefabs->assets.end())
        return nullptr;
    if (found->second.first != this)
        m_ReferencedFiles.insert(found->second.first);
    return found->second.second;
}

Object* SceneBuilder::Resolve(const std::string& text, ScriptingClassPtr fieldClass, std::string& reason)
{
    static const std::string kScene = "@scene:";
    static const std::string kPrefab = "@prefab:";
    static const std::string kResource = "@resource:";
    static const std::string kAsset = "@asset:";
    if (text.compare(0, kAsset.size(), kAsset) == 0)
    {
        const std::string name = text.substr(kAsset.size());
        const std::pair<SceneBuilder*, Object*>* found = nullptr;
        if (prefabs != nullptr && prefabs->assets.count(name) != 0)
            found = &prefabs->assets.at(name);
        if (found == nullptr)
        {
            reason = "no asset " + QuoteForMessage(name) + " (art is named \"@asset:art/<path>\")";
            return nullptr;
        }
        if (found->first != this)
            m_ReferencedFiles.insert(found->first);
        return Accepts(found->second, fieldClass, text, reason) ? found->second : nullptr;
    }
    std::vector<GameObject*> prefabRoot;
    const std::vector<GameObject*>* roots = &m_Roots;
    std::string path;
    if (text.compare(0, kScene.size(), kScene) == 0)
        path = text.substr(kScene.size());
    else if (text.compare(0, kPrefab.size(), kPrefab) == 0 || text.compare(0, kResource.size(), kResource) == 0)
    {
        const bool resource = text[1] == 'r';
        std::string name = text.substr(resource ? kResource.size() : kPrefab.size());
        const size_t inside = name.find(":/");
        const size_t hash = name.find('#');
        const size_t end = std::min(inside, hash);
        path = end == std::string::npos ? std::string() : name.substr(end);
        name.resize(std::min(end, name.size()));
        const PrefabRegistry::Entry* entry = nullptr;
        if (prefabs != nullptr)
        {
            std::string key = name;
            if (resource)
            {
                auto found = prefabs->nameOfResource.find(name);
                key = found == prefabs->nameOfResource.end() ? std::string() : found->second;
            }
            auto found = prefabs->byName.find(key);
            if (!key.empty() && found != prefabs->byName.end())
                entry = &found->second;
        }
        if (entry == nullptr)
        {
            reason = std::string(resource ? "no resource prefab " : "no prefab ") + QuoteForMessage(name);
            return nullptr;
        }
        if (entry->builder != this)
            m_ReferencedFiles.insert(entry->builder);
        prefabRoot.push_back(entry->root);
        roots = &prefabRoot;
        if (path.empty() || path[0] == '#')
            path = "/" + std::string(entry->root->GetName()) + path;
        else
            path = path.substr(1); // ":/Root/Child" -> "/Root/Child"
    }
    else
    {
        reason = "the reference " + QuoteForMessage(text) +
                 " is not of a kind this builder resolves (\"@scene:/Root/Child\", \"@prefab:name\", "
                 "\"@resource:path\", \"@asset:art/name\")";
        return nullptr;
    }
    std::string component;
    const size_t lastSlash = path.rfind('/');
    const size_t hash = path.find('#', lastSlash == std::string::npos ? 0 : lastSlash);
    if (hash != std::string::npos)
    {
        component = path.substr(hash + 1);
        path.resize(hash);
    }
    if (path.size() < 2 || path[0] != '/')
    {
        reason = "the reference " + QuoteForMessage(text) + " must name a path from the root (\"/Root/...\")";
        return nullptr;
    }
    GameObject* at = nullptr;
    size_t start = 1;
    while (start <= path.size())
    {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name(path.data() + start, end - start);
        GameObject* next = nullptr;
        if (at == nullptr)
        {
            for (GameObject* root : *roots)
                if (name == root->GetName())
                    next = root;
        }
        else if (Transform* transform = at->QueryComponent<Transform>())
            for (int32_t c = 0; c < transform->GetChildrenCount() && next == nullptr; ++c)
                if (name == transform->GetChild(c).GetGameObject().GetName())
                    next = &transform->GetChild(c).GetGameObject();
        if (next == nullptr)
        {
            reason = "no object " + QuoteForMessage(path.substr(0, end)) +
                     (roots == &m_Roots ? " in the scene" : " in the prefab");
            return nullptr;
        }
        at = next;
        start = end + 1;
    }
    Object* found = at;
    if (component.empty() && fieldClass != nullptr && !Accepts(at, fieldClass, text, reason))
    {
        // A field of a component class given a game object takes its component of that class.
        for (int32_t c = 0; c < at->GetComponentCount(); ++c)
            if (Accepts(&at->GetComponentAtIndex(c), fieldClass, text, reason))
            {
                reason.clear();
                return &at->GetComponentAtIndex(c);
            }
        return nullptr;
    }
    if (!component.empty())
    {
        // "#Game.Marker[2]": the third component of that class, for objects that carry several.
        int32_t wanted = 0;
        const std::string named = component;
        if (component.back() == ']')
        {
            const size_t open = component.rfind('[');
            const std::string digits =
                open == std::string::npos ? std::string() : component.substr(open + 1, component.size() - open - 2);
            if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
            {
                reason = "the reference " + QuoteForMessage(text) +
                         " gives no component index (\"#Class[n]\", n counting from 0)";
                return nullptr;
            }
            wanted = std::stoi(digits);
            component.resize(open);
        }
        found = nullptr;
        for (int32_t c = 0; c < at->GetComponentCount() && found == nullptr; ++c)
        {
            Component& candidate = at->GetComponentAtIndex(c);
            Object* match = nullptr;
            if (auto* behaviour = dynamic_cast<CodeBehaviour*>(&candidate))
            {
                if (behaviour->GetScriptFullName() == component)
                    match = behaviour;
            }
            else if (component == candidate.GetClassName())
                match = &candidate;
            if (match != nullptr && wanted-- == 0)
                found = match;
        }
        component = named;
        if (found == nullptr)
        {
            reason = "no component " + QuoteForMessage(component) + " on " + QuoteForMessage(path);
            return nullptr;
        }
    }
    return Accepts(found, fieldClass, text, reason) ? found : nullptr;
}

bool SceneBuilder::ResolveSceneReferenceForNative(const std::string& text, const std::string& className,
                                                  int32_t& instanceID, std::string& reason)
{
    instanceID = 0;
    Object* found = Resolve(text, nullptr, reason);
    if (found == nullptr)
        return false;
    const int32_t classID = TypeManager::Get().ClassNameToClassID(className.c_str());
    const RTTI* wanted = classID >= 0 ? TypeManager::Get().ClassIDToRTTI(classID) : nullptr;
    if (wanted != nullptr && !RTTI::IsDerivedFrom(found->GetType(), wanted))
    {
        Object* component = nullptr;
        if (auto* go = dynamic_cast<GameObject*>(found))
            for (int32_t c = 0; c < go->GetComponentCount() && component == nullptr; ++c)
                if (RTTI::IsDerivedFrom(go->GetComponentAtIndex(c).GetType(), wanted))
                    component = &go->GetComponentAtIndex(c);
        if (component == nullptr)
        {
            reason = "the reference " + QuoteForMessage(text) + " is not a " + QuoteForMessage(className);
            return false;
        }
        found = component;
    }
    instanceID = found->GetInstanceID();
    return true;
}

bool SceneBuilder::Accepts(Object* object, ScriptingClassPtr fieldClass, const std::string& text, std::string& reason)
{
    ScriptingClassPtr objectClass = nullptr;
    if (auto* behaviour = dynamic_cast<CodeBehaviour*>(object))
        objectClass = behaviour->GetClass();
    else
        objectClass = GetScriptingClassForNativeType(object->GetType());
    if (fieldClass == nullptr || objectClass == fieldClass ||
        (objectClass != nullptr && ScriptingClassIsSubclassOf(objectClass, fieldClass)))
        return true;
    reason = "the reference " + QuoteForMessage(text) + " is not a " +
             QuoteForMessage(fieldClass != nullptr ? ScriptingClassGetName(fieldClass) : "?");
    return false;
}

bool SceneBuilder::TagAndLayer(const JsonValue& entry, const EntryPath& entryPath, JsonDocument& stored)
{
    auto tag = entry.FindMember("tag");
    if (tag != entry.MemberEnd())
    {
        if (!tag->value.IsString())
            return Fail(&entryPath, "tag", "expected a tag name");
        const std::string_view name(tag->value.GetString(), tag->value.GetStringLength());
        const int32_t number = tags != nullptr ? tags->StringToTag(name) : -1;
        if (number < 0)
            return Fail(&entryPath, "tag",
                        ("no tag " + QuoteForMessage(std::string(name)) + " in the tag manager").c_str());
        stored.AddMember("m_Tag", JsonValue(number), stored.GetAllocator());
    }
    auto layer = entry.FindMember("layer");
    if (layer != entry.MemberEnd())
    {
        if (!layer->value.IsString())
            return Fail(&entryPath, "layer", "expected a layer name");
        const std::string_view name(layer->value.GetString(), layer->value.GetStringLength());
        const int32_t number = tags != nullptr && !name.empty() ? tags->StringToLayer(name) : -1;
        if (number < 0)
            return Fail(&entryPath, "layer",
                        ("no layer " + QuoteForMessage(std::string(name)) + " in the tag manager").c_str());
        stored.AddMember("m_Layer", JsonValue(number), stored.GetAllocator());
    }
    return true;
}

bool SceneBuilder::Pose(const JsonValue& entry, const EntryPath& entryPath, Transform& transform)
{
    for (const char* source : {"position", "rotation", "scale"})
    {
        auto member = entry.FindMember(source);
        if (member == entry.MemberEnd())
            continue;
        const JsonValue& value = member->value;
        bool numbers = value.IsArray() && value.Size() == 3;
        for (rapidjson::SizeType i = 0; numbers && i < 3; ++i)
            numbers = value[i].IsNumber() && std::isfinite(value[i].GetDouble());
        if (!numbers)
            return Fail(&entryPath, source, "expected three numbers");
        const Vector3f v(static_cast<float>(value[0].GetDouble()), static_cast<float>(value[1].GetDouble()),
                         static_cast<float>(value[2].GetDouble()));
        if (source[0] == 'p')
            transform.SetLocalPosition(v);
        else if (source[0] == 's')
            transform.SetLocalScale(v);
        else
        {
            constexpr float kRadians = 3.14159265358979323846f / 180.0f;
            transform.SetLocalRotation(EulerToQuaternion(v * kRadians));
        }
    }
    return true;
}

bool SceneBuilder::RectLayout(const JsonValue& rect, const EntryPath& entryPath, RectTransform& transform)
{
    if (!rect.IsObject())
        return Fail(&entryPath, "rect", "expected an object");
    // Anchors and pivot first: the anchored position and the size are relative to them.
    struct Member
    {
        const char* name;
        void (RectTransform::*set)(const Vector2f&);
    };
    const Member kMembers[] = {{"anchorMin", &RectTransform::SetAnchorMin},
                               {"anchorMax", &RectTransform::SetAnchorMax},
                               {"pivot", &RectTransform::SetPivot},
                               {"sizeDelta", &RectTransform::SetSizeDelta},
                               {"anchoredPosition", &RectTransform::SetAnchoredPosition}};
    for (auto field = rect.MemberBegin(); field != rect.MemberEnd(); ++field)
    {
        bool known = false;
        for (const Member& member : kMembers)
            known = known || std::strcmp(field->name.GetString(), member.name) == 0;
        if (!known)
            return Fail(entryPath.Text() + ".rect." +
                            std::string(field->name.GetString(), field->name.GetStringLength()),
                        "no field reads this member");
    }
    for (const Member& member : kMembers)
    {
        auto found = rect.FindMember(member.name);
        if (found == rect.MemberEnd())
            continue;
        const JsonValue& value = found->value;
        bool numbers = value.IsArray() && value.Size() == 2;
        for (rapidjson::SizeType i = 0; numbers && i < 2; ++i)
            numbers = value[i].IsNumber() && std::isfinite(value[i].GetDouble());
        if (!numbers)
            return Fail(entryPath.Text() + ".rect." + member.name, "expected two numbers");
        (transform.*
         member.set)(Vector2f(static_cast<float>(value[0].GetDouble()), static_cast<float>(value[1].GetDouble())));
    }
    return true;
}

bool SceneBuilder::Add(Object* object, int64_t localID, const EntryPath* entry)
{
    if (!m_Used.insert(localID).second)
        return Fail(entry, nullptr, "two objects' paths give the same local identifier");
    m_Objects.push_back({object, localID});
    m_LocalIDs[object->GetInstanceID()] = StoredReference{0, localID};
    return true;
}
