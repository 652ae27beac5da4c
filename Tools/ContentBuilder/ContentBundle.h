#pragma once
// Writes one asset bundle: every file below the given folders becomes a text asset (named by its
// file's stem, its bytes as the text), listed in the bundle's AssetBundle object (local
// identifier 1) under "assets/<folder name>/<path in the folder>", lower case, each asset its own
// preload entry. A .json below a folder named "prefabs" (or in a bundle folder of that name) is
// a prefab source instead (the scene form with one root, as Content/prefabs holds), listed as
// "assets/<folder name>/<path less .json>.prefab" with every object of the prefab in its preload
// entry, its root the asset. The serialized file is node "CAB-<name>" of an archive with LZ4HC chunks, which
// the bundle load operations open from the file, from memory or from a stream.
//
//     std::string error = BuildContentBundle("build/bundles/fleet", {"Content/fleet"});
//
// The bundle's name is the output file's name. Assets are numbered 2, 3, ... in path order, so
// rebuilds are byte-identical. Needs the engine started. Returns the error text, empty on success:
// a source at fault leaves the output as it was, a failed write leaves no file behind.

#include <string>
#include <vector>

std::string BuildContentBundle(const std::string& output, const std::vector<std::string>& folders);
