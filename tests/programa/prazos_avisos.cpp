// Linked only into the test programs: VELKORA_TESTE_AVISOS_INICIO_MS shortens the wait
// before the notices loop's first cycle, so the end-to-end tests need not sit it out.
// Later cycles the tests start with wake-ups (a focus event), never with the clock.
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "avisos/tarefa.hpp"

namespace {

[[maybe_unused]] const bool g_aplicado = [] {
    const char* texto = std::getenv("VELKORA_TESTE_AVISOS_INICIO_MS");
    if (!texto) return false;
    long ms = 0;
    const auto fim = texto + std::strlen(texto);
    auto [resto, erro] = std::from_chars(texto, fim, ms);
    if (erro != std::errc() || resto != fim || ms < 0) return false;
    velkora::g_prazos_avisos.inicio = std::chrono::milliseconds(ms);
    return true;
}();

}  // namespace
