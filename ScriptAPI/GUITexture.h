#pragma once
// QuellinEngine.GUITexture: a texture drawn over the cameras that have a GUILayer, placed by its
// transform in viewport units; the colour tints it (grey 0.5 shows the texture as it is).
//
//     Ref<GUITexture> logo = go->AddComponent<GUITexture>();
//     logo->set_texture(badge);
//     logo->set_color(Color(0.5f, 0.5f, 0.5f, 0.25f));   // half transparent
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GUIElement.h"

namespace QuellinEngine
{
class Texture;

class GUITexture : public GUIElement
{
    SCRIPT_CLASS(GUITexture, GUIElement);

public:
    Color get_color();
    void set_color(Color value);
    Ref<Texture> get_texture();
    void set_texture(Ref<Texture> value);
};
} // namespace QuellinEngine
