#pragma once
// QuellinEngine.ShaderVariantCollection: the script handle of a list of shader variants to compile
// ahead of play. A variant is a shader, the pass type (light mode, 0 Always to 12 MotionVectors)
// and the keywords it is compiled with; warming the collection up draws each once so the driver
// compiles them before the first real draw. The graphics settings warm their preloaded
// collections at start-up; a script warms its own.
//
//     Ref<ShaderVariantCollection> warm = ShaderVariantCollection::New();
//     warm->Add(Shader::Find("Quellin/Lit"_s), 4, keywords);   // 4: ForwardBase
//     warm->WarmUp();                                          // once; later calls do nothing
#include <cstdint>

#include "ScriptAPI/Object.h"
#include "scriptrt/Array.h"

namespace QuellinEngine
{
class Shader;

class ShaderVariantCollection : public Object
{
    SCRIPT_CLASS(ShaderVariantCollection, Object);

public:
    using Keywords = scriptrt::Ref<scriptrt::Array<Ref<System::String>>>;

    void ctor();

    // False when the variant is listed already, the shader is null or the pass type is not
    // 0-12. Null keywords are the variant without keywords; their order does not matter.
    bool Add(Ref<Shader> shader, int32_t passType, Keywords keywords);
    bool Remove(Ref<Shader> shader, int32_t passType, Keywords keywords);
    bool Contains(Ref<Shader> shader, int32_t passType, Keywords keywords);
    void Clear();
    int32_t get_shaderCount();
    int32_t get_variantCount();
    bool get_isWarmedUp();
    void WarmUp();

private:
    static void Internal_Create(Ref<ShaderVariantCollection> self);
};
} // namespace QuellinEngine
