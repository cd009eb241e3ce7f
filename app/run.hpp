#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {
class Aplicacao;
}

namespace velkora {

// What only the test programs set; the release program runs with none of it.
struct OpcoesTeste {
    // Installs the automation interface the end-to-end tests drive. Main thread.
    std::function<void(plataforma::Aplicacao&)> automacao;
    // Replaces the wait before the notices loop's first cycle.
    std::optional<std::chrono::milliseconds> inicio_avisos;
    // A pause at the start of the exit event, where a long install of a pending update would
    // hold the quit path.
    std::optional<std::chrono::milliseconds> pausa_saida;
};

// A wait written as whole milliseconds in decimal digits; none when absent or malformed.
std::optional<std::chrono::milliseconds> ler_milissegundos(const char* texto);

// True when one argument, the program's own path included, is exactly "--oculto".
bool varrer_oculto(const std::vector<std::string>& args);

// What a restart runs with: the same arguments without "--oculto", so a client started at
// login that restarts to install an update comes back in front of the person who asked.
std::vector<std::string> argumentos_reinicio(const std::vector<std::string>& args);

// The start-up sequence; the process ends when the event loop ends. Main thread.
[[noreturn]] void run(int argc, char** argv, const OpcoesTeste& teste = {});

}  // namespace velkora
