// Feeds arbitrary bytes to the profile reader. Whatever it accepts must write back to a
// file that reads as the same profile, and that file must be written the same way again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comandos/perfil.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view bytes(reinterpret_cast<const char*>(dados), tamanho);
    const auto perfil = velkora::perfil_de_texto(bytes);
    if (!perfil) return 0;
    const std::string texto = velkora::perfil_para_texto(*perfil);
    const auto relido = velkora::perfil_de_texto(texto);
    if (!relido) std::abort();
    // NaN never comes out of the reader, so equality is exact here.
    if (!(*relido == *perfil)) std::abort();
    if (velkora::perfil_para_texto(*relido) != texto) std::abort();
    return 0;
}
