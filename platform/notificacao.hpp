#pragma once

#include <string>
#include <string_view>

namespace plataforma {

// A notice's body as the notification server must get it: the service's and the pages' text
// is text, so a server that reads markup in bodies gets it escaped; text that is not valid
// UTF-8 gets the replacement character where the bad bytes were.
std::string corpo_notificacao(std::string_view corpo, bool servidor_le_markup);

}  // namespace plataforma
