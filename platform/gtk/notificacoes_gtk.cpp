#include "platform/gtk/aplicacao_gtk.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/gtk/icones_gtk.hpp"
#include "platform/notificacao.hpp"

namespace plataforma::gtk {

namespace {
// The notices ask for the sound "Glass"; the freedesktop sound theme has it as
// message-new-instant.
std::string som_do_tema(const std::string& som) {
    if (som == "Glass") return "message-new-instant";
    return som;
}

// The notification spec's raw image: width, height, row stride, alpha, bits per sample,
// channels, pixels.
GVariant* dados_imagem(GdkPixbuf* imagem) {
    const gsize tamanho = gdk_pixbuf_get_byte_length(imagem);
    GVariant* pixels =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, gdk_pixbuf_read_pixels(imagem), tamanho, 1);
    return g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(imagem), gdk_pixbuf_get_height(imagem),
                         gdk_pixbuf_get_rowstride(imagem), gdk_pixbuf_get_has_alpha(imagem),
                         gdk_pixbuf_get_bits_per_sample(imagem), gdk_pixbuf_get_n_channels(imagem), pixels);
}
}  // namespace

void AplicacaoGtk::notificar(const std::string& titulo, const std::string& corpo,
                             const std::optional<std::string>& som) {
    no_principal([this, aviso = AvisoPendente{titulo, corpo, som}]() mutable {
        m_avisos_pendentes.push_back(std::move(aviso));
        if (m_capacidades == Capacidades::Sabidas) return enviar_avisos();
        if (m_capacidades == Capacidades::Pedidas) return;
        GDBusConnection* bus = barramento();
        if (!bus) return m_avisos_pendentes.clear();
        // Asked once: whether the server reads markup in bodies decides how every body goes.
        m_capacidades = Capacidades::Pedidas;
        struct Pedido {
            AplicacaoGtk* app;
            std::uint64_t geracao;
        };
        g_dbus_connection_call(
            bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* origem, GAsyncResult* res, gpointer p) noexcept {
                const std::unique_ptr<Pedido> pedido(static_cast<Pedido*>(p));
                auto* app = pedido->app;
                GError* e = nullptr;
                VarianteG v(g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), res, &e));
                ErroG erro(e);
                // The server changed while it answered: what it said is no one's now.
                if (pedido->geracao != app->m_geracao_notificacoes) v.reset();
                // Unescaped only for a server that has said it reads no markup: an unknown one
                // gets escaped bodies, and the next notice asks again.
                app->m_corpo_markup = !v;
                if (v) {
                    GVariantIter* lista = nullptr;
                    g_variant_get(v.get(), "(as)", &lista);
                    const gchar* capacidade = nullptr;
                    while (g_variant_iter_loop(lista, "&s", &capacidade)) {
                        if (std::string_view(capacidade) == "body-markup") app->m_corpo_markup = true;
                    }
                    g_variant_iter_free(lista);
                }
                app->m_capacidades = v ? Capacidades::Sabidas : Capacidades::Desconhecidas;
                app->enviar_avisos();
            },
            new Pedido{this, m_geracao_notificacoes});
    });
}

void AplicacaoGtk::vigiar_notificacoes() {
    GDBusConnection* bus = barramento();
    if (!bus || m_vigia_notificacoes) return;
    m_vigia_notificacoes = g_bus_watch_name_on_connection(
        bus, "org.freedesktop.Notifications", G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* dono, gpointer p) noexcept {
            static_cast<AplicacaoGtk*>(p)->mudou_dono_notificacoes(dono);
        },
        [](GDBusConnection*, const gchar*, gpointer p) noexcept {
            static_cast<AplicacaoGtk*>(p)->mudou_dono_notificacoes(nullptr);
        },
        this, nullptr);
}

void AplicacaoGtk::mudou_dono_notificacoes(const char* dono) {
    const std::string novo = texto_ou_vazio(dono);
    const bool primeiro = !m_dono_notificacoes;
    if (!primeiro && *m_dono_notificacoes == novo) return;
    m_dono_notificacoes = novo;
    // The first word only says who was there from the start, the one already asked.
    if (primeiro) return;
    // Another server (the desktop restarted, or the person chose another): until it answers,
    // it may read markup, so bodies go escaped.
    ++m_geracao_notificacoes;
    m_corpo_markup = true;
    if (m_capacidades == Capacidades::Sabidas) m_capacidades = Capacidades::Desconhecidas;
}

void AplicacaoGtk::enviar_avisos() {
    GDBusConnection* bus = barramento();
    auto avisos = std::exchange(m_avisos_pendentes, {});
    if (!bus) return;
    // The installed icon by name; before installation, the compiled-in one as the image.
    const bool no_tema = icone_no_tema(m_config.identificador);
    constexpr int kLadoImagem = 48;
    GdkPixbuf* imagem = no_tema ? nullptr : icone_com_lado(icones(), kLadoImagem);
    for (const auto& aviso : avisos) {
        GVariantBuilder dicas;
        g_variant_builder_init(&dicas, G_VARIANT_TYPE("a{sv}"));
        // The desktop entry names the sender, so the desktop applies this app's settings.
        g_variant_builder_add(&dicas, "{sv}", "desktop-entry",
                              g_variant_new_string(m_config.identificador.c_str()));
        if (imagem) g_variant_builder_add(&dicas, "{sv}", "image-data", dados_imagem(imagem));
        if (aviso.som) {
            g_variant_builder_add(&dicas, "{sv}", "sound-name",
                                  g_variant_new_string(som_do_tema(*aviso.som).c_str()));
        }
        const char* sem_acoes[] = {nullptr};
        // The title is plain text for every server; the body only where markup is read.
        const std::string titulo = corpo_notificacao(aviso.titulo, false);
        const std::string corpo = corpo_notificacao(aviso.corpo, m_corpo_markup);
        g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", "Notify",
                               g_variant_new("(susss^asa{sv}i)", m_config.nome_produto.c_str(), 0u,
                                             no_tema ? m_config.identificador.c_str() : "", titulo.c_str(),
                                             corpo.c_str(), sem_acoes, &dicas, -1),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
    }
}

}  // namespace plataforma::gtk
