#pragma once
// Loading built data in tests and undoing it. LoadBuiltData reads a built folder's global managers
// (without, then with graphics), maps its level and asset files (appending their names to
// mappedFiles) and loads the first scene; it answers "" or what failed. UnloadBuiltData undoes a
// test's load: the scene's objects, the objects read from the mapped files and the files'
// mappings, and (when any file was mapped) the scene's managers, so that the next test loads into
// a clean player; when the built-in resource file was mapped, its rows are registered afresh.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class GameObject;

std::string LoadBuiltData(const std::filesystem::path& data, std::vector<std::string>& mappedFiles);
void UnloadBuiltData(const std::vector<std::string>& mappedFiles);
// Destroys every loaded object of one data file: the game objects first as whole hierarchies from
// their roots, then the rest. One by one in file order a transform would outlive its parent's game
// object and tell the freed object it lost a child.
void DestroyObjectsOfFile(const char* name);
// The registered scripts' instance IDs, and the destruction of every script not among them: a load's
// code manager brings scripts that no file unloading reaches.
std::set<int32_t> RegisteredScriptIDs();
void DestroyScriptsOtherThan(const std::set<int32_t>& kept);
// The first loaded scene object of that name, else the first asset's (null: none).
GameObject* FindGameObjectNamed(const char* name);
