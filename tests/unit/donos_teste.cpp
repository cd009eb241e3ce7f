/*
 * Checks two move-only owners: Descritor, which wraps a file descriptor, and FonteG, which wraps a
 * GLib main-loop source id. Moving one leaves the source empty, and only the last owner releases
 * the resource.
 */
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

#include "base/descritor.hpp"
#include "platform/gtk/gobjeto.hpp"

namespace {

// F_GETFD fails with -1 when the number is not open, which makes it a cheap probe.
bool aberto(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int abrir() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// A second close would hit whatever file took the number since: only the last owner closes.
TEST(Descritor, fecha_uma_vez_com_o_ultimo_dono) {
    const int bruto = abrir();
    ASSERT_GE(bruto, 0);
    velkora::Descritor a(bruto);
    velkora::Descritor b(std::move(a));
    // A moved-from owner tests false.
    EXPECT_FALSE(a);
    {
        velkora::Descritor c;
        c = std::move(b);
        EXPECT_EQ(c.get(), bruto);
    }
    // Closed when c left scope, the last owner.
    EXPECT_FALSE(aberto(bruto));
    // The new descriptor may reuse bruto's number; d and e are built from moved-from owners, so
    // destroying them must leave it open.
    const int outro = abrir();
    ASSERT_GE(outro, 0);
    {
        velkora::Descritor d(std::move(a));
        velkora::Descritor e(std::move(b));
    }
    EXPECT_TRUE(aberto(outro));
    ::close(outro);
}

TEST(Descritor, fechar_diz_se_fechou_e_nada_fica_para_o_dono) {
    const int bruto = abrir();
    ASSERT_GE(bruto, 0);
    velkora::Descritor fd(bruto);
    // fechar reports whether it closed something: true the first time and false afterwards.
    EXPECT_TRUE(fd.fechar());
    EXPECT_FALSE(aberto(bruto));
    EXPECT_FALSE(fd);
    EXPECT_FALSE(fd.fechar());
    // Wrapping -1 yields an empty owner.
    EXPECT_FALSE(velkora::Descritor(-1));
}

// Returning G_SOURCE_CONTINUE keeps the source alive, and the one-hour timeout never fires during
// the test, so only the owner can remove it.
gboolean nunca(gpointer) noexcept { return G_SOURCE_CONTINUE; }

bool existe(guint id) { return g_main_context_find_source_by_id(nullptr, id) != nullptr; }

TEST(FonteG, remove_a_fonte_com_o_ultimo_dono) {
    const guint id = g_timeout_add_seconds(3600, nunca, nullptr);
    {
        plataforma::gtk::FonteG a(id);
        plataforma::gtk::FonteG b(std::move(a));
        // A moved-from FonteG holds id 0.
        EXPECT_EQ(a.get(), 0u);
        plataforma::gtk::FonteG c;
        c = std::move(b);
        EXPECT_TRUE(existe(id));
    }
    // The source is gone from the default context once the last owner is destroyed.
    EXPECT_FALSE(existe(id));
}

}  // namespace
