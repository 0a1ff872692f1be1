// The five algorithms a user picks from, by the value the choice file, the
// command line and the radio buttons use (1 to 5).
#pragma once

#include <optional>

#include "engine/Shredder.h"

// Marks the texts the windows translate (the window's catalogue holds them
// under "nirvok::Algorithms"); here they stay plain strings.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

namespace nirvok {

struct Algorithm {
    int value;
    TShredMethod method;
    const char* caption;   // the radio button's caption, "&" before its Alt+letter key
    const char* hint;      // its hint
    const char* passText;  // the pass-count text shown when it is checked
};

inline constexpr Algorithm kAlgorithms[] = {
    {1, TShredMethod::smPseudorandom, QT_TRANSLATE_NOOP("nirvok::Algorithms", "Случайные &данные"),
     QT_TRANSLATE_NOOP("nirvok::Algorithms", "1 проход удаления"),
     QT_TRANSLATE_NOOP("nirvok::Algorithms", "в 1 проход")},
    {2, TShredMethod::smRCMP, "RCMP (&DSX)",
     QT_TRANSLATE_NOOP("nirvok::Algorithms", "3 прохода"), QT_TRANSLATE_NOOP("nirvok::Algorithms", "в 3 прохода")},
    {3, TShredMethod::smUSDOD_E, "NISPOM US DoD 5220.22-M (&E)",
     QT_TRANSLATE_NOOP("nirvok::Algorithms", "3 прохода"), QT_TRANSLATE_NOOP("nirvok::Algorithms", "в 3 прохода")},
    {4, TShredMethod::smUSDOD_ECE, "NISPOM US DoD 5220.22-M (E&CE)",
     QT_TRANSLATE_NOOP("nirvok::Algorithms", "7 проходов"), QT_TRANSLATE_NOOP("nirvok::Algorithms", "в 7 проходов")},
    {5, TShredMethod::smGutmann, "&Gutmann",
     QT_TRANSLATE_NOOP("nirvok::Algorithms", "35 проходов"), QT_TRANSLATE_NOOP("nirvok::Algorithms", "в 35 проходов")},
};

// The value checked when no choice has been stored.
inline constexpr int kDefaultAlgorithm = 3;

// The algorithm of a value, or none for a value outside 1 to 5.
inline std::optional<Algorithm> algorithmByValue(int value) {
    for (const auto& a : kAlgorithms) {
        if (a.value == value) {
            return a;
        }
    }
    return std::nullopt;
}

}  // namespace nirvok
