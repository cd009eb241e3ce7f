"""The tray icon, its menu and the application menu as a desktop meets them on the bus."""
import json
import os
import shutil
import subprocess

import pytest

from ambiente import IDENTIFICADOR, RAIZ, Bandeja, esperar_ate

MENU_BANDEJA = [
    ("Mostrar a janela", None),
    ("Ir para o início", None),
    ("---", None),
    ("Avisos na área de trabalho", 1),
    ("Abrir ao ligar o computador", 0),
    ("---", None),
    ("Procurar atualizações…", None),
    ("Sair da conta", None),
    ("---", None),
    ("Fechar Velkora Tandrel", None),
]


def resumo(layout):
    return [("---" if e.get("type") == "separator" else e["label"], e.get("toggle-state")) for e in layout]


def marca(bandeja, rotulo):
    return bandeja.entrada(rotulo).get("toggle-state")


def test_icone_registra_com_dica_icone_e_menu(programa, bandeja):
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    assert bandeja.dica() == "Velkora Tandrel"
    assert bandeja.propriedade("ItemIsMenu") is False
    # Every size of the app's icon, so the host never scales one up; no icon name before it is installed.
    pixmaps = bandeja.propriedade("IconPixmap")
    assert [(largura, altura) for largura, altura, _ in pixmaps] == [(n, n) for n in (16, 24, 32, 48, 64, 128, 256)]
    assert all(len(pixels) == largura * altura * 4 for largura, altura, pixels in pixmaps)
    assert bandeja.propriedade("IconName") == ""
    # The default window icon is the 32 px one, RGBA turned into the protocol's ARGB.
    with open(os.path.join(RAIZ, "config", "icone_padrao.rgba"), "rb") as f:
        rgba = f.read()
    assert bytes(pixmaps[2][2]) == b"".join(rgba[i + 3:i + 4] + rgba[i:i + 3] for i in range(0, len(rgba), 4))
    layout = bandeja.layout()
    assert resumo(layout) == MENU_BANDEJA
    assert [e.get("toggle-type") for e in layout if e.get("toggle-type")] == ["checkmark", "checkmark"]
    assert programa.janela()["visivel"] is False


def test_clique_esquerdo_mostra_a_janela_escondida(programa, bandeja):
    programa.iniciar("--oculto")
    bandeja.menu_contexto()
    bandeja.ativar()
    esperar_ate(lambda: programa.janela()["visivel"], o_que="a janela à vista")


def test_marcas_partem_do_perfil_e_da_entrada_de_inicio(programa, bandeja):
    programa.escrever_perfil(json.dumps({"prefs": {"notificacoes": False}}))
    autostart = os.path.join(programa.config, "autostart")
    os.makedirs(autostart)
    with open(os.path.join(autostart, IDENTIFICADOR + ".desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=x\nExec=true\n")
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    assert marca(bandeja, "Avisos na área de trabalho") == 0
    assert marca(bandeja, "Abrir ao ligar o computador") == 1


def test_icone_instalado_tem_nome(programa, bandeja):
    pasta = os.path.join(programa.dados, "icons", "hicolor", "48x48", "apps")
    os.makedirs(pasta)
    shutil.copy(os.path.join(RAIZ, "icons", "tandrel", "48x48.png"), os.path.join(pasta, IDENTIFICADOR + ".png"))
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    assert bandeja.propriedade("IconName") == IDENTIFICADOR
    assert len(bandeja.propriedade("IconPixmap")) == 7


ENTRADA = "[Desktop Entry]\nType=Application\nName=Velkora Tandrel\nExec=true\n"


@pytest.mark.parametrize("conteudo, ligada", [
    (None, 0),
    (ENTRADA + "X-GNOME-Autostart-enabled=true\n", 1),
    (ENTRADA + "Hidden=true\n", 0),
    (ENTRADA + "X-GNOME-Autostart-enabled=false\n", 0),
], ids=["sem-entrada", "ligada", "hidden", "desligada-no-gnome"])
def test_marca_de_inicio_le_o_estado_da_entrada(programa, bandeja, conteudo, ligada):
    """An entry the desktop switched off shows off; the first click switches it on with an
    enabled entry, the second removes it."""
    arquivo = os.path.join(programa.config, "autostart", IDENTIFICADOR + ".desktop")
    if conteudo is not None:
        os.makedirs(os.path.dirname(arquivo))
        with open(arquivo, "w") as f:
            f.write(conteudo)
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    rotulo = "Abrir ao ligar o computador"
    assert marca(bandeja, rotulo) == ligada
    bandeja.clicar(rotulo)
    esperar_ate(lambda: marca(bandeja, rotulo) == 1 - ligada, o_que="a marca trocada")
    if ligada:
        assert not os.path.exists(arquivo)
    else:
        with open(arquivo) as f:
            linhas = dict(l.split("=", 1) for l in f.read().splitlines() if "=" in l)
        assert linhas["X-GNOME-Autostart-enabled"] == "true" and "Hidden" not in linhas
        assert linhas["Exec"].endswith(' "--oculto"')


@pytest.mark.parametrize("como", ["AboutToShow", "opened"])
def test_marca_de_inicio_relida_ao_abrir_o_menu(programa, bandeja, como):
    """An entry removed or switched off outside the app shows as such the next time the menu opens."""
    arquivo = os.path.join(programa.config, "autostart", IDENTIFICADOR + ".desktop")
    os.makedirs(os.path.dirname(arquivo))
    with open(arquivo, "w") as f:
        f.write(ENTRADA + "X-GNOME-Autostart-enabled=true\n")
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    rotulo = "Abrir ao ligar o computador"
    assert marca(bandeja, rotulo) == 1
    os.remove(arquivo)
    bandeja.abrir_menu(como)
    esperar_ate(lambda: marca(bandeja, rotulo) == 0, o_que="a marca tirada")
    with open(arquivo, "w") as f:
        f.write(ENTRADA + "X-GNOME-Autostart-enabled=true\n")
    bandeja.abrir_menu(como)
    esperar_ate(lambda: marca(bandeja, rotulo) == 1, o_que="a marca de volta")


def test_chave_de_avisos_guarda_e_desmarca(programa, bandeja, notificacoes):
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    rotulo = "Avisos na área de trabalho"
    bandeja.clicar(rotulo)
    esperar_ate(lambda: (programa.perfil() or {}).get("prefs", {}).get("notificacoes") is False,
                o_que="notificacoes desligadas no perfil")
    esperar_ate(lambda: marca(bandeja, rotulo) == 0, o_que="a marca tirada")
    assert notificacoes.todas() == []

    bandeja.clicar(rotulo)
    esperar_ate(lambda: marca(bandeja, rotulo) == 1, o_que="a marca de volta")
    assert programa.perfil()["prefs"]["notificacoes"] is True
    [aviso] = esperar_ate(notificacoes.todas, o_que="o aviso ligado")
    assert (aviso["titulo"], aviso["corpo"]) == ("Avisos ligados",
                                                 "As novidades aparecem aqui mesmo com a janela fechada.")


def test_chave_de_inicio_cria_e_remove_a_entrada(programa, bandeja):
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    rotulo = "Abrir ao ligar o computador"
    arquivo = os.path.join(programa.config, "autostart", IDENTIFICADOR + ".desktop")
    bandeja.clicar(rotulo)
    esperar_ate(lambda: marca(bandeja, rotulo) == 1, o_que="a marca posta")
    with open(arquivo) as f:
        linhas = dict(l.split("=", 1) for l in f.read().splitlines() if "=" in l)
    assert linhas["Exec"].endswith(' "--oculto"')
    bandeja.clicar(rotulo)
    esperar_ate(lambda: marca(bandeja, rotulo) == 0, o_que="a marca tirada")
    assert not os.path.exists(arquivo)


def test_fechar_encerra_com_zero(programa, bandeja):
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    bandeja.clicar("Fechar Velkora Tandrel")
    assert programa.esperar_fim() == 0


def test_sem_bandeja_o_programa_roda_e_registra_quando_ela_chega(programa, tela):
    programa.iniciar("--oculto")
    assert programa.proc.poll() is None
    assert programa.janela() is not None
    tardia = Bandeja(tela)
    try:
        tardia.esperar_registro()
        assert tardia.dica() == "Velkora Tandrel"
        assert len(tardia.layout()) == len(MENU_BANDEJA)
    finally:
        tardia.fechar()


def test_menu_do_aplicativo_no_barramento(programa):
    programa.iniciar("--oculto")
    menu = programa.menubar()
    assert [s["rotulo"] for s in menu] == ["Velkora Tandrel", "Editar", "Visualizar", "Ir", "Janela", "Ajuda"]

    def textos(sub):
        return [i if i == "---" else i["rotulo"] for i in sub["itens"]]
    assert textos(menu[0]) == ["Sobre Velkora Tandrel", "Procurar atualizações…", "---", "Sair da conta…", "---",
                               "Ocultar Velkora Tandrel", "---", "Encerrar Velkora Tandrel"]
    assert textos(menu[1]) == ["Desfazer", "Refazer", "---", "Recortar", "Copiar", "Colar", "Selecionar tudo"]
    assert textos(menu[2]) == ["Recarregar", "---", "Tamanho real", "Aumentar", "Diminuir", "---", "Tela cheia"]
    assert textos(menu[3]) == ["Voltar", "Avançar", "---", "Início"]
    assert textos(menu[4]) == ["Minimizar", "Zoom", "---", "Fechar janela"]
    assert textos(menu[5]) == ["Falar com a Velkora"]
    # Own items carry their id to the one menu handler; predefined ones have actions of their own.
    proprios = [(i["acao"], i["alvo"]) for s in menu for i in s["itens"] if i != "---" and i["alvo"]]
    assert proprios == [("app.evento", x) for x in ("atualizar", "sair_conta", "recarregar", "zoom_real", "zoom_mais",
                                                    "zoom_menos", "voltar", "avancar", "inicio", "ajuda")]


def test_ctrl_igual_na_janela_guarda_o_zoom(programa):
    programa.escrever_perfil(json.dumps({"prefs": {"segundo_plano": False}}))
    programa.iniciar()
    env = programa.ambiente()
    xid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(programa.proc.pid)], env=env,
                         capture_output=True, text=True, timeout=10).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", xid], env=env, check=True, timeout=10)
    subprocess.run(["xdotool", "key", "ctrl+equal"], env=env, check=True, timeout=10)
    esperar_ate(lambda: (programa.perfil() or {}).get("zoom") == 1.1, o_que="o zoom 1.1 no perfil")
    assert abs(programa.janela()["zoom"] - 1.1) < 1e-9


def test_itens_do_menu_pelo_barramento(programa, notificacoes):
    programa.iniciar()
    programa.acao("ocultar")
    esperar_ate(lambda: programa.janela()["visivel"] is False, o_que="a janela oculta")
    programa.acao("evento", "abrir")
    esperar_ate(lambda: programa.janela()["visivel"], o_que="a janela de volta")
    # "Fechar janela" is the title bar's close: in the background it only hides, with the notice.
    programa.acao("fechar-janela")
    esperar_ate(lambda: programa.janela()["visivel"] is False, o_que="a janela oculta")
    assert [n["titulo"] for n in esperar_ate(notificacoes.todas, o_que="o aviso")] == [
        "Velkora Tandrel continua aberto"]
    programa.acao("evento", "um_item_futuro")
    assert programa.proc.poll() is None
    programa.acao("encerrar")
    assert programa.esperar_fim() == 0


def test_sem_menu_global_a_barra_fica_na_janela(programa, bandeja):
    # Xvfb has no global menu: the bar takes its row between the title bar and the page,
    # in a window shown at start and in one shown later alike.
    for args in ((), ("--oculto",)):
        programa.iniciar(*args)
        if args:
            bandeja.ativar()
        esperar_ate(lambda: programa.janela()["visivel"], o_que="a janela à vista")
        altura = programa.janela()["altura"]
        esperar_ate(lambda: 10 < altura - programa.esperar_js("innerHeight") < 60, o_que="a barra de menus na janela")
        programa.terminar()


def test_nova_dica_chega_ao_hospedeiro(programa, bandeja):
    programa.iniciar("--oculto")
    bandeja.esperar_registro()
    assert programa.dica_bandeja("3 novidades") is True
    bandeja.esperar_dica("3 novidades")
    assert bandeja.tooltip() == "3 novidades"
