#pragma once
// The text compiler of procedural-texture packages: JSON text (README.md here) to the kit's
// package model and assembly. Every error names the file, the graph and the member at fault.
//
//     proctex::Package package;
//     std::string error;
//     if (!proctex::CompilePackageFile("Samples.json", package, error)) ... error ...
//     std::vector<uint8_t> assembly = proctex::WriteAssembly(package);
#include <cstdint>
#include <string>

#include "Kits/ProceduralTextures/ProcTexGraph.h"

namespace proctex
{
// Checks and compiles package text; `fileName` only names the file in messages.
bool CompilePackage(const std::string& text, const std::string& fileName, Package& out, std::string& error);
bool CompilePackageFile(const std::string& path, Package& out, std::string& error);

// The identifier of an input or output before uniqueness: FNV-1a of "graph/name", never 0.
uint32_t IdentifierHash(const std::string& graph, const std::string& name);

// Kind names of the text ("float2", "color3", ...), usage names ("diffuse", ...), format names
// ("rgba", "dxt1", "dxt5", "pvrtc"); -1 / false when unknown.
int32_t KindFromName(const std::string& name);
int32_t UsageFromName(const std::string& name);
int32_t FormatFromName(const std::string& name);
const char* FormatName(int32_t format);
} // namespace proctex
