/*
 * Tests that entrada_inicio_ligada reads a desktop-entry text as switched on or off. It checks a
 * table of texts against the expected answer and prints the text of any row that fails.
 */
#include "platform/inicio_sistema.hpp"

#include <string>

#include <gtest/gtest.h>

namespace plataforma {
namespace {

TEST(EntradaInicio, le_o_estado_que_o_desktop_le) {
    const std::string cabeca =
        "[Desktop Entry]\nType=Application\nName=Velkora Tandrel\nExec=\"/app/v\" \"--oculto\"\n";
    // An entry under [Desktop Entry] is on unless Hidden is true or 1, or
    // X-GNOME-Autostart-enabled is false or 0. Either switch turns it off whatever the other says.
    // A value that is not a boolean keeps the default, keys in other groups are ignored, and a
    // text with no [Desktop Entry] group is off.
    const struct {
        std::string conteudo;
        bool ligada;
    } casos[] = {
        // On.
        {cabeca, true},
        {cabeca + "X-GNOME-Autostart-enabled=true\n", true},
        {cabeca + "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
        {cabeca + "Hidden=0\n", true},
        {cabeca + "X-GNOME-Autostart-enabled=talvez\n", true},  // not a boolean: the default
        {"# comentário\n\n" + cabeca + "[Desktop Action x]\nHidden=true\n", true},
        // Off: the desktop's settings switched it off, or it is no desktop entry at all.
        {cabeca + "Hidden=true\n", false},
        {cabeca + "Hidden=1\n", false},
        {cabeca + "X-GNOME-Autostart-enabled=false\n", false},
        {cabeca + "X-GNOME-Autostart-enabled=true\nHidden=true\n", false},
        {cabeca + "Hidden=false\nX-GNOME-Autostart-enabled=0\n", false},
        {"", false},
        {"[Outro Grupo]\nExec=/app/v\n", false},
        {"isto não é uma entrada", false},
    };
    for (const auto& c : casos) EXPECT_EQ(entrada_inicio_ligada(c.conteudo), c.ligada) << c.conteudo;
}

}  // namespace
}  // namespace plataforma
