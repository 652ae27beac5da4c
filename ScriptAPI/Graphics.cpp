#include "ScriptAPI/Graphics.h"

#include "ScriptAPI/Material.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> dest)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::Blit(QuellinEngine.Texture,QuellinEngine.RenderTexture)",
                 void(Texture*, RenderTexture*))
    (source.get(), dest.get());
}
void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, int32_t pass)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::Internal_BlitMaterial(QuellinEngine.Texture,QuellinEngine.RenderTexture,"
                 "QuellinEngine.Material,System.Int32,System.Boolean)",
                 void(Texture*, RenderTexture*, Material*, int32_t, bool))
    (source.get(), dest.get(), mat.get(), pass, true);
}
void Graphics::Blit(Ref<Texture> source, Ref<Material> mat, int32_t pass)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::Internal_BlitMaterial(QuellinEngine.Texture,QuellinEngine.RenderTexture,"
                 "QuellinEngine.Material,System.Int32,System.Boolean)",
                 void(Texture*, RenderTexture*, Material*, int32_t, bool))
    (source.get(), nullptr, mat.get(), pass, false);
}
int32_t Graphics::get_maxDrawMeshInstanceCount()
{
    return SCRIPT_ICALL("QuellinEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()", int32_t())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Graphics, "QuellinEngine");
SCRIPT_REFLECT(QuellinEngine::Gizmos, "QuellinEngine");
