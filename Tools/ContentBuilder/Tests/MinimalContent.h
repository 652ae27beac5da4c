#pragma once
// Source folders for tests that build: the fewest files a build accepts, so that a check of one
// source kind does not build (and compile the shaders of) the whole project.
//
// WriteMinimalContent makes `folder` a content source folder of the project's engine settings,
// names contract, lists and language files, its build settings naming the one boot scene, that
// scene empty ({"objects": []}); each of `subfolders` ("shaders", "resources/fleets", a file) is
// copied from the project's sources to the same place. Whatever `folder` held before is removed.
// Returns `folder`.
#include <filesystem>
#include <initializer_list>
#include <string>

std::filesystem::path WriteMinimalContent(const std::filesystem::path& folder,
                                          std::initializer_list<const char*> subfolders = {});
// Copies the project's source file or subfolder `name` (a path below Content/) to the same place
// below `folder`, replacing what stood there.
void CopyProjectContent(const std::filesystem::path& folder, const std::string& name);
