// Feeds arbitrary text, as the rest of a mailto address, to the filter that hands it to the mail
// program. It may not crash, and what it hands over holds nothing a mail program could read as
// another field or header: only known fields, one "=" each, no separator, fragment or line break
// left bare, and no line break in a header field even once decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "janela/paginas.hpp"
#include "platform/url.hpp"

namespace {

bool conhecido(std::string_view nome) {
    return nome == "to" || nome == "cc" || nome == "bcc" || nome == "subject" || nome == "body" ||
           nome == "in-reply-to";
}

void conferir(std::string_view campo, bool corpo) {
    if (campo.find_first_of("?#;&=\r\n") != std::string_view::npos) std::abort();
    const std::string valor = plataforma::decodificar_percentual(campo);
    if (!corpo && valor.find_first_of("\r\n") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string texto = "mailto:" + std::string(reinterpret_cast<const char*>(dados), tamanho);
    const auto r = velkora::mailto_so_campos(texto);
    if (!r) return 0;
    std::string_view resto(*r);
    if (!resto.starts_with("mailto:")) std::abort();
    resto.remove_prefix(7);
    const auto interrogacao = resto.find('?');
    conferir(resto.substr(0, interrogacao), false);
    if (interrogacao == std::string_view::npos) return 0;
    resto.remove_prefix(interrogacao + 1);
    for (;;) {
        const auto fim = resto.find('&');
        const std::string_view par = resto.substr(0, fim);
        const auto igual = par.find('=');
        if (igual == std::string_view::npos || !conhecido(par.substr(0, igual))) std::abort();
        conferir(par.substr(igual + 1), par.substr(0, igual) == "body");
        if (fim == std::string_view::npos) break;
        resto.remove_prefix(fim + 1);
    }
    return 0;
}
