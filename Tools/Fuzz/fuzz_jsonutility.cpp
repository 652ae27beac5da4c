// Fuzzes JsonUtility's reading of script objects: any bytes, read as a new object of one of a few
// script classes (chosen by the first byte) with fields of every kind the JSON lists store:
// numbers, strings, enums, engine value types, curves, gradients, styles, object references,
// arrays, lists, nested classes and structs, callbacks. What was read is written again, and that
// text must read back into an object that writes the same text.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Scripting/Serialization/JsonUtility.h"
#include "Runtime/Scripting/Serialization/ScriptCommandListBuilder.h"
#include "Runtime/Scripting/Tests/JsonTestClasses.h"
#include "scriptrt/GC.h"

namespace
{
ScriptingClassPtr GUIStyleClass()
{
    return QuellinEngine::GUIStyle::Class();
}

ScriptingClassPtr PickClass(uint8_t selector)
{
    switch (selector % 5)
    {
        case 0: return JsonTest::Manifest::Class();
        case 1: return JsonTest::Example::Class();
        case 2: return JsonTest::Vessel::Class();
        case 3: return JsonTest::Skin::Class();
        default: return JsonTest::Signal::Class();
    }
}

// Text, NUL-terminated, in a buffer the in-place parse may overwrite.
std::vector<char> Buffer(const char* data, size_t size)
{
    std::vector<char> buffer(data, data + size);
    buffer.push_back('\0');
    return buffer;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The script runtime over the object model, and a scripting manager that lists the engine's
    // and the test classes' images.
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.argc = *argc;
    options.argv = *argv;
    if (!StartEngine(options))
        std::abort();
    SetScriptGUIStyleClassQuery(&GUIStyleClass);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ScriptingClassPtr klass = PickClass(data[0]);
    std::vector<char> text = Buffer(reinterpret_cast<const char*>(data) + 1, size - 1);
    EngineString error;
    ScriptingObjectPtr object = JsonUtility::FromJsonNew(text.data(), klass, error, 0);
    if (object == nullptr)
    {
        if (error.empty())
            std::abort(); // no object must come with the reason
        return 0;
    }

    EngineString first;
    JsonUtility::ToJson(object, first, (size & 1) != 0, 0);
    std::vector<char> again = Buffer(first.c_str(), first.size());
    ScriptingObjectPtr copy = JsonUtility::FromJsonNew(again.data(), klass, error, 0);
    if (copy == nullptr)
        std::abort(); // written text that does not read back
    EngineString second;
    JsonUtility::ToJson(copy, second, (size & 1) != 0, 0);
    if (first.size() != second.size() || std::memcmp(first.c_str(), second.c_str(), first.size()) != 0)
        std::abort(); // a value that does not survive its own round trip

    // Keep the heap and the native records of curves and styles from growing across runs.
    static unsigned runs = 0;
    if (++runs % 256 == 0)
    {
        scriptrt::GCCollect();
        scriptrt::RunPendingFinalizers();
    }
    return 0;
}
