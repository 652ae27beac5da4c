#include "ScriptAPI/StackTraceUtility.h"

#include <string>

#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
const char* const kInternalFramePrefixes[] = {"QuellinEngine.StackTraceUtility:", "QuellinEngine.SetupCoroutine:"};

bool IsInternalFrame(const std::string& line)
{
    for (const char* prefix : kInternalFramePrefixes)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

void AppendFrame(std::string& out, const scriptrt::MethodInfo* method)
{
    std::string line = method->klass ? scriptrt::ClassGetFullName(method->klass) : "?";
    line += ':';
    line += method->name ? method->name : "?";
    line += '(';
    for (uint32_t i = 0; i < method->parameters.count; ++i)
    {
        if (i)
            line += ", ";
        const scriptrt::TypeInfo* type = method->parameters[i];
        line += type && type->klass ? scriptrt::ClassGetFullName(type->klass) : "?";
        if (type && type->byRef)
            line += '&';
    }
    line += ")\n";
    if (!IsInternalFrame(line))
        out += line;
}
} // namespace

StackTraceUtility::Statics& StackTraceUtility::S()
{
    static Statics statics;
    return statics;
}

void StackTraceUtility::SetProjectFolder(Ref<System::String> folder)
{
    S().projectFolder = folder;
}

Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    std::string trace;
    const scriptrt::ScriptFrame* frames = scriptrt::ShadowStackFrames();
    for (int i = scriptrt::ShadowStackDepth() - 1; i >= 0; --i)
        if (frames[i].method)
            AppendFrame(trace, frames[i].method);
    return System::String::FromUTF8(trace);
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exceptionObject,
                                                           Ref<System::String>& message,
                                                           Ref<System::String>& stackTrace)
{
    if (exceptionObject.object() == nullptr)
        scriptrt::Throw(System::ArgumentException::New(
            System::String::FromUTF8("ExtractStringFromExceptionInternal called with null exception")));
    Ref<System::Exception> exception = scriptrt::Cast<System::Exception>(exceptionObject);
    std::string text;
    std::string trace;
    for (Ref<System::Exception> e = exception; e.object(); e = e->get_InnerException())
    {
        const std::string line = e->ToString()->ToUTF8();
        if (e.object() == exception.object())
            text = line;
        else
            trace += "Rethrow as " + line + "\n";
        Ref<System::String> recorded = e->get_StackTrace();
        if (recorded.object())
            trace += recorded->ToUTF8();
    }
    message = System::String::FromUTF8(text);
    stackTrace = System::String::FromUTF8(trace);
}

Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> trace,
                                                             bool stripEngineInternalInformation)
{
    if (trace.object() == nullptr)
        return System::String::FromUTF8("");
    const std::string text = trace->ToUTF8();
    const std::string folder = S().projectFolder.object() ? S().projectFolder->ToUTF8() : std::string();
    std::string result;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (stripEngineInternalInformation && IsInternalFrame(line))
            continue;
        if (!folder.empty())
            for (size_t at = line.find(folder); at != std::string::npos; at = line.find(folder, at))
                line.erase(at, folder.size());
        result += line;
        result += '\n';
    }
    return System::String::FromUTF8(result);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::StackTraceUtility, "QuellinEngine", SCRIPT_PRIVATE_STATIC_FIELD(projectFolder),
               SCRIPT_METHOD(SetProjectFolder), SCRIPT_METHOD(ExtractStackTrace),
               SCRIPT_METHOD(ExtractStringFromExceptionInternal), SCRIPT_METHOD(PostprocessStacktrace));
