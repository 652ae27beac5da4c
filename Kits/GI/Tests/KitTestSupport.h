#pragma once
// Shared by the GI kit's tests: the kit messages of one scope, and objects written to memory.

#include <mutex>
#include <string>
#include <vector>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/Geo.h"

class KitMessages
{
public:
    KitMessages()
    {
        Lines().clear();
        Geo::SetMessageHandler(&Record);
    }
    ~KitMessages() { Geo::SetMessageHandler(nullptr); }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines();
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static void Record(Geo::MessageType, const char* text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().push_back(text);
    }
};

// The bytes a writer produced.
template<class Object, class Write>
std::vector<uint8_t> WrittenBytes(const Object& object, Write write)
{
    Geo::MemoryStream stream;
    write(stream, object);
    const uint8_t* data = stream.GetData();
    return std::vector<uint8_t>(data, data + stream.GetSize());
}
