// dsparse: the data stream parsing tool, a plain console program.
#include "tools/dsparse.h"

int main(int argc, char** argv) {
  const int status = DsParseMain(argc, argv);
  return status > 255 ? 255 : status;
}
