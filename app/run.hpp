#pragma once

#include <string>
#include <vector>

namespace velkora {

// True when one argument, the program's own path included, is exactly "--oculto".
bool varrer_oculto(const std::vector<std::string>& args);

// The start-up sequence; the process ends when the event loop ends.
[[noreturn]] void run(int argc, char** argv);

}  // namespace velkora
