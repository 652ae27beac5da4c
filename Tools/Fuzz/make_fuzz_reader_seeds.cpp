// make_fuzz_reader_seeds: writes the seeds of the fuzz targets of the engine's object classes, the
// player's own files and the content tools, made with the engine's own writers (or taken from the
// game's Content folder), so that no seed needs to be kept in the repository:
//
//     make_fuzz_reader_seeds build-fuzz/Tools/Fuzz/Corpus Content
//         fuzz_texture_reads/       each texture class and a sprite, stored plain and for the tree read
//         fuzz_camera_light_reads/  a camera, a spot light, a flare with two elements, a flare layer
//         fuzz_navmeshdata_reads/   a baked navigation asset (two tiles and an off-mesh link)
//         fuzz_audio_reads/         the audio settings, a clip and each filter (a hangar reverb)
//         fuzz_cache_info/          item info files
//         fuzz_player_switches/     input scripts, sensor replays and a notification payload
//         fuzz_launch_image/        RGB and RGBA PNGs
//         fuzz_content_*/           the game's own sources of each kind and the forms the builder documents
//         fuzz_table_csv/           the game's tables, each behind its table's byte
//         fuzz_url_redirect/        redirect chains to each kind of target
//
// The same build always writes the same files. Exit status 1 when a file cannot be written.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flares/Flare.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/Fuzz/FuzzTypedReads.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

namespace fs = std::filesystem;

namespace
{
bool s_Failed = false;

void Write(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& lead, const void* bytes,
           size_t size)
{
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path path = folder / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(lead.data()), std::streamsize(lead.size()));
    out.write(static_cast<const char*>(bytes), std::streamsize(size));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "make_fuzz_reader_seeds: cannot write %s\n", path.c_str());
        s_Failed = true;
    }
}

void Write(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& lead, const std::string& text)
{
    Write(folder, name, lead, text.data(), text.size());
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files below `folder` (sorted) whose names end with `suffix`.
std::vector<fs::path> Sources(const fs::path& folder, const std::string& suffix)
{
    std::vector<fs::path> files;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return files;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// An object's record behind its kind byte, once for the binary read and once for the tree read.
void WriteObject(const fs::path& folder, const std::string& name, int kind, Object& object)
{
    const std::vector<uint8_t> bytes = WriteBytes(object);
    std::vector<uint8_t> lead;
    if (kind >= 0)
        lead.push_back(uint8_t(kind));
    lead.push_back(0);
    Write(folder, name, lead, bytes.data(), bytes.size());
    lead.back() = 2;
    Write(folder, name + "-tree", lead, bytes.data(), bytes.size());
}

void AppendBytes(void* output, const void* bytes, size_t size)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(output);
    out.insert(out.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
}

std::vector<uint8_t> Png(int32_t width, int32_t height, int channels)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(channels));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37 + i / 7);
    std::vector<uint8_t> file;
    if (!WritePNG(pixels.data(), width, height, width * channels, channels == 3 ? kTexFormatRGB24 : kTexFormatRGBA32,
                  &file, &AppendBytes))
        s_Failed = true;
    return file;
}

void WriteTextureSeeds(const fs::path& folder)
{
    Texture2D* texture = NewObject<Texture2D>();
    texture->InitTexture(8, 4, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0);
    WriteObject(folder, "texture2d", 0, *texture);
    Cubemap* cube = NewObject<Cubemap>();
    cube->InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateMipMaps, 6, -1, 0);
    WriteObject(folder, "cubemap", 1, *cube);
    Texture3D* volume = NewObject<Texture3D>();
    volume->InitTexture(4, 4, 2, kTexFormatRGBA32, true);
    WriteObject(folder, "texture3d", 2, *volume);
    Texture2DArray* array = NewObject<Texture2DArray>();
    array->InitTexture(4, 4, 3, kTexFormatRGBA32, true);
    WriteObject(folder, "texture2darray", 3, *array);
    RenderTexture* target = NewObject<RenderTexture>();
    target->SetWidth(64);
    target->SetHeight(32);
    WriteObject(folder, "rendertexture", 4, *target);
    SpriteCreationSettings settings;
    settings.rect = Rectf(0, 0, 8, 4);
    settings.meshType = kSpriteMeshFullRect;
    settings.border = Vector4f(1, 1, 1, 1);
    if (Sprite* sprite = CreateSprite(*texture, settings, "seed"))
    {
        WriteObject(folder, "sprite", 5, *sprite);
        Object::Destroy(sprite);
    }
    for (Object* object : std::initializer_list<Object*>{texture, cube, volume, array, target})
        Object::Destroy(object);
}

void WriteCameraLightSeeds(const fs::path& folder)
{
    Camera* camera = NewObject<Camera>();
    WriteObject(folder, "camera", 0, *camera);
    Light* light = NewObject<Light>();
    light->SetLightType(kLightSpot);
    light->SetRange(25);
    light->SetSpotAngle(40);
    WriteObject(folder, "light", 1, *light);
    Flare* flare = NewObject<Flare>();
    flare->GetElements().resize_initialized(2);
    flare->GetElements()[1].m_ImageIndex = 3;
    flare->GetElements()[1].m_Position = 1.5f;
    flare->SetTextureLayout(2);
    WriteObject(folder, "flare", 2, *flare);
    FlareLayer* layer = NewObject<FlareLayer>();
    WriteObject(folder, "flarelayer", 3, *layer);
    for (Object* object : std::initializer_list<Object*>{camera, light, flare, layer})
        Object::Destroy(object);
}

void WriteAudioSeeds(const fs::path& folder)
{
    AudioManager* manager = NewObject<AudioManager>();
    manager->ResetToDefaults();
    WriteObject(folder, "manager", 0, *manager);
    AudioClip* clip = NewObject<AudioClip>();
    clip->m_Frequency = 22050;
    clip->m_Channels = 1;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.5f;
    WriteObject(folder, "clip", 1, *clip);
    AudioChorusFilter* chorus = NewObject<AudioChorusFilter>();
    WriteObject(folder, "chorus", 2, *chorus);
    AudioDistortionFilter* distortion = NewObject<AudioDistortionFilter>();
    WriteObject(folder, "distortion", 3, *distortion);
    AudioEchoFilter* echo = NewObject<AudioEchoFilter>();
    WriteObject(folder, "echo", 4, *echo);
    AudioHighPassFilter* highPass = NewObject<AudioHighPassFilter>();
    WriteObject(folder, "highpass", 5, *highPass);
    AudioLowPassFilter* lowPass = NewObject<AudioLowPassFilter>();
    lowPass->ResetToDefaults();
    lowPass->GetCustomLowpassLevelCurve().AddKey(Keyframe(1.0f, 0.5f));
    WriteObject(folder, "lowpass", 6, *lowPass);
    AudioReverbFilter* reverb = NewObject<AudioReverbFilter>();
    reverb->m_ReverbPreset = AudioReverbFilter::kPresetHangar;
    WriteObject(folder, "reverb", 7, *reverb);
    for (Object* object :
         std::initializer_list<Object*>{manager, clip, chorus, distortion, echo, highPass, lowPass, reverb})
        Object::Destroy(object);
}

void WriteNavMeshDataSeeds(const fs::path& folder)
{
    NavMeshBakeInput input;
    input.params = {8.0f, 2.0f, 0.5f, 0.4f, 0.25f};
    input.walkableVerts = {-8, 0, -8, -8, 0, 8, 8, 0, 8, 8, 0, -8};
    input.walkableTris = {0, 1, 2, 0, 2, 3};
    NavMeshBakeResult result;
    if (!BakeNavMesh(input, result))
    {
        std::fprintf(stderr, "make_fuzz_reader_seeds: navigation bake failed: %s\n", result.error.c_str());
        s_Failed = true;
        return;
    }
    NavMeshData* data = NewObject<NavMeshData>();
    data->SetNavMeshParams(result.params);
    for (const NavMeshBakedTile& tile : result.tiles)
    {
        NavMeshTileData stored;
        stored.m_MeshData.assign(tile.data.data(), tile.data.data() + tile.data.size());
        data->GetNavMeshTiles().push_back(stored);
    }
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(-2, 0, -2);
    link.m_End = Vector3f(2, 0, 2);
    link.m_Radius = 0.5f;
    data->GetOffMeshLinks().push_back(link);
    WriteObject(folder, "plane", -1, *data);
    Object::Destroy(data);
}

void WriteTextSeeds(const fs::path& root, const fs::path& content)
{
    // Cache item info: a bundle, a folder of several files, a count beyond the names.
    Write(root / "fuzz_cache_info", "bundle", {}, "-1\n1767225600\n1\n__data\n");
    Write(root / "fuzz_cache_info", "files", {}, "-1\n1700000000\n3\n__data\nextra.bin\nnotes.txt\n");
    Write(root / "fuzz_cache_info", "short", {}, "-1\n1700000000\n4\n__data\n");

    const fs::path switches = root / "fuzz_player_switches";
    Write(switches, "script", {0},
          "# input script\n1 rotate 3\n5 touch-down 1 120 200\n6 touch-move 1 130 210\n7 touch-up 1 130 210\n"
          "8 text \"abc\"\n9 key return\n10 controller-add basic\n11 axis 1 0 0.5\n12 button 1 3 1\n"
          "13 accel 0 -1 0\n14 heading 90\n15 location 52.5 13.4\n16 controller-remove 1\n");
    Write(switches, "sensors", {1}, "1 accel 0 -1 0\n2 gyro 0.1 0.2 0.3\n3 heading 270\n4 location 48.85 2.35\n");
    Write(switches, "payload", {2},
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
          "  <key>aps</key>\n  <dict>\n    <key>alert</key>\n    <dict>\n      <key>body</key>\n"
          "      <string>Convoy sighted</string>\n      <key>show-view</key>\n      <false/>\n    </dict>\n"
          "    <key>badge</key>\n    <integer>3</integer>\n    <key>sound</key>\n    <string>horn.caf</string>\n"
          "  </dict>\n  <key>mission</key>\n  <string>north-cape</string>\n</dict>\n</plist>\n");

    for (int channels : {3, 4})
    {
        const std::vector<uint8_t> png = Png(13, 7, channels);
        Write(root / "fuzz_launch_image", "launch-" + std::to_string(channels * 8) + ".png", {}, png.data(),
              png.size());
    }

    const fs::path art = root / "fuzz_content_art";
    for (const fs::path& file : Sources(content / "art", ".json"))
        Write(art, "game-" + file.filename().string(), {}, ReadText(file));
    Write(art, "sprites.json", {},
          "{\"format\": \"RGBA32\", \"readable\": true, \"mipMaps\": false, \"filter\": \"Point\", \"sprites\": ["
          "{\"name\": \"ship\", \"rect\": [0, 0, 8, 8], \"pivot\": [0.5, 0], \"border\": [2, 2, 2, 2],"
          " \"pixelsPerUnit\": 32, \"meshType\": \"Tight\", \"extrude\": 1},"
          "{\"name\": \"flag\", \"rect\": [8, 8, 8, 8], \"meshType\": \"FullRect\"}]}");
    Write(art, "astc.json", {},
          "{\"format\": \"ASTC_RGBA_6x6\", \"wrap\": \"Clamp\", \"anisotropy\": 4, \"streamed\": true}");
    Write(art, "cube.json", {},
          "{\"faces\": [\"px.png\", \"nx.png\", \"py.png\", \"ny.png\", \"pz.png\", \"nz.png\"], \"format\": \"RGB24\","
          " \"filter\": \"Trilinear\"}");

    const fs::path meshes = root / "fuzz_content_mesh";
    for (const fs::path& file : Sources(content / "meshes", ".json"))
        Write(meshes, "game-" + file.filename().string(), {}, ReadText(file));
    Write(
        meshes, "skinned.json", {},
        "{\"positions\": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], \"normals\": [[0, 0, 1], [0, 0, 1], [0, 0, 1], "
        "[0, 0, 1]], \"tangents\": [[1, 0, 0, 1], [1, 0, 0, 1], [1, 0, 0, 1], [1, 0, 0, 1]], \"colors\": [[255, 255, "
        "255, 255], [0, 0, 0, 255], [9, 9, 9, 9], [1, 2, 3, 4]], \"uv\": [[0, 0], [1, 0], [0, 1], [1, 1]], \"uv2\": "
        "[[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], \"subMeshes\": [{\"topology\": \"triangles\", \"indices\": [0, "
        "1, 2, 2, 1, 3]}, {\"topology\": \"lines\", \"indices\": [0, 3]}], \"bindPoses\": [[1, 0, 0, 0, 0, 1, 0, 0, "
        "0, 0, 1, 0, 0, 0, 0, 1]], \"boneWeights\": [{\"weights\": [1], \"bones\": [0]}, {\"weights\": [1], "
        "\"bones\": [0]}, {\"weights\": [0.5, 0.5], \"bones\": [0, 0]}, {\"weights\": [1], \"bones\": [0]}], "
        "\"blendShapes\": [{\"name\": \"Smile\", \"frames\": [{\"weight\": 100, \"vertices\": [{\"index\": 0, "
        "\"position\": [0, 0.1, 0], \"normal\": [0, 0, 0]}]}]}], \"m_MeshCompression\": 2, \"readable\": true}");
    Write(
        meshes, "strip.json", {},
        "{\"positions\": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], \"recalculateNormals\": true, \"subMeshes\": "
        "[{\"topology\": \"triangleStrip\", \"indices\": [0, 1, 2, 3]}, {\"topology\": \"quads\", \"indices\": [0, 1, "
        "3, 2]}, {\"topology\": \"points\", \"indices\": [1]}], \"optimize\": false}");

    const fs::path shaders = root / "fuzz_content_velmar";
    for (const fs::path& file : Sources(content / "shaders", ".velmar"))
        Write(shaders, file.parent_path().filename().string() + "-" + file.filename().string(), {}, ReadText(file));

    const fs::path assets = root / "fuzz_content_assets";
    Write(assets, "flare", {0},
          "{\"m_TextureLayout\": 1, \"m_UseFog\": false, \"m_Elements\": [{\"m_ImageIndex\": 0, \"m_Position\": 0, "
          "\"m_Size\": 20, \"m_Color\": {\"r\": 1, \"g\": 1, \"b\": 1, \"a\": 1}, \"m_UseLightColor\": true, "
          "\"m_Rotate\": false, \"m_Zoom\": true, \"m_Fade\": true}]}");
    Write(assets, "physics", {1},
          "{\"dynamicFriction\": 0.05, \"staticFriction\": 0.1, \"bounciness\": 0.9, \"bounceCombine\": 3}");
    Write(assets, "physics2d", {2}, "{\"friction\": 0.1, \"bounciness\": 0.5}");
    Write(assets, "rendertexture", {3},
          "{\"m_Width\": 512, \"m_Height\": 256, \"m_ColorFormat\": 2, \"m_DepthFormat\": 1, \"m_AntiAliasing\": 4, "
          "\"m_MipMap\": false}");
    for (const fs::path& file : Sources(content / "prefabs" / "ships", ".json"))
        Write(assets, "prefab-" + file.filename().string(), {4}, ReadText(file));
    Write(assets, "ships-table", {5}, ReadText(content / "tables" / "ships.csv"));

    const char* const tables[] = {"achievements.csv", "aircraft.csv", "levels.csv", "maps.csv",
                                  "missions.csv",     "ships.csv",    "weapons.csv"};
    for (uint8_t i = 0; i < sizeof(tables) / sizeof(tables[0]); ++i)
        Write(root / "fuzz_table_csv", tables[i], {i}, ReadText(content / "tables" / tables[i]));

    // Redirect chains: a request byte, then per response its status index, target kind, path
    // length, body length and flags, then the path and body bytes.
    const fs::path redirects = root / "fuzz_url_redirect";
    for (uint8_t kind = 0; kind < 16; ++kind)
        Write(redirects, "to-kind-" + std::to_string(kind),
              {0, 1, kind, 3, 4, 0, 'a', 'b', 'c', 'w', 'x', 'y', 'z', 10, 0, 0, 5, 0, 'h', 'e', 'l', 'l', 'o'},
              std::string());
    Write(redirects, "chain-post",
          {9, 0, 0, 1, 0, 0, 's', 2, 5, 1, 0, 0, 'q', 3, 6, 1, 2, 0, 'r', 10, 0, 0, 2, 4, 'o', 'k'}, std::string());
    Write(redirects, "sync", {4, 1, 0, 1, 0, 0, 'p'}, std::string());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: make_fuzz_reader_seeds <directory> <content folder>\n");
        return 2;
    }
    StartTypedReads();
    const fs::path root(argv[1]);
    WriteTextureSeeds(root / "fuzz_texture_reads");
    WriteCameraLightSeeds(root / "fuzz_camera_light_reads");
    WriteNavMeshDataSeeds(root / "fuzz_navmeshdata_reads");
    WriteAudioSeeds(root / "fuzz_audio_reads");
    WriteTextSeeds(root, argv[2]);
    return s_Failed ? 1 : 0;
}
