// qvcntrl: the control console, on the kit's FLTK backend.
#include "port/kit/fltk/fltk_backend.h"
#include "qvserver/qvcntrl/console.h"

int main(int argc, char** argv) {
  kit::SetBackend(kit::MakeFltkBackend());
  return ConsoleMain(argc, argv);
}
