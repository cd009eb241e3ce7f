/*
 * Tests corpo_notificacao, which prepares a notification body for the bus, either as plain text or
 * as markup.
 */
#include "platform/notificacao.hpp"

#include <string>

#include <gtest/gtest.h>

namespace plataforma {
namespace {

// In both modes invalid UTF-8 bytes and NUL become the replacement character U+FFFD. Only with
// markup are &, <, >, double and single quotes turned into entities, every & included. An already
// escaped &amp; is escaped again, and tags show as text.
TEST(CorpoNotificacao, texto_chega_como_texto) {
    const struct {
        std::string corpo;
        std::string sem_markup;
        std::string com_markup;
    } casos[] = {
        {"", "", ""},
        {"Viu o roteiro?", "Viu o roteiro?", "Viu o roteiro?"},
        {"R&D", "R&D", "R&amp;D"},
        {"<b>oi</b>", "<b>oi</b>", "&lt;b&gt;oi&lt;/b&gt;"},
        {"<a href=\"https://x.test/\">clique</a>", "<a href=\"https://x.test/\">clique</a>",
         "&lt;a href=&quot;https://x.test/&quot;&gt;clique&lt;/a&gt;"},
        {"<img src='file:///etc/passwd'/>", "<img src='file:///etc/passwd'/>",
         "&lt;img src=&apos;file:///etc/passwd&apos;/&gt;"},
        {"&amp; já escapado", "&amp; já escapado", "&amp;amp; já escapado"},
        {"Relatório · ação", "Relatório · ação", "Relatório · ação"},
        {"a\xff<b", "a\xef\xbf\xbd<b", "a\xef\xbf\xbd&lt;b"},
        {std::string("a\0b", 3),
         "a\xef\xbf\xbd"
         "b",
         "a\xef\xbf\xbd"
         "b"},  // the bus carries no NUL
    };
    for (const auto& c : casos) {
        EXPECT_EQ(corpo_notificacao(c.corpo, false), c.sem_markup) << c.corpo;
        EXPECT_EQ(corpo_notificacao(c.corpo, true), c.com_markup) << c.corpo;
    }
}

}  // namespace
}  // namespace plataforma
