#include "app/run.hpp"

namespace velkora {

bool varrer_oculto(const std::vector<std::string>& args) {
    // Arguments are compared as bytes, so one that is not valid UTF-8 simply
    // does not match and the scan goes on.
    for (const auto& a : args) {
        if (a == "--oculto") return true;
    }
    return false;
}

}  // namespace velkora
