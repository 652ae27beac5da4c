#pragma once
// QuellinEngine.GUIStyleState: one drawing state of a GUI style (background image and text
// colour). A state made by its constructor owns a native state record, freed by its finaliser; a
// state handed out by a style points into that style's record and keeps the style alive through
// `m_SourceStyle`.
//
//     Ref<GUIStyleState> hover = style->get_hover();        // a view into the style
//     hover->set_textColor(Color{1, 1, 1, 1});               // changes the style itself
//
// Calls on a state whose native record is gone raise NullReferenceException "GetRef".
#include "ScriptAPI/Color.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class GUIStyle;
class Texture2D;

class GUIStyleState : public System::Object
{
    SCRIPT_CLASS(GUIStyleState, System::Object);

public:
    // An own native state: no background, opaque black text.
    void ctor();
    // A view of the state record at `source` inside `sourceStyle`'s record.
    void ctor(Ref<GUIStyle> sourceStyle, void* source);
    // Frees an owned record, then runs the base finaliser in every case.
    void Finalize() override;

    void set_textColor(Color value);
    // The background image (null for none).
    Ref<Texture2D> get_background();
    void set_background(Ref<Texture2D> value);
    // The background as a loading thread reads it while the style is being deserialized.
    Ref<Texture2D> GetBackgroundInternalFromDeserialization();
    void INTERNAL_set_textColor(Color& value);

    // The native record's address (null once cleaned up).
    void* GetNativePointer() const { return nativeState; }

private:
    void Init();
    void Cleanup();

    void* nativeState;
    Ref<GUIStyle> m_SourceStyle;
};
} // namespace QuellinEngine
