#pragma once
// What the rendering benchmarks share to write a small content folder for the builder: a text
// file, the unit cube's mesh source (24 vertices, one triangle list), and a one-scene folder's
// build settings, cube mesh and grey lit material with the scene objects that draw them.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// Positions and normals of the six faces, with their texture coordinates when asked for.
inline std::string CubeSource(bool withUV = true)
{
    const float faces[6][3][3] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                                  {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    const int corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::ostringstream p, n, u, i;
    for (int f = 0; f < 6; ++f)
    {
        for (int c = 0; c < 4; ++c)
        {
            const char* sep = f + c ? "," : "";
            p << sep << "[";
            n << sep << "[";
            for (int k = 0; k < 3; ++k)
            {
                p << (k ? "," : "")
                  << 0.5f * (faces[f][0][k] + corners[c][0] * faces[f][1][k] + corners[c][1] * faces[f][2][k]);
                n << (k ? "," : "") << faces[f][0][k];
            }
            p << "]";
            n << "]";
            u << sep << "[" << (corners[c][0] + 1) / 2 << "," << (corners[c][1] + 1) / 2 << "]";
        }
        const int b = f * 4;
        i << (f ? "," : "") << b << "," << b + 2 << "," << b + 1 << "," << b + 1 << "," << b + 2 << "," << b + 3;
    }
    return "{\"positions\": [" + p.str() + "], \"normals\": [" + n.str() +
           (withUV ? "], \"uv\": [" + u.str() : std::string()) +
           "], \"subMeshes\": [{\"topology\": \"triangles\", \"indices\": [" + i.str() + "]}]}";
}

// The one-scene build settings, the cube as "meshes/BenchCube" and a grey lit material as
// "materials/BenchLit" under `content`.
inline void WriteLitCubeSources(const std::filesystem::path& content, bool withUV = true)
{
    WriteText(content / "engine" / "BuildSettings.json",
              R"({"scenes": ["Assets/Scenes/Boot.quellin"], "usesOnMouseEvents": false, "m_Version": "5.5.0p2",
                      "m_GraphicsAPIs": [11, 8]})");
    WriteText(content / "meshes" / "BenchCube.json", CubeSource(withUV));
    WriteText(
        content / "materials" / "BenchLit.json",
        R"({"m_Shader": "@asset:shaders/Lit", "m_SavedProperties": {"m_Colors": {"_Color": [0.8, 0.8, 0.8, 1]}}})");
}

// A scene object "C<index>": a half-size cube of that mesh and material at (x, y, z), written after
// a comma so it follows the objects before it.
inline std::string LitCubeObject(int index, float x, float y, float z)
{
    std::ostringstream object;
    object
        << R"(, {"name": "C)" << index << R"(", "position": [)" << x << "," << y << "," << z
        << R"(], "scale": [0.5, 0.5, 0.5], "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/BenchCube"}, {"class": "MeshRenderer", "m_Materials": ["@asset:materials/BenchLit"]}]})";
    return object.str();
}
