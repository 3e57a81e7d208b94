// A filter library without ImportGr, for the test of message 17582: the tests install it
// under a drawing format's name in a private installation directory.
#include <cstdint>

extern "C" int GetFilterInfo(int16_t, char*, void** preferences, void*) {
  if (preferences != nullptr) *preferences = nullptr;
  return 0;
}
