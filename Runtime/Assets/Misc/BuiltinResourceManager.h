#pragma once
// BuiltinResourceManager: the fixed list of the objects in the engine's own serialized file
// "quellin default resources" (shaders, the default font with its material and texture, the
// primitive meshes, the GUI skin and its textures, the splash image, a few scripts), by name and
// class, so engine code can ask for the Shader named "Internal-ErrorShader.shader" and get it,
// loaded from the file on first request. The list is not read from any file.
//
//     // engine start-up, after the classes are numbered:
//     BuiltinResourceManager::MarkInitialized();
//     Object* font = GetBuiltinResourceManager()->GetResource(fontType, "Arial.ttf");
//     // shut-down:
//     GetBuiltinResourceManager()->DestroyResources();
//
// A plain singleton (not an engine object), alive between static initialisation and static
// clean-up. Main thread only; loading goes through the persistent manager.

#include <cstdint>
#include <string>
#include <vector>

class Object;
struct RTTI;

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;
        const RTTI* type; // null when the class is not part of this build
        int64_t localIdentifier;
        int32_t instanceID;
    };

    // The static initialisation pair: creates the empty manager (no path, no rows, not ready),
    // and frees it.
    static void StaticInitialize(void* userData);
    static void StaticDestroy(void* userData);
    // Registers the rows of the singleton (once the classes are numbered).
    static void MarkInitialized();

    // Sets the file path, registers every row in table order, sorts them and sets ready.
    void RegisterResources();
    // Reserves the instance identifier of (file path, local identifier) and appends the row;
    // nothing is loaded.
    void RegisterResource(int64_t localIdentifier, const char* name, const char* className);
    // The instance identifier of the row with exactly this name and exactly this class; 0 none.
    int32_t FindResource(const RTTI* type, const char* name) const;
    // The object of the row, loaded on first use; null (with an error) when the row is missing
    // or its object is not of the class. Before the rows are registered every name but
    // "Soft.psd" gives null silently.
    Object* GetResource(const RTTI* type, const char* name);
    // Destroys the loaded objects and empties the rows; the ready flag stays.
    void DestroyResources();

    bool IsReady() const { return m_Ready; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    const std::vector<Resource>& GetResources() const { return m_Resources; }

    // The persistent manager's name of the built-in file.
    static const char* const kResourcePath;

private:
    std::string m_ResourcePath;
    std::vector<Resource> m_Resources;
    bool m_Ready = false;
};

// Null before static initialisation and after static clean-up.
BuiltinResourceManager* GetBuiltinResourceManager();

// Tells the persistent manager where the built-in files are: "library/quellin default resources"
// is read from "<applicationFolder>/Data/quellin default resources", and
// "Resources/quellin_builtin_extra" stays as it is. No persistent manager: nothing happens.
void InstallBuiltinResourcePaths(const std::string& applicationFolder);

namespace Resources
{
// The native side of the script API's built-in resource request. An empty name sets
// *outArgumentError to "Invalid path" (the binding raises it) and gives null.
Object* GetBuiltinResource(const RTTI* type, const char* name, const char** outArgumentError);
} // namespace Resources
