/*
 * Prints a fatal message to standard error and ends the process with status 1.
 */
#include "base/resultado.hpp"

#include <cstdio>
#include <cstdlib>

namespace velkora {

void fatal(const std::string& mensagem) {
    std::fprintf(stderr, "%s\n", mensagem.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace velkora
