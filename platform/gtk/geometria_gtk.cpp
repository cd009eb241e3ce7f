/*
 * Saves and restores the windows' positions, sizes and states through one JSON file. salvar reads
 * the file, merges the open windows' current places into it and drops the labels in esquecidas. It
 * then writes the result through a temporary file with mode kModoSoDono. restaurar reads the same
 * file for one window's label and applies what is stored. A missing file reads as empty text, so
 * both then start from no saved places.
 */
#include "platform/gtk/geometria_gtk.hpp"

#include "base/arquivos.hpp"
#include "platform/geometria.hpp"
#include "platform/gtk/janela_gtk.hpp"

namespace plataforma::gtk {

namespace {
nlohmann::json ler(const std::filesystem::path& arquivo) {
    auto texto = velkora::ler_arquivo(arquivo.string());
    return ler_estado_janelas(texto ? *texto : std::string_view());
}
}  // namespace

void GeometriaGtk::salvar(const std::vector<std::unique_ptr<JanelaGtk>>& janelas,
                          const std::vector<std::string>& esquecidas) const {
    std::vector<GeometriaJanela> lugares;
    for (const auto& j : janelas) {
        GtkWindow* w = j->janela_gtk();
        // A window with no GTK window yet is left out of this save.
        if (!w) continue;
        GeometriaJanela g;
        g.rotulo = j->rotulo();
        gtk_window_get_position(w, &g.x, &g.y);
        gtk_window_get_size(w, &g.largura, &g.altura);
        g.maximizada = j->maximizada();
        g.tela_cheia = j->tela_cheia();
        g.decorada = gtk_window_get_decorated(w);
        lugares.push_back(std::move(g));
    }
    const nlohmann::json tudo = mesclar_geometria(ler(m_arquivo), lugares, esquecidas);
    auto tmp = m_arquivo;
    tmp += ".tmp";
    // A failed save keeps the places saved before.
    (void)velkora::gravar_atomico(m_arquivo.string(), tmp.string(), tudo.dump(), velkora::kModoSoDono);
}

void GeometriaGtk::restaurar(JanelaGtk& janela) const {
    const GeometriaSalva g = geometria_salva(ler(m_arquivo), janela.rotulo());
    GtkWindow* w = janela.janela_gtk();
    // Only a default size: the window opens at it and can still be resized.
    if (g.tamanho) gtk_window_set_default_size(w, g.tamanho->first, g.tamanho->second);
    if (g.posicao) {
        // GTK_WIN_POS_NONE stops GTK from placing the window itself, such as centering it, over
        // the saved coordinates.
        gtk_window_set_position(w, GTK_WIN_POS_NONE);
        gtk_window_move(w, g.posicao->first, g.posicao->second);
    }
    if (g.maximizada) gtk_window_maximize(w);
    if (g.tela_cheia) gtk_window_fullscreen(w);
    if (g.decorada) gtk_window_set_decorated(w, *g.decorada);
}

}  // namespace plataforma::gtk
