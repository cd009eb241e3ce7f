"""Start-up as a person meets it: hidden starts, second launches, saved geometry."""
import json
import os
import stat
import subprocess

import pytest

from ambiente import IDENTIFICADOR, Notificacoes, Programa, esperar_ate

PERFIL_SEM_SEGUNDO_PLANO = json.dumps({"prefs": {"segundo_plano": False}})


def test_oculto_cria_main_invisivel(programa):
    programa.iniciar("--outro", "--oculto", "x")
    main = programa.janela()
    assert main is not None and main["visivel"] is False
    assert main["titulo"] == "Velkora Tandrel"
    assert main["url"].startswith("velkora://localhost/index.html")


def test_flag_em_outra_forma_mostra_a_janela(programa):
    programa.iniciar("--OCULTO", "--oculto=1", "-oculto", "oculto")
    assert programa.janela()["visivel"] is True


def test_segunda_instancia_so_traz_a_janela(programa):
    programa.iniciar("--oculto")
    for args in ((), ("--oculto",)):
        codigo, saida, segundos = programa.rodar(*args)
        assert codigo == 0, saida
        assert segundos < 10
    assert programa.proc.poll() is None
    janelas = programa.janelas()
    assert [j["rotulo"] for j in janelas] == ["main"]
    assert janelas[0]["visivel"] is True


def test_geometria_volta_sem_mudar_visibilidade(tela, binario):
    p = Programa(tela, binario)
    p.escrever_perfil(PERFIL_SEM_SEGUNDO_PLANO)
    p.iniciar()
    inicial = p.janela()
    xid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(p.proc.pid)],
                         env=p.ambiente(), capture_output=True, text=True, timeout=10).stdout.split()[0]
    subprocess.run(["xdotool", "windowsize", xid, "1100", "700", "windowmove", xid, "37", "52"], env=p.ambiente(),
                   check=True, timeout=10)

    def geometria(j):
        return (j["largura"], j["altura"], j["x"], j["y"])
    movida = esperar_ate(lambda: (lambda g: g if g[0] != inicial["largura"] and g[2] != inicial["x"] else None)(
        geometria(p.janela())), o_que="a nova geometria")
    p.fechar_janela()
    assert p.esperar_fim() == 0
    with open(os.path.join(p.pasta_config, ".window-state.json")) as f:
        assert json.load(f)["main"]["largura"] == movida[0]

    p.iniciar("--oculto")
    main = p.janela()
    assert geometria(main) == movida
    assert main["visivel"] is False
    p.terminar()


def test_pasta_indeterminada_encerra_com_mensagem(programa):
    codigo, saida, _ = programa.rodar(XDG_CONFIG_HOME="relativa/config")
    assert codigo != 0
    assert saida.startswith("erro ao iniciar o app da Velkora: ")


def test_entrada_de_inicio_com_o_sistema(programa):
    programa.iniciar("--oculto")
    arquivo = os.path.join(programa.config, "autostart", IDENTIFICADOR + ".desktop")
    assert programa.inicio_automatico(True) is True
    with open(arquivo) as f:
        linhas = dict(l.split("=", 1) for l in f.read().splitlines() if "=" in l)
    assert linhas["Name"] == "Velkora Tandrel"
    assert linhas["Exec"] == '"%s" "--oculto"' % os.path.realpath(programa.binario)
    assert programa.inicio_automatico(False) is False
    assert not os.path.exists(arquivo)


def test_fechar_com_segundo_plano_avisa_uma_vez(programa):
    notificacoes = Notificacoes(programa.tela)
    try:
        programa.iniciar()
        programa.fechar_janela()
        esperar_ate(lambda: programa.janela()["visivel"] is False, o_que="a janela escondida")
        aviso = esperar_ate(notificacoes.todas, o_que="o aviso")
        assert [(n["titulo"], n["corpo"]) for n in aviso] == [(
            "Velkora Tandrel continua aberto",
            "Os avisos seguem chegando. Para abrir de novo, clique no ícone da bandeja ou abra o app de novo.")]
        assert "sound-name" not in aviso[0]["dicas"]
        with open(os.path.join(programa.pasta_config, "perfil.json")) as f:
            assert json.load(f)["avisou_bandeja"] is True

        # The second close only hides again; a second launch brings the window back.
        assert programa.rodar()[0] == 0
        esperar_ate(lambda: programa.janela()["visivel"], o_que="a janela de volta")
        programa.fechar_janela()
        esperar_ate(lambda: programa.janela()["visivel"] is False, o_que="a janela escondida")
        assert programa.proc.poll() is None
        assert len(notificacoes.todas()) == 1
    finally:
        notificacoes.fechar()


def test_perfil_ilegivel_fica_guardado_na_primeira_gravacao(programa):
    """A profile with one bad field reads as the defaults; the first save keeps the old bytes
    beside it, private, and says so once."""
    ruim = '{"zoom": "grande", "prefs": {"notificacoes": false}, "ultimo_email": "ana@exemplo.com"}'
    programa.escrever_perfil(ruim)
    guardado = os.path.join(programa.pasta_config, "perfil.json.ilegivel")
    programa.iniciar()
    assert not os.path.exists(guardado)
    # Two saves: the first close writes avisou_bandeja, the zoom writes again.
    programa.fechar_janela()
    esperar_ate(lambda: (programa.perfil() or {}).get("avisou_bandeja") is True, o_que="o perfil salvo")
    programa.acao("evento", "zoom_mais")
    esperar_ate(lambda: programa.perfil().get("zoom") == 1.1, o_que="o zoom salvo")
    with open(guardado) as f:
        assert f.read() == ruim
    assert os.stat(guardado).st_mode & 0o777 == 0o600
    assert programa.perfil()["prefs"]["notificacoes"] is True  # the reader's outcome stands
    saida = programa.terminar()
    assert saida.count("perfil.json.ilegivel") == 1, saida


def test_sobre_mostra_o_icone_do_app(programa):
    programa.iniciar()
    programa.acao("sobre")
    sobre = esperar_ate(programa.sobre, o_que="o painel Sobre")
    assert sobre["nome"] == "Velkora Tandrel"
    # Not installed here: the compiled-in icon, never the toolkit's missing image.
    assert sobre["logo"] == 128


def test_cache_da_web_fica_na_pasta_de_cache(programa, servico):
    """What WebKit can fetch again lives in the user's cache folder, not with the session's data,
    and only its owner may enter it: it holds the signed-in pages. An open one left by an older
    build is tightened."""
    cache = os.path.join(programa.casa, ".cache", IDENTIFICADOR)
    os.makedirs(cache, mode=0o755)
    os.chmod(cache, 0o755)
    programa.iniciar()
    programa.avaliar("location.href = 'http://127.0.0.1:18931/janela/'; return 1")
    programa.esperar_js("location.pathname === '/janela/' && document.readyState === 'complete'")
    esperar_ate(lambda: os.path.isdir(cache) and os.listdir(cache), o_que="a cache em " + cache)
    assert os.stat(cache).st_mode & 0o777 == 0o700
    assert not os.path.exists(os.path.join(programa.pasta_dados, "webkit", "cache"))


def _arquivos_do_app(p):
    entrada = os.path.join(p.config, "autostart", IDENTIFICADOR + ".desktop")
    return {
        "perfil.json": os.path.join(p.pasta_config, "perfil.json"),
        "perfil.tmp": os.path.join(p.pasta_config, "perfil.tmp"),
        ".window-state.json": os.path.join(p.pasta_config, ".window-state.json"),
        ".window-state.json.tmp": os.path.join(p.pasta_config, ".window-state.json.tmp"),
        "entrada": entrada,
        "entrada.tmp": entrada + ".tmp",
    }


def _comum(caminho):
    """Whether a regular file (never a link) sits at the name: only then may the test open it."""
    try:
        return stat.S_ISREG(os.lstat(caminho).st_mode)
    except FileNotFoundError:
        return False


@pytest.mark.parametrize("nome, tipo", [
    ("perfil.json", "fifo"),
    ("entrada", "fifo"),
    ("perfil.json", "link"),
    ("perfil.tmp", "link"),
    (".window-state.json.tmp", "link"),
    ("entrada.tmp", "link"),
])
def test_o_que_houver_nos_arquivos_do_app(programa, bandeja, nome, tipo):
    """Start-up goes on whatever sits at the app's own names: a FIFO reads as unreadable, as
    does a link, and every write replaces a link rather than writing through it. The person's
    file a link points to keeps its bytes and its mode."""
    arquivos = _arquivos_do_app(programa)
    planta = arquivos[nome]
    os.makedirs(os.path.dirname(planta), exist_ok=True)
    alvo = os.path.join(programa.casa, "meu.json")
    meu = json.dumps({"prefs": {"notificacoes": False}})
    with open(alvo, "w") as f:
        f.write(meu)
    os.chmod(alvo, 0o644)
    if tipo == "fifo":
        os.mkfifo(planta)
    else:
        os.symlink(alvo, planta)

    programa.iniciar()
    bandeja.esperar_registro()
    assert bandeja.entrada("Abrir ao ligar o computador").get("toggle-state") == 0
    # Every writer runs: the profile (zoom), the login entry and, on the way out, the window state.
    programa.acao("evento", "zoom_mais")
    perfil = arquivos["perfil.json"]
    esperar_ate(lambda: _comum(perfil) and programa.perfil().get("zoom") == 1.1, o_que="o perfil salvo")
    assert programa.perfil()["prefs"]["notificacoes"] is True  # a link is never read
    assert programa.inicio_automatico(True) is True
    programa.terminar()
    assert programa.proc.returncode == 0, programa.saida

    for final in ("perfil.json", ".window-state.json", "entrada"):
        assert _comum(arquivos[final]), final
    with open(alvo) as f:
        assert f.read() == meu
    assert stat.S_IMODE(os.stat(alvo).st_mode) == 0o644


# Runs the command with the folder given first on a small tmpfs of its own mount namespace, holding
# what the folder held and nothing else of room: every write there fails as on a full disk.
DISCO_CHEIO = r"""
set -e
pasta=$1; shift
guardado=$(mktemp -d)
cp -a "$pasta/." "$guardado/"
mount -t tmpfs -o size=64k,mode=0700 tmpfs "$pasta"
cp -a "$guardado/." "$pasta/"
rm -rf "$guardado"
dd if=/dev/zero of="$pasta/enchimento" bs=4096 2>/dev/null || true
exec "$@"
"""


def test_disco_cheio_deixa_o_perfil_inteiro_e_diz_qual_arquivo(programa):
    """On a full disk the profile and the window places cannot be saved: the old profile stays
    whole, no temporary file is left, the page hears what it always hears, and standard error
    names each file once."""
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        pytest.skip("sem namespace de montagem aqui: a falha do disco é provada no teste do gravador")
    velho = json.dumps({"prefs": {"notificacoes": False}, "zoom": 1.25})
    programa.escrever_perfil(velho)
    programa.iniciar(prefixo=["unshare", "--mount", "--propagation", "private", "sh", "-c", DISCO_CHEIO, "sh",
                              programa.pasta_config])
    # The folder as the program sees it, inside its namespace.
    pasta = "/proc/%d/root%s" % (programa.proc.pid, programa.pasta_config)
    programa.esperar_js("document.readyState === 'complete' && !!window.__VELKORA__")
    assert programa.avaliar("return await window.__VELKORA__.invoke('prefs_salvar', {prefs: {}})") is None
    # The menu's zoom saves before the call returns, and fails again: said no more.
    programa.acao("evento", "zoom_mais")
    with open(os.path.join(pasta, "perfil.json")) as f:
        assert f.read() == velho
    assert sorted(os.listdir(pasta)) == ["enchimento", "perfil.json"]
    saida = programa.terminar()
    assert programa.proc.returncode == 0, saida
    perfil = os.path.join(programa.pasta_config, "perfil.json")
    estado = os.path.join(programa.pasta_config, ".window-state.json")
    assert saida.count("não foi possível salvar %s (cannot write %s: No space left on device)" % (
        perfil, os.path.join(programa.pasta_config, "perfil.tmp"))) == 1, saida
    assert saida.count("não foi possível salvar %s (" % estado) == 1, saida
