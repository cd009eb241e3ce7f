// Feeds arbitrary text to the URL value type. Up to the first line break it is an address
// to parse; what follows is a reference to resolve against it. Neither may crash or read out
// of bounds, and every http or https value keeps the shape the callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url.hpp"

namespace {

void conferir(const plataforma::Url& url) {
    if (url.porta() && (*url.porta() < 0 || *url.porta() > 65535)) std::abort();
    if (url.esquema() != "http" && url.esquema() != "https") return;
    if (url.host().empty() || url.caminho().empty()) std::abort();
    for (const char c : url.host())
        if (c >= 'A' && c <= 'Z') std::abort();
    if (!url.porta_efetiva()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto quebra = texto.find('\n');
    const auto url = plataforma::Url::analisar(texto.substr(0, quebra));
    if (!url) return 0;
    conferir(*url);
    if (quebra == std::string_view::npos) return 0;
    if (const auto junta = url->resolver(texto.substr(quebra + 1))) conferir(*junta);
    return 0;
}
