// tankora-sim: the headless host's program.
#include "cli.h"

int main(int argc, char** argv) { return sim::RunCli(argc, argv); }
