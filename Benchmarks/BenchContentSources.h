#pragma once
// What the rendering benchmarks share to write a small content folder for the builder: a text
// file, and the unit cube's mesh source (24 vertices, one triangle list).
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
