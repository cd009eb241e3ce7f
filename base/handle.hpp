#pragma once

#include <memory>

namespace velkora {

// The one owner of a C handle: Handle<CURL, curl_easy_cleanup>, Handle<char, g_free>.
// The release function's result, if any, is ignored.
template <class T, auto Liberar>
struct Liberador {
    void operator()(T* p) const noexcept {
        if (p) (void)Liberar(p);
    }
};
template <class T, auto Liberar>
using Handle = std::unique_ptr<T, Liberador<T, Liberar>>;

}  // namespace velkora
