// Internal calls of QuellinEngine.Font, QuellinEngine.TextGenerator, QuellinEngine.TextMesh and
// QuellinEngine.GUIText, and the script side of a font's texture-rebuilt notification.
#include "Runtime/Bindings/TextBindings.h"

#include <cstring>
#include <new>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMesh.h"

using TextRendering::Font;
using TextRendering::TextGenerator;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

namespace
{
// ---- Font ------------------------------------------------------------------------------------

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(PPtr<Material>(GetNativeOrRaise<Font>(self).GetMaterial()).Resolve());
}

bool Font_HasCharacter(ScriptingObjectPtr self, char16_t character)
{
    return GetNativeOrRaise<Font>(self).HasCharacter(character, 0, 0);
}

bool Font_get_dynamic(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Font>(self).IsDynamic();
}

int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Font>(self).GetFontSize();
}

// ---- TextGenerator ---------------------------------------------------------------------------

void TextGenerator_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    void* memory = LabeledNew(sizeof(TextGenerator), kMemFont, alignof(TextGenerator), __FILE__, __LINE__);
    ScriptingObjectSetRecordPtr(self, new (memory) TextGenerator());
}

// Frees the record once: the field is cleared first, so a later call (the finaliser after a
// Dispose among them) finds nothing to free and raises "GetRef" where it needs the record.
void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    TextGenerator* generator = static_cast<TextGenerator*>(ScriptingObjectGetRecordPtr(self));
    if (generator == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    generator->~TextGenerator();
    LabeledDelete(generator, kMemFont);
}

bool TextGenerator_Populate(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font,
                            const ColorRGBAf* color, int32_t fontSize, float scaleFactor, float lineSpacing,
                            int32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
                            int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
                            float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds,
                            bool alignByGeometry, uint32_t* errors)
{
    TextGenerator& generator = GetRecordOrRaise<TextGenerator>(self);
    Object* fontObject = ScriptingObjectGetCachedPtr(font);
    Font* native =
        fontObject != nullptr && fontObject->IsDerivedFrom<Font>() ? static_cast<Font*>(fontObject) : nullptr;
    TextRendering::TextGenerationParams params;
    params.color = ColorRGBA32(*color);
    params.fontSize = fontSize;
    params.style = style;
    params.richText = richText;
    params.bestFit = bestFit;
    params.scaleFactor = scaleFactor;
    params.lineSpacing = lineSpacing;
    params.minSize = minSize;
    params.maxSize = maxSize;
    params.verticalOverflow = verticalOverflow;
    params.horizontalOverflow = horizontalOverflow;
    params.updateBounds = updateBounds;
    params.anchor = anchor;
    params.extentsWidth = extentsX;
    params.extentsHeight = extentsY;
    params.pivotX = pivotX;
    params.pivotY = pivotY;
    params.generateOutOfBounds = generateOutOfBounds;
    params.alignByGeometry = alignByGeometry;
    const EngineString utf8 = ScriptingStringArgument(text);
    uint32_t flags = 0;
    TextGenerator::Populate_Internal(generator, std::string(utf8.c_str(), utf8.size()), native, params, &flags);
    if (errors != nullptr)
        *errors = flags;
    return generator.valid;
}

void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* out)
{
    const TextGenerator& generator = GetRecordOrRaise<TextGenerator>(self);
    *out = Rectf(0, 0, generator.extentsWidth, generator.extentsHeight);
}

int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    const TextGenerator& generator = GetRecordOrRaise<TextGenerator>(self);
    return generator.valid ? int32_t(generator.characters.size()) : 0;
}

int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    const TextGenerator& generator = GetRecordOrRaise<TextGenerator>(self);
    return generator.valid ? int32_t(generator.lines.size()) : 0;
}

template<class T>
T& FieldAt(ScriptingObjectPtr object, ScriptingFieldPtr field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

// Copies the records into a script List of their value type: its backing array is kept when long
// enough, else replaced by one of exactly the count; the count is set and the version advanced.
void FillResultList(ScriptingObjectPtr list, const void* records, size_t count, uint32_t recordSize,
                    ScriptingClassPtr elementClass, const char* elementName)
{
    ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
    ScriptingFieldPtr items = GetGenericListItemsField(listClass);
    ScriptingFieldPtr size = ScriptingClassGetFieldFromName(listClass, "_size");
    ScriptingFieldPtr version = ScriptingClassGetFieldFromName(listClass, "_version");
    if (items == nullptr || size == nullptr || version == nullptr)
        RaiseArgumentException("The results list must be a List of %s", elementName);
    ScriptingArrayPtr& array = FieldAt<ScriptingArrayPtr>(list, items);
    if (ScriptingArrayLengthSafe(array) < int64_t(count))
    {
        if (elementClass == nullptr)
            RaiseQuellinException("The script class %s is not loaded.", elementName);
        array = ScriptingArrayNew(elementClass, recordSize, int64_t(count));
    }
    if (count != 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, recordSize), records, count * recordSize);
    FieldAt<int32_t>(list, size) = int32_t(count);
    ++FieldAt<int32_t>(list, version);
}

template<class Record>
void FillFrom(ScriptingObjectPtr self, ScriptingObjectPtr list, const dynamic_array<Record> TextGenerator::*member,
              ScriptingClassPtr TextRenderingScriptingClasses::*elementClass, const char* elementName)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    const TextGenerator& generator = GetRecordOrRaise<TextGenerator>(self);
    const dynamic_array<Record>& records = generator.*member;
    FillResultList(list, records.data(), records.size(), sizeof(Record),
                   GetTextRenderingScriptingClasses().*elementClass, elementName);
}

void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillFrom(self, list, &TextGenerator::vertices, &TextRenderingScriptingClasses::uiVertex, "UIVertex");
}

void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillFrom(self, list, &TextGenerator::characters, &TextRenderingScriptingClasses::uiCharInfo, "UICharInfo");
}

void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillFrom(self, list, &TextGenerator::lines, &TextRenderingScriptingClasses::uiLineInfo, "UILineInfo");
}

// ---- TextMesh --------------------------------------------------------------------------------

ScriptingObjectPtr FontWrapper(Font* font)
{
    return font != nullptr ? GetOrCreateScriptingWrapper(font) : nullptr;
}

int32_t FontArgumentID(ScriptingObjectPtr font)
{
    Object* native = ScriptingObjectGetCachedPtr(font);
    return native != nullptr && native->IsDerivedFrom<Font>() ? native->GetInstanceID() : 0;
}

ScriptingStringPtr TextMesh_get_text(ScriptingObjectPtr self)
{
    return ScriptingStringNewLength(GetNativeOrRaise<TextMesh>(self).GetText().data(),
                                    GetNativeOrRaise<TextMesh>(self).GetText().size());
}

void TextMesh_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    TextMesh& mesh = GetNativeOrRaise<TextMesh>(self);
    mesh.SetText(ScriptingStringArgument(value));
}

ScriptingObjectPtr TextMesh_get_font(ScriptingObjectPtr self)
{
    return FontWrapper(PPtr<Font>(GetNativeOrRaise<TextMesh>(self).GetFontInstanceID()).Resolve());
}

void TextMesh_set_font(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    GetNativeOrRaise<TextMesh>(self).SetFont(FontArgumentID(font));
}

int32_t TextMesh_get_alignment(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<TextMesh>(self).GetAlignment();
}

void TextMesh_set_alignment(ScriptingObjectPtr self, int32_t value)
{
    GetNativeOrRaise<TextMesh>(self).SetAlignment(int16_t(value));
}

void TextMesh_set_anchor(ScriptingObjectPtr self, int32_t value)
{
    GetNativeOrRaise<TextMesh>(self).SetAnchor(int16_t(value));
}

void TextMesh_set_characterSize(ScriptingObjectPtr self, float value)
{
    GetNativeOrRaise<TextMesh>(self).SetCharacterSize(value);
}

// ---- GUIText ---------------------------------------------------------------------------------

ScriptingStringPtr GUIText_get_text(ScriptingObjectPtr self)
{
    return ScriptingStringNewLength(GetNativeOrRaise<GUIText>(self).GetText().data(),
                                    GetNativeOrRaise<GUIText>(self).GetText().size());
}

void GUIText_set_text(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    GUIText& text = GetNativeOrRaise<GUIText>(self);
    text.SetText(ScriptingStringArgument(value));
}

// The element's own copy of the material it draws with, made on the first call and kept as its
// material; null when there is nothing to copy (no material of the element, its font or the
// built-in font, and no built-in "Font.mat").
ScriptingObjectPtr GUIText_get_material(ScriptingObjectPtr self)
{
    GUIText& text = GetNativeOrRaise<GUIText>(self);
    Font* font = nullptr;
    Material* material = nullptr;
    text.GetFontAndMaterial(font, material);
    if (material == nullptr)
        material = text.GetMaterial();
    if (material == nullptr)
        if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
            if (resources->IsReady())
                material = dynamic_cast<Material*>(resources->GetResource(TypeOf<Material>(), "Font.mat"));
    if (material == nullptr)
        return nullptr;
    Material* instance = Material::CreateInstance(material, &text, 1);
    if (instance == nullptr)
        return nullptr;
    if (text.GetMaterial() != instance)
        text.SetMaterial(instance->GetInstanceID());
    return GetOrCreateScriptingWrapper(instance);
}

ScriptingObjectPtr GUIText_get_font(ScriptingObjectPtr self)
{
    return FontWrapper(PPtr<Font>(GetNativeOrRaise<GUIText>(self).GetFontInstanceID()).Resolve());
}

void GUIText_set_font(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    GetNativeOrRaise<GUIText>(self).SetFont(FontArgumentID(font));
}

int32_t GUIText_get_alignment(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<GUIText>(self).GetAlignment();
}

void GUIText_set_alignment(ScriptingObjectPtr self, int32_t value)
{
    GetNativeOrRaise<GUIText>(self).SetAlignment(int16_t(value));
}

void GUIText_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out)
{
    const ColorRGBA32 c = GetNativeOrRaise<GUIText>(self).GetColor();
    *out = ColorRGBAf(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
}

void GUIText_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    GetNativeOrRaise<GUIText>(self).SetColor(ColorRGBA32(*value));
}
} // namespace

void RaiseFontTextureRebuiltInScript(Font& font)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetTextRenderingScriptingClasses().font_InvokeTextureRebuilt_Internal;
    if (method == nullptr)
        return;
    ScriptingObjectPtr object = GetOrCreateScriptingWrapper(&font);
    if (object == nullptr)
        return;
    ScriptingCall call(method);
    call.instanceID = font.GetInstanceID();
    call.Arguments().AddObject(object);
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
}

void RegisterTextInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Font::get_material", &Font_get_material);
    RegisterInternalCall("QuellinEngine.Font::HasCharacter", &Font_HasCharacter);
    RegisterInternalCall("QuellinEngine.Font::get_dynamic", &Font_get_dynamic);
    RegisterInternalCall("QuellinEngine.Font::get_fontSize", &Font_get_fontSize);
    RegisterInternalCall("QuellinEngine.TextGenerator::Init", &TextGenerator_Init);
    RegisterInternalCall("QuellinEngine.TextGenerator::Dispose_cpp", &TextGenerator_Dispose_cpp);
    RegisterInternalCall("QuellinEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &TextGenerator_Populate);
    RegisterInternalCall("QuellinEngine.TextGenerator::INTERNAL_get_rectExtents",
                         &TextGenerator_INTERNAL_get_rectExtents);
    RegisterInternalCall("QuellinEngine.TextGenerator::GetVerticesInternal", &TextGenerator_GetVerticesInternal);
    RegisterInternalCall("QuellinEngine.TextGenerator::get_characterCount", &TextGenerator_get_characterCount);
    RegisterInternalCall("QuellinEngine.TextGenerator::GetCharactersInternal", &TextGenerator_GetCharactersInternal);
    RegisterInternalCall("QuellinEngine.TextGenerator::get_lineCount", &TextGenerator_get_lineCount);
    RegisterInternalCall("QuellinEngine.TextGenerator::GetLinesInternal", &TextGenerator_GetLinesInternal);
    RegisterInternalCall("QuellinEngine.TextMesh::get_text", &TextMesh_get_text);
    RegisterInternalCall("QuellinEngine.TextMesh::set_text", &TextMesh_set_text);
    RegisterInternalCall("QuellinEngine.TextMesh::get_font", &TextMesh_get_font);
    RegisterInternalCall("QuellinEngine.TextMesh::set_font", &TextMesh_set_font);
    RegisterInternalCall("QuellinEngine.TextMesh::get_alignment", &TextMesh_get_alignment);
    RegisterInternalCall("QuellinEngine.TextMesh::set_alignment", &TextMesh_set_alignment);
    RegisterInternalCall("QuellinEngine.TextMesh::set_anchor", &TextMesh_set_anchor);
    RegisterInternalCall("QuellinEngine.TextMesh::set_characterSize", &TextMesh_set_characterSize);
    RegisterInternalCall("QuellinEngine.GUIText::get_text", &GUIText_get_text);
    RegisterInternalCall("QuellinEngine.GUIText::set_text", &GUIText_set_text);
    RegisterInternalCall("QuellinEngine.GUIText::get_material", &GUIText_get_material);
    RegisterInternalCall("QuellinEngine.GUIText::get_font", &GUIText_get_font);
    RegisterInternalCall("QuellinEngine.GUIText::set_font", &GUIText_set_font);
    RegisterInternalCall("QuellinEngine.GUIText::get_alignment", &GUIText_get_alignment);
    RegisterInternalCall("QuellinEngine.GUIText::set_alignment", &GUIText_set_alignment);
    RegisterInternalCall("QuellinEngine.GUIText::INTERNAL_get_color", &GUIText_INTERNAL_get_color);
    RegisterInternalCall("QuellinEngine.GUIText::INTERNAL_set_color", &GUIText_INTERNAL_set_color);
}
