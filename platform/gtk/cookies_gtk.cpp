/*
 * Turns the platform's Cookie values into libsoup cookies and runs WebKit's asynchronous cookie
 * and website-data requests for a web view. Each public call starts its request through iniciar.
 * iniciar puts the caller's completion on the heap and passes it as the GLib user data. In the
 * ready callback it runs the matching finish function and reports only its boolean result.
 */
#include "platform/gtk/cookies_gtk.hpp"

#include <chrono>

#include "base/handle.hpp"

namespace plataforma::gtk::cookies {

namespace {

using CookieSoup = velkora::Handle<SoupCookie, soup_cookie_free>;
using DataG = velkora::Handle<GDateTime, g_date_time_unref>;

// One completion for every request: the finish function tells success, the
// pending callback is freed whatever happens.
template <auto Terminar, class Origem>
void iniciar(auto&& pedir, std::function<void(bool)> feito) {
    using Pendente = std::function<void(bool)>;
    // The lambda captures nothing, so it converts to the plain GAsyncReadyCallback the request
    // wants; the completion travels only through the user-data pointer.
    pedir(
        [](GObject* origem, GAsyncResult* r, gpointer p) noexcept {
            // Taking ownership before anything else frees the heap completion on every path,
            // including when it is empty.
            std::unique_ptr<Pendente> pendente(static_cast<Pendente*>(p));
            // The GError out-parameter is null, so the reason for a failure is dropped and only
            // true or false reaches the caller.
            const bool ok = Terminar(reinterpret_cast<Origem*>(origem), r, nullptr);
            // An empty std::function is allowed: the request still runs and nothing is called
            // back.
            if (*pendente) (*pendente)(ok);
        },
        new Pendente(std::move(feito)));
}

WebKitWebsiteDataManager* dados(WebKitWebView* view) {
    return webkit_web_view_get_website_data_manager(view);
}
WebKitCookieManager* gerente(WebKitWebView* view) {
    return webkit_website_data_manager_get_cookie_manager(dados(view));
}

CookieSoup para_soup(const Cookie& c) {
    // A max-age of -1 makes a session cookie; an expiry set below gives it a fixed end instead.
    CookieSoup s(soup_cookie_new(c.nome.c_str(), c.valor.c_str(), c.dominio.c_str(), c.caminho.c_str(), -1));
    if (c.expira) {
        // Only whole seconds since the epoch survive the cast: an expiry 1000.9 s after the epoch
        // becomes 1000.
        auto segundos =
            std::chrono::duration_cast<std::chrono::seconds>(c.expira->time_since_epoch()).count();
        DataG dt(g_date_time_new_from_unix_utc(segundos));
        soup_cookie_set_expires(s.get(), dt.get());
    }
    soup_cookie_set_secure(s.get(), c.seguro);
    soup_cookie_set_http_only(s.get(), c.http_only);
    switch (c.same_site) {
        case Cookie::SameSite::Lax:
            soup_cookie_set_same_site_policy(s.get(), SOUP_SAME_SITE_POLICY_LAX);
            break;
        case Cookie::SameSite::Strict:
            soup_cookie_set_same_site_policy(s.get(), SOUP_SAME_SITE_POLICY_STRICT);
            break;
        // Nenhum leaves the policy as soup_cookie_new made it.
        case Cookie::SameSite::Nenhum: break;
    }
    return s;
}

}  // namespace

void gravar(WebKitWebView* view, const Cookie& cookie, std::function<void(bool)> feito) {
    auto s = para_soup(cookie);
    iniciar<webkit_cookie_manager_add_cookie_finish, WebKitCookieManager>(
        [&](GAsyncReadyCallback cb, gpointer p) {
            webkit_cookie_manager_add_cookie(gerente(view), s.get(), nullptr, cb, p);
        },
        std::move(feito));
}

void apagar(WebKitWebView* view, const Cookie& cookie, std::function<void(bool)> feito) {
    auto s = para_soup(cookie);
    iniciar<webkit_cookie_manager_delete_cookie_finish, WebKitCookieManager>(
        [&](GAsyncReadyCallback cb, gpointer p) {
            webkit_cookie_manager_delete_cookie(gerente(view), s.get(), nullptr, cb, p);
        },
        std::move(feito));
}

void limpar_tudo(WebKitWebView* view, std::function<void(bool)> feito) {
    iniciar<webkit_website_data_manager_clear_finish, WebKitWebsiteDataManager>(
        [&](GAsyncReadyCallback cb, gpointer p) {
            // WEBKIT_WEBSITE_DATA_ALL with a timespan of 0 clears every kind of stored website
            // data, whatever its age, not only cookies.
            webkit_website_data_manager_clear(dados(view), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, cb, p);
        },
        std::move(feito));
}

}  // namespace plataforma::gtk::cookies
