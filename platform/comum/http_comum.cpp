/*
 * Checks a header value byte by byte: tab and visible ASCII pass, while CR, LF, other controls and
 * bytes above 0x7E reject it.
 */
#include "platform/http.hpp"

namespace plataforma {

bool valor_de_cabecalho_valido(std::string_view valor) {
    for (unsigned char c : valor) {
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
    }
    return true;
}

}  // namespace plataforma
