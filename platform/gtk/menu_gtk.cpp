// The application menu as the GtkApplication menu bar: a GMenuModel that desktops with
// a global menu read over the bus, shown under the header bar everywhere else.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/atalho.hpp"
#include "platform/gtk/aplicacao_gtk.hpp"
#include "platform/gtk/icones_gtk.hpp"
#include "platform/gtk/janela_gtk.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/gtk/webview_gtk.hpp"
#include "platform/menu.hpp"

namespace plataforma::gtk {

namespace {

using Acao = ItemMenu::Acao;

// One predefined entry's action, alive as long as its GAction.
struct Predefinida {
    // Read only when the action fires. sobre is copied from the menu item, so the About dialog
    // shows the data given when the menu was built.
    AplicacaoGtk* app;
    Acao acao;
    std::optional<InfoSobre> sobre;
};

// These names become GAction names under the app. prefix. Nenhuma gives nullptr, which predefinido
// turns into an error.
const char* nome_acao(Acao a) {
    switch (a) {
        case Acao::Sobre: return "sobre";
        case Acao::Ocultar: return "ocultar";
        case Acao::Encerrar: return "encerrar";
        case Acao::Desfazer: return "desfazer";
        case Acao::Refazer: return "refazer";
        case Acao::Recortar: return "recortar";
        case Acao::Copiar: return "copiar";
        case Acao::Colar: return "colar";
        case Acao::SelecionarTudo: return "selecionar-tudo";
        case Acao::TelaCheia: return "tela-cheia";
        case Acao::Minimizar: return "minimizar";
        case Acao::Zoom: return "zoom";
        case Acao::FecharJanela: return "fechar-janela";
        case Acao::Nenhuma: break;
    }
    return nullptr;
}

// The accelerators the desktop's own conventions give these entries.
std::vector<const char*> atalhos_predefinidos(Acao a) {
    // The lists carry no terminating nullptr; predefinido appends one before passing them to GTK.
    switch (a) {
        case Acao::Encerrar: return {"<Control>q"};
        case Acao::FecharJanela: return {"<Control>w"};
        case Acao::TelaCheia: return {"F11"};
        default: return {};
    }
}

// The window in front: the one the desktop last activated.
JanelaGtk* janela_da_frente(AplicacaoGtk& app) {
    // The active GTK window is matched against the application's windows, skipping any whose
    // widget was already destroyed. The result is null when none of them is active.
    GtkWindow* ativa = gtk_application_get_active_window(app.gtk_app());
    for (const auto& j : app.janelas()) {
        if (j->janela_gtk() && j->janela_gtk() == ativa) return j.get();
    }
    return nullptr;
}

// Does nothing without a front window; otherwise the command runs in that window's web view.
void editar(JanelaGtk* janela, const char* comando) {
    if (!janela) return;
    // Every JanelaGtk holds a WebViewGtk, which is what makes this downcast hold.
    webkit_web_view_execute_editing_command(static_cast<WebViewGtk&>(janela->webview()).view(), comando);
}

void executar_predefinida(const Predefinida& p) {
    AplicacaoGtk& app = *p.app;
    JanelaGtk* frente = janela_da_frente(app);
    switch (p.acao) {
        case Acao::Sobre: {
            // With no InfoSobre given, a default-constructed one fills the dialog.
            const InfoSobre info = p.sobre.value_or(InfoSobre{});
            // The app's own icon: the installed one by name, else the compiled-in one, never the
            // toolkit's "missing image".
            const std::string& id = app.config().identificador;
            constexpr int kLadoLogo = 128;
            // The same flag picks both the property name and its value: the icon name string when
            // the theme has the icon, otherwise a 128-pixel pixbuf.
            const bool no_tema = icone_no_tema(id);
            GdkPixbuf* logo = no_tema ? nullptr : icone_com_lado(app.icones(), kLadoLogo);
            // The dialog has no parent when no application window is in front.
            gtk_show_about_dialog(
                frente ? frente->janela_gtk() : nullptr, "program-name", info.nome.c_str(), "version",
                info.versao.c_str(), "copyright", info.direitos.c_str(), "website", info.site.c_str(),
                "website-label", info.rotulo_site.c_str(), no_tema ? "logo-icon-name" : "logo",
                no_tema ? static_cast<gpointer>(const_cast<char*>(id.c_str())) : static_cast<gpointer>(logo),
                nullptr);
            break;
        }
        case Acao::Ocultar: app.ocultar_app(); break;
        case Acao::Encerrar: app.sair(0); break;
        case Acao::Desfazer: editar(frente, WEBKIT_EDITING_COMMAND_UNDO); break;
        case Acao::Refazer: editar(frente, WEBKIT_EDITING_COMMAND_REDO); break;
        case Acao::Recortar: editar(frente, WEBKIT_EDITING_COMMAND_CUT); break;
        case Acao::Copiar: editar(frente, WEBKIT_EDITING_COMMAND_COPY); break;
        case Acao::Colar: editar(frente, WEBKIT_EDITING_COMMAND_PASTE); break;
        case Acao::SelecionarTudo: editar(frente, WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
        // The toggle direction comes from the flag that window-state-event keeps; without a front
        // window nothing happens.
        case Acao::TelaCheia:
            if (frente) {
                if (frente->tela_cheia()) {
                    gtk_window_unfullscreen(frente->janela_gtk());
                } else {
                    gtk_window_fullscreen(frente->janela_gtk());
                }
            }
            break;
        case Acao::Minimizar:
            if (frente) gtk_window_iconify(frente->janela_gtk());
            break;
        case Acao::Zoom:
            if (frente) {
                if (frente->maximizada()) {
                    gtk_window_unmaximize(frente->janela_gtk());
                } else {
                    gtk_window_maximize(frente->janela_gtk());
                }
            }
            break;
        case Acao::FecharJanela:
            // The same close request as the title bar's button.
            if (frente) gtk_window_close(frente->janela_gtk());
            break;
        case Acao::Nenhuma: break;
    }
}

// Turns ItemMenu trees into GMenu models and registers each needed action on the GtkApplication as
// it goes.
class Construcao {
public:
    explicit Construcao(AplicacaoGtk& app) : m_app(app) {}

    // Every top-level entry must be a submenu; anything else is an error naming its text. For
    // example, Copiar, Colar, Separador, SelecionarTudo give two sections: {Copiar, Colar} and
    // {SelecionarTudo}.
    velkora::Resultado<void> submenu(GMenu* barra, const ItemMenu& sub) {
        if (sub.tipo != ItemMenu::Tipo::Submenu)
            return velkora::erro("entrada fora de um submenu: " + sub.texto);
        Ref<GMenu> menu = Ref<GMenu>::tomar(g_menu_new());
        // Separators become section breaks, as GMenuModel draws them.
        Ref<GMenu> secao = Ref<GMenu>::tomar(g_menu_new());
        for (const auto& item : sub.itens) {
            if (item.tipo == ItemMenu::Tipo::Separador) {
                fechar_secao(menu.get(), secao);
                continue;
            }
            // The first failing entry stops the build. Actions already added stay registered on
            // the application.
            if (auto r = entrada(secao.get(), item); !r) return r;
        }
        fechar_secao(menu.get(), secao);
        g_menu_append_submenu(barra, sub.texto.c_str(), G_MENU_MODEL(menu.get()));
        return {};
    }

private:
    // Empty sections are dropped, so leading, repeated or trailing separators add no blank breaks.
    static void fechar_secao(GMenu* menu, Ref<GMenu>& secao) {
        if (g_menu_model_get_n_items(G_MENU_MODEL(secao.get())) == 0) return;
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(secao.get()));
        // A fresh section is needed because the appended one is still referenced by the menu, so
        // later items would show up inside it.
        secao = Ref<GMenu>::tomar(g_menu_new());
    }

    // A nested submenu is built without sections. Its separators reach the Separador case and are
    // dropped.
    velkora::Resultado<void> entrada(GMenu* secao, const ItemMenu& item) {
        switch (item.tipo) {
            case ItemMenu::Tipo::Proprio: return proprio(secao, item);
            case ItemMenu::Tipo::Predefinido: return predefinido(secao, item);
            case ItemMenu::Tipo::Submenu: {
                Ref<GMenu> interno = Ref<GMenu>::tomar(g_menu_new());
                for (const auto& i : item.itens) {
                    if (auto r = entrada(interno.get(), i); !r) return r;
                }
                g_menu_append_submenu(secao, item.texto.c_str(), G_MENU_MODEL(interno.get()));
                return {};
            }
            case ItemMenu::Tipo::Marcavel:
                return velkora::erro("o menu do aplicativo não tem itens marcáveis: " + item.id);
            case ItemMenu::Tipo::Separador: break;
        }
        return {};
    }

    // All custom items share the one app.evento action, with the item's id as its string target.
    // Activation hands that id to ao_evento_menu.
    velkora::Resultado<void> proprio(GMenu* secao, const ItemMenu& item) {
        if (item.id.empty()) return velkora::erro("item sem id: " + item.texto);
        auto gi = Ref<GMenuItem>::tomar(g_menu_item_new(item.texto.c_str(), nullptr));
        g_menu_item_set_action_and_target_value(gi.get(), "app.evento",
                                                g_variant_new_string(item.id.c_str()));
        g_menu_append_item(secao, gi.get());
        if (item.atalho) {
            std::vector<std::string> atalhos;
            // Translations that gtk_accelerator_parse cannot read leave the key at 0 and are
            // dropped.
            for (auto& a : traduzir_atalho(*item.atalho)) {
                guint tecla = 0;
                GdkModifierType mods{};
                gtk_accelerator_parse(a.c_str(), &tecla, &mods);
                if (tecla != 0) atalhos.push_back(std::move(a));
            }
            std::vector<const char*> lista;
            lista.reserve(atalhos.size() + 1);
            for (const auto& a : atalhos) lista.push_back(a.c_str());
            // gtk_application_set_accels_for_action needs the nullptr terminator.
            lista.push_back(nullptr);
            // The detailed name binds the accelerators to this id only; the id salvar, for
            // example, gives app.evento::salvar.
            const std::string detalhada = "app.evento::" + item.id;
            // Accelerators are set only when at least one valid one remains.
            if (lista.size() > 1)
                gtk_application_set_accels_for_action(m_app.gtk_app(), detalhada.c_str(), lista.data());
        }
        return {};
    }

    // Each action name is registered once. A later item with the same action reuses the first
    // closure, so its own sobre is not used.
    velkora::Resultado<void> predefinido(GMenu* secao, const ItemMenu& item) {
        const char* nome = nome_acao(item.acao);
        if (!nome) return velkora::erro("item predefinido sem ação: " + item.texto);
        if (!g_action_map_lookup_action(G_ACTION_MAP(m_app.gtk_app()), nome)) {
            auto acao = Ref<GSimpleAction>::tomar(g_simple_action_new(nome, nullptr));
            conectar(acao.get(), "activate",
                     [p = Predefinida{&m_app, item.acao, item.sobre}](GSimpleAction*, GVariant*) {
                         executar_predefinida(p);
                     });
            // The action map keeps its own reference; ours is released when acao goes out of
            // scope.
            g_action_map_add_action(G_ACTION_MAP(m_app.gtk_app()), G_ACTION(acao.get()));
            auto atalhos = atalhos_predefinidos(item.acao);
            if (!atalhos.empty()) {
                atalhos.push_back(nullptr);
                const std::string detalhada = std::string("app.") + nome;
                gtk_application_set_accels_for_action(m_app.gtk_app(), detalhada.c_str(), atalhos.data());
            }
        }
        auto gi =
            Ref<GMenuItem>::tomar(g_menu_item_new(item.texto.c_str(), (std::string("app.") + nome).c_str()));
        g_menu_append_item(secao, gi.get());
        return {};
    }

    AplicacaoGtk& m_app;
};

}  // namespace

// The event action is added only on the first call. A build error returns before set_menubar, so
// the previous menu bar stays in place.
velkora::Resultado<void> AplicacaoGtk::instalar_menu_app(const std::vector<ItemMenu>& submenus) {
    if (!m_app) return velkora::erro("não foi possível criar o menu: sem aplicação");
    if (!g_action_map_lookup_action(G_ACTION_MAP(m_app.get()), "evento")) {
        auto evento = Ref<GSimpleAction>::tomar(g_simple_action_new("evento", G_VARIANT_TYPE_STRING));
        // The action lives on the application, and the application as long as this shell.
        conectar(evento.get(), "activate", [this](GSimpleAction*, GVariant* parametro) {
            // Activations with no string parameter are ignored.
            if (!parametro || !g_variant_is_of_type(parametro, G_VARIANT_TYPE_STRING)) return;
            const std::string id = g_variant_get_string(parametro, nullptr);
            if (manipuladores().ao_evento_menu) manipuladores().ao_evento_menu(*this, id);
        });
        g_action_map_add_action(G_ACTION_MAP(m_app.get()), G_ACTION(evento.get()));
    }
    Ref<GMenu> barra = Ref<GMenu>::tomar(g_menu_new());
    Construcao construcao(*this);
    for (const auto& sub : submenus) {
        if (auto r = construcao.submenu(barra.get(), sub); !r) return r;
    }
    gtk_application_set_menubar(m_app.get(), G_MENU_MODEL(barra.get()));
    // Reading the menu bar back confirms the application took this model.
    if (gtk_application_get_menubar(m_app.get()) != G_MENU_MODEL(barra.get())) {
        return velkora::erro("não foi possível instalar o menu do aplicativo");
    }
    // An application window takes the menu bar in when it is realised; windows already on
    // screen look again when this setting changes, so tell them it did.
    if (GtkSettings* ajustes = gtk_settings_get_default())
        g_object_notify(G_OBJECT(ajustes), "gtk-shell-shows-menubar");
    return {};
}

}  // namespace plataforma::gtk
