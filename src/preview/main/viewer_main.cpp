// QvPreView: the view manager, on the kit's FLTK backend.
#include "port/kit/fltk/fltk_backend.h"
#include "preview/viewer.h"
#include "runtime/program_info.h"

// Ends at once with the returned code when the command line asked for help or the version;
// otherwise installs the FLTK backend before ViewerMain runs and returns its result.
int main(int argc, char** argv) {
  if (int rc = AnswerHelpOrVersion(argc, argv,
                                   "usage: QvPreView [-debug]\n"
                                   "\tthe view manager: receives preview files from the preview agent and shows them;\n"
                                   "\t-debug logs to $XDG_STATE_HOME/vorlane/QvPreView.Log");
      rc >= 0)
    return rc;
  kit::SetBackend(kit::MakeFltkBackend());
  return preview::ViewerMain(argc, argv);
}
