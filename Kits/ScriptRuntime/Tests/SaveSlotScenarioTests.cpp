// End to end: a save slot with a Guid, a local time stamp and a roster ordered by rank then
// name goes through a MemoryStream into a file and back through File.ReadAllBytes, under two
// time zones; the slot's download address is joined with a redirect through Uri.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "scriptrt/DateTime.h"
#include "scriptrt/Guid.h"
#include "scriptrt/IO.h"
#include "scriptrt/Linq.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/Uri.h"

using namespace scriptrt;
using System::Collections::Generic::List;

namespace Game
{

class RosterEntry : public System::Object
{
    SCRIPT_CLASS(RosterEntry, System::Object);

public:
    int32_t rank;
    Ref<String> name;
};

class SaveSlot : public System::Object
{
    SCRIPT_CLASS(SaveSlot, System::Object);

public:
    System::Guid id;
    System::DateTime savedAt; // local
    Ref<List<Ref<RosterEntry>>> roster;

    // Guid bytes, the stamp's binary form, then count and (rank, name length, UTF-16 units).
    Ref<Array<uint8_t>> Write()
    {
        Ref<System::IO::MemoryStream> m = System::IO::MemoryStream::New();
        m->Write(id.ToByteArray(), 0, 16);
        WriteInt64(m, savedAt.ToBinary());
        auto ordered = System::Linq::Enumerable::OrderBy(roster, [](Ref<RosterEntry> e) {
                           return e->rank;
                       }).ThenBy([](Ref<RosterEntry> e) {
                             return e->name;
                         }).ToList();
        WriteInt64(m, ordered->get_Count());
        for (int32_t i = 0; i < ordered->get_Count(); ++i)
        {
            Ref<RosterEntry> e = (*ordered)[i];
            WriteInt64(m, e->rank);
            WriteInt64(m, e->name->get_Length());
            for (char16_t c : e->name->View())
                m->WriteByte(uint8_t(c)), m->WriteByte(uint8_t(c >> 8));
        }
        return m->ToArray();
    }

    static Ref<SaveSlot> Read(Ref<Array<uint8_t>> bytes)
    {
        Ref<System::IO::MemoryStream> m = System::IO::MemoryStream::New(bytes, false);
        Ref<SaveSlot> slot = SaveSlot::New();
        Ref<Array<uint8_t>> guid = Array<uint8_t>::New(16);
        m->Read(guid, 0, 16);
        slot->id.ctor(guid);
        slot->savedAt = System::DateTime::FromBinary(ReadInt64(m));
        slot->roster = List<Ref<RosterEntry>>::New();
        const int64_t count = ReadInt64(m);
        for (int64_t i = 0; i < count; ++i)
        {
            Ref<RosterEntry> e = RosterEntry::New();
            e->rank = int32_t(ReadInt64(m));
            std::u16string name(size_t(ReadInt64(m)), u'\0');
            for (char16_t& c : name)
            {
                const int32_t lo = m->ReadByte();
                c = char16_t(lo | (m->ReadByte() << 8));
            }
            e->name = String::FromUTF16(name);
            slot->roster->Add(e);
        }
        return slot;
    }

private:
    static void WriteInt64(const Ref<System::IO::MemoryStream>& m, int64_t v)
    {
        for (int k = 0; k < 8; ++k)
            m->WriteByte(uint8_t(uint64_t(v) >> (8 * k)));
    }
    static int64_t ReadInt64(const Ref<System::IO::MemoryStream>& m)
    {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            v |= uint64_t(m->ReadByte()) << (8 * k);
        return int64_t(v);
    }
};

} // namespace Game

SCRIPT_REFLECT(Game::RosterEntry, "Game", SCRIPT_FIELD(rank), SCRIPT_FIELD(name));
SCRIPT_REFLECT(Game::SaveSlot, "Game", SCRIPT_FIELD(id), SCRIPT_FIELD(savedAt), SCRIPT_FIELD(roster));

namespace
{

struct Outcome
{
    int64_t utcTicks;
    int32_t localHour; // of the stamp as stored: the zone's wall clock
    std::vector<std::string> order;
    std::string id;
};

// One save and load under the zone `tz`, for the UTC instant `utc`.
Outcome SaveAndLoad(const char* tz, System::DateTime utc, const std::string& path)
{
    setenv("TZ", tz, 1);
    tzset();
    Ref<Game::SaveSlot> slot = Game::SaveSlot::New();
    slot->id = System::Guid::Parse("6f9619ff-8b86-d011-b42d-00cf4fc964ff"_s);
    slot->savedAt = utc.ToLocalTime();
    slot->roster = List<Ref<Game::RosterEntry>>::New();
    const std::pair<int32_t, const char*> crew[] = {{2, "Vega"}, {1, "omar"}, {2, "Ada"}, {1, "Lin"}, {3, "bo"}};
    for (const auto& [rank, name] : crew)
    {
        Ref<Game::RosterEntry> e = Game::RosterEntry::New();
        e->rank = rank;
        e->name = String::FromUTF8(name);
        slot->roster->Add(e);
    }
    Ref<String> file = String::FromUTF8(path);
    System::IO::File::WriteAllBytes(file, slot->Write());
    Ref<Game::SaveSlot> back = Game::SaveSlot::Read(System::IO::File::ReadAllBytes(file));
    Outcome o;
    o.utcTicks = back->savedAt.ToUniversalTime().get_Ticks();
    o.localHour = back->savedAt.get_Hour();
    o.id = back->id.ToString()->ToUTF8();
    for (int32_t i = 0; i < back->roster->get_Count(); ++i)
        o.order.push_back((*back->roster)[i]->name->ToUTF8());
    EXPECT_EQ(back->savedAt.get_Kind(), System::DateTimeKind::Local) << tz;
    return o;
}

} // namespace

TEST(SaveSlotScenario, TwoZonesAgreeOnTheInstantAndTheRoster)
{
    const char* old = getenv("TZ");
    const std::string previous = old ? old : "";
    char pattern[] = "/tmp/quellin-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/slot.sav";

    const System::DateTime utc = System::DateTime::Of(2026, 12, 16, 19, 30, 5, 250, System::DateTimeKind::Utc);
    const Outcome inUtc = SaveAndLoad("UTC", utc, path);
    const Outcome ahead = SaveAndLoad("XXX-2", utc, path);
    if (old)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    System::IO::Directory::Delete(String::FromUTF8(pattern), true);

    EXPECT_EQ(inUtc.utcTicks, utc.get_Ticks());
    EXPECT_EQ(ahead.utcTicks, utc.get_Ticks());
    // The stamps themselves are local: each zone wrote its own wall clock.
    EXPECT_EQ(inUtc.localHour, 19);
    EXPECT_EQ(ahead.localHour, 21);
    EXPECT_EQ(inUtc.order, ahead.order);
    EXPECT_EQ(inUtc.order, (std::vector<std::string>{"Lin", "omar", "Ada", "Vega", "bo"}));
    EXPECT_EQ(inUtc.id, "6f9619ff-8b86-d011-b42d-00cf4fc964ff");
    EXPECT_EQ(ahead.id, inUtc.id);
}

TEST(SaveSlotScenario, DownloadAddressJoinsTheRedirect)
{
    Ref<System::Uri> download = System::Uri::New("HTTP://Saves.Example.com:80/slots/v2/slot.sav?user=7"_s);
    Ref<System::Uri> moved = System::Uri::New(download, "../mirror/slot 1.sav"_s);
    EXPECT_EQ(moved->get_AbsoluteUri()->ToUTF8(), "http://saves.example.com/slots/mirror/slot%201.sav");
    EXPECT_EQ(moved->ToString()->ToUTF8(), "http://saves.example.com/slots/mirror/slot 1.sav");
    EXPECT_EQ(System::Uri::New(download, "https://cdn.example.com/s"_s)->get_AbsoluteUri()->ToUTF8(),
              "https://cdn.example.com/s");
}
