// The language built-in texts are shown in, for one test: set on entry,
// and the one before it again on leaving, so no test speaks for the next.
#pragma once

#include <optional>

#include "sys/KVXi18n.h"

namespace nirvok::test {

class SpeakIn {
public:
    explicit SpeakIn(std::optional<Language> language) : before_(currentLanguage()) {
        setLanguage(language);
    }
    ~SpeakIn() { setLanguage(before_); }
    SpeakIn(const SpeakIn&) = delete;
    SpeakIn& operator=(const SpeakIn&) = delete;

private:
    std::optional<Language> before_;
};

}  // namespace nirvok::test
