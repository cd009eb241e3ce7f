#include "app/run.hpp"

#include <charconv>
#include <cstring>

namespace velkora {

std::optional<std::chrono::milliseconds> ler_milissegundos(const char* texto) {
    if (!texto) return std::nullopt;
    long ms = 0;
    const auto fim = texto + std::strlen(texto);
    auto [resto, erro] = std::from_chars(texto, fim, ms);
    if (erro != std::errc() || resto != fim || ms < 0) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

bool varrer_oculto(const std::vector<std::string>& args) {
    // Arguments are compared as bytes, so one that is not valid UTF-8 simply
    // does not match and the scan goes on.
    for (const auto& a : args) {
        if (a == "--oculto") return true;
    }
    return false;
}

std::vector<std::string> argumentos_reinicio(const std::vector<std::string>& args) {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The first is the program's own path, whatever it reads.
        if (i > 0 && args[i] == "--oculto") continue;
        r.push_back(args[i]);
    }
    return r;
}

}  // namespace velkora
