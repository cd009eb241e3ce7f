#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace teste {

// The most resident memory the process has held so far, in bytes; 0 when unknown.
// Each unit test runs in a process of its own, so a rise during a test is that test's.
inline std::size_t pico_de_memoria() {
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha)) {
        if (linha.rfind("VmHWM:", 0) == 0) return std::stoull(linha.substr(6)) * 1024;
    }
    return 0;
}

// Starts pico_de_memoria again from the memory held now, so an earlier peak hides nothing.
inline void zerar_pico_de_memoria() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace teste
