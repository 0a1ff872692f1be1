#include "engine/Shredder.h"

#include <cstdio>
#include <ctime>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/ScopedTimeZone.h"

namespace nirvok {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kFirstEight = {0x00, 0x08, 0xDC, 0x33, 0x45, 0xAB, 0x51, 0x29};

TEST(RandomInt, FirstDrawsFromTheStartingState) {
    resetRandomIntForTesting();
    Bytes drawn;
    for (int i = 0; i < 8; ++i) {
        drawn.push_back(static_cast<std::uint8_t>(RandomInt(256)));
    }
    EXPECT_EQ(drawn, kFirstEight);
    // Every caller advances the one state: a random fill goes on from here.
    resetRandomIntForTesting();
    EXPECT_EQ(RandomInt(256), 0x00);
    TShredder shredder;
    TShredBlock block(7);
    shredder.GeneratePassData(1, block);
    EXPECT_EQ(Bytes(block.begin(), block.end()), Bytes(kFirstEight.begin() + 1, kFirstEight.end()));
    for (std::int32_t n : {1, 26, 10000}) {
        for (int i = 0; i < 1000; ++i) {
            const std::int32_t v = RandomInt(n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
        }
    }
}

TEST(RandomInt, EveryRunOfTheProgramDrawsTheSameSequence) {
    for (int run = 0; run < 2; ++run) {
        FILE* p = ::popen(NIRVOK_RANDOM_PROBE, "r");
        ASSERT_NE(p, nullptr);
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
        ::pclose(p);
        EXPECT_STREQ(line, "00 08 DC 33 45 AB 51 29 \n") << "run " << run;
    }
}

TEST(TShredder, DefaultsTitlesAndPassCounts) {
    TShredder s;
    EXPECT_EQ(s.IntMethod, TShredMethod::smPseudorandom);
    EXPECT_EQ(s.IntPasses, 1);
    EXPECT_EQ(s.IntFileBufferSize, 1048576);
    EXPECT_EQ(s.IntSegmentOffset, 0);
    EXPECT_EQ(s.IntSegmentLength, 1048576);
    EXPECT_EQ(s.IntFreeSpcFileSize, 52428800);
    EXPECT_EQ(s.IntFreeSpcFileCreationBlkSize, 1048576);
    EXPECT_TRUE(s.IntFreeSpcSmartFileSize);
    EXPECT_TRUE(s.FileDirUseInt);
    EXPECT_TRUE(s.FreeUseInt);
    EXPECT_FALSE(s.ExtShredFilesThenDir);
    EXPECT_TRUE(s.ExtFileExe.empty() && s.ExtDirExe.empty() && s.ExtFreeSpaceExe.empty());
    EXPECT_FALSE(s.OnOverwriteDataReq || s.OnStartingFileOverwritePass || s.OnCheckForUserCancel);

    const struct {
        TShredMethod method;
        const char* title;
        std::int32_t passesWith5;  // pass count when IntPasses = 5
    } cases[] = {
        {TShredMethod::smZeros, "Zeros", 5},
        {TShredMethod::smOnes, "Ones", 5},
        {TShredMethod::smPseudorandom, "Pseudorandom data", 5},
        {TShredMethod::smRCMP, "RCMP (DSX)", 3},
        {TShredMethod::smUSDOD_E, "US DoD 5220.22-M (E)", 3},
        {TShredMethod::smUSDOD_ECE, "US DoD 5220.22-M (ECE)", 7},
        {TShredMethod::smGutmann, "Gutmann (35 passes)", 35},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TShredder::MethodTitle(c.method), c.title);
        s.IntMethod = c.method;
        s.IntPasses = 5;
        EXPECT_EQ(s.PassCount(), c.passesWith5) << c.title;
    }
}

// What one pass of a method writes.
struct PassRule {
    enum Kind { constant, random, repeated } kind;
    Bytes bytes;
};

// The RCMP text of each second from `from` to `to` (the clock may tick while
// a pass is made), put together here: 1.4 with two decimals and the C
// locale's point, then the local date and time to the second.
std::vector<std::string> rcmpTexts(std::time_t from, std::time_t to) {
    std::vector<std::string> texts;
    for (std::time_t t = from; t <= to; ++t) {
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &t);
#else
        localtime_r(&t, &local);
#endif
        char when[32];
        std::strftime(when, sizeof when, "%Y%m%d%H%M%S", &local);
        texts.push_back(std::string("1.40") + when);
    }
    return texts;
}

PassRule expectedRule(TShredMethod m, int pass, const std::string& rcmpText) {
    auto c = [](std::uint8_t v) { return PassRule{PassRule::constant, {v}}; };
    const PassRule random{PassRule::random, {}};
    switch (m) {
        case TShredMethod::smZeros: return c(0x00);
        case TShredMethod::smOnes: return c(0xFF);
        case TShredMethod::smPseudorandom: return random;
        case TShredMethod::smRCMP:
            return pass == 1   ? c(0x00)
                   : pass == 2 ? c(0xFF)
                               : PassRule{PassRule::repeated, Bytes(rcmpText.begin(), rcmpText.end())};
        case TShredMethod::smUSDOD_E:
        case TShredMethod::smUSDOD_ECE: {
            const PassRule rows[] = {c(0x00), c(0xFF), random, c(0x7F), c(0x00), c(0xFF), random};
            return rows[pass - 1];
        }
        case TShredMethod::smGutmann: {
            if (pass < 5 || pass > 31) {
                return random;
            }
            const std::map<int, Bytes> fixed = {
                {5, {0x55, 0x55, 0x55}},  {6, {0xAA, 0xAA, 0xAA}},  {7, {0x92, 0x49, 0x24}},
                {8, {0x49, 0x24, 0x92}},  {9, {0x24, 0x92, 0x49}},  {26, {0x92, 0x49, 0x24}},
                {27, {0x49, 0x24, 0x92}}, {28, {0x24, 0x92, 0x49}}, {29, {0x6D, 0xB6, 0xDB}},
                {30, {0xB6, 0xDB, 0x6D}}, {31, {0xDB, 0x6D, 0xB6}},
            };
            if (auto it = fixed.find(pass); it != fixed.end()) {
                return PassRule{PassRule::repeated, it->second};
            }
            return c(static_cast<std::uint8_t>(0x11 * (pass - 10)));  // passes 10..25
        }
    }
    return c(0);
}

// The bytes `rule` gives a buffer of `length`; `reference` is the generator,
// followed independently, advanced by random rules.
Bytes expectedBytes(const PassRule& rule, std::size_t length, std::uint32_t& reference) {
    Bytes expected(length);
    for (std::size_t i = 0; i < length; ++i) {
        switch (rule.kind) {
            case PassRule::constant: expected[i] = rule.bytes[0]; break;
            case PassRule::repeated: expected[i] = rule.bytes[i % rule.bytes.size()]; break;
            case PassRule::random:
                reference = reference * 134775813u + 1u;
                expected[i] = static_cast<std::uint8_t>(reference >> 24);
                break;
        }
    }
    return expected;
}

TEST(GeneratePassData, EveryMethodAndPassWritesItsBytes) {
    // A zone away from UTC, so that UTC in place of local time would show.
    const test::ScopedTimeZone tz("MSK-3");
    // A buffer length that is no multiple of 3 nor of 18, so pattern phase shows.
    constexpr std::size_t kLen = 1000;
    resetRandomIntForTesting();
    std::uint32_t reference = 0;  // the generator, followed independently
    TShredder s;
    s.IntPasses = 2;
    for (int m = 0; m < kShredMethodCount; ++m) {
        s.IntMethod = static_cast<TShredMethod>(m);
        for (int pass = 1; pass <= s.PassCount(); ++pass) {
            TShredBlock block(kLen, 0xEE);
            const std::time_t before = std::time(nullptr);
            ASSERT_TRUE(s.GeneratePassData(pass, block));
            const std::time_t after = std::time(nullptr);
            const Bytes got(block.begin(), block.end());
            // Any second of the call may be the RCMP text's; the other rules
            // do not depend on it.
            Bytes expected;
            std::uint32_t advanced = reference;
            for (const std::string& text : rcmpTexts(before, after)) {
                advanced = reference;
                expected = expectedBytes(expectedRule(s.IntMethod, pass, text), kLen, advanced);
                if (expected == got) {
                    break;
                }
            }
            reference = advanced;
            EXPECT_EQ(got, expected) << "method " << m << " pass " << pass;
        }
    }
}

TEST(GeneratePassData, TwoRandomPassesDiffer) {
    TShredder s;
    TShredBlock a(4096), b(4096);
    s.GeneratePassData(1, a);
    s.GeneratePassData(1, b);
    EXPECT_NE(a, b);
}

TEST(GeneratePassData, GutmannPatternRestartsAtEveryChunk) {
    TShredder s;
    s.IntMethod = TShredMethod::smGutmann;
    TShredBlock block(1048576);
    ASSERT_TRUE(s.GeneratePassData(7, block));
    // The last byte of one chunk and the first of the next (the buffer's
    // start again) are both 92: 1048576 leaves 1 when divided by 3.
    EXPECT_EQ(block[1048575], 0x92);
    EXPECT_EQ(block[0], 0x92);
    EXPECT_EQ(block[1048574], 0x24);
}

TEST(GeneratePassData, RcmpTextFillsATwentyByteBuffer) {
    const test::ScopedTimeZone tz("MSK-3");
    TShredder s;
    s.IntMethod = TShredMethod::smRCMP;
    TShredBlock block(20);
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(s.GeneratePassData(3, block));
    const std::time_t after = std::time(nullptr);
    const std::string got(block.begin(), block.end());
    std::string expected;
    for (const std::string& text : rcmpTexts(before, after)) {
        ASSERT_EQ(text.size(), 18u);
        expected = text + text.substr(0, 2);
        if (expected == got) {
            break;
        }
    }
    EXPECT_EQ(got, expected);
}

TEST(rcmpText, FormatsOnePointFourAndTheLocalDateTime) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(rcmpText(t, '.'), "1.4020240315140509");
    EXPECT_EQ(rcmpText(t, ','), "1,4020240315140509");
}

TEST(GeneratePassData, EdgeCasesOfTheBuffer) {
    TShredder s;
    TShredBlock empty;
    EXPECT_TRUE(s.GeneratePassData(1, empty));
    EXPECT_TRUE(empty.empty());
    // A pass without a rule leaves the previous bytes.
    s.IntMethod = TShredMethod::smRCMP;
    TShredBlock block(16, 0x5A);
    EXPECT_TRUE(s.GeneratePassData(4, block));
    EXPECT_EQ(block, TShredBlock(16, 0x5A));
}

TEST(GeneratePassData, HandlerReplacesTheMethodAndCanFail) {
    TShredder s;
    s.IntMethod = TShredMethod::smZeros;
    struct Call {
        TShredder* sender;
        std::int32_t pass;
        std::uint32_t bytesRequired;
        bool okOnEntry;
    };
    std::vector<Call> calls;
    bool answer = true;
    s.OnOverwriteDataReq = [&](TShredder& sender, std::int32_t pass, std::uint32_t bytesRequired,
                               bool& generatedOK, TShredBlock& out) {
        calls.push_back({&sender, pass, bytesRequired, generatedOK});
        std::fill(out.begin(), out.end(), 0xC3);
        generatedOK = answer;
    };
    TShredBlock block(1048576);
    EXPECT_TRUE(s.GeneratePassData(2, block));
    EXPECT_EQ(block[0], 0xC3);
    EXPECT_EQ(block[1048575], 0xC3);
    answer = false;
    EXPECT_FALSE(s.GeneratePassData(3, block));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].sender, &s);
    EXPECT_EQ(calls[0].pass, 2);
    EXPECT_EQ(calls[0].bytesRequired, 1048575u);
    EXPECT_TRUE(calls[0].okOnEntry);
    EXPECT_EQ(calls[1].pass, 3);
}

}  // namespace
}  // namespace nirvok
