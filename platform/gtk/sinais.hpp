#pragma once

#include <glib-object.h>

#include <list>
#include <type_traits>
#include <utility>

namespace plataforma::gtk {

namespace detalhe {

template <class F, class R, class... A>
R trampolim(A... a, gpointer dados) noexcept {
    return (*static_cast<F*>(dados))(a...);
}

template <class F, class M>
struct Sinal;
template <class F, class C, class R, class... A>
struct Sinal<F, R (C::*)(A...) const> {
    static constexpr auto chamar = &trampolim<F, R, A...>;
};
template <class F, class C, class R, class... A>
struct Sinal<F, R (C::*)(A...) const noexcept> {
    static constexpr auto chamar = &trampolim<F, R, A...>;
};
template <class F, class C, class R, class... A>
struct Sinal<F, R (C::*)(A...)> {
    static constexpr auto chamar = &trampolim<F, R, A...>;
};
template <class F, class C, class R, class... A>
struct Sinal<F, R (C::*)(A...) noexcept> {
    static constexpr auto chamar = &trampolim<F, R, A...>;
};

}  // namespace detalhe

// Connects a handler, captures and all, to a signal. The handler takes the signal's
// own parameters without the user data; exceptions never leave it (the trampoline
// is noexcept). It lives on the heap until the connection ends, when the closure's
// destroy notify frees it.
template <class F>
gulong conectar(gpointer objeto, const char* sinal, F fn) {
    using Fn = std::decay_t<F>;
    auto* caixa = new Fn(std::move(fn));
    return g_signal_connect_data(
        objeto, sinal, G_CALLBACK((detalhe::Sinal<Fn, decltype(&Fn::operator())>::chamar)), caixa,
        [](gpointer p, GClosure*) noexcept { delete static_cast<Fn*>(p); }, GConnectFlags{});
}

// The connections a C++ receiver holds on objects that may outlive it. They end
// with the receiver (or at desconectar), so no handler reaches a receiver that is
// gone. The objects are held weakly: one already finalised has nothing to end.
class Conexoes {
public:
    Conexoes() = default;
    Conexoes(const Conexoes&) = delete;
    Conexoes& operator=(const Conexoes&) = delete;
    ~Conexoes() { desconectar(); }

    template <class F>
    void conectar(gpointer objeto, const char* sinal, F fn) {
        gulong id = gtk::conectar(objeto, sinal, std::move(fn));
        // GWeakRef must stay where it was initialised: the list never moves its items.
        auto& item = m_itens.emplace_back();
        g_weak_ref_init(&item.objeto, objeto);
        item.id = id;
    }

    void desconectar() {
        for (auto& item : m_itens) {
            if (auto* objeto = static_cast<GObject*>(g_weak_ref_get(&item.objeto))) {
                if (g_signal_handler_is_connected(objeto, item.id))
                    g_signal_handler_disconnect(objeto, item.id);
                g_object_unref(objeto);
            }
        }
        m_itens.clear();
    }

private:
    struct Item {
        Item() = default;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;
        ~Item() { g_weak_ref_clear(&objeto); }
        GWeakRef objeto{};
        gulong id = 0;
    };
    std::list<Item> m_itens;
};

}  // namespace plataforma::gtk
