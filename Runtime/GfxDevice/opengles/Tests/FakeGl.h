#pragma once
// FakeGl: a recording GL driver for the GL layer's tests. It answers every entry-point lookup
// with a function that records its call (name and arguments as numbers) and answers from a
// script: driver strings, extension list, integer queries, error queue, framebuffer status,
// shader and program results, and object names counted up from 1.
//
//     FakeGl fake;
//     fake.extensions = {"GL_EXT_debug_label"};
//     GlesApi api;
//     api.SetProcLookup(&fake);
//     api.LoadEntryPoints(kGlesLevelES3);
//     api.UseProgram(5, false);
//     EXPECT_EQ(1u, fake.Count("glUseProgram"));

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GlesApi.h"

class FakeGl : public GlesProcLookup
{
public:
    struct Call
    {
        std::string name;
        std::vector<double> args;
    };

    FakeGl();
    ~FakeGl() override;

    void* LookupCore(const char* name) override;
    void* LookupExtension(const char* name) override;
    // The function the fake hands out for a name (null for names it does not know).
    void* FunctionFor(const std::string& name) const;

    // Script.
    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "OpenGL ES 3.2 Fake";
    std::vector<std::string> extensions;
    bool nullStrings = false;              // glGetString / glGetStringi answer null
    std::map<unsigned, int> integers;      // glGetIntegerv answers (0 when absent)
    std::deque<unsigned> errors;           // glGetError answers, then GL_NO_ERROR
    unsigned repeatError = 0;              // when set, glGetError answers it forever
    unsigned framebufferStatus = 0x8CD5;   // GL_FRAMEBUFFER_COMPLETE
    std::map<unsigned, int> shaderValues;  // glGetShaderiv answers
    std::map<unsigned, int> programValues; // glGetProgramiv answers
    std::string shaderLog, programLog, shaderSource;
    std::map<unsigned, int> texParameters; // glGetTexParameteriv answers
    std::map<unsigned, int> formatValues;  // glGetInternalformativ answers
    unsigned clientWaitResult = 0x911A;    // GL_ALREADY_SIGNALED
    std::set<std::string> missing;         // names whose lookup answers null
    std::set<unsigned> goneVertexArrays;   // names glIsVertexArray denies
    std::vector<unsigned char> mapped = std::vector<unsigned char>(1 << 16, 0xCD);

    // Record.
    std::vector<Call> calls;
    std::vector<std::string> extensionLookups;
    unsigned nextName = 1;
    std::string joinedExtensions;

    size_t Count(const std::string& name) const;
    std::vector<Call> CallsOf(const std::string& name) const;
    // Names of the calls in order, from `from` on.
    std::vector<std::string> Names(size_t from = 0) const;
    void Clear() { calls.clear(); }

    void Record(const char* name, std::vector<double> args) { calls.push_back(Call{name, std::move(args)}); }
    static FakeGl* Current();

private:
    std::map<std::string, void*> m_Functions;
    FakeGl* m_Previous;
};
