// dsparse: the data stream parsing tool, a plain console program.
#include "runtime/program_info.h"
#include "tools/dsparse.h"

int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv,
                                   "usage: dsparse INPUT OUTPUT CONFIGURATION [-outputfieldsonly | -stripport]\n"
                                   "\ttab-separated records with their definition records to a field-nominated data file");
      rc >= 0)
    return rc;
  const int status = DsParseMain(argc, argv);
  return status > 255 ? 255 : status;
}
