#include "Runtime/Assets/Misc/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"

const char* const BuiltinResourceManager::kResourcePath = "Library/quellin default resources";

namespace
{
BuiltinResourceManager* s_Manager = nullptr;

StaticInitCleanupRegistrar s_Registrar(&BuiltinResourceManager::StaticInitialize,
                                       &BuiltinResourceManager::StaticDestroy);

struct Row
{
    int64_t localIdentifier;
    const char* name;
    const char* className;
};

// In registration order.
const Row kRows[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10403, "QuellinSplash-cube.png", "Texture2D"},
    {10404, "QuellinSplash-cube.png", "Sprite"},
    {11000, "GameSkin/GameSkin.guiskin", "CodeBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11998, "DeveloperConsole", "CodeScript"},
    {11999, "UserAuthorizationDialog", "CodeScript"},
    {12001, "GUISkin", "CodeScript"},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 56, "the built-in file's rows");

// By name (byte-wise), then by class identifier; a row without class before one with a class.
bool RowLess(const char* nameA, const RTTI* typeA, const char* nameB, const RTTI* typeB)
{
    const int order = std::strcmp(nameA, nameB);
    if (order != 0)
        return order < 0;
    if (typeA == nullptr || typeB == nullptr)
        return typeA == nullptr && typeB != nullptr;
    return typeA->persistentTypeID < typeB->persistentTypeID;
}
} // namespace

void BuiltinResourceManager::StaticInitialize(void*)
{
    if (s_Manager == nullptr)
        s_Manager = new BuiltinResourceManager();
}

void BuiltinResourceManager::StaticDestroy(void*)
{
    delete s_Manager;
    s_Manager = nullptr;
}

BuiltinResourceManager* GetBuiltinResourceManager()
{
    return s_Manager;
}

void BuiltinResourceManager::MarkInitialized()
{
    if (s_Manager != nullptr)
        s_Manager->RegisterResources();
}

void BuiltinResourceManager::RegisterResources()
{
    m_ResourcePath = kResourcePath;
    m_Resources.clear();
    m_Resources.reserve(sizeof(kRows) / sizeof(kRows[0]));
    for (const Row& row : kRows)
        RegisterResource(row.localIdentifier, row.name, row.className);
    std::stable_sort(m_Resources.begin(), m_Resources.end(),
                     [](const Resource& a, const Resource& b) { return RowLess(a.name, a.type, b.name, b.type); });
    m_Ready = true;
}

void BuiltinResourceManager::RegisterResource(int64_t localIdentifier, const char* name, const char* className)
{
    TypeManager* types = TypeManager::GetPtr();
    Resource resource;
    resource.name = name;
    resource.type = types != nullptr ? types->ClassNameToRTTI(className, false) : nullptr;
    resource.localIdentifier = localIdentifier;
    resource.instanceID = GetPersistentManager().InstanceIDForPathAndLocalID(m_ResourcePath.c_str(), localIdentifier);
    m_Resources.push_back(resource);
}

int32_t BuiltinResourceManager::FindResource(const RTTI* type, const char* name) const
{
    if (name == nullptr)
        return 0;
    auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), 0,
                                  [&](const Resource& row, int) { return RowLess(row.name, row.type, name, type); });
    if (found != m_Resources.end() && !RowLess(name, type, found->name, found->type))
        return found->instanceID;
    return 0;
}

Object* BuiltinResourceManager::GetResource(const RTTI* type, const char* name)
{
    if (name == nullptr)
        name = "";
    if (!m_Ready && std::strcmp(name, "Soft.psd") != 0)
        return nullptr;
    const int32_t instanceID = FindResource(type, name);
    Object* object = instanceID != 0 ? PPtr<Object>(instanceID).Resolve() : nullptr;
    if (object != nullptr && type != nullptr && object->IsDerivedFrom(type))
        return object;
    std::string message = "The resource ";
    message += name;
    message += " could not be loaded from the resource file!";
    LogErrorMessage(message);
    return nullptr;
}

void BuiltinResourceManager::DestroyResources()
{
    for (const Resource& row : m_Resources)
        if (Object* object = Object::IDToPointer(row.instanceID))
            Object::Destroy(object);
    m_Resources.clear();
}

void InstallBuiltinResourcePaths(const std::string& applicationFolder)
{
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (manager == nullptr)
        return;
    std::string file = applicationFolder;
    if (!file.empty() && file.back() != '/')
        file += '/';
    file += "Data/quellin default resources";
    manager->SetPathRemap("library/quellin default resources", file);
    manager->SetPathRemap("resources/quellin_builtin_extra", "Resources/quellin_builtin_extra");
}

namespace Resources
{
Object* GetBuiltinResource(const RTTI* type, const char* name, const char** outArgumentError)
{
    if (outArgumentError != nullptr)
        *outArgumentError = nullptr;
    if (name == nullptr || name[0] == '\0')
    {
        if (outArgumentError != nullptr)
            *outArgumentError = "Invalid path";
        return nullptr;
    }
    BuiltinResourceManager* manager = GetBuiltinResourceManager();
    return manager != nullptr ? manager->GetResource(type, name) : nullptr;
}
} // namespace Resources
