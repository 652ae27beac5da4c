#include "Runtime/Serialize/Json/JsonTextBuffer.h"

#include <cmath>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

namespace
{
// The library's writers with the double rules of this engine. Document::Accept calls the
// handler's own Double, so this one replaces the base's for every number of the document.
template<class Base>
class JsonTextWriter : public Base
{
public:
    JsonTextWriter(JsonTextBuffer::Buffer& buffer, JsonTempAllocator* allocator) : Base(buffer, allocator) {}

    bool Double(double value)
    {
        if (std::isnan(value))
            return Base::String("NaN", 3);
        if (std::isinf(value))
            return value > 0 ? Base::String("Infinity", 8) : Base::String("-Infinity", 9);
        if (value == 0.0)
            value = 0.0; // drops the sign of negative zero
        return Base::Double(value);
    }
};

typedef rapidjson::Writer<JsonTextBuffer::Buffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JsonTempAllocator>
    CompactWriter;
typedef rapidjson::PrettyWriter<JsonTextBuffer::Buffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JsonTempAllocator>
    PrettyWriter;
} // namespace

void WriteJsonText(const JsonValue& root, bool pretty, JsonTextBuffer& output)
{
    JsonTempAllocator allocator;
    if (pretty)
    {
        JsonTextWriter<PrettyWriter> writer(output.GetBuffer(), &allocator);
        writer.SetIndent(' ', 4);
        root.Accept(writer);
    }
    else
    {
        JsonTextWriter<CompactWriter> writer(output.GetBuffer(), &allocator);
        root.Accept(writer);
    }
}
