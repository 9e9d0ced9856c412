// quilmo-launcher: the launcher program.
#include "launcher/launcher_main.h"

int main(int argc, char** argv) { return kestrune::launcher_main(argc, argv); }
