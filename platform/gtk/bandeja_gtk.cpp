// The tray icon: a StatusNotifierItem on the session bus with its menu served over
// com.canonical.dbusmenu. It registers with the desktop's StatusNotifierWatcher whenever
// one is there, also one that appears later (a panel that restarts).
#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <cstddef>
#include <map>
#include <string>

#include "platform/bandeja.hpp"
#include "platform/gtk/aplicacao_gtk.hpp"
#include "platform/gtk/icones_gtk.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/gtk/webview_gtk.hpp"
#include "platform/menu.hpp"

namespace plataforma::gtk {

namespace {

constexpr const char* kCaminhoItem = "/StatusNotifierItem";
constexpr const char* kCaminhoMenu = "/MenuBar";
constexpr const char* kVigia = "org.kde.StatusNotifierWatcher";

constexpr const char* kXml = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

}  // namespace

// One tray icon: the StatusNotifierItem object, its dbusmenu tree and the watch on the watcher's
// name, all tied to the life of this object.
class BandejaGtk {
public:
    // Takes its own reference to the bus connection, so the tray keeps it alive independently of
    // the application.
    BandejaGtk(AplicacaoGtk& app, GDBusConnection* bus, ConfigBandeja config)
        : m_app(app),
          m_bus(Ref<GDBusConnection>::tomar(G_DBUS_CONNECTION(g_object_ref(bus)))),
          m_config(std::move(config)) {}

    // Both ids are zero until construir sets them, so a tray whose construction failed partway is
    // still torn down correctly.
    ~BandejaGtk() {
        if (m_vigia) g_bus_unwatch_name(m_vigia);
        if (m_registro) g_dbus_connection_unregister_object(m_bus.get(), m_registro);
    }

    // Registers the item object, builds the menu tree, starts the menu server and watches for a
    // watcher, in that order; any failure returns an error and the caller drops this object.
    velkora::Resultado<void> construir() {
        static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        // This object is the user data, so chamar and ler recover it from dados.
        static const GDBusInterfaceVTable vtable{chamar, ler, nullptr, {}};
        GError* e = nullptr;
        m_registro = g_dbus_connection_register_object(m_bus.get(), kCaminhoItem, info->interfaces[0],
                                                       &vtable, this, nullptr, &e);
        if (!m_registro) {
            std::string texto = e ? e->message : "falha ao registrar o ícone";
            g_clear_error(&e);
            return velkora::erro("não foi possível criar o ícone da bandeja: " + texto);
        }
        m_raiz = Ref<DbusmenuMenuitem>::tomar(dbusmenu_menuitem_new());
        for (const auto& item : m_config.menu) {
            // The first item that fails stops the build; its error is returned as is.
            if (auto r = entrada(m_raiz.get(), item); !r) return r;
        }
        // Hosts say the menu opens by AboutToShow, by an "opened" event, or both.
        m_conexoes.conectar(m_raiz.get(), DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW,
                            [this](DbusmenuMenuitem*) -> gboolean {
                                abrindo_menu();
                                return FALSE;
                            });
        m_conexoes.conectar(m_raiz.get(), DBUSMENU_MENUITEM_SIGNAL_EVENT "::" DBUSMENU_MENUITEM_EVENT_OPENED,
                            [this](DbusmenuMenuitem*, gchar*, GVariant*, guint) -> gboolean {
                                abrindo_menu();
                                return FALSE;
                            });
        // The root is set only after every item exists, so the server exports the finished menu.
        m_servidor = Ref<DbusmenuServer>::tomar(dbusmenu_server_new(kCaminhoMenu));
        dbusmenu_server_set_root(m_servidor.get(), m_raiz.get());
        // The appeared callback runs for the watcher present now and again for every watcher that
        // takes the name later, so the item registers each time.
        m_vigia = g_bus_watch_name_on_connection(m_bus.get(), kVigia, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 vigia_apareceu, nullptr, this, nullptr);
        return {};
    }

    // The text is only stored; the NewToolTip signal makes hosts read the ToolTip property again
    // through ler. Returns whether the signal was sent.
    bool definir_dica(const std::string& texto) {
        m_config.dica = texto;
        return g_dbus_connection_emit_signal(m_bus.get(), nullptr, kCaminhoItem, "org.kde.StatusNotifierItem",
                                             "NewToolTip", nullptr, nullptr);
    }

    // Only checkable and custom items are in m_itens; an unknown id gives false and changes
    // nothing.
    bool marcar(const std::string& id, bool marcado) {
        auto it = m_itens.find(id);
        if (it == m_itens.end()) return false;
        return dbusmenu_menuitem_property_set_int(
            it->second, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
            marcado ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
    }

private:
    // Lets the application update the menu before a host shows it.
    void abrindo_menu() {
        if (m_config.ao_abrir_menu) m_config.ao_abrir_menu(m_app);
    }

    // Builds one menu entry under pai, recursing into submenus; items of a type the tray cannot
    // serve and items without an id make the whole menu fail.
    velkora::Resultado<void> entrada(DbusmenuMenuitem* pai, const ItemMenu& item) {
        // dono drops its reference when entrada returns; after child_append the item lives on
        // through its parent, and an item that fails before that is freed with dono.
        auto dono = Ref<DbusmenuMenuitem>::tomar(dbusmenu_menuitem_new());
        DbusmenuMenuitem* mi = dono.get();
        switch (item.tipo) {
            case ItemMenu::Tipo::Separador:
                dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_TYPE,
                                               DBUSMENU_CLIENT_TYPES_SEPARATOR);
                break;
            case ItemMenu::Tipo::Marcavel:
                dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                               DBUSMENU_MENUITEM_TOGGLE_CHECK);
                dbusmenu_menuitem_property_set_int(mi, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                                   item.marcado ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                                : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
                // A checkable item also needs the label, id and activation handler that custom
                // items get.
                [[fallthrough]];
            case ItemMenu::Tipo::Proprio:
                if (item.id.empty()) {
                    return velkora::erro("item da bandeja sem id: " + item.texto);
                }
                dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_LABEL, item.texto.c_str());
                // A repeated id replaces the earlier entry, so marcar reaches only the last item
                // with that id.
                m_itens[item.id] = mi;
                m_conexoes.conectar(mi, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                                    [this, id = item.id](DbusmenuMenuitem*, guint) {
                                        // A copy: the handler may end the program or change the menu,
                                        // freeing this closure and its `id`.
                                        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
                                        const std::string escolhido = id;
                                        if (m_app.manipuladores().ao_evento_menu)
                                            m_app.manipuladores().ao_evento_menu(m_app, escolhido);
                                    });
                break;
            // A submenu has a label and children but no id; it is not in m_itens and is never
            // activated itself.
            case ItemMenu::Tipo::Submenu:
                dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_LABEL, item.texto.c_str());
                for (const auto& i : item.itens) {
                    if (auto r = entrada(mi, i); !r) return r;
                }
                break;
            case ItemMenu::Tipo::Predefinido:
                return velkora::erro("a bandeja não tem itens predefinidos: " + item.texto);
        }
        dbusmenu_menuitem_child_append(pai, mi);
        return {};
    }

    // Asks the watcher to register this connection's unique name; the call has no reply handler, a
    // 5000 ms timeout, and does not start a watcher that is not running.
    static void vigia_apareceu(GDBusConnection* bus, const gchar*, const gchar*, gpointer) noexcept {
        const char* nome = g_dbus_connection_get_unique_name(bus);
        if (!nome) return;
        g_dbus_connection_call(bus, kVigia, "/StatusNotifierWatcher", kVigia, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", nome), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000,
                               nullptr, nullptr, nullptr);
    }

    // Every host method becomes a click with the button released; the application is told only
    // when it asked for tray events.
    void evento(EventoBandeja::Botao botao) {
        if (!m_config.ao_evento) return;
        EventoBandeja ev;
        ev.tipo = EventoBandeja::Tipo::Clique;
        ev.botao = botao;
        ev.estado = EventoBandeja::EstadoBotao::Solto;
        m_config.ao_evento(m_app, ev);
    }

    // Maps the host's calls to buttons: Activate to left, SecondaryActivate to middle and
    // ContextMenu to right; Scroll is answered and otherwise ignored.
    static void chamar(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo,
                       GVariant*, GDBusMethodInvocation* inv, gpointer dados) noexcept {
        auto* self = static_cast<BandejaGtk*>(dados);
        const std::string m = metodo;
        // Answer first: the handler may take a while or end the program.
        g_dbus_method_invocation_return_value(inv, nullptr);
        if (m == "Activate") {
            self->evento(EventoBandeja::Botao::Esquerdo);
        } else if (m == "SecondaryActivate") {
            self->evento(EventoBandeja::Botao::Meio);
        } else if (m == "ContextMenu") {
            self->evento(EventoBandeja::Botao::Direito);
        }
    }

    // ARGB32 in network byte order, as the protocol wants it.
    static void adicionar_pixmap(GVariantBuilder* lista, int largura, int altura, const guint8* rgba,
                                 int passo) {
        // Four bytes per pixel, so a 32 by 32 icon gives 4096 bytes.
        std::string argb(static_cast<std::size_t>(largura) * altura * 4, '\0');
        std::size_t i = 0;
        for (int y = 0; y < altura; ++y) {
            // passo is the row stride, which may exceed largura * 4 when rows are padded.
            const guint8* linha = rgba + static_cast<std::ptrdiff_t>(y) * passo;
            for (int x = 0; x < largura; ++x, i += 4) {
                const guint8* px = linha + static_cast<std::ptrdiff_t>(x) * 4;
                // RGBA bytes become ARGB: a pixel 10, 20, 30, 255 is written as 255, 10, 20, 30.
                argb[i] = static_cast<char>(px[3]);
                argb[i + 1] = static_cast<char>(px[0]);
                argb[i + 2] = static_cast<char>(px[1]);
                argb[i + 3] = static_cast<char>(px[2]);
            }
        }
        // The fixed array copies the bytes into the variant, so argb can go when this returns.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(lista, "(ii@ay)", largura, altura, bytes);
    }

    GVariant* pixmaps() const {
        GVariantBuilder lista;
        g_variant_builder_init(&lista, G_VARIANT_TYPE("a(iiay)"));
        const auto& rgba = m_config.icone;
        // Only a configured icon of exactly 32 by 32 RGBA pixels enables pixmaps; any other size
        // leaves the list empty.
        if (rgba.size() == std::size_t{32} * 32 * 4) {
            // Every size there is, so the host picks the one its panel needs instead of scaling 32.
            bool algum = false;
            for (const auto& icone : m_app.icones()) {
                GdkPixbuf* p = icone.get();
                // Only 8-bit four-channel pixbufs match the layout adicionar_pixmap reads; the
                // others are skipped.
                if (gdk_pixbuf_get_n_channels(p) != 4 || gdk_pixbuf_get_bits_per_sample(p) != 8) continue;
                adicionar_pixmap(&lista, gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p),
                                 gdk_pixbuf_read_pixels(p), gdk_pixbuf_get_rowstride(p));
                algum = true;
            }
            // When no decoded icon qualifies, the configured 32 by 32 buffer is sent, with a
            // stride of 128 bytes.
            if (!algum) adicionar_pixmap(&lista, 32, 32, rgba.data(), 32 * 4);
        }
        return g_variant_builder_end(&lista);
    }

    // Answers the host's property reads; the values are built on each read, so a later read sees
    // changes such as a new tooltip text.
    static GVariant* ler(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* propriedade,
                         GError** erro, gpointer dados) noexcept {
        auto* self = static_cast<BandejaGtk*>(dados);
        const std::string p = propriedade;
        const auto& ctx = self->m_app.config();
        if (p == "Category") return g_variant_new_string("ApplicationStatus");
        if (p == "Id") return g_variant_new_string(ctx.identificador.c_str());
        if (p == "Title") return g_variant_new_string(ctx.nome_produto.c_str());
        if (p == "Status") return g_variant_new_string("Active");
        if (p == "WindowId") return g_variant_new_int32(0);
        // The installed desktop icon when there is one; hosts fall back to the pixels below.
        if (p == "IconName") {
            // An empty name when no icon is configured or the theme lacks one under the
            // identifier.
            const bool instalado = !self->m_config.icone.empty() && icone_no_tema(ctx.identificador);
            return g_variant_new_string(instalado ? ctx.identificador.c_str() : "");
        }
        if (p == "IconPixmap") return self->pixmaps();
        if (p == "ToolTip") {
            GVariantBuilder vazio;
            g_variant_builder_init(&vazio, G_VARIANT_TYPE("a(iiay)"));
            // The tooltip structure is icon name, icon pixmaps, title and description; only the
            // title is filled, with the current hint text.
            return g_variant_new("(sa(iiay)ss)", "", &vazio, self->m_config.dica.c_str(), "");
        }
        if (p == "ItemIsMenu") return g_variant_new_boolean(self->m_config.menu_no_clique_esquerdo);
        if (p == "Menu") return g_variant_new_object_path(kCaminhoMenu);
        // Any property not listed above is refused with the standard unknown-property error.
        g_set_error(erro, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "propriedade desconhecida: %s",
                    propriedade);
        return nullptr;
    }

    AplicacaoGtk& m_app;
    Ref<GDBusConnection> m_bus;
    ConfigBandeja m_config;
    guint m_registro = 0;
    guint m_vigia = 0;
    Ref<DbusmenuMenuitem> m_raiz;
    Ref<DbusmenuServer> m_servidor;
    // Raw pointers into the menu tree, keyed by item id; the tree owns the items.
    std::map<std::string, DbusmenuMenuitem*> m_itens;
    // Last, so the handlers end before anything they reach.
    Conexoes m_conexoes;
};

// At most one tray per application, and only with a session bus.
velkora::Resultado<void> AplicacaoGtk::criar_bandeja(ConfigBandeja config) {
    if (m_bandeja) return velkora::erro("o ícone da bandeja já existe");
    GDBusConnection* bus = barramento();
    if (!bus) return velkora::erro("não foi possível criar o ícone da bandeja: sem barramento de sessão");
    // Kept in the application only after construir succeeds; on failure b is destroyed here and
    // its destructor undoes the registration.
    auto b = std::make_shared<BandejaGtk>(*this, bus, std::move(config));
    if (auto r = b->construir(); !r) return r;
    m_bandeja = std::move(b);
    return {};
}

bool AplicacaoGtk::definir_dica_bandeja(const std::string& texto) {
    // False when no tray exists.
    return m_bandeja && m_bandeja->definir_dica(texto);
}

bool AplicacaoGtk::marcar_item_bandeja(const std::string& id, bool marcado) {
    // False when no tray exists or the id is unknown.
    return m_bandeja && m_bandeja->marcar(id, marcado);
}

}  // namespace plataforma::gtk
