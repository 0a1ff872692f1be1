#include "engine/Shredder.h"

#include "engine/ShredderInternal.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"

namespace nirvok {

namespace {

std::uint32_t g_randomState = 0;

inline std::uint32_t nextRandomState(std::uint32_t state) {
    return state * 134775813u + 1u;  // mod 2^32 by unsigned wrap-around
}

const char* const kMethodTitles[kShredMethodCount] = {
    "Zeros",
    "Ones",
    "Pseudorandom data",
    "RCMP (DSX)",
    "US DoD 5220.22-M (E)",
    "US DoD 5220.22-M (ECE)",
    "Gutmann (35 pass)",
};

// The state after `n` more draws, in O(log n) steps: the composition of n
// affine maps x -> a*x + c is again affine, built up by squaring.
std::uint32_t skipRandomState(std::uint32_t state, std::uint64_t n) {
    std::uint32_t mult = 134775813u;
    std::uint32_t plus = 1u;
    std::uint32_t accMult = 1u;
    std::uint32_t accPlus = 0u;
    while (n > 0) {
        if ((n & 1u) != 0) {
            accMult *= mult;
            accPlus = accPlus * mult + plus;
        }
        plus = (mult + 1u) * plus;
        mult *= mult;
        n >>= 1u;
    }
    return accMult * state + accPlus;
}

// The fills write the first `used` bytes of the buffer.
struct Fill {
    TShredBlock& block;
    std::size_t used;

    void constant(std::uint8_t value) const {
        std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(used), value);
    }

    // One draw of RandomInt(256) per byte, in index order: the top eight bits
    // of each new state. Kept in a local for speed; the sequence is the same.
    void random() const {
        std::uint32_t state = g_randomState;
        for (std::size_t i = 0; i < used; ++i) {
            state = nextRandomState(state);
            block[i] = static_cast<std::uint8_t>(state >> 24);
        }
        g_randomState = skipRandomState(state, block.size() - used);
    }

    void repeated(const std::uint8_t* pattern, std::size_t length) const {
        for (std::size_t i = 0; i < used; ++i) {
            block[i] = pattern[i % length];
        }
    }
};

// Passes 5..31 of the 35-pass method: the published three-byte patterns.
std::array<std::uint8_t, 3> gutmannPattern(std::int32_t pass) {
    switch (pass) {
        case 5: return {0x55, 0x55, 0x55};
        case 6: return {0xAA, 0xAA, 0xAA};
        case 7:
        case 26: return {0x92, 0x49, 0x24};
        case 8:
        case 27: return {0x49, 0x24, 0x92};
        case 9:
        case 28: return {0x24, 0x92, 0x49};
        case 29: return {0x6D, 0xB6, 0xDB};
        case 30: return {0xB6, 0xDB, 0x6D};
        case 31: return {0xDB, 0x6D, 0xB6};
        default: {
            const auto b = static_cast<std::uint8_t>(0x11 * (pass - 10));  // passes 10..25
            return {b, b, b};
        }
    }
}

}  // namespace

// A pass without a rule leaves the buffer as it was.
void detail::fillMethodData(TShredMethod method, std::int32_t pass, TShredBlock& block,
                            std::size_t used) {
    const Fill fill{block, std::min(used, block.size())};
    switch (method) {
        case TShredMethod::smZeros: fill.constant(0x00); return;
        case TShredMethod::smOnes: fill.constant(0xFF); return;
        case TShredMethod::smPseudorandom: fill.random(); return;
        case TShredMethod::smRCMP:
            if (pass == 1) {
                fill.constant(0x00);
            } else if (pass == 2) {
                fill.constant(0xFF);
            } else if (pass == 3) {
                const std::time_t now = std::time(nullptr);
                std::tm local{};
                localtime_r(&now, &local);
                const std::string text = rcmpText(local, platform::Os::defaultOs().decimalSeparator());
                fill.repeated(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            }
            return;
        case TShredMethod::smUSDOD_E:
        case TShredMethod::smUSDOD_ECE:
            // One rule for both: the three-pass method runs its first rows.
            switch (pass) {
                case 1:
                case 5: fill.constant(0x00); return;
                case 2:
                case 6: fill.constant(0xFF); return;
                case 3:
                case 7: fill.random(); return;
                case 4: fill.constant(0x7F); return;
                default: return;
            }
        case TShredMethod::smGutmann:
            if (pass < 1 || pass > 35) {
                return;
            }
            if (pass < 5 || pass > 31) {
                fill.random();
            } else {
                const auto pattern = gutmannPattern(pass);
                fill.repeated(pattern.data(), pattern.size());
            }
            return;
    }
}

std::int32_t RandomInt(std::int32_t n) {
    if (n < 1) {
        return 0;
    }
    g_randomState = nextRandomState(g_randomState);
    return static_cast<std::int32_t>(
        (static_cast<std::uint64_t>(g_randomState) * static_cast<std::uint32_t>(n)) >> 32);
}

void resetRandomIntForTesting() { g_randomState = 0; }

std::string rcmpText(const std::tm& t, char decimalSeparator) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.4d%.2d%.2d%.2d%.2d%.2d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string text = "1";
    text += decimalSeparator;
    text += "40";
    text += digits;
    return text;
}

std::string TShredder::MethodTitle(TShredMethod method) {
    const auto index = static_cast<std::size_t>(method);
    return index < kShredMethodCount ? TranslateText(kMethodTitles[index]) : std::string();
}

std::int32_t TShredder::PassCount() const {
    const auto index = static_cast<std::size_t>(IntMethod);
    const std::int32_t count = index < kShredMethodCount ? kMethodPasses[index] : -1;
    return count < 0 ? IntPasses : count;
}

bool TShredder::GeneratePassData(std::int32_t passNumber, TShredBlock& outputBlock) {
    if (OnOverwriteDataReq) {
        bool generatedOK = true;
        // The highest index, not the length; an empty buffer wraps to all ones
        // as the unsigned value of -1.
        const auto bytesRequired = static_cast<std::uint32_t>(outputBlock.size() - 1);
        OnOverwriteDataReq(*this, passNumber, bytesRequired, generatedOK, outputBlock);
        return generatedOK;
    }
    detail::fillMethodData(IntMethod, passNumber, outputBlock, outputBlock.size());
    return true;
}

}  // namespace nirvok
