#include "ScriptAPI/StackTraceUtility.h"

#include <string>
#include <string_view>
#include <vector>

#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
// Frame lines.
const char kNamespaceSeparator[] = ".";
const char kMemberSeparator[] = ":";
const char kOpenBracket[] = "(";
const char kParameterSeparator[] = ", ";
const char kCloseBracket[] = ")";
const char kLocationPrefix[] = " (at ";
const char kLineEnd = '\n';
// Exception texts.
const char16_t kMessageSeparator[] = u": ";
const char16_t kRethrowPrefix[] = u"Rethrow as ";
const char kNullExceptionMessage[] = "ExtractStringFromExceptionInternal called with null exception";
const char kNotAnExceptionMessage[] =
    "ExtractStringFromExceptionInternal called with an object that is not an Exception";

// Type names whose frames are the runtime's or the engine's own plumbing.
const char16_t* const kSystemTypePrefixes[] = {
    u"System.",
    u"Mono.",
    u"QuellinEngine.Internal.",
    u"QuellinEngine.SetupCoroutine",
    u"QuellinEngine.StackTraceUtility",
    u"void scriptrt::",
};

// Frames of the logging path itself: shown, but without a location, so the first location of a
// log's trace is the calling game code's.
const struct
{
    const char* name;
    const char* nameSpace;
} kLoggingClasses[] = {
    {"Debug", "QuellinEngine"},
    {"DebugLogHandler", "QuellinEngine"},
    {"Logger", "QuellinEngine"},
    {"Debug", "System.Diagnostics"},
};
const char kPrintMethod[] = "print";
const char kPrintClass[] = "CodeBehaviour";
const char kPrintNamespace[] = "QuellinEngine";

// Post-processing.
const char16_t kRuntimeLinePrefix[] = u"(wrapper";
const char16_t kStripEndMarker[] = u"QuellinEngine.SetupCoroutine:InvokeMoveNext";
const char16_t kStripCutMarker[] = u" [0x";
const char16_t* const kRuntimeMarkers[] = {u"StackTraceUtility:ExtractStackTrace",
                                           u"StackTraceUtility:ExtractStringFromExceptionInternal",
                                           u"DebugLogHandler:Internal_Log"};
const char16_t kStripOpening[] = u"(wrapper ";
const char16_t kStripClosing = u')';
const char16_t kFramePrefix[] = u"at ";
const char16_t kAnnotationOpener[] = u" [0x";
const char16_t kAnnotationClosing = u']';
const char16_t kUnknownFileText[] = u"<filename unknown>";
// The runtime's source-location marker; five characters.
const char16_t kRuntimeLocationMarker[] = u" in: ";
const char16_t kLocationPrefix16[] = u" (at ";
const char16_t kCloseBracket16[] = u")";

// The path-text replacement applied to project folder, frame paths and trace lines.
std::u16string ReplacePathText(std::u16string text)
{
    for (char16_t& c : text)
        if (c == u'\\')
            c = u'/';
    return text;
}

std::string ReplacePathText(std::string text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

void RemoveAll(std::u16string& text, std::u16string_view what)
{
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

bool IsSystemLine(std::u16string_view line)
{
    for (const char16_t* prefix : kSystemTypePrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

bool IsLoggingFrame(const scriptrt::MethodInfo* method)
{
    const std::string_view name = method->klass->name ? method->klass->name : "";
    const std::string_view nameSpace = method->klass->nameSpace ? method->klass->nameSpace : "";
    for (const auto& logging : kLoggingClasses)
        if (name == logging.name && nameSpace == logging.nameSpace)
            return true;
    return method->name != nullptr && std::string_view(method->name) == kPrintMethod && name == kPrintClass &&
           nameSpace == kPrintNamespace;
}

std::u16string TextOf(const Ref<System::String>& text)
{
    return text.object() ? std::u16string(text->View()) : std::u16string();
}
} // namespace

StackTraceUtility::Statics& StackTraceUtility::S()
{
    static Statics statics;
    return statics;
}

void StackTraceUtility::SetProjectFolder(Ref<System::String> folder)
{
    S().projectFolder = System::String::FromUTF16(ReplacePathText(TextOf(folder)));
}

Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    return ExtractFormattedStackTrace(System::Diagnostics::StackTrace::New(int32_t(1)));
}

void StackTraceUtility::AppendFrameLine(std::string& out, const scriptrt::MethodInfo* method, Ref<System::String> file,
                                        int32_t line)
{
    if (method == nullptr || method->klass == nullptr)
        return;
    const scriptrt::ClassInfo* klass = method->klass;
    if (klass->nameSpace != nullptr && klass->nameSpace[0] != 0)
    {
        out += klass->nameSpace;
        out += kNamespaceSeparator;
    }
    out += klass->name ? klass->name : "";
    out += kMemberSeparator;
    out += method->name ? method->name : "";
    out += kOpenBracket;
    for (uint32_t i = 0; i < method->parameters.count; ++i)
    {
        if (i != 0)
            out += kParameterSeparator;
        const scriptrt::TypeInfo* type = method->parameters[i];
        if (type != nullptr && type->klass != nullptr && type->klass->name != nullptr)
            out += type->klass->name;
        if (type != nullptr && type->byRef)
            out += '&';
    }
    out += kCloseBracket;
    if (file.object() != nullptr && !IsLoggingFrame(method))
    {
        std::string path = file->ToUTF8();
        const std::string folder = S().projectFolder.object() ? S().projectFolder->ToUTF8() : std::string();
        out += kLocationPrefix;
        if (ReplacePathText(path).rfind(folder, 0) == 0)
            path = path.substr(folder.size());
        out += path;
        out += kMemberSeparator;
        out += std::to_string(line);
        out += kCloseBracket;
    }
    out += kLineEnd;
}

Ref<System::String> StackTraceUtility::ExtractFormattedStackTrace(Ref<System::Diagnostics::StackTrace> stackTrace)
{
    std::string out;
    out.reserve(255);
    const int32_t count = stackTrace->get_FrameCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<System::Diagnostics::StackFrame> frame = stackTrace->GetFrame(i);
        if (frame.object() == nullptr)
            continue;
        Ref<System::Reflection::MethodInfo> method = frame->GetMethod();
        if (method.object() == nullptr)
            continue;
        AppendFrameLine(out, method->Record(), frame->GetFileName(), frame->GetFileLineNumber());
    }
    return System::String::FromUTF8(out);
}

bool StackTraceUtility::IsSystemStacktraceType(Ref<System::Object> name)
{
    Ref<System::String> text = scriptrt::Cast<System::String>(name);
    return IsSystemLine(text->View());
}

Ref<System::String> StackTraceUtility::ExtractStringFromExceptionInternal(Ref<System::Object> exceptionObject,
                                                                          Ref<System::String>& message,
                                                                          Ref<System::String>& stackTrace)
{
    if (exceptionObject.object() == nullptr)
        scriptrt::Throw(System::ArgumentException::New(System::String::FromUTF8(kNullExceptionMessage)));
    Ref<System::Exception> exception = scriptrt::As<System::Exception>(exceptionObject);
    if (exception.object() == nullptr)
        scriptrt::Throw(System::ArgumentException::New(System::String::FromUTF8(kNotAnExceptionMessage)));

    std::u16string messageText;
    std::u16string trace;
    for (Ref<System::Exception> e = exception; e.object() != nullptr; e = e->get_InnerException())
    {
        const std::u16string own = TextOf(e->get_StackTrace());
        if (trace.empty())
            trace = own;
        else
            trace = own + char16_t(kLineEnd) + trace;
        std::u16string text = TextOf(e->GetType()->get_Name());
        const std::u16string eMessage = TextOf(e->get_Message());
        if (!Trim(eMessage).empty())
        {
            text += kMessageSeparator;
            text += eMessage;
        }
        messageText = text;
        if (e->get_InnerException().object() != nullptr)
            trace = kRethrowPrefix + text + char16_t(kLineEnd) + trace;
    }

    std::u16string out = trace;
    out += char16_t(kLineEnd);
    out += TextOf(ExtractFormattedStackTrace(System::Diagnostics::StackTrace::New(int32_t(1))));
    message = System::String::FromUTF16(messageText);
    stackTrace = System::String::FromUTF16(out);
    return stackTrace;
}

Ref<System::String> StackTraceUtility::PostprocessStacktrace(Ref<System::String> oldString,
                                                             bool stripEngineInternalInformation)
{
    if (oldString.object() == nullptr)
        return System::String::FromUTF8("");
    const std::u16string_view text = oldString->View();
    std::vector<std::u16string_view> lines;
    for (size_t start = 0;;)
    {
        const size_t end = text.find(u'\n', start);
        lines.push_back(
            Trim(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start)));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    const std::u16string folder = TextOf(S().projectFolder);
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::u16string line(lines[i]);
        if (line.empty() || StartsWith(line, kRuntimeLinePrefix))
            continue;
        if (stripEngineInternalInformation && StartsWith(line, kStripEndMarker))
            break;
        if (stripEngineInternalInformation && i + 1 < lines.size())
        {
            if (IsSystemLine(line))
            {
                if (IsSystemLine(lines[i + 1]))
                    continue;
            }
            else
            {
                const size_t cut = line.find(kStripCutMarker);
                if (cut != std::u16string::npos)
                    line.erase(cut);
            }
        }
        bool runtimeLine = false;
        for (const char16_t* marker : kRuntimeMarkers)
            runtimeLine = runtimeLine || line.find(marker) != std::u16string::npos;
        if (runtimeLine)
            continue;
        if (stripEngineInternalInformation && StartsWith(line, kStripOpening) && !line.empty() &&
            line.back() == kStripClosing)
            continue;
        if (StartsWith(line, kFramePrefix))
            line.erase(0, 3);
        const size_t opener = line.find(kAnnotationOpener);
        if (opener != std::u16string::npos)
        {
            const size_t closing = line.find(kAnnotationClosing, opener);
            if (closing != std::u16string::npos)
                line.erase(opener, closing - opener + 1);
        }
        RemoveAll(line, kUnknownFileText);
        line = ReplacePathText(line);
        RemoveAll(line, folder);
        for (char16_t& c : line)
            if (c == u'\\')
                c = u'/';
        const size_t marker = line.rfind(kRuntimeLocationMarker);
        if (marker != std::u16string::npos)
        {
            line.erase(marker, 5);
            line.insert(marker, kLocationPrefix16);
            line += kCloseBracket16;
        }
        out += line;
        out += char16_t(kLineEnd);
    }
    return System::String::FromUTF16(out);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::StackTraceUtility, "QuellinEngine", SCRIPT_PRIVATE_STATIC_FIELD(projectFolder),
               SCRIPT_METHOD(SetProjectFolder), SCRIPT_METHOD(ExtractStackTrace),
               SCRIPT_METHOD(ExtractFormattedStackTrace), SCRIPT_METHOD(IsSystemStacktraceType),
               SCRIPT_METHOD(ExtractStringFromExceptionInternal), SCRIPT_METHOD(PostprocessStacktrace));
