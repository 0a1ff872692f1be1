// The command line of nirvok-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "front/Algorithms.h"
#include "front/Language.h"

namespace nirvok::cli {

struct Options {
    TShredMethod method = algorithmByValue(kDefaultAlgorithm)->method;  // as the main window starts
    std::optional<std::int32_t> passes;
    std::vector<std::string> items;  // in command-line order, lists expanded in place
    bool keep = false;
    bool segmentOnly = false;
    std::int64_t segmentOffset = 0;
    std::int64_t segmentLength = 0;
    std::optional<std::string> freeSpace;  // wipe the free space of this folder's file system
    bool quiet = false;
    bool dryRun = false;   // say what a run would destroy, and touch nothing
    bool verbose = false;  // name each entry once it is destroyed
    bool verify = false;                // read each file back after its last pass
    std::optional<std::string> report;  // write a JSON report of the run here
    bool help = false;
    bool version = false;
};

// Parses argv (without the program name). On a usage error returns none and
// puts the message in `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// The method named by a value 1 to 5 or by a name (random, rcmp, dod-e,
// dod-ece, gutmann, zeros, ones); none for anything else.
std::optional<TShredMethod> methodFromArgument(const std::string& text);

std::string usageText(Language language);


}  // namespace nirvok::cli
