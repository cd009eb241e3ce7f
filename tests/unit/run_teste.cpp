/*
 * Tests three helpers for the program's arguments, one table per helper, each row pairing an input
 * with its expected result. varrer_oculto reports whether an element equals "--oculto" exactly,
 * anywhere in the list. ler_milissegundos accepts only plain decimal digits. argumentos_reinicio
 * drops each exact "--oculto" after the first element. Failures print the row's input, so a broken
 * case can be named without a debugger.
 */
#include "app/run.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velkora {
namespace {

// Matching is byte for byte over a whole element. Case variants, "=" suffixes, surrounding spaces,
// a trailing NUL (the 9-byte string) and a stray non-UTF-8 byte all miss. Invalid bytes in earlier
// elements do not stop the scan. The 1000-element row checks a long list with no match.
TEST(VarrerOculto, so_o_argumento_exato_conta) {
    using V = std::vector<std::string>;
    const struct {
        V args;
        bool oculto;
    } casos[] = {
        {{}, false},
        {{"/app/velkora"}, false},
        {{"/app/velkora", "--oculto"}, true},
        {{"--oculto"}, true},  // the program's own path is scanned too
        {{"/app/velkora", "--oculto", "x", "y"}, true},
        {{"/app/velkora", "a", "b", "--oculto"}, true},
        {{"/app/velkora", "a", "--oculto", "b"}, true},
        {{"/app/velkora", "--oculto", "--oculto"}, true},
        {{"/app/velkora", "--OCULTO"}, false},
        {{"/app/velkora", "--Oculto"}, false},
        {{"/app/velkora", "--oculto=1"}, false},
        {{"/app/velkora", "--oculto="}, false},
        {{"/app/velkora", "-oculto"}, false},
        {{"/app/velkora", "oculto"}, false},
        {{"/app/velkora", " --oculto"}, false},
        {{"/app/velkora", "--oculto "}, false},
        {{"/app/velkora", std::string("--oculto\0", 9)}, false},
        {{"/app/velkora", "--oculto\xff"}, false},
        {{"/app/velkora", "\xff\xfe", "\xc3", "--oculto"}, true},
        {{"/app/velkora", "\x80--oculto"}, false},
        {V(1000, "--outro"), false},
    };
    for (const auto& c : casos) {
        // Each argument is wrapped in brackets so empty or space-padded elements show up in the
        // failure message.
        std::string mostrado;
        for (const auto& a : c.args) mostrado += "[" + a + "]";
        // The message is cut to 80 characters so the 1000-argument row does not flood the log.
        EXPECT_EQ(varrer_oculto(c.args), c.oculto) << mostrado.substr(0, 80);
    }
}

// Only unsigned decimal digits are read. Null, empty text, signs, spaces, units and fractions give
// nullopt. Leading zeros are fine, so "007" is 7. A 23-digit value, beyond any 64-bit integer,
// must also give nullopt rather than a wrapped count.
TEST(LerMilissegundos, so_digitos_inteiros) {
    using std::chrono::milliseconds;
    const struct {
        const char* texto;
        std::optional<milliseconds> ms;
    } casos[] = {
        {nullptr, std::nullopt},    {"", std::nullopt},       {"0", milliseconds(0)},
        {"250", milliseconds(250)}, {"007", milliseconds(7)}, {"-1", std::nullopt},
        {"+5", std::nullopt},       {" 5", std::nullopt},     {"5 ", std::nullopt},
        {"5ms", std::nullopt},      {"1.5", std::nullopt},    {"99999999999999999999999", std::nullopt},
    };
    // A null pointer cannot be streamed into the message, so "(nulo)" is printed for that row.
    for (const auto& c : casos) EXPECT_EQ(ler_milissegundos(c.texto), c.ms) << (c.texto ? c.texto : "(nulo)");
}

// Restart arguments lose every exact "--oculto" after element zero, so the restarted program comes
// back visible. Near-miss spellings pass through unchanged, and element zero is kept even when it
// reads "--oculto".
TEST(ArgumentosReinicio, o_reinicio_volta_visivel) {
    using V = std::vector<std::string>;
    const struct {
        V args;
        V reinicio;
    } casos[] = {
        {{}, {}},
        {{"/app/velkora"}, {"/app/velkora"}},
        {{"/app/velkora", "--oculto"}, {"/app/velkora"}},
        {{"/app/velkora", "--oculto", "--oculto"}, {"/app/velkora"}},
        {{"/app/velkora", "a", "--oculto", "b"}, {"/app/velkora", "a", "b"}},
        {{"/app/velkora", "--oculto=1", "--OCULTO", "-oculto"},
         {"/app/velkora", "--oculto=1", "--OCULTO", "-oculto"}},
        {{"--oculto", "--oculto"}, {"--oculto"}},  // the program's path stays whatever it reads
    };
    for (const auto& c : casos) EXPECT_EQ(argumentos_reinicio(c.args), c.reinicio);
}

}  // namespace
}  // namespace velkora
