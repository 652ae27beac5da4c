#include "Runtime/Networking/StatePacker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using netkit::BitStream;

namespace
{
std::string Bits(const BitStream& stream)
{
    std::string text;
    BitStream copy = stream;
    copy.ResetReadPointer();
    bool bit = false;
    while (copy.ReadBit(bit))
        text += bit ? '1' : '0';
    return text;
}

std::vector<uint8_t> FloatRecord(std::initializer_list<float> values)
{
    std::vector<uint8_t> out;
    for (float v : values)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}
} // namespace

TEST(StatePacker, DeltaPackingWritesOnlyWhatChanged)
{
    struct Case
    {
        const char* name;
        float value, previous, maxDelta;
        const char* bits;
        float kept;
        bool changed;
    };
    const Case cases[] = {
        {"within delta", 1.0f, 1.05f, 0.1f, "0", 1.05f, false},
        {"past delta", 1.0f, 1.2f, 0.1f,
         "1"
         "00111111100000000000000000000000",
         1.0f, true},
        {"zero delta sends any difference", 2.0f, 2.0000002f, 0.0f,
         "1"
         "01000000000000000000000000000000",
         2.0f, true},
        {"negative delta always sends", 0.0f, 0.0f, -1.0f,
         "1"
         "00000000000000000000000000000000",
         0.0f, true},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> previous = FloatRecord({c.previous});
        std::vector<uint8_t> next;
        BitStream s;
        StatePacker packer(s, &next, previous.data(), static_cast<int>(previous.size()), false);
        float v = c.value;
        packer.Serialize(v, c.maxDelta);
        EXPECT_EQ(Bits(s), c.bits) << c.name;
        EXPECT_EQ(next, FloatRecord({c.kept})) << c.name;
        EXPECT_EQ(packer.HasChanged(), c.changed) << c.name;
    }
}

TEST(StatePacker, ReceiverKeepsThePreviousValueOfAnUnchangedOne)
{
    // Sender and receiver both hold 1.05 after 1.0 went out within the delta.
    const std::vector<uint8_t> previous = FloatRecord({1.05f, 7.0f});
    std::vector<uint8_t> sent;
    BitStream s;
    StatePacker out(s, &sent, previous.data(), 8, false);
    float a = 1.0f, b = 9.0f;
    out.Serialize(a, 0.1f);
    out.Serialize(b, 0.1f);
    std::vector<uint8_t> received;
    StatePacker in(s, &received, previous.data(), 8, true);
    float ra = 0, rb = 0;
    in.Serialize(ra, 0.1f);
    in.Serialize(rb, 0.1f);
    EXPECT_EQ(ra, 1.05f);
    EXPECT_EQ(rb, 9.0f);
    EXPECT_TRUE(in.IsOk());
    EXPECT_EQ(received, sent);
}

TEST(StatePacker, AShortPreviousStateComparesAgainstZero)
{
    const std::vector<uint8_t> previous = FloatRecord({5.0f});
    std::vector<uint8_t> next;
    BitStream s;
    StatePacker packer(s, &next, previous.data(), 4, false);
    float same = 5.0f, zero = 0.0f;
    int zeroInt = 0;
    packer.Serialize(same, 0.0f);
    packer.Serialize(zero, 0.0f);
    packer.Serialize(zeroInt);
    EXPECT_EQ(Bits(s), "000");
    EXPECT_FALSE(packer.HasChanged());
    EXPECT_EQ(next.size(), 12u);
}

TEST(StatePacker, BoolsAlwaysCostOneBit)
{
    const std::vector<uint8_t> previous = {1, 1};
    std::vector<uint8_t> next;
    BitStream s;
    StatePacker packer(s, &next, previous.data(), 2, false);
    bool same = true;
    packer.Serialize(same);
    EXPECT_EQ(Bits(s), "1");
    EXPECT_FALSE(packer.HasChanged());
    bool other = false;
    packer.Serialize(other);
    EXPECT_EQ(Bits(s), "10");
    EXPECT_TRUE(packer.HasChanged());
    EXPECT_EQ(next, (std::vector<uint8_t>{1, 0}));
}

TEST(StatePacker, ReadingAnExhaustedStreamFallsBack)
{
    const std::vector<uint8_t> previous = FloatRecord({3.5f});
    BitStream empty;
    std::vector<uint8_t> next;
    StatePacker delta(empty, &next, previous.data(), 4, true);
    float v = 0;
    delta.Serialize(v, 0.0f);
    EXPECT_EQ(v, 3.5f);
    EXPECT_FALSE(delta.IsOk());
    EXPECT_EQ(next, previous);

    struct Case
    {
        const char* name;
        std::function<void(StatePacker&)> run;
        bool ok;
    };
    const Case cases[] = {
        {"int unchanged",
         [](StatePacker& p) {
             int i = 4;
             p.Serialize(i);
             EXPECT_EQ(i, 4);
         },
         false},
        {"bool unchanged",
         [](StatePacker& p) {
             bool b = true;
             p.Serialize(b);
             EXPECT_TRUE(b);
         },
         false},
        {"view id zero",
         [](StatePacker& p) {
             NetworkViewID id = NetworkViewID::Scene(3);
             p.Serialize(id);
             EXPECT_TRUE(id.IsUnassigned());
         },
         false},
        {"text empty, ok kept",
         [](StatePacker& p) {
             std::string t = "x";
             p.Serialize(t);
             EXPECT_EQ(t, "");
         },
         true},
    };
    for (const Case& c : cases)
    {
        BitStream none;
        StatePacker plain(none, nullptr, nullptr, 0, true);
        c.run(plain);
        EXPECT_EQ(plain.IsOk(), c.ok) << c.name;
    }
}

TEST(StatePacker, RoundTripsEveryKindWithAndWithoutDelta)
{
    for (bool delta : {false, true})
    {
        std::vector<uint8_t> previous, sent;
        BitStream s;
        StatePacker out(s, delta ? &sent : nullptr, previous.data(), 0, false);
        bool b = true;
        char c = 'q';
        short sh = -300;
        int i = 123456;
        float f = 2.5f;
        Vector3f v = {1, 2, 3};
        Quaternionf q = {0, 0, 0.6f, 0.8f};
        NetworkViewID id = NetworkViewID::Allocated(777);
        std::string text = "ahoy";
        out.Serialize(b);
        out.Serialize(c);
        out.Serialize(sh);
        out.Serialize(i);
        out.Serialize(f, 0.0f);
        out.Serialize(v, 0.0f);
        out.Serialize(q, 0.0f);
        out.Serialize(id);
        out.Serialize(text);
        EXPECT_TRUE(out.HasChanged());

        std::vector<uint8_t> received;
        StatePacker in(s, delta ? &received : nullptr, previous.data(), 0, true);
        bool rb = false;
        char rc = 0;
        short rsh = 0;
        int ri = 0;
        float rf = 0;
        Vector3f rv = {};
        Quaternionf rq = {};
        NetworkViewID rid;
        std::string rtext;
        in.Serialize(rb);
        in.Serialize(rc);
        in.Serialize(rsh);
        in.Serialize(ri);
        in.Serialize(rf, 0.0f);
        in.Serialize(rv, 0.0f);
        in.Serialize(rq, 0.0f);
        in.Serialize(rid);
        in.Serialize(rtext);
        EXPECT_TRUE(in.IsOk()) << delta;
        EXPECT_TRUE(rb);
        EXPECT_EQ(rc, 'q');
        EXPECT_EQ(rsh, -300);
        EXPECT_EQ(ri, 123456);
        EXPECT_EQ(rf, 2.5f);
        EXPECT_EQ(rv.z, 3.0f);
        EXPECT_EQ(rq.w, 0.8f);
        EXPECT_EQ(rid, id);
        EXPECT_EQ(rtext, "ahoy");
        EXPECT_EQ(received, sent);
        EXPECT_EQ(s.BitsLeft(), 0u);
        if (delta)
        {
            EXPECT_EQ(sent.size(), 1u + 1 + 2 + 4 + 4 + 12 + 16 + 12 + 8);
        }
    }
}

TEST(StatePacker, PreviousTextThatIsCutReadsEmptyAndIsSkipped)
{
    // A previous text claiming 100 bytes with 2 present, then nothing.
    std::vector<uint8_t> previous = {100, 0, 0, 0, 'a', 'b'};
    std::vector<uint8_t> next;
    BitStream s;
    StatePacker packer(s, &next, previous.data(), static_cast<int>(previous.size()), false);
    std::string empty;
    packer.Serialize(empty);
    EXPECT_EQ(Bits(s), "0");
    int after = 0;
    packer.Serialize(after);
    EXPECT_EQ(Bits(s), "00") << "values past a skipped text compare against zero";
}
