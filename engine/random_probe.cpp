// Prints the first eight bytes a fresh process's random pass draws, in hex.
// Run twice by the tests to show every run of the program draws the same.
#include <cstdio>

#include "engine/Shredder.h"

int main() {
    nirvok::TShredder shredder;
    nirvok::TShredBlock block(8);
    shredder.GeneratePassData(1, block);
    for (auto b : block) {
        std::printf("%02X ", b);
    }
    std::printf("\n");
    return 0;
}
