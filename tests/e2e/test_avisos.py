"""Notices as a signed-in person meets them with the window in the background: the badge,
the desktop notifications with their sound, and one notifier among installed flavours."""
import json
import os

from gi.repository import Gio, GLib

from ambiente import IDENTIFICADOR, Programa, esperar_ate

EMAIL = "demo@velkora.com.br"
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
    return [(n["titulo"], n["corpo"], n["dicas"]) for n in recebidas]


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
            assert n["icone"] == "" and n["acoes"] == []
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
