// Where the step files of a multi-step job ("QvServer.TF?", one step's output, a later
// step's input) are kept: "<state dir>/qvserver/<server>.steps/", a directory the server
// makes itself with mode 0700, never the collector (whose submitters could plant a link
// under a step file's name and have a task write through it). A directory found under that
// name is used only when it is a real directory of the service's own user that nobody
// else may write.
#pragma once

#include <string>

// The directory with a trailing separator, made when missing; "" with why set when it
// cannot be made or is not safe to use.
std::string StepFilesDir(std::string& why);
// The same for "<state dir>/qvserver/<server>.<kind>/", another directory of the server's
// own (the step files' is kind "steps").
std::string ServerPrivateDir(const std::string& kind, std::string& why);
