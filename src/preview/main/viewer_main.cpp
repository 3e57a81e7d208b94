// QvPreView: the view manager, on the kit's FLTK backend.
#include "port/kit/fltk/fltk_backend.h"
#include "preview/viewer.h"

int main(int argc, char** argv) {
  kit::SetBackend(kit::MakeFltkBackend());
  return preview::ViewerMain(argc, argv);
}
