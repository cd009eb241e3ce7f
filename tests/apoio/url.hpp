#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/url.hpp"

namespace teste {

// Parses a URL a test states as valid; a failure is reported and gives an empty URL.
inline plataforma::Url analisar(const std::string& texto) {
    auto u = plataforma::Url::analisar(texto);
    EXPECT_TRUE(u) << texto;
    return u ? *u : plataforma::Url{};
}

}  // namespace teste
