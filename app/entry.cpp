// The program entry of the desktop program.
#include "app/main.h"

int main(int argc, char** argv) { return nirvok::runNirvok(argc, argv); }
