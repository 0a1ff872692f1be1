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
    bool verify = false;                // read each file back after its last pass
    std::optional<std::string> report;  // write a JSON report of the run here; "-": standard output
    bool nulSeparated = false;          // every list is NUL-separated, not one name per line
    bool dryRun = false;                // list what would be destroyed and touch nothing
    bool verbose = false;               // name each file as it is destroyed
    bool help = false;
    bool version = false;
};

// Parses argv (without the program name) as GNU programs do: grouped short
// flags, values attached or apart, long options shortened while they name
// one option only, options after paths unless POSIXLY_CORRECT is set, "--"
// ending them. A list ("-" for the standard input) is read and its names
// put in place of it once every option is known. On a usage error returns
// none and puts the message in `error`, without the program's name; the
// refusals of the options themselves are getopt's words, in the user's
// language.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// The method named by a value 1 to 5 or by a name (random, rcmp, dod-e,
// dod-ece, gutmann, zeros, ones); none for anything else.
std::optional<TShredMethod> methodFromArgument(const std::string& text);

std::string usageText(Language language);


}  // namespace nirvok::cli
