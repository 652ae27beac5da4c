#pragma once
// QuellinEngine.DetailPrototype: one detail layer of a terrain: grass drawn from a texture or
// copies of a small prototype object, their width and height ranges, the noise that mixes sizes
// and colours between the healthy and the dry colour, and how they are drawn. A plain script
// object (not an engine object).
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Texture2D.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
enum class DetailRenderMode : int32_t
{
    GrassBillboard = 0,
    VertexLit = 1,
    Grass = 2,
};
SCRIPT_ENUM(DetailRenderMode, "QuellinEngine", GrassBillboard, VertexLit, Grass);

class DetailPrototype : public System::Object
{
    SCRIPT_CLASS(DetailPrototype, System::Object);

public:
    void ctor()
    {
        m_MinWidth = 1;
        m_MaxWidth = 2;
        m_MinHeight = 1;
        m_MaxHeight = 2;
        m_NoiseSpread = 0.1f;
        m_BendFactor = 0.1f;
        m_HealthyColor = Color(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1);
        m_DryColor = Color(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1);
        m_RenderMode = int32_t(DetailRenderMode::Grass);
        m_UsePrototypeMesh = false;
    }
    Ref<GameObject> get_prototype() { return m_Prototype; }
    void set_prototype(Ref<GameObject> value) { m_Prototype = value; }
    Ref<Texture2D> get_prototypeTexture() { return m_PrototypeTexture; }
    void set_prototypeTexture(Ref<Texture2D> value) { m_PrototypeTexture = value; }
    float get_minWidth() { return m_MinWidth; }
    void set_minWidth(float value) { m_MinWidth = value; }
    float get_maxWidth() { return m_MaxWidth; }
    void set_maxWidth(float value) { m_MaxWidth = value; }
    float get_minHeight() { return m_MinHeight; }
    void set_minHeight(float value) { m_MinHeight = value; }
    float get_maxHeight() { return m_MaxHeight; }
    void set_maxHeight(float value) { m_MaxHeight = value; }
    float get_noiseSpread() { return m_NoiseSpread; }
    void set_noiseSpread(float value) { m_NoiseSpread = value; }
    float get_bendFactor() { return m_BendFactor; }
    void set_bendFactor(float value) { m_BendFactor = value; }
    Color get_healthyColor() { return m_HealthyColor; }
    void set_healthyColor(Color value) { m_HealthyColor = value; }
    Color get_dryColor() { return m_DryColor; }
    void set_dryColor(Color value) { m_DryColor = value; }
    DetailRenderMode get_renderMode() { return DetailRenderMode(m_RenderMode); }
    void set_renderMode(DetailRenderMode value) { m_RenderMode = int32_t(value); }
    void set_usePrototypeMesh(bool value) { m_UsePrototypeMesh = value; }

private:
    Ref<GameObject> m_Prototype;
    Ref<Texture2D> m_PrototypeTexture;
    float m_MinWidth;
    float m_MaxWidth;
    float m_MinHeight;
    float m_MaxHeight;
    float m_NoiseSpread;
    float m_BendFactor;
    Color m_HealthyColor;
    Color m_DryColor;
    int32_t m_RenderMode;
    bool m_UsePrototypeMesh;
};
} // namespace QuellinEngine
