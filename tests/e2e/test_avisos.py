"""Notices as a signed-in person meets them with the window in the background: the badge,
the desktop notifications with their sound, and one notifier among installed flavours."""
import json
import os
import shutil

import pytest

from gi.repository import Gio, GLib

from ambiente import IDENTIFICADOR, Notificacoes, Programa, esperar_ate

EMAIL = "demo@velkora.com.br"
SENHA = "velkora123"
TOKEN = "1700000000_7_0123456789abcdef0123456789abcdef"
IDENTIFICADOR_PAINEL = "br.com.velkora.teste.painel"
SOM = {"sound-name": "message-new-instant"}
# The first cycle at once; the next ones come from wake-ups (focus events).
INICIO_JA = {"VELKORA_TESTE_AVISOS_INICIO_MS": "0"}


def resposta(agora, chamadas=(), novos=(), total=0, mensagens=(), cursor=10, nao_lidas=0):
    return {"ok": True, "agora": agora, "chamadas": list(chamadas),
            "ntf": {"total": total, "novos": list(novos)},
            "chat": {"naoLidas": nao_lidas, "cursor": cursor, "novas": list(mensagens)}}


PRIMEIRA = resposta("2026-12-16 10:00:00", chamadas=[{"codigo": "sala-1", "de": "Ana", "titulo": "Pauta"}],
                    novos=[{"id": 1, "titulo": "Antiga", "texto": "x", "autor": "Bia"}], total=2,
                    mensagens=[{"id": 1, "nome": "Caio", "previa": "Antes"}], nao_lidas=1)
SEGUNDA = resposta("2026-12-16 10:00:30", chamadas=[{"codigo": "sala-9", "de": "Dora", "titulo": "Reunião de pauta"}],
                   novos=[{"id": 7, "titulo": "Post aprovado", "texto": "A arte de sexta foi aprovada.", "autor": "Bia"}],
                   total=3, mensagens=[{"id": 5, "nome": "Caio", "previa": "Viu o roteiro?"}], cursor=11, nao_lidas=2)
TERCEIRA = dict(SEGUNDA, agora="2026-12-16 10:01:00",
                ntf={"total": 4, "novos": SEGUNDA["ntf"]["novos"] + [{"id": 8, "titulo": "Novo comentário",
                                                                      "texto": "Ficou ótimo!", "autor": "Eli"}]})
AVISOS_DA_SEGUNDA = [
    ("Dora está chamando você", "Reunião de pauta", SOM),
    ("Post aprovado", "A arte de sexta foi aprovada.", SOM),
    ("Caio", "Viu o roteiro?", SOM),
]
AVISO_DA_TERCEIRA = ("Novo comentário", "Ficou ótimo!", SOM)


def resumo(recebidas):
    """Title, body and sound; the identity hints every notice carries are checked on their own."""
    return [(n["titulo"], n["corpo"], {k: v for k, v in n["dicas"].items() if k == "sound-name"})
            for n in recebidas]


def pedidos_avisos(servico):
    return [r for r in servico.pedidos() if r["acao"] == "avisos"]


def iniciar_logado(programa, servico):
    servico.comando(cmd="sessao", token=TOKEN, email=EMAIL)
    programa.escrever_sessao(TOKEN)
    programa.iniciar("--oculto", **INICIO_JA)


def atualizacoes(emblema, programa):
    return emblema.todos(programa.identificador + ".desktop")


def acordar_e_esperar_ciclo(programa, emblema):
    """Wakes the loop with a focus event on the hidden window; the cycle's badge update is the sign it ran."""
    antes = len(atualizacoes(emblema, programa))
    programa.focar(True)
    esperar_ate(lambda: len(atualizacoes(emblema, programa)) > antes, 20, o_que="mais um ciclo de avisos")


def tres_avisos(programa, servico, emblema, notificacoes, resposta_do_ciclo):
    """Runs one more cycle with this answer and returns the three notices the server got."""
    servico.comando(cmd="avisos", resposta=resposta_do_ciclo)
    acordar_e_esperar_ciclo(programa, emblema)
    return esperar_ate(lambda: len(notificacoes.todas()) >= 3 and notificacoes.todas(), 20, o_que="os três avisos")


def dono(tela, nome):
    return tela.conexao.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetNameOwner", GLib.Variant("(s)", (nome,)), None, Gio.DBusCallFlags.NONE,
                                  5000, None).unpack()[0]


def test_cliente_oculto_mostra_a_contagem_e_avisa_so_o_que_e_novo(tela, binario, servico, notificacoes, emblema):
    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    p = Programa(tela, binario)
    try:
        iniciar_logado(p, servico)
        assert p.janela()["visivel"] is False

        # The first answer: the badge at once, nothing posted.
        esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema")
        primeira = atualizacoes(emblema, p)[0]
        assert (primeira["count"], primeira["count-visible"]) == (3, True)
        assert primeira["app"] == "application://" + IDENTIFICADOR + ".desktop"

        # The second answer: the call, the news item and the chat message, each with the sound.
        servico.comando(cmd="avisos", resposta=SEGUNDA)
        acordar_e_esperar_ciclo(p, emblema)
        esperar_ate(lambda: len(notificacoes.todas()) >= 3, 20, o_que="os três avisos")
        assert resumo(notificacoes.todas()) == AVISOS_DA_SEGUNDA
        for n in notificacoes.todas():
            assert n["app"] == "Velkora Tandrel"
            assert n["acoes"] == []
            assert n["dicas"]["desktop-entry"] == IDENTIFICADOR
        assert atualizacoes(emblema, p)[-1]["count"] == 5
        consultas = [dict(r["consulta_pares"]) for r in pedidos_avisos(servico)]
        assert (consultas[0]["ntf"], consultas[0]["chat"]) == ("", "")
        assert (consultas[1]["ntf"], consultas[1]["chat"]) == (PRIMEIRA["agora"], "10")

        # The same answer again posts nothing; the next new item is the only one after it.
        acordar_e_esperar_ciclo(p, emblema)
        servico.comando(cmd="avisos", resposta=TERCEIRA)
        acordar_e_esperar_ciclo(p, emblema)
        esperar_ate(lambda: len(notificacoes.todas()) >= 4, 20, o_que="o aviso da terceira resposta")
        assert resumo(notificacoes.todas()) == AVISOS_DA_SEGUNDA + [AVISO_DA_TERCEIRA]
        assert atualizacoes(emblema, p)[-1]["count"] == 6
        assert len(pedidos_avisos(servico)) == 4

        with open(os.path.join(os.path.dirname(p.pasta_dados), "velkora-avisos.json")) as f:
            registro = f.read()
        assert json.loads(registro)["app"] == "tandrel" and "\n" not in registro and " " not in registro
    finally:
        p.terminar()


def test_sessao_encerrada_tira_o_emblema(tela, binario, servico, emblema):
    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    p = Programa(tela, binario)
    try:
        iniciar_logado(p, servico)
        esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema")

        # The service forgets the session: the badge goes and the entry page says why.
        servico.comando(cmd="limpar")
        servico.comando(cmd="avisos", resposta=None)
        servico.comando(cmd="roteiro", acao="avisos", respostas=[{"status": 401, "corpo": None}])
        servico.comando(cmd="roteiro", acao="eu", respostas=[{"status": 401, "corpo": None}])
        acordar_e_esperar_ciclo(p, emblema)
        ultima = atualizacoes(emblema, p)[-1]
        assert (ultima["count"], ultima["count-visible"]) == (0, False)
        esperar_ate(lambda: p.janela()["url"] == "velkora://localhost/index.html?motivo=expirou", 20,
                    o_que="a entrada com expirou")
        assert not os.path.exists(os.path.join(p.pasta_dados, "sessao"))
    finally:
        p.terminar()


def test_dica_da_bandeja_leva_a_contagem(tela, binario, servico, emblema, bandeja):
    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    p = Programa(tela, binario)
    try:
        iniciar_logado(p, servico)
        bandeja.esperar_registro()
        esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema")
        # Read from the item: the first count may come before the host listens for NewToolTip.
        esperar_ate(lambda: bandeja.dica() == "Velkora Tandrel · 3 novidades", 20, o_que="a dica com a contagem")
    finally:
        p.terminar()


def test_dois_sabores_ao_mesmo_tempo_avisam_por_um_so(tela, binario, binario_painel, servico, notificacoes,
                                                      emblema):
    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    tandrel = Programa(tela, binario)
    # Both installed flavours share the user's data folder, so the parent of their own.
    painel = Programa(tela, binario_painel, casa=tandrel.casa, identificador=IDENTIFICADOR_PAINEL)
    try:
        iniciar_logado(tandrel, servico)
        iniciar_logado(painel, servico)
        for p in (tandrel, painel):
            esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema de " + p.identificador)

        servico.comando(cmd="avisos", resposta=SEGUNDA)
        for p in (tandrel, painel):
            acordar_e_esperar_ciclo(p, emblema)
        esperar_ate(lambda: len(notificacoes.todas()) >= 3, 20, o_que="os três avisos")

        servico.comando(cmd="avisos", resposta=TERCEIRA)
        for p in (tandrel, painel):
            acordar_e_esperar_ciclo(p, emblema)
        esperar_ate(lambda: len(notificacoes.todas()) >= 4, 20, o_que="o aviso da terceira resposta")

        # Every flavour shows its count; only the one of higher priority posts.
        assert resumo(notificacoes.todas()) == AVISOS_DA_SEGUNDA + [AVISO_DA_TERCEIRA]
        assert {n["remetente"] for n in notificacoes.todas()} == {dono(tela, IDENTIFICADOR_PAINEL)}
        for p in (tandrel, painel):
            assert atualizacoes(emblema, p)[-1]["count"] == 6
        with open(os.path.join(os.path.dirname(tandrel.pasta_dados), "velkora-avisos.json")) as f:
            assert json.load(f)["app"] == "painel"
    finally:
        painel.terminar()
        tandrel.terminar()


def test_o_que_for_plantado_no_arquivo_do_avisador_nao_para_os_avisos(tela, binario, servico, emblema):
    """What another process of the user may leave at the shared names: the loop goes on, the
    process does not swell, and nothing is written through a link."""
    def fifo(pasta):
        os.mkfifo(os.path.join(pasta, "velkora-avisos.json"))

    def zero(pasta):
        os.symlink("/dev/zero", os.path.join(pasta, "velkora-avisos.json"))

    def pasta_no_lugar(pasta):
        os.mkdir(os.path.join(pasta, "velkora-avisos.json"))

    def link_no_temporario(pasta):
        with open(os.path.join(pasta, "alvo"), "w") as f:
            f.write("de outra pessoa")
        os.symlink(os.path.join(pasta, "alvo"), os.path.join(pasta, "velkora-avisos.tandrel.tmp"))

    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    for plantar in (fifo, zero, pasta_no_lugar, link_no_temporario):
        p = Programa(tela, binario)
        pasta = os.path.dirname(p.pasta_dados)
        os.makedirs(pasta, exist_ok=True)
        plantar(pasta)
        try:
            iniciar_logado(p, servico)
            esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema com " + plantar.__name__)
            acordar_e_esperar_ciclo(p, emblema)
            arquivo = os.path.join(pasta, "velkora-avisos.json")
            if plantar is pasta_no_lugar:
                assert os.path.isdir(arquivo)
            else:
                assert not os.path.islink(arquivo), plantar.__name__
                with open(arquivo) as f:
                    assert json.load(f)["app"] == "tandrel"
            with open("/proc/%d/status" % p.proc.pid) as f:
                rss = next(int(linha.split()[1]) for linha in f if linha.startswith("VmRSS:"))
            assert rss < 1024 * 1024, plantar.__name__  # kB: far from the gigabytes /dev/zero gave
            if plantar is link_no_temporario:
                with open(os.path.join(pasta, "alvo")) as f:
                    assert f.read() == "de outra pessoa"
        finally:
            p.terminar()


MARCADA = resposta("2026-12-16 10:00:30",
                   chamadas=[{"codigo": "sala-m", "de": "Ana", "titulo": "<b>R&D</b> <a href='https://x.test/'>sala</a>"}],
                   novos=[{"id": 70, "titulo": "Post", "texto": "<img src='file:///etc/passwd'/> P&D", "autor": "Bia"}],
                   mensagens=[{"id": 50, "nome": "Caio", "previa": "<i>oi</i> & tchau"}], cursor=11)
CORPOS_MARCADOS = ["<b>R&D</b> <a href='https://x.test/'>sala</a>", "<img src='file:///etc/passwd'/> P&D",
                   "<i>oi</i> & tchau"]


ESCAPADOS = ["&lt;b&gt;R&amp;D&lt;/b&gt; &lt;a href=&apos;https://x.test/&apos;&gt;sala&lt;/a&gt;",
             "&lt;img src=&apos;file:///etc/passwd&apos;/&gt; P&amp;D", "&lt;i&gt;oi&lt;/i&gt; &amp; tchau"]


@pytest.mark.parametrize("capacidades, corpos", [
    (("body", "body-markup", "sound"), ESCAPADOS),
    (("body", "sound"), CORPOS_MARCADOS),
    # Past the client's wait: what the server reads is unknown, so the bodies go escaped.
    (("--atraso=7", "body", "body-markup", "sound"), ESCAPADOS),
], ids=["com-markup", "sem-markup", "resposta-tardia"])
def test_avisos_chegam_como_texto_e_com_a_identidade_do_app(tela, binario, servico, emblema, capacidades, corpos):
    """Calls, news and chats with markup in their text: escaped for a server that reads markup in
    bodies, unchanged for one that does not. Every notice names the desktop entry and carries the
    app's icon (the compiled-in image here: this home has no installed icon)."""
    notificacoes = Notificacoes(tela, capacidades)
    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    p = Programa(tela, binario)
    try:
        iniciar_logado(p, servico)
        esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema")
        recebidas = tres_avisos(p, servico, emblema, notificacoes, MARCADA)
        assert [n["corpo"] for n in recebidas] == corpos
        assert recebidas[0]["titulo"] == "Ana está chamando você"
        for n in recebidas:
            assert n["dicas"]["desktop-entry"] == IDENTIFICADOR
            assert n["icone"] == ""
            largura, altura, passo, alfa, bits, canais, pixels = n["dicas"]["image-data"]
            assert (largura, altura, passo, alfa, bits, canais) == (48, 48, 48 * 4, True, 8, 4)
            assert len(pixels) == 48 * 48 * 4
        # The server is asked what it can do once, not per notice.
        assert notificacoes.pedidos_capacidades() == 1
    finally:
        p.terminar()
        notificacoes.fechar()


# The same marked-up texts as new notices of a later cycle.
MARCADA_DE_NOVO = resposta("2026-12-16 10:01:00",
                           chamadas=[dict(MARCADA["chamadas"][0], codigo="sala-n")],
                           novos=[dict(MARCADA["ntf"]["novos"][0], id=71)],
                           mensagens=[dict(MARCADA["chat"]["novas"][0], id=51)], cursor=12)


def test_outro_servidor_de_avisos_e_perguntado_de_novo(tela, binario, servico, emblema):
    """A server that reads no markup gets the texts as they are; when another one that reads markup
    takes its place (the desktop restarted), it is asked what it reads and gets them escaped."""
    sem_markup = Notificacoes(tela, ("body", "sound"))
    com_markup = None
    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    p = Programa(tela, binario)
    try:
        iniciar_logado(p, servico)
        esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema")
        assert [n["corpo"] for n in tres_avisos(p, servico, emblema, sem_markup, MARCADA)] == CORPOS_MARCADOS

        sem_markup.fechar()
        com_markup = Notificacoes(tela, ("body", "body-markup", "sound"))
        assert [n["corpo"] for n in tres_avisos(p, servico, emblema, com_markup, MARCADA_DE_NOVO)] == ESCAPADOS
        assert com_markup.pedidos_capacidades() == 1
    finally:
        p.terminar()
        sem_markup.fechar()
        if com_markup:
            com_markup.fechar()


def test_avisos_com_icone_instalado_usam_o_nome(tela, binario, servico, emblema, notificacoes):
    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    p = Programa(tela, binario)
    instalar_icone(p)
    try:
        iniciar_logado(p, servico)
        esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema")
        for n in tres_avisos(p, servico, emblema, notificacoes, SEGUNDA):
            assert n["icone"] == IDENTIFICADOR
            assert "image-data" not in n["dicas"]
            assert n["dicas"]["desktop-entry"] == IDENTIFICADOR
    finally:
        p.terminar()


def instalar_icone(programa):
    """The app's icon in the user's icon theme, as an install for the user puts it."""
    raiz = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    pasta = os.path.join(programa.dados, "icons", "hicolor", "48x48", "apps")
    os.makedirs(pasta, exist_ok=True)
    shutil.copy(os.path.join(raiz, "icons", "tandrel", "48x48.png"), os.path.join(pasta, IDENTIFICADOR + ".png"))


def test_resposta_que_chega_depois_de_sair_da_conta_nao_vale(tela, binario, servico, emblema, notificacoes,
                                                             bandeja):
    """The service holds an answer with new notices while the person signs out: when it comes,
    it sets no badge and no tooltip and posts nothing for the account that left."""
    servico.comando(cmd="avisos", resposta=PRIMEIRA)
    p = Programa(tela, binario)
    try:
        iniciar_logado(p, servico)
        bandeja.esperar_registro()
        esperar_ate(lambda: atualizacoes(emblema, p), 20, o_que="o emblema")
        esperar_ate(lambda: bandeja.dica() == "Velkora Tandrel · 3 novidades", 20, o_que="a dica com a contagem")

        servico.comando(cmd="roteiro", acao="avisos", respostas=[{"status": 200, "corpo": SEGUNDA, "segurar": True}])
        antes = len(pedidos_avisos(servico))
        p.focar(True)
        esperar_ate(lambda: len(pedidos_avisos(servico)) > antes, 20, o_que="o pedido retido")

        # Signing out from the tray: the badge and the tooltip go back.
        bandeja.clicar("Sair da conta")
        esperar_ate(lambda: p.janela()["url"].startswith("velkora://localhost/index.html?motivo=saiu"), 20,
                    o_que="a entrada depois de sair")
        esperar_ate(lambda: atualizacoes(emblema, p)[-1]["count-visible"] is False, 20, o_que="o emblema apagado")
        esperar_ate(lambda: bandeja.dica() == "Velkora Tandrel", 20, o_que="a dica sem contagem")
        depois_de_sair = len(atualizacoes(emblema, p))

        # The next session's answers differ from the held one (count 3, not 5); signing in again
        # wakes the loop, whose next cycle comes only after the held one has ended.
        servico.comando(cmd="avisos", resposta=PRIMEIRA)
        servico.comando(cmd="soltar")
        p.esperar_js("document.body.className === 'e-login'")
        p.avaliar("document.getElementById('email').value = %s; document.getElementById('senha').value = %s;"
                  "document.getElementById('entrar').click(); return 1" % (json.dumps(EMAIL), json.dumps(SENHA)))
        esperar_ate(lambda: any(a["count"] == 3 for a in atualizacoes(emblema, p)[depois_de_sair:]), 30,
                    o_que="a contagem da sessão nova")
        assert [a["count"] for a in atualizacoes(emblema, p)[depois_de_sair:]][:1] == [3]
        assert notificacoes.todas() == []
    finally:
        p.terminar()
