// QvMucs: the translation table utility, a plain console program.
#include "tools/mucs.h"

int main(int argc, char** argv) { return MucsMain(argc, argv) == 0 ? 0 : 255; }
