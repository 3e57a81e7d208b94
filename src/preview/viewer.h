// The view manager QvPreView: its whole run on the kit whose backend main() installed.
//
//   QvPreView [-debug]
//
// Exit codes: 0, 183 when another view manager of the user runs (it is asked to show
// itself), 1 when the window cannot be made (no display).
#pragma once

namespace preview {

int ViewerMain(int argc, char** argv);

}  // namespace preview
