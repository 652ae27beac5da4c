#pragma once
// Fixtures of the GI runtime tests: GI data files written by the kit's own writers into a
// temporary folder, and a scene whose lightmap settings carry a real-time lighting mapping.
//
//     GIDataFolder folder;
//     folder.WriteSystem(Key(1), Key(101), 8, 8);             // all six files of one system
//     GITestScene scene;
//     scene.AddSystem(Key(101), Key(1), 0, 0, 0);              // atlas 0 at (0, 0)
//     scene.AddAtlas(16, Key(900));
//     manager.SyncGIData(folder.path.c_str());

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/Hash128.h"

class LightmapSettings;
class LightProbes;
class Object;
class RenderSettings;

Hash128 Key(uint64_t a, uint64_t b = 0);

// A fresh folder under the system's temporary folder, removed with its contents at the end.
struct GIDataFolder
{
    GIDataFolder();
    ~GIDataFolder();
    // The files of one system: "iws", "vis", "rsc", "caw", "rgb", "ecm"; kinds listed in `skip`
    // are left out. Output texels face `normal`; the RGB texture is filled with `rgb`.
    void WriteSystem(const Hash128& key, const Hash128& systemGuid, int32_t width, int32_t height,
                     const std::vector<std::string>& skip = {}, const float normal[3] = nullptr,
                     uint32_t rgb = 0xFF336699u);
    // "rpc" and "pos" of a probe set of `probeCount` probes.
    void WriteProbeSet(const Hash128& key, const Hash128& probeSetGuid, int32_t probeCount);
    void WriteFile(const Hash128& key, const char* kind, const void* data, size_t size);
    std::string path;
};

// The active scene's lightmap settings and render settings for the test's scope, with the
// mapping the test builds.
struct GITestScene
{
    GITestScene();
    ~GITestScene();
    void AddAtlas(int32_t size, const Hash128& atlasHash, int32_t firstSystem = -1);
    // A system (no renderers) in atlas `atlasIndex` at the offset.
    void AddSystem(const Hash128& inputSystemHash, const Hash128& radiositySystemHash, int32_t atlasIndex,
                   int32_t offsetX, int32_t offsetY);
    void RemoveSystem(const Hash128& radiositySystemHash);
    void AddProbeSet(const Hash128& hash);
    // Light probes of `count` probes, with one probe set covering them from probe 0.
    void SetLightProbes(int32_t count, const Hash128& probeSet);

    LightmapSettings* lightmaps;
    RenderSettings* render;
    LightProbes* probes = nullptr;
    Object* previousLightmaps;
    Object* previousRender;
};
