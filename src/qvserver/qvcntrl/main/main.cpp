// qvcntrl: the control console, on the kit's FLTK backend.
#include "port/kit/fltk/fltk_backend.h"
#include "qvserver/qvcntrl/console.h"
#include "runtime/program_info.h"

int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv, "usage: qvcntrl [-aiiINI]\n\tthe control console of the job server instances");
      rc >= 0)
    return rc;
  kit::SetBackend(kit::MakeFltkBackend());
  return ConsoleMain(argc, argv);
}
