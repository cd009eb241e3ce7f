/*
 * Builds a notification body by repairing invalid UTF-8 and, when the server reads markup,
 * escaping it so it shows literally.
 */
#include "platform/notificacao.hpp"

#include <glib.h>

#include "base/handle.hpp"

namespace plataforma {

std::string corpo_notificacao(std::string_view corpo, bool servidor_le_markup) {
    using TextoG = velkora::Handle<char, g_free>;
    TextoG valido(g_utf8_make_valid(corpo.data(), static_cast<gssize>(corpo.size())));
    if (!servidor_le_markup) return valido.get();
    TextoG escapado(g_markup_escape_text(valido.get(), -1));
    return escapado.get();
}

}  // namespace plataforma
