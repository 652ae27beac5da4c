#include "Kits/Packages/Console/CommandConsole.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Box.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Exception.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"

namespace CommandConsole
{
using System::String;
using System::Type;
using System::Reflection::BindingFlags;
using System::Reflection::MethodInfo;

namespace
{
Ref<String> Prefix()
{
    return "[console] "_s;
}

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The type object of any script type, value types included.
template<class T>
Ref<Type> TypeOf()
{
    return Ref<Type>(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<T>()));
}

bool SameName(const Ref<String>& a, const std::string& lowered)
{
    return a != nullptr && Lower(a->ToUTF8()) == lowered;
}

// The argument as the parameter's type, or null with `fault` set.
Ref<System::Object> Convert(const std::string& text, const Ref<Type>& type, std::string& fault)
{
    if (type == TypeOf<String>())
        return Ref<System::Object>(String::FromUTF8(text));
    if (type == TypeOf<int32_t>())
    {
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        {
            fault = "\"" + text + "\" is not a whole number";
            return nullptr;
        }
        return scriptrt::Box(int32_t(value));
    }
    if (type == TypeOf<float>())
    {
        errno = 0;
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
        {
            fault = "\"" + text + "\" is not a number";
            return nullptr;
        }
        return scriptrt::Box(value);
    }
    if (type == TypeOf<bool>())
    {
        const std::string lowered = Lower(text);
        if (lowered == "true" || lowered == "1")
            return scriptrt::Box(true);
        if (lowered == "false" || lowered == "0")
            return scriptrt::Box(false);
        fault = "\"" + text + "\" is not true or false";
        return nullptr;
    }
    fault = "takes a " + type->get_Name()->ToUTF8() + ", which a line cannot give";
    return nullptr;
}

// A line's words: split at blanks outside double quotes, the quotes dropped.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : text)
    {
        if (c == '"')
        {
            quoted = !quoted;
            inWord = true;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string TypeWord(const Ref<Type>& type)
{
    if (type == TypeOf<int32_t>())
        return "int";
    if (type == TypeOf<float>())
        return "float";
    if (type == TypeOf<bool>())
        return "bool";
    if (type == TypeOf<String>())
        return "text";
    return type->get_Name()->ToUTF8();
}

// Lines standard input gave, read by a thread of their own so that no frame waits for them.
struct StandardInput
{
    std::mutex lock;
    std::vector<std::string> lines;
    bool ended = false;
    bool started = false;

    void Start()
    {
        std::lock_guard guard(lock);
        if (started)
            return;
        started = true;
        std::thread([this] {
            std::string line;
            while (std::getline(std::cin, line))
            {
                std::lock_guard inner(lock);
                lines.push_back(line);
            }
            std::lock_guard inner(lock);
            ended = true;
        }).detach();
    }
};

StandardInput& Stdin()
{
    // Never destroyed: the reading thread may still be blocked in a read at exit.
    static StandardInput* input = new StandardInput();
    return *input;
}

Ref<System::Collections::IEnumerator> RunThenClear(Ref<ConsoleFeed> feed, Ref<System::Collections::IEnumerator> routine)
{
    co_yield Ref<System::Object>(routine);
    feed->running = nullptr;
}
} // namespace

Ref<ConsoleLogEntry> ConsoleLogEntry::Make(int32_t type, Ref<String> title, Ref<String> text)
{
    Ref<ConsoleLogEntry> entry = ConsoleLogEntry::New();
    entry->type = type;
    entry->title = title;
    entry->text = text;
    return entry;
}

Console::Statics& Console::S()
{
    static Statics s{CommandList::New(), ProviderList::New(), nullptr};
    return s;
}

int32_t Console::Add(Ref<System::Object> target, Ref<Type> type, bool statics)
{
    if (type == nullptr)
        return 0;
    int32_t added = 0;
    const BindingFlags flags = BindingFlags::Public | (statics ? BindingFlags::Static : BindingFlags::Instance);
    for (const Ref<MethodInfo>& method : *type->GetMethods(flags))
    {
        auto attributes = method->GetCustomAttributes(scriptrt::typeof<ConsoleCommandAttribute>(), true);
        if (attributes == nullptr || attributes->get_Length() == 0)
            continue;
        Ref<ConsoleCommandAttribute> mark = scriptrt::Cast<ConsoleCommandAttribute>((*attributes)[0]);
        Ref<String> name = String::IsNullOrEmpty(mark->Name) ? method->get_Name() : mark->Name;
        name = String::FromUTF8(Lower(name->ToUTF8()));
        bool known = false;
        for (const Ref<ConsoleCommand>& command : *S().commands)
            known = known || (command->method == method && command->target.object() == target.object());
        if (known)
            continue;
        Ref<ConsoleCommand> command = ConsoleCommand::New();
        command->name = name;
        command->help = mark->Help;
        command->target = target;
        command->method = method;
        S().commands->Add(command);
        ++added;
    }
    return added;
}

int32_t Console::Register(Ref<System::Object> target)
{
    return target == nullptr ? 0 : Add(target, target->GetType(), false);
}

int32_t Console::RegisterType(Ref<Type> type)
{
    return Add(nullptr, type, true);
}

void Console::Unregister(Ref<System::Object> target)
{
    if (target == nullptr)
        return;
    Ref<CommandList> commands = S().commands;
    for (int32_t i = commands->get_Count() - 1; i >= 0; --i)
        if (commands->get_Item(i)->target.object() == target.object())
            commands->RemoveAt(i);
}

void Console::UnregisterType(Ref<Type> type)
{
    Ref<CommandList> commands = S().commands;
    for (int32_t i = commands->get_Count() - 1; i >= 0; --i)
    {
        Ref<ConsoleCommand> command = commands->get_Item(i);
        if (command->target == nullptr && command->method->get_DeclaringType() == type)
            commands->RemoveAt(i);
    }
}

bool Console::HasCommand(Ref<String> name)
{
    if (name == nullptr)
        return false;
    const std::string lowered = Lower(name->ToUTF8());
    for (const Ref<ConsoleCommand>& command : *S().commands)
        if (SameName(command->name, lowered))
            return true;
    return lowered == "help" || lowered == "report";
}

void Console::AddReportProvider(Ref<ReportProvider> provider)
{
    if (provider != nullptr && !S().providers->Contains(provider))
        S().providers->Add(provider);
}

void Console::RemoveReportProvider(Ref<ReportProvider> provider)
{
    S().providers->Remove(provider);
}

Ref<System::Collections::Generic::List<Ref<ConsoleLogEntry>>> Console::BuildReport()
{
    auto entries = System::Collections::Generic::List<Ref<ConsoleLogEntry>>::New();
    // A copy: a provider may add or remove providers.
    auto providers = ProviderList::New();
    for (const Ref<ReportProvider>& provider : *S().providers)
        providers->Add(provider);
    for (const Ref<ReportProvider>& provider : *providers)
    {
        try
        {
            Ref<ConsoleLogEntry> entry = provider->Invoke();
            if (entry != nullptr)
                entries->Add(entry);
        }
        catch (scriptrt::Catch<System::Exception> failure)
        {
            QuellinEngine::Debug::LogException(failure.get());
        }
    }
    return entries;
}

void Console::Clear()
{
    S().commands->Clear();
    S().providers->Clear();
    S().waitCondition = nullptr;
}

Ref<scriptrt::Array<Ref<String>>> Console::Split(Ref<String> line)
{
    const std::vector<std::string> words = Words(line == nullptr ? std::string() : line->ToUTF8());
    auto out = scriptrt::Array<Ref<String>>::New(static_cast<int64_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        (*out)[int64_t(i)] = String::FromUTF8(words[i]);
    return out;
}

Ref<String> Console::Answer(Ref<String> line, Ref<String> result)
{
    QuellinEngine::Debug::Log(String::Concat(Prefix(), line, ": "_s, result));
    return result;
}

Ref<String> Console::Help()
{
    std::string text = "help, report";
    for (const Ref<ConsoleCommand>& command : *S().commands)
    {
        text += ", " + command->name->ToUTF8();
        for (const Ref<Type>& type : *command->method->GetParameterTypes())
            text += " " + TypeWord(type);
    }
    return String::FromUTF8(text);
}

Ref<String> Console::Report()
{
    std::string text;
    for (const Ref<ConsoleLogEntry>& entry : *BuildReport())
    {
        if (!text.empty())
            text += "\n";
        if (entry->title != nullptr)
            text += entry->title->ToUTF8() + "\n";
        if (entry->text != nullptr)
            text += entry->text->ToUTF8();
    }
    return String::FromUTF8(text.empty() ? "nothing to report" : text);
}

Ref<String> Console::Execute(Ref<String> line)
{
    Ref<System::Collections::IEnumerator> routine;
    Ref<String> result = Execute(line, routine);
    // A caller that takes no routine runs it to its end at once.
    if (routine != nullptr)
        while (routine->MoveNext())
        {
        }
    return result;
}

Ref<String> Console::Execute(Ref<String> line, Ref<System::Collections::IEnumerator>& routine)
{
    routine = nullptr;
    // The line is read as text once; only its text arguments become strings of their own.
    const std::string text = line == nullptr ? std::string() : line->ToUTF8();
    const std::vector<std::string> words = Words(text);
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    const Ref<String> shown = joined == text && line != nullptr ? line : String::FromUTF8(joined);
    if (words.empty())
        return Answer(shown, "empty line"_s);
    const std::string name = Lower(words[0]);
    const int32_t given = static_cast<int32_t>(words.size()) - 1;
    if (name == "help" && given == 0)
        return Answer(shown, Help());
    if (name == "report" && given == 0)
        return Answer(shown, Report());

    // The method of this name and argument count; a count that fits none is named. Names are
    // stored lower-case when they register, so they are compared as they stand.
    const Ref<String> key = String::FromUTF8(name);
    Ref<ConsoleCommand> chosen;
    Ref<scriptrt::Array<Ref<Type>>> types;
    for (const Ref<ConsoleCommand>& command : *S().commands)
    {
        if (!String::Equals(command->name, key))
            continue;
        Ref<scriptrt::Array<Ref<Type>>> takes = command->method->GetParameterTypes();
        if (takes->get_Length() == given)
        {
            chosen = command;
            types = takes;
            break;
        }
    }
    if (chosen == nullptr)
    {
        std::string counts;
        for (const Ref<ConsoleCommand>& command : *S().commands)
            if (String::Equals(command->name, key))
                counts +=
                    (counts.empty() ? "" : " or ") + std::to_string(command->method->GetParameterTypes()->get_Length());
        if (counts.empty() && name != "help" && name != "report")
            return Answer(shown, String::FromUTF8("unknown command \"" + name + "\""));
        if (counts.empty())
            counts = "0";
        return Answer(
            shown, String::FromUTF8("\"" + name + "\" takes " + counts + " arguments, not " + std::to_string(given)));
    }
    auto arguments = scriptrt::Array<Ref<System::Object>>::New(given);
    for (int32_t i = 0; i < given; ++i)
    {
        std::string fault;
        Ref<System::Object> value = Convert(words[size_t(i) + 1], (*types)[i], fault);
        if (value == nullptr)
            return Answer(shown, String::FromUTF8("argument " + std::to_string(i + 1) + " " + fault));
        (*arguments)[i] = value;
    }
    // A target destroyed since it registered (an engine object) runs nothing.
    if (Ref<QuellinEngine::Object> engineObject = scriptrt::As<QuellinEngine::Object>(chosen->target);
        chosen->target.object() != nullptr && engineObject.object() != nullptr && engineObject == nullptr)
        return Answer(shown, String::FromUTF8("\"" + name + "\" belongs to a destroyed object"));
    Ref<System::Object> value;
    try
    {
        value = chosen->method->Invoke(chosen->target, arguments);
    }
    catch (scriptrt::Catch<System::Exception> failure)
    {
        return Answer(shown, String::Concat("failed: "_s, failure->get_Message()));
    }
    if (auto iterator = scriptrt::As<System::Collections::IEnumerator>(value); iterator != nullptr)
    {
        routine = iterator;
        return Answer(shown, "started"_s);
    }
    if (value == nullptr)
        return Answer(shown, "ok"_s);
    return Answer(shown, value->ToString());
}

// ---- ConsoleFeed ----

Ref<ConsoleFeed> ConsoleFeed::StartWithLines(Ref<LineList> lines)
{
    Ref<QuellinEngine::GameObject> holder = QuellinEngine::GameObject::New("[ConsoleFeed]"_s);
    QuellinEngine::Object::DontDestroyOnLoad(holder);
    Ref<ConsoleFeed> feed = holder->AddComponent<ConsoleFeed>();
    feed->pending = lines != nullptr ? lines : LineList::New();
    return feed;
}

Ref<ConsoleFeed> ConsoleFeed::StartFromPreferences()
{
    static Ref<ConsoleFeed> started;
    if (started != nullptr)
        return started;
    const Ref<String> key = "console"_s;
    if (!QuellinEngine::PlayerPrefs::HasKey(key))
        return nullptr;
    Ref<String> source = QuellinEngine::PlayerPrefs::GetString(key, nullptr);
    if (String::IsNullOrEmpty(source))
        return nullptr;
    if (source->ToUTF8() == "stdin")
    {
        started = StartWithLines(nullptr);
        started->fromStandardInput = true;
        Stdin().Start();
        return started;
    }
    Ref<scriptrt::Array<Ref<String>>> lines;
    try
    {
        lines = System::IO::File::ReadAllLines(source);
    }
    catch (scriptrt::Catch<System::Exception>)
    {
        QuellinEngine::Debug::LogError(String::Concat(Prefix(), "cannot read the console file "_s, source));
        return nullptr;
    }
    auto list = LineList::New();
    for (const Ref<String>& line : *lines)
        list->Add(line);
    started = StartWithLines(list);
    return started;
}

bool ConsoleFeed::TakeStandardInputLines()
{
    StandardInput& input = Stdin();
    std::lock_guard guard(input.lock);
    for (const std::string& line : input.lines)
        pending->Add(String::FromUTF8(line));
    input.lines.clear();
    standardInputEnded = input.ended;
    return !input.lines.empty();
}

bool ConsoleFeed::get_IsFinished()
{
    return running == nullptr && !waiting && pending->get_Count() == 0 && (!fromStandardInput || standardInputEnded);
}

void ConsoleFeed::Update()
{
    if (fromStandardInput)
        TakeStandardInputLines();
    if (running != nullptr)
        return;
    if (waiting)
    {
        Ref<WaitCondition> condition = Console::S().waitCondition;
        if (condition != nullptr && !condition->Invoke())
            return;
        waiting = false;
    }
    // One line a frame: what a line starts gets its frame before the next one runs.
    while (pending->get_Count() > 0)
    {
        Ref<String> line = pending->get_Item(0);
        pending->RemoveAt(0);
        auto words = Console::Split(line);
        if (words->get_Length() == 0 || (*words)[0]->ToUTF8().rfind("#", 0) == 0)
            continue; // blank lines and remarks
        if (words->get_Length() == 1 && Lower((*words)[0]->ToUTF8()) == "wait")
        {
            QuellinEngine::Debug::Log(String::Concat(Prefix(), "wait"_s));
            waiting = true;
            return;
        }
        Ref<System::Collections::IEnumerator> routine;
        Console::Execute(line, routine);
        if (routine != nullptr)
        {
            running = routine;
            StartCoroutine(RunThenClear(Ref<ConsoleFeed>(this), routine));
        }
        return;
    }
}

void ConsoleFeed::OnDestroy()
{
    running = nullptr;
}
} // namespace CommandConsole

SCRIPT_REFLECT(CommandConsole::ConsoleCommandAttribute, "CommandConsole", SCRIPT_FIELD(Name), SCRIPT_FIELD(Help));
SCRIPT_REFLECT(CommandConsole::ConsoleLogEntry, "CommandConsole", SCRIPT_FIELD(type), SCRIPT_FIELD(title),
               SCRIPT_FIELD(text));
SCRIPT_REFLECT(CommandConsole::ConsoleCommand, "CommandConsole", SCRIPT_FIELD(name), SCRIPT_FIELD(help),
               SCRIPT_FIELD(target), SCRIPT_FIELD(method));
SCRIPT_REFLECT(CommandConsole::Console, "CommandConsole");
SCRIPT_REFLECT(CommandConsole::ConsoleFeed, "CommandConsole", SCRIPT_FIELD(pending), SCRIPT_FIELD(running),
               SCRIPT_FIELD(waiting), SCRIPT_FIELD(fromStandardInput), SCRIPT_FIELD(standardInputEnded),
               SCRIPT_METHOD(Update), SCRIPT_METHOD(OnDestroy));
SCRIPT_REFLECT(CommandConsole::ConsoleFromPreferences, "CommandConsole");
