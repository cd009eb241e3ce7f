/*
 * Helps show the app's icon: it checks the icon theme for a name, decodes PNGs held in memory into
 * pixbufs, and picks the one best suited to a side length.
 */
#include "platform/gtk/icones_gtk.hpp"

namespace plataforma::gtk {

bool icone_no_tema(const std::string& identificador) {
    GtkIconTheme* tema = gtk_icon_theme_get_default();
    // An empty identifier returns false before the theme is asked.
    return tema && !identificador.empty() && gtk_icon_theme_has_icon(tema, identificador.c_str());
}

std::vector<Ref<GdkPixbuf>> decodificar_icones(const std::vector<std::string_view>& pngs) {
    std::vector<Ref<GdkPixbuf>> icones;
    for (const auto png : pngs) {
        auto leitor = Ref<GdkPixbufLoader>::tomar(gdk_pixbuf_loader_new_with_type("png", nullptr));
        if (!leitor) continue;
        const bool lido = gdk_pixbuf_loader_write(leitor.get(), reinterpret_cast<const guchar*>(png.data()),
                                                  png.size(), nullptr);
        // Closed in any case, so the loader never complains of an unfinished image.
        const bool fechado = gdk_pixbuf_loader_close(leitor.get(), nullptr);
        GdkPixbuf* imagem = lido && fechado ? gdk_pixbuf_loader_get_pixbuf(leitor.get()) : nullptr;
        // compartilhar, because the loader owns the pixbuf and drops it with the loader at the end
        // of this iteration.
        if (imagem) icones.push_back(Ref<GdkPixbuf>::compartilhar(imagem));
    }
    return icones;
}

GdkPixbuf* icone_com_lado(const std::vector<Ref<GdkPixbuf>>& icones, int lado) {
    GdkPixbuf* escolhido = nullptr;
    for (const auto& i : icones) {
        const int largura = gdk_pixbuf_get_width(i.get());
        const int atual = escolhido ? gdk_pixbuf_get_width(escolhido) : 0;
        const bool serve = largura >= lado;
        const bool atual_serve = atual >= lado;
        // For widths 16, 48, 128 and lado 32: 16 is taken first; 48 fits where 16 does not, so it
        // replaces it; 128 fits but is wider than 48, so 48 stays. With lado 256 none fits, so
        // each wider one wins and 128 is returned.
        if (!escolhido || (serve && (!atual_serve || largura < atual)) ||
            (!serve && !atual_serve && largura > atual)) {
            escolhido = i.get();
        }
    }
    return escolhido;
}

}  // namespace plataforma::gtk
