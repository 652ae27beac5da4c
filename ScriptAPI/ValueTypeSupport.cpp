#include "ScriptAPI/ValueTypeSupport.h"

#include "scriptrt/Exception.h"

namespace QuellinEngine::ValueTypeSupport
{
const char16_t kVector2Index[] = u"Invalid Vector2 index: expected 0 or 1.";
const char16_t kVector3Index[] = u"Invalid Vector3 index: expected 0 to 2.";
const char16_t kVector4Index[] = u"Invalid Vector4 index: expected 0 to 3.";
const char16_t kQuaternionIndex[] = u"Invalid Quaternion index: expected 0 to 3.";
const char16_t kMatrix4x4Index[] = u"Invalid Matrix4x4 index: expected 0 to 15.";

const char16_t kTwoComponents[] = u"({0:F1}, {1:F1})";
const char16_t kThreeComponents[] = u"({0:F1}, {1:F1}, {2:F1})";
const char16_t kFourComponents[] = u"({0:F1}, {1:F1}, {2:F1}, {3:F1})";
const char16_t kTwoFormatted[] = u"({0}, {1})";
const char16_t kThreeFormatted[] = u"({0}, {1}, {2})";
const char16_t kQuaternionFormatted[] = u"({0}, {1}, {2}, {3})";
const char16_t kMatrix4x4Elements[] = u"{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n"
                                      u"{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                      u"{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n"
                                      u"{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";
const char16_t kRayText[] = u"Ray from {0} along {1}";

void ThrowIndex(const char16_t* message)
{
    scriptrt::Throw(System::IndexOutOfRangeException::New(System::String::FromUTF16(message)));
}

scriptrt::Ref<System::String> Pattern(const char16_t* text)
{
    return System::String::FromUTF16(text);
}

scriptrt::Ref<System::String> FormatComponent(float value, scriptrt::Ref<System::String> format)
{
    return scriptrt::FormatDouble(double(value), format.object() ? format->View() : std::u16string_view{}, true);
}
} // namespace QuellinEngine::ValueTypeSupport
