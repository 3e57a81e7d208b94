// A library that leaves a marker file when it is loaded: the tests show that a job's data
// never makes the messaging agent load a library by path.
#include <cstdlib>
#include <fstream>

namespace {

struct Marker {
  Marker() {
    if (const char* file = std::getenv("QV_MARKER_FILE")) std::ofstream(file) << "loaded\n";
  }
} marker;

}  // namespace
