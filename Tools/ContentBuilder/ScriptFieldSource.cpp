#include "Tools/ContentBuilder/ScriptFieldSource.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/Serialization/JsonUtility.h"
#include "scriptrt/Class.h"

namespace
{
bool IsEngineValue(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr && std::strcmp(ScriptingClassGetNamespace(klass), "QuellinEngine") == 0 &&
           std::strcmp(ScriptingClassGetName(klass), name) == 0;
}

// Where a value sits in the source, spelled out only for an error.
struct SourcePath
{
    const SourcePath* parent = nullptr;
    const char* name = nullptr; // null: an element
    size_t index = 0;

    std::string Text() const
    {
        if (parent == nullptr)
            return name != nullptr ? std::string(name) : std::string();
        std::string text = parent->Text();
        if (name != nullptr)
            return text.empty() ? std::string(name) : text + "." + name;
        return text + "[" + std::to_string(index) + "]";
    }
};

class Converter
{
public:
    Converter(const ScriptFieldSourceContext& context, JsonPoolAllocator& allocator)
        : m_Context(context), m_Allocator(allocator)
    {
    }

    std::string error;

    // The fields of `klass` that `source` (an object) names, converted into `out`. A record an
    // array's source adds (`added`) is stored from nothing: the plain fields the source leaves out
    // take the values the class's constructor gives them.
    bool Record(const JsonValue& source, ScriptingClassPtr klass, JsonValue& out, const SourcePath& path,
                bool added = false)
    {
        if (!source.IsObject())
            return Fail(path, "expected an object");
        out.SetObject();
        if (added && !ScriptingClassIsValueType(klass))
            if (const JsonValue* defaults = DefaultsOf(klass))
                for (auto member = defaults->MemberBegin(); member != defaults->MemberEnd(); ++member)
                {
                    if (source.HasMember(member->name))
                        continue;
                    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, member->name.GetString());
                    if (field == nullptr || !IsPlainField(ScriptingFieldGetType(field)))
                        continue;
                    JsonValue value;
                    if (!Value(member->value, ScriptingFieldGetType(field), value, path, added))
                        return false;
                    out.AddMember(JsonValue(member->name, m_Allocator), value, m_Allocator);
                }
        for (auto member = source.MemberBegin(); member != source.MemberEnd(); ++member)
        {
            const char* name = member->name.GetString();
            const SourcePath memberPath{&path, name};
            JsonValue key(name, member->name.GetStringLength(), m_Allocator);
            JsonValue value;
            ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
            if (field == nullptr)
                value.CopyFrom(member->value, m_Allocator); // the fill names what no field reads
            else if (!Value(member->value, ScriptingFieldGetType(field), value, memberPath, added))
                return false;
            out.AddMember(key, value, m_Allocator);
        }
        return true;
    }

private:
    bool Fail(const SourcePath& path, const std::string& reason)
    {
        if (error.empty())
        {
            const std::string text = path.Text();
            error = (text.empty() ? std::string("(root)") : CutForMessage(text)) + ": " + reason;
        }
        return false;
    }

    // A bool, number, text, enum or nested record of the game's own: a field whose constructor
    // value the script JSON text carries in the form a source gives it.
    static bool IsPlainField(ScriptingTypePtr type)
    {
        const uint32_t code = ScriptingTypeGetTypeCode(type);
        if ((code >= scriptrt::kTypeBoolean && code <= scriptrt::kTypeString))
            return true;
        ScriptingClassPtr klass = ScriptingTypeGetClassOrElementClass(type);
        if (klass == nullptr || (code != scriptrt::kTypeValueType && code != scriptrt::kTypeClass))
            return false;
        return ScriptingClassIsEnum(klass) ||
               (std::strcmp(ScriptingClassGetNamespace(klass), "QuellinEngine") != 0 && !IsEngineObjectClass(klass));
    }

    // The fields of a freshly constructed `klass` as JSON, made once per class; null when the
    // class cannot be made.
    const JsonValue* DefaultsOf(ScriptingClassPtr klass)
    {
        auto known = m_Defaults.find(klass);
        if (known != m_Defaults.end())
            return known->second.get();
        std::unique_ptr<JsonDocument>& document = m_Defaults[klass];
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr instance = ScriptingObjectNewAndConstruct(klass, &exception);
        if (instance == nullptr || exception != nullptr)
            return nullptr;
        EngineString text;
        JsonUtility::ToJson(instance, text, false, 0);
        document = std::make_unique<JsonDocument>();
        document->Parse(text.c_str(), text.size());
        if (document->HasParseError() || !document->IsObject())
        {
            document.reset();
            return nullptr;
        }
        return document.get();
    }

    bool Value(const JsonValue& source, ScriptingTypePtr type, JsonValue& out, const SourcePath& path,
               bool added = false)
    {
        const uint32_t code = ScriptingTypeGetTypeCode(type);
        ScriptingClassPtr klass = ScriptingTypeGetClassOrElementClass(type);
        if (code == scriptrt::kTypeBoolean)
            return Bool(source, out, path);
        if (code == scriptrt::kTypeSzArray)
            return Elements(source, klass, out, path);
        if (code == scriptrt::kTypeGenericInst && klass != nullptr && IsGenericListClass(klass))
        {
            ScriptingFieldPtr items = GetGenericListItemsField(klass);
            if (items == nullptr)
                return Fail(path, "a list without items");
            return Elements(source, ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items)), out, path);
        }
        return OfClass(source, klass, out, path, added);
    }

    bool Elements(const JsonValue& source, ScriptingClassPtr element, JsonValue& out, const SourcePath& path)
    {
        if (!source.IsArray())
            return Fail(path, "expected an array");
        if (source.Size() > kMaxSourceArrayLength)
            return Fail(path, "an array of " + std::to_string(source.Size()) + " elements, more than the " +
                                  std::to_string(kMaxSourceArrayLength) + " a source may give");
        out.SetArray();
        out.Reserve(source.Size(), m_Allocator);
        const bool flags =
            element != nullptr && ScriptingTypeGetTypeCode(ScriptingClassGetType(element)) == scriptrt::kTypeBoolean;
        for (rapidjson::SizeType i = 0; i < source.Size(); ++i)
        {
            JsonValue value;
            const SourcePath elementPath{&path, nullptr, i};
            if (!(flags ? Bool(source[i], value, elementPath) : OfClass(source[i], element, value, elementPath, true)))
                return false;
            out.PushBack(value, m_Allocator);
        }
        return true;
    }

    // Script booleans are stored as one byte: true and false become 1 and 0.
    bool Bool(const JsonValue& source, JsonValue& out, const SourcePath& path)
    {
        if (!source.IsBool())
            return Fail(path, "expected true or false");
        out.SetInt(source.GetBool() ? 1 : 0);
        return true;
    }

    bool OfClass(const JsonValue& source, ScriptingClassPtr klass, JsonValue& out, const SourcePath& path,
                 bool added = false)
    {
        if (klass == nullptr)
        {
            out.CopyFrom(source, m_Allocator);
            return true;
        }
        if (ScriptingClassIsEnum(klass))
            return Enum(source, klass, out, path);
        if (IsEngineValue(klass, "Vector2"))
            return Components(source, {"x", "y"}, out, path);
        if (IsEngineValue(klass, "Vector3"))
            return Components(source, {"x", "y", "z"}, out, path);
        if (IsEngineValue(klass, "Vector4"))
            return Components(source, {"x", "y", "z", "w"}, out, path);
        if (IsEngineValue(klass, "Color"))
            return Components(source, {"r", "g", "b", "a"}, out, path);
        if (IsEngineValue(klass, "Quaternion"))
            return Rotation(source, out, path);
        if (IsEngineValue(klass, "LayerMask"))
            return Layers(source, out, path);
        if (IsEngineObjectClass(klass))
            return Reference(source, klass, out, path);
        const uint32_t code = ScriptingTypeGetTypeCode(ScriptingClassGetType(klass));
        if (code == scriptrt::kTypeValueType || code == scriptrt::kTypeClass)
        {
            if (ScriptingClassIsValueType(klass) && !source.IsObject())
            {
                out.CopyFrom(source, m_Allocator); // the fill names the kind it expects
                return true;
            }
            if (source.IsObject())
                return Record(source, klass, out, path, added);
        }
        out.CopyFrom(source, m_Allocator);
        return true;
    }

    bool Enum(const JsonValue& source, ScriptingClassPtr klass, JsonValue& out, const SourcePath& path)
    {
        if (!source.IsString())
        {
            out.CopyFrom(source, m_Allocator);
            return true;
        }
        const std::string_view name(source.GetString(), source.GetStringLength());
        for (const scriptrt::EnumValue& member : klass->enumValues)
            if (name == member.name)
            {
                out.SetInt64(member.value);
                return true;
            }
        return Fail(path, "no member " + QuoteForMessage(std::string(name)) + " in the enum " +
                              QuoteForMessage(ScriptingClassGetName(klass)));
    }

    // An array of numbers, one per component, or the stored object form as it is.
    bool Components(const JsonValue& source, std::initializer_list<const char*> names, JsonValue& out,
                    const SourcePath& path)
    {
        if (!source.IsArray())
        {
            out.CopyFrom(source, m_Allocator);
            return true;
        }
        if (source.Size() != names.size())
            return Fail(path, "expected " + std::to_string(names.size()) + " numbers");
        out.SetObject();
        rapidjson::SizeType i = 0;
        for (const char* name : names)
        {
            if (!source[i].IsNumber())
                return Fail(SourcePath{&path, nullptr, i}, "expected a number");
            out.AddMember(JsonValue(rapidjson::StringRef(name)), JsonValue(source[i].GetDouble()), m_Allocator);
            ++i;
        }
        return true;
    }

    // Euler degrees [x, y, z] (the engine's rotation order), or the stored {"x", "y", "z", "w"}.
    bool Rotation(const JsonValue& source, JsonValue& out, const SourcePath& path)
    {
        if (!source.IsArray())
        {
            out.CopyFrom(source, m_Allocator);
            return true;
        }
        if (source.Size() != 3)
            return Fail(path, "expected three angles in degrees");
        float angles[3];
        for (rapidjson::SizeType i = 0; i < 3; ++i)
        {
            if (!source[i].IsNumber())
                return Fail(SourcePath{&path, nullptr, i}, "expected a number");
            angles[i] = static_cast<float>(source[i].GetDouble() * (3.14159265358979323846 / 180.0));
        }
        const Quaternionf q = EulerToQuaternion(Vector3f(angles[0], angles[1], angles[2]));
        out.SetObject();
        out.AddMember("x", JsonValue(static_cast<double>(q.x)), m_Allocator);
        out.AddMember("y", JsonValue(static_cast<double>(q.y)), m_Allocator);
        out.AddMember("z", JsonValue(static_cast<double>(q.z)), m_Allocator);
        out.AddMember("w", JsonValue(static_cast<double>(q.w)), m_Allocator);
        return true;
    }

    // Layer names (one, or an array of them) or the mask's number.
    bool Layers(const JsonValue& source, JsonValue& out, const SourcePath& path)
    {
        uint32_t bits = 0;
        if (source.IsUint())
            bits = source.GetUint();
        else if (source.IsString())
        {
            if (!Layer(source, bits, path))
                return false;
        }
        else if (source.IsArray())
        {
            for (rapidjson::SizeType i = 0; i < source.Size(); ++i)
                if (!Layer(source[i], bits, SourcePath{&path, nullptr, i}))
                    return false;
        }
        else if (source.IsObject())
        {
            out.CopyFrom(source, m_Allocator);
            return true;
        }
        else
            return Fail(path, "expected layer names or a number");
        out.SetObject();
        out.AddMember("m_Bits", JsonValue(bits), m_Allocator);
        return true;
    }

    bool Layer(const JsonValue& name, uint32_t& bits, const SourcePath& path)
    {
        if (!name.IsString())
            return Fail(path, "expected a layer name");
        const int32_t layer =
            m_Context.tags != nullptr
                ? m_Context.tags->StringToLayer(std::string_view(name.GetString(), name.GetStringLength()))
                : -1;
        if (layer < 0)
            return Fail(path, "no layer " + QuoteForMessage(std::string(name.GetString(), name.GetStringLength())) +
                                  " in the tag manager");
        bits |= uint32_t(1) << layer;
        return true;
    }

    bool Reference(const JsonValue& source, ScriptingClassPtr klass, JsonValue& out, const SourcePath& path)
    {
        int32_t instanceID = 0;
        if (source.IsString())
        {
            std::string reason;
            const std::string text(source.GetString(), source.GetStringLength());
            if (!m_Context.resolveReference || !m_Context.resolveReference(text, klass, instanceID, reason))
                return Fail(path, reason.empty() ? "references cannot be resolved here" : reason);
        }
        else if (!source.IsNull())
            return Fail(path, "expected a reference (\"@scene:/...\", \"@prefab:...\", \"@resource:...\") or null");
        out.SetObject();
        out.AddMember("m_FileID", JsonValue(instanceID), m_Allocator);
        out.AddMember("m_PathID", JsonValue(int64_t(0)), m_Allocator);
        return true;
    }

    const ScriptFieldSourceContext& m_Context;
    JsonPoolAllocator& m_Allocator;
    std::map<ScriptingClassPtr, std::unique_ptr<JsonDocument>> m_Defaults;
};
} // namespace

bool IsEngineObjectClass(ScriptingClassPtr klass)
{
    for (ScriptingClassPtr at = klass; at != nullptr; at = ScriptingClassGetParent(at))
        if (IsEngineValue(at, "Object"))
            return true;
    return false;
}

std::string ConvertScriptFieldSource(const JsonValue& fields, ScriptingClassPtr klass,
                                     const ScriptFieldSourceContext& context, JsonDocument& out)
{
    Converter converter(context, out.GetAllocator());
    JsonValue converted;
    if (!converter.Record(fields, klass, converted, SourcePath{}))
        return converter.error;
    static_cast<JsonValue&>(out).Swap(converted);
    return std::string();
}
