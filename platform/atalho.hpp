#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

// The GTK accelerators for one accelerator text of the menus ("CmdOrCtrl+Shift+H" gives
// "<Control><Shift>h"). CmdOrCtrl and Cmd are Ctrl here. Keys that also sit on the keypad
// answer there too, as in a browser. A text that does not parse gives none.
std::vector<std::string> traduzir_atalho(std::string_view texto);

}  // namespace plataforma
