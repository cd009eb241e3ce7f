/*
 * Keeps at most one shared object per C++ type, keyed by type_index under one mutex, so any thread
 * may register or look up.
 */
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace plataforma {

// Typed application state; the first registration of a type wins.
class RegistroEstado {
public:
    template <class T>
    bool registrar(std::shared_ptr<T> valor) {
        std::lock_guard trava(m_mutex);
        return m_itens.try_emplace(std::type_index(typeid(T)), std::move(valor)).second;
    }
    template <class T>
    T* buscar() {
        std::lock_guard trava(m_mutex);
        auto it = m_itens.find(std::type_index(typeid(T)));
        // The key is typeid(T), so a hit was stored as a T; an unregistered type gives nullptr.
        return it == m_itens.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    std::mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_itens;
};

}  // namespace plataforma
