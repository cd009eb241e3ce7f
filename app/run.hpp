#pragma once

#include <string>
#include <vector>

namespace velkora {

// True when one argument, the program's own path included, is exactly "--oculto".
bool varrer_oculto(const std::vector<std::string>& args);

// What a restart runs with: the same arguments without "--oculto", so a client started at
// login that restarts to install an update comes back in front of the person who asked.
std::vector<std::string> argumentos_reinicio(const std::vector<std::string>& args);

// The start-up sequence; the process ends when the event loop ends.
[[noreturn]] void run(int argc, char** argv);

}  // namespace velkora
