#pragma once
// CommandConsole: the in-game command console. Methods marked with ConsoleCommandAttribute become
// commands when their object (or, for static methods, their type) registers; a line names a
// command and its arguments, and every line answers with one "[console] " line in the log.
//
//     SCRIPT_REFLECT(Ship, "Game", SCRIPT_METHOD(Heading, SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute,
//     "heading"_s))); Console::Register(ship);                         // instance commands of this object
//     Console::RegisterType(scriptrt::typeof<Cheats>()); // static commands of a class
//     Console::Execute("heading 45"_s);                // "[console] heading 45: ok"
//     Console::AddReportProvider(Lambda([] { return entry; }));  // what "report" prints
//
// A line is words separated by blanks; double quotes keep blanks inside one word. The first word
// is the command (its ASCII case ignored), the rest its arguments, read as the method's parameter
// types: whole numbers, numbers, truth values (true, false, 1, 0) and texts. A command may have
// several methods of different argument counts. Unknown commands and arguments that do not fit
// are answered with one line naming them; the line runs nothing. A command's own exception is
// answered too. Lines are outside input: they reach only the registered methods, by name.
//
// Built in: "help" (every command with its argument types) and "report" (every report provider's
// entry). Main thread only.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Attributes.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace CommandConsole
{
using scriptrt::Ref;

// Marks a method as a console command; without a name the method's name (lower-cased) is used.
class ConsoleCommandAttribute : public System::Attribute
{
    SCRIPT_CLASS(ConsoleCommandAttribute, System::Attribute);

public:
    void ctor() {}
    void ctor(Ref<System::String> name) { Name = name; }
    void ctor(Ref<System::String> name, Ref<System::String> help)
    {
        Name = name;
        Help = help;
    }
    Ref<System::String> Name;
    Ref<System::String> Help;
};

// One entry of the console's log: a report provider gives one.
class ConsoleLogEntry : public System::Object
{
    SCRIPT_CLASS(ConsoleLogEntry, System::Object);

public:
    static constexpr int32_t kMessage = 0;
    static constexpr int32_t kWarning = 1;
    static constexpr int32_t kReport = 2;

    static Ref<ConsoleLogEntry> Make(int32_t type, Ref<System::String> title, Ref<System::String> text);

    int32_t type;
    Ref<System::String> title;
    Ref<System::String> text;
};

using ReportProvider = System::Func1<Ref<ConsoleLogEntry>>;
using WaitCondition = System::Func1<bool>;

// A registered command: one method on its target (null for a static method).
class ConsoleCommand : public System::Object
{
    SCRIPT_CLASS(ConsoleCommand, System::Object);

public:
    Ref<System::String> name;
    Ref<System::String> help;
    Ref<System::Object> target;
    Ref<System::Reflection::MethodInfo> method;
};

class Console : public System::Object
{
    SCRIPT_CLASS(Console, System::Object);

public:
    using CommandList = System::Collections::Generic::List<Ref<ConsoleCommand>>;
    using ProviderList = System::Collections::Generic::List<Ref<ReportProvider>>;

    struct Statics
    {
        Ref<CommandList> commands;
        Ref<ProviderList> providers;
        // What a "wait" line waits for (true: go on); none set, a wait holds nothing.
        Ref<WaitCondition> waitCondition;
    };
    static Statics& S();

    // The object's public instance methods marked as commands; again for the same object changes
    // nothing. Returns how many commands it added.
    static int32_t Register(Ref<System::Object> target);
    static int32_t RegisterType(Ref<System::Type> type);
    static void Unregister(Ref<System::Object> target);
    static void UnregisterType(Ref<System::Type> type);
    static bool HasCommand(Ref<System::String> name);

    static void AddReportProvider(Ref<ReportProvider> provider);
    static void RemoveReportProvider(Ref<ReportProvider> provider);
    // Every provider's entry, in the order they were added (a provider that fails or gives none is
    // left out).
    static Ref<System::Collections::Generic::List<Ref<ConsoleLogEntry>>> BuildReport();

    // Runs one line and answers with its result, which is also logged after "[console] ". A
    // command's result is its return value's text, or "ok"; a coroutine a command returns is the
    // caller's (`routine`), with "started" as the result.
    static Ref<System::String> Execute(Ref<System::String> line);
    static Ref<System::String> Execute(Ref<System::String> line, Ref<System::Collections::IEnumerator>& routine);

    // The words of a line.
    static Ref<scriptrt::Array<Ref<System::String>>> Split(Ref<System::String> line);

    // Forgets every command and provider (tests).
    static void Clear();

private:
    static int32_t Add(Ref<System::Object> target, Ref<System::Type> type, bool statics);
    static Ref<System::String> Answer(Ref<System::String> line, Ref<System::String> result);
    static Ref<System::String> Help();
    static Ref<System::String> Report();
};

// Feeds lines to the console from a file, or from standard input ("stdin"), one at a time: a line
// runs when the one before is done (its coroutine finished), and "wait" holds the next line until
// the console's wait condition says go on. The player's "-console FILE" (the "console"
// preference) starts one.
class ConsoleFeed : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ConsoleFeed, QuellinEngine::CodeBehaviour);

public:
    using LineList = System::Collections::Generic::List<Ref<System::String>>;

    // The feed of the "console" preference (made once, persistent), or none when it is not set
    // or names a file that cannot be read (one error naming it).
    static Ref<ConsoleFeed> StartFromPreferences();
    // A persistent feed over these lines.
    static Ref<ConsoleFeed> StartWithLines(Ref<LineList> lines);

    void Update();
    void OnDestroy();
    bool get_IsFinished();

    Ref<LineList> pending;
    Ref<System::Collections::IEnumerator> running;
    bool waiting;
    bool fromStandardInput;
    bool standardInputEnded;

private:
    bool TakeStandardInputLines();
};
// Starts the feed of the "console" preference when its scene wakes: a scene run on its own (a
// tool's or a test's) takes "-console" lines without the game's start-up, which starts the same
// feed. The feed is made once, whichever starts it first.
class ConsoleFromPreferences : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ConsoleFromPreferences, QuellinEngine::CodeBehaviour);

public:
    void Awake() { ConsoleFeed::StartFromPreferences(); }
};
} // namespace CommandConsole
