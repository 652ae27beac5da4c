#pragma once
// QuellinEngine.SplatPrototype: one texture layer of a terrain: its texture and normal map, how
// large one tile of it is on the terrain and where the tiling starts, its specular colour with the
// metallic value, and its smoothness. A plain script object (not an engine object).
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class SplatPrototype : public System::Object
{
    SCRIPT_CLASS(SplatPrototype, System::Object);

public:
    void ctor()
    {
        m_TileSize = Vector2(15, 15);
        m_TileOffset = Vector2(0, 0);
        m_SpecularMetallic = Vector4(0, 0, 0, 0);
        m_Smoothness = 0;
    }
    Ref<Texture2D> get_texture() { return m_Texture; }
    void set_texture(Ref<Texture2D> value) { m_Texture = value; }
    Ref<Texture2D> get_normalMap() { return m_NormalMap; }
    void set_normalMap(Ref<Texture2D> value) { m_NormalMap = value; }
    Vector2 get_tileSize() { return m_TileSize; }
    void set_tileSize(Vector2 value) { m_TileSize = value; }
    Vector2 get_tileOffset() { return m_TileOffset; }
    void set_tileOffset(Vector2 value) { m_TileOffset = value; }

private:
    Ref<Texture2D> m_Texture;
    Ref<Texture2D> m_NormalMap;
    Vector2 m_TileSize;
    Vector2 m_TileOffset;
    Vector4 m_SpecularMetallic;
    float m_Smoothness;
};
} // namespace QuellinEngine
