// QvMucs: the translation table utility, a plain console program.
#include "runtime/program_info.h"
#include "tools/mucs.h"

// Answers a help or version request first and ends with that code; otherwise hands the arguments
// to MucsMain and turns every nonzero result into exit status 255.
int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv,
                                   "usage: QvMucs SOURCE DESTINATION [-bin|-txt] [-dh|-du|-di|-db|-dc] [-rev]\n"
                                   "\ttext table to translation table file (-bin, the default) or back (-txt);\n"
                                   "\tQvMucs without arguments explains the notations");
      rc >= 0)
    return rc;
  return MucsMain(argc, argv) == 0 ? 0 : 255;
}
