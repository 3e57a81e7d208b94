// emfprint: the EMF print utility, a plain console program.
#include "tools/emfprint.h"

int main(int argc, char** argv) { return EmfPrintMain(argc, argv); }
