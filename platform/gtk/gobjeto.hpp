#pragma once

#include <glib-object.h>

#include <string>
#include <utility>

#include "base/handle.hpp"

namespace plataforma::gtk {

// How a type counts its references: a GObject by default; a boxed type names its own pair
// (Contagem<WebKitScriptMessageReply, webkit_script_message_reply_ref, webkit_script_message_reply_unref>).
template <class T, auto Referenciar = nullptr, auto Liberar = nullptr>
struct Contagem {
    static T* ref(T* p) { return Referenciar(p); }
    static void unref(T* p) { Liberar(p); }
};
template <class T>
struct Contagem<T, nullptr, nullptr> {
    static T* ref(T* p) { return static_cast<T*>(g_object_ref(p)); }
    static void unref(T* p) { g_object_unref(p); }
};

// Owns one reference of a GObject, or of a boxed type with its own counting.
template <class T, class C = Contagem<T>>
class Ref {
public:
    Ref() = default;
    // Takes a reference the caller already owns.
    static Ref tomar(T* p) {
        Ref r;
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static Ref compartilhar(T* p) { return tomar(p ? C::ref(p) : nullptr); }
    Ref(const Ref& o) : m_p(o.m_p ? C::ref(o.m_p) : nullptr) {}
    Ref(Ref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    Ref& operator=(Ref o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~Ref() {
        if (m_p) C::unref(m_p);
    }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Owns one GLib source by its id: the source is removed with its owner. A source that
// ends itself (returns G_SOURCE_REMOVE) must not be held here.
class FonteG {
public:
    FonteG() = default;
    explicit FonteG(guint id) noexcept : m_id(id) {}
    FonteG(FonteG&& o) noexcept : m_id(std::exchange(o.m_id, 0)) {}
    FonteG& operator=(FonteG o) noexcept {
        std::swap(m_id, o.m_id);
        return *this;
    }
    ~FonteG() {
        if (m_id) g_source_remove(m_id);
    }
    guint get() const { return m_id; }

private:
    guint m_id = 0;
};

using TextoG = velkora::Handle<char, g_free>;
using ErroG = velkora::Handle<GError, g_error_free>;
using BytesG = velkora::Handle<GBytes, g_bytes_unref>;
using VarianteG = velkora::Handle<GVariant, g_variant_unref>;

inline std::string texto_ou_vazio(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace plataforma::gtk
