"""Downloads in the real program: the XDG download folder, the cleaned and numbered
name, the "baixado" event and the notice while the main window is not in front."""
import json
import os
import stat
import urllib.parse

from gi.repository import GLib

from ambiente import Notificacoes, esperar_ate

BASE = "http://127.0.0.1:18931/"


def preparar(programa):
    """The desktop's download folder is ~/Baixados, with arquivo-con.txt already in it."""
    pasta = os.path.join(programa.casa, "Baixados")
    os.makedirs(pasta)
    with open(os.path.join(pasta, "arquivo-con.txt"), "w") as f:
        f.write("antigo")
    with open(os.path.join(programa.config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Baixados"\n')
    return pasta


def ouvir(programa, servico):
    """Shows a service page that keeps every "baixado" it hears."""
    url = BASE + "p/arquivos"
    assert servico.comando(cmd="roteiro", acao="/p/arquivos", respostas=[{
        "status": 200, "corpo": "<!doctype html><title>Arquivos</title><p>Arquivos</p>",
        "cabecalhos": {"Content-Type": "text/html; charset=utf-8"}}])["ok"]
    try:
        programa.avaliar("location.href = %s; return 1" % json.dumps(url))
    except GLib.Error:
        pass
    programa.esperar_js("location.href === %s && document.readyState === 'complete'" % json.dumps(url))
    programa.avaliar("window.__baixados = [];"
                     "await window.__VELKORA__.listen('baixado', function (e) { window.__baixados.push(e.payload); });"
                     "return 1")


def baixar(programa, caminho):
    """Clicks a download link of the page and waits for what the page hears of it."""
    antes = programa.avaliar("return window.__baixados.length")
    programa.avaliar("var a = document.createElement('a'); a.href = %s; a.download = '';"
                     "document.body.appendChild(a); a.click(); return 1" % json.dumps(caminho))
    programa.esperar_js("window.__baixados.length > %d" % antes, 20)
    return programa.avaliar("return window.__baixados[%d]" % antes)


def test_download_limpo_numerado_e_avisado(programa, servico):
    pasta = preparar(programa)
    notificacoes = Notificacoes(programa.tela)
    try:
        programa.iniciar()
        ouvir(programa, servico)

        # In front: the page hears it, no notice.
        programa.focar(True)
        esperar_ate(lambda: programa.janela()["foco"], o_que="a janela em foco")
        destino = os.path.join(pasta, "arquivo-con (2).txt")
        assert baixar(programa, "/baixar/con.txt?tamanho=3000") == {
            "caminho": destino, "nome": "arquivo-con (2).txt", "ok": True}
        with open(destino, "rb") as f:
            assert f.read() == (b"velkora-" * 375)[:3000]
        with open(os.path.join(pasta, "arquivo-con.txt")) as f:
            assert f.read() == "antigo"

        # Hidden: the notice says where the file is.
        programa.fechar_janela()
        esperar_ate(lambda: programa.janela()["visivel"] is False, o_que="a janela escondida")
        assert baixar(programa, "/baixar/con.txt")["nome"] == "arquivo-con (3).txt"
        concluidos = esperar_ate(lambda: [n for n in notificacoes.todas() if n["titulo"] == "Download concluído"],
                                 o_que="o aviso do download")
        assert [n["corpo"] for n in concluidos] == ["arquivo-con (3).txt está na pasta Downloads."]
        assert "sound-name" not in concluidos[0]["dicas"]
    finally:
        notificacoes.fechar()


def test_download_interrompido_nao_deixa_arquivo(programa, servico):
    pasta = preparar(programa)
    notificacoes = Notificacoes(programa.tela)
    try:
        programa.iniciar("--oculto")
        ouvir(programa, servico)
        evento = baixar(programa, "/baixar/parcial.bin?tamanho=8000000&corte=2000000")
        assert evento == {"caminho": "", "nome": "", "ok": False}
        falhas = esperar_ate(lambda: [n for n in notificacoes.todas() if n["titulo"] == "O download não terminou"],
                             o_que="o aviso da falha")
        assert [n["corpo"] for n in falhas] == ["Tente baixar de novo."]
        assert sorted(os.listdir(pasta)) == ["arquivo-con.txt"]
    finally:
        notificacoes.fechar()


def test_nomes_longos_cabem_e_sem_nome_e_arquivo(programa, servico):
    pasta = preparar(programa)
    programa.iniciar("--oculto")
    ouvir(programa, servico)
    # Cut to 238 bytes where a character ends: room for " (999)" and WebKit's ".wkdownload".
    # The cut takes the stem and leaves the last extension, never the one before it.
    desktop_pdf = "漢" * 172 + ".desktop.pdf"
    for sugerido, nome in (("漢" * 180, "漢" * 79), ("😀" * 90, "😀" * 59), ("", "arquivo"),
                           (desktop_pdf, "漢" * 78 + ".pdf")):
        evento = baixar(programa, "/baixar/" + urllib.parse.quote(sugerido) + "?tamanho=100")
        assert evento == {"caminho": os.path.join(pasta, nome), "nome": nome, "ok": True}, sugerido
        with open(os.path.join(pasta, nome), "rb") as f:
            assert f.read() == (b"velkora-" * 13)[:100]
    assert sorted(os.listdir(pasta)) == sorted(["arquivo-con.txt", "arquivo", "漢" * 79, "😀" * 59,
                                                "漢" * 78 + ".pdf"])


def test_o_que_esta_no_nome_temporario_fica_intocado(programa, servico):
    """A link or a FIFO at "<name>.wkdownload" takes the name: WebKit would write through the link
    and delete the FIFO. Each download lands numbered, as a regular file with its bytes."""
    pasta = preparar(programa)
    alvo = os.path.join(programa.casa, "alvo.txt")
    with open(alvo, "w") as f:
        f.write("intacto")
    os.symlink(alvo, os.path.join(pasta, "a.txt.wkdownload"))
    fifo = os.path.join(pasta, "b.bin.wkdownload")
    os.mkfifo(fifo)
    programa.iniciar("--oculto")
    ouvir(programa, servico)
    for sugerido, nome in (("a.txt", "a (2).txt"), ("b.bin", "b (2).bin")):
        destino = os.path.join(pasta, nome)
        assert baixar(programa, "/baixar/%s?tamanho=300" % sugerido) == {"caminho": destino, "nome": nome,
                                                                           "ok": True}
        assert stat.S_ISREG(os.lstat(destino).st_mode)
        with open(destino, "rb") as f:
            assert f.read() == (b"velkora-" * 38)[:300]
    with open(alvo) as f:
        assert f.read() == "intacto"
    assert os.readlink(os.path.join(pasta, "a.txt.wkdownload")) == alvo
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    assert not os.path.lexists(os.path.join(pasta, "a.txt")) and not os.path.lexists(os.path.join(pasta, "b.bin"))
