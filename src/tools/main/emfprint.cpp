// emfprint: the EMF print utility, a plain console program.
#include "runtime/program_info.h"
#include "tools/emfprint.h"

int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv,
                                   "usage: emfprint FILE -fTRAY[,TRAY...] -zPRINTER [-d] [-allLOG]\n"
                                   "\tprints a marked enhanced metafile page by page, each page once from every tray listed");
      rc >= 0)
    return rc;
  return EmfPrintMain(argc, argv);
}
