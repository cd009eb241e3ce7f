"""A session as a person lives it: sign in on the entry page, come back after a restart,
land on the service's home page, sign out."""
import json
import os

from ambiente import Programa, esperar_ate

EMAIL = "demo@velkora.com.br"
SENHA = "velkora123"
INICIO = "http://127.0.0.1:18931/tandro/"
ENTRADA_SAIU = "velkora://localhost/index.html?motivo=saiu"
TOKEN = "1700000000_7_0123456789abcdef0123456789abcdef"


def url_main(p):
    main = p.janela()
    return main["url"] if main else None


def esperar_inicio(p):
    """The start page has loaded and the service saw the session in it."""
    esperar_ate(lambda: url_main(p) == INICIO, 20, o_que="a página inicial")
    p.esperar_js("document.readyState === 'complete' && !!document.getElementById('logado')", 20)


def ler_sessao(p):
    try:
        with open(os.path.join(p.pasta_dados, "sessao")) as f:
            return f.read()
    except FileNotFoundError:
        return None


def entrar_pelo_formulario(p, email):
    """Types the e-mail and password into the entry page's form and sends it."""
    p.esperar_js("document.body.className === 'e-login'")
    p.avaliar("""
        document.getElementById('email').value = %s;
        document.getElementById('senha').value = %s;
        document.getElementById('entrar').click();
        return true""" % (json.dumps(email), json.dumps(SENHA)))


def acoes(servico):
    return [r["acao"] for r in servico.pedidos() if r["acao"]]


def test_entrar_pela_pagina_e_voltar_logado_depois_de_reiniciar(tela, binario, servico):
    p = Programa(tela, binario)
    p.iniciar()
    try:
        entrar_pelo_formulario(p, "  " + EMAIL + " ")
        esperar_inicio(p)

        token = ler_sessao(p)
        assert token and token.count("_") == 2
        paginas = [r for r in servico.pedidos() if r["caminho"] == "/tandro/"]
        assert paginas and paginas[-1]["cookies"].get("remember_token") == token
        entrar = next(r for r in servico.pedidos() if r["acao"] == "entrar")
        assert dict(entrar["form"])["email"] == EMAIL
        with open(os.path.join(p.pasta_config, "perfil.json")) as f:
            assert json.load(f)["ultimo_email"] == EMAIL
    finally:
        p.terminar()

    servico.comando(cmd="limpar")
    p.iniciar()
    try:
        esperar_inicio(p)
        assert "entrar" not in acoes(servico)
        assert ler_sessao(p) == token
    finally:
        p.terminar()


def test_pagina_de_fora_do_app_verifica_e_sair_volta_para_entrada(tela, binario, servico):
    servico.comando(cmd="sessao", token=TOKEN, email=EMAIL)
    p = Programa(tela, binario)
    p.escrever_sessao(TOKEN)
    p.iniciar()
    try:
        esperar_inicio(p)

        # The service's home is not the app: the check runs and brings the start page back.
        servico.comando(cmd="limpar")
        p.avaliar("window.__marca = 1; location.href = '/'; return true")
        esperar_ate(lambda: "eu" in acoes(servico), o_que="o pedido eu")
        p.esperar_js("window.__marca === undefined && location.href === %s && !!document.getElementById('logado')"
                     % json.dumps(INICIO), 20)
        assert not [r for r in servico.pedidos() if r["caminho"] == "/"]

        servico.comando(cmd="limpar")
        p.avaliar("window.__VELKORA__.invoke('sair'); return true")
        esperar_ate(lambda: url_main(p) == ENTRADA_SAIU, 20, o_que="a página de entrada")
        p.esperar_js("document.getElementById('aviso').hidden === false")
        sair = [r for r in servico.pedidos() if r["acao"] == "sair"]
        assert len(sair) == 1
        assert dict((n.lower(), v) for n, v in sair[0]["cabecalhos"])["x-velkora-app-token"] == TOKEN
        assert ler_sessao(p) is None
        assert p.avaliar("return (await window.__VELKORA__.invoke('estado')).logado") is False
    finally:
        p.terminar()


def legivel_por_outros(raiz, caminho):
    """Whether a user other than the owner can read the file, walking down from raiz."""
    pasta = raiz
    for parte in os.path.relpath(os.path.dirname(caminho), raiz).split(os.sep):
        if os.stat(pasta).st_mode & 0o011 == 0:
            return False
        pasta = os.path.normpath(os.path.join(pasta, parte))
    return os.stat(pasta).st_mode & 0o011 != 0 and os.stat(caminho).st_mode & 0o044 != 0


def test_pastas_do_app_so_para_o_dono(tela, binario, servico):
    p = Programa(tela, binario)
    # Folders an older version left open to everyone are closed at start.
    os.makedirs(p.pasta_dados, mode=0o755)
    p.escrever_perfil("{}")
    os.chmod(p.pasta_config, 0o755)
    p.iniciar()
    try:
        entrar_pelo_formulario(p, EMAIL)
        esperar_inicio(p)
        cookies = os.path.join(p.pasta_dados, "webkit", "cookies.sqlite")
        esperar_ate(lambda: os.path.exists(cookies), o_que="o arquivo de cookies")
        arquivos = [(pasta, os.path.join(r, a)) for pasta in (p.pasta_config, p.pasta_dados)
                    for r, _, nomes in os.walk(pasta) for a in nomes]
        assert {cookies, os.path.join(p.pasta_dados, "sessao")} <= {a for _, a in arquivos}
        for pasta in (p.pasta_config, p.pasta_dados):
            assert os.stat(pasta).st_mode & 0o777 == 0o700, pasta
        assert [a for pasta, a in arquivos if legivel_por_outros(os.path.dirname(pasta), a)] == []
    finally:
        p.terminar()
