#include "Runtime/Bindings/Tests/TextTestFonts.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "Kits/SystemShell/UIKit/SystemFonts.h"
#include "Runtime/Textures/Texture2D.h"

TextTestFont MakeTextTestFont(const char* name)
{
    const SystemFontInfo sans = FindSystemFont("Liberation Sans", false, false);
    if (sans.path.empty())
        return {};
    std::ifstream in(sans.path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TextTestFont made;
    made.texture = CreateTexture2DObject(kAwakeFromLoadDefault, kMemBaseObject);
    made.font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    made.font->ResetToDefaults();
    made.font->SetName(name);
    TextRendering::FontContents& c = made.font->GetContents();
    c.m_ConvertCase = TextRendering::kFontConvertCaseDynamic;
    c.m_FontNames = {"Liberation Sans"};
    c.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    made.font->SetFontSize(16);
    made.font->SetTexture(made.texture->GetInstanceID());
    made.font->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    return made;
}
