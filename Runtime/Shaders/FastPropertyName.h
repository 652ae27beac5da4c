#pragma once
// FastPropertyName: a shader property addressed by a 32-bit identifier instead of its text.
// A name is interned once (a static, or when a shader or material loads) and compared as an
// integer afterwards. Built-in parameter names carry their table in the top two bits (vector
// 0x40000000, matrix 0x80000000, texture 0xC0000000, see GfxDevice/BuiltinShaderParams.h);
// other names count 0, 1, 2 ... in order of first interning. -1 is "not initialised".
//
//     static FastPropertyName s_MainTex("_MainTex"); // queued until the table starts
//     FastPropertyName color;
//     color.Init("_Color");
//     if (name == color) ...
//     const char* text = color.GetName();            // "_Color"
//
// Identifiers hold for the process's life and are never stored: files keep the text (the
// serialized form is "FastPropertyName" with one string field "name"). Init, GetName and
// FindByNameHash may run on any thread once PropertyNameTable::Initialize has run; before it,
// Init queues the request and start-up resolves it (the identifier reads -1 until then).

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/SerializeUtility.h"

struct FastPropertyName
{
    DECLARE_SERIALIZE_NO_PPTR(FastPropertyName)

    int32_t index = -1;

    FastPropertyName() = default;
    // Interns the text (or queues it before start-up).
    explicit FastPropertyName(const char* name) { Init(name); }

    // Sets index to the text's identifier; "<noninit>" gives -1.
    void Init(const char* name);
    const char* GetName() const { return GetName(index); }
    bool IsValid() const { return index != -1; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }

    // The identifier of a text.
    static int32_t GetIndex(const char* name);
    // The text of an identifier, "<noninit>" for -1 and for identifiers that name nothing.
    static const char* GetName(int32_t id);
    // The identifier of an interned name whose ComputePropertyNameHash is hash (the last match in
    // text order), -1 when none.
    static int32_t FindByNameHash(uint32_t hash);
};

enum : uint32_t
{
    kFastPropertyNameTagMask = 0xC0000000,
    kFastPropertyNameIndexMask = 0x3FFFFFFF,
};

// CRC-32 of the text (zlib's), masked to 28 bits: how material-property animation names a property.
uint32_t ComputePropertyNameHash(const char* name);

// Constant-buffer names of the stereo and draw-call paths, interned at static initialisation.
extern FastPropertyName kSLPropQuellinStereoGlobals;
extern FastPropertyName kSLPropQuellinStereoGlobalsLeftRight;
extern FastPropertyName kSLPropQuellinStereoEyeIndex;
extern FastPropertyName kSLPropQuellinEyeIndexLeft;
extern FastPropertyName kSLPropQuellinEyeIndexRight;
extern FastPropertyName kSLPropQuellinDrawCallInfo;

// The global table of interned names. Started and ended by the static initialisation registry;
// tests may run the pair again (queued requests are resolved again on each start).
namespace PropertyNameTable
{
void Initialize();
void Cleanup();
bool IsInitialized();
// Names interned so far that are not built-in.
int32_t GetInternedCount();
} // namespace PropertyNameTable

template<class TransferFunction>
void FastPropertyName::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        EngineString name;
        transfer.Transfer(name, "name");
        if (transfer.DidReadLastProperty())
        {
            index = -1;
            Init(name.c_str());
        }
    }
    else
    {
        EngineString name(GetName());
        transfer.Transfer(name, "name");
    }
}
