"""Updates as a person meets them, on a copy of the test build installed into a temporary
prefix: a newer release found by the entry page, announced, and put in place when the program
quits; installed from the page's banner, the program restarts from the new bundle."""
import base64
import io
import json
import os
import platform
import subprocess
import tarfile
import tempfile

import pytest

from ambiente import Notificacoes, Programa, esperar_ate

IDENTIFICADOR = "br.com.velkora.teste.tandrel"
PROGRAMA = "velkora-tandrel-teste"
# The flavour's program, which a release's signed comment names with its version.
PROGRAMA_DO_SABOR = "velkora-tandrel"
SERVICO = "http://127.0.0.1:18931/"
PERFIL_SEM_SEGUNDO_PLANO = json.dumps({"prefs": {"segundo_plano": False}})
# The new "version" is a script: when it runs, it says so with its arguments.
NOVO = '#!/bin/sh\nprintf "%s\\n" "nova $*" >> "$HOME/versao-nova.txt"\n'


def invocar(programa, cmd, args=None):
    return programa.avaliar(
        "try { return {ok: true, valor: await window.__VELKORA__.invoke(%s, %s)}; }"
        " catch (e) { return {ok: false, valor: String(e)}; }" % (json.dumps(cmd), json.dumps(args or {})))


@pytest.fixture
def instalado(tela, binario):
    """The test build installed the way a release is: lib/<identifier>/ and a link in bin/."""
    chave = os.path.join(os.path.dirname(os.path.abspath(binario)), "chave-teste", "teste.key")
    if not os.path.exists(chave):
        pytest.skip("the build made no test key (minisign missing)")
    prefixo = tempfile.mkdtemp(prefix="velkora-prefixo-", dir=tela.pasta)
    subprocess.run(["cmake", "--install", os.path.dirname(os.path.abspath(binario)), "--prefix", prefixo,
                    "--component", "teste"], check=True, capture_output=True, timeout=60)
    pasta = os.path.join(prefixo, "lib", IDENTIFICADOR)
    assert os.path.islink(os.path.join(prefixo, "bin", PROGRAMA))
    assert os.path.isfile(os.path.join(pasta, PROGRAMA))
    return {"prefixo": prefixo, "pasta": pasta, "chave": chave}


def publicar(servico, instalado, versao="1.0.4", conteudo=None, comentario=None, em_base64=False,
             redirecionado=False):
    """Serves a signed package of the new version and makes the endpoint offer it. The comment
    is the one a release is signed with (the README's -t form); "" leaves minisign's own,
    which names the file."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w:gz", compresslevel=1) as tar:
        for nome, dados, modo in conteudo or [(PROGRAMA, NOVO.encode(), 0o755)]:
            info = tarfile.TarInfo("./" + nome)
            info.size, info.mode = len(dados), modo
            tar.addfile(info, io.BytesIO(dados))
    nome = "%s-%s-linux-%s.tar.gz" % (PROGRAMA_DO_SABOR, versao, platform.machine())
    arquivo = os.path.join(instalado["prefixo"], nome)
    with open(arquivo, "wb") as f:
        f.write(buffer.getvalue())
    if comentario is None:
        comentario = "%s %s" % (PROGRAMA_DO_SABOR, versao)
    subprocess.run(["minisign", "-S", "-s", instalado["chave"], "-m", arquivo] + (["-t", comentario] if comentario else []),
                   check=True, capture_output=True, timeout=30)
    with open(arquivo + ".minisig") as f:
        assinatura = f.read()
    if em_base64:
        assinatura = base64.b64encode(assinatura.encode()).decode()
    caminho = "/pacotes/" + nome
    assert servico.comando(cmd="pacote", caminho=caminho, arquivo=arquivo)["ok"]
    url = SERVICO + caminho[1:]
    if redirecionado:
        # As a CDN does: the announced address sends the client on, twice.
        servico.comando(cmd="roteiro", acao="/cdn/pacote", respostas=[
            {"status": 302, "cabecalhos": {"Location": "/cdn/2"}}])
        servico.comando(cmd="roteiro", acao="/cdn/2", respostas=[
            {"status": 307, "cabecalhos": {"Location": url}}])
        url = SERVICO + "cdn/pacote"
    manifesto = {"version": versao, "notes": "Correções", "pub_date": "2026-12-20T10:00:00Z",
                 "platforms": {"linux-" + platform.machine(): {"url": url, "signature": assinatura}}}
    assert servico.comando(cmd="atualizacao", manifesto=manifesto)["ok"]
    return manifesto


def programa_instalado(tela, instalado):
    return Programa(tela, os.path.join(instalado["prefixo"], "bin", PROGRAMA))


def ao_lado_da_pasta(instalado):
    return sorted(os.listdir(os.path.dirname(instalado["pasta"])))


def pacotes_abertos(p, instalado):
    """The program's descriptors on a file with no name beside the bundle: the package it holds."""
    lib = os.path.dirname(instalado["pasta"]) + "/"
    abertos = []
    for fd in os.listdir("/proc/%d/fd" % p.proc.pid):
        try:
            alvo = os.readlink("/proc/%d/fd/%s" % (p.proc.pid, fd))
        except OSError:
            continue
        if alvo.startswith(lib) and alvo.endswith(" (deleted)"):
            abertos.append(alvo)
    return abertos


def esperar_faixa(p, servico):
    """The entry page checks by itself at start; its update banner shows the version."""
    texto = p.esperar_js("!document.getElementById('atu').hidden && document.getElementById('atu').textContent", 20)
    assert "1.0.4" in texto
    # Pending now: every later check answers at once, without asking the service again.
    assert invocar(p, "atualizacao_verificar") == {"ok": True, "valor": {"versao": "1.0.4", "notas": "Correções"}}
    assert invocar(p, "estado")["valor"]["atualizacao"] == "1.0.4"
    assert len([r for r in servico.pedidos() if r["acao"] == "atualizacao"]) == 1
    assert len([r for r in servico.pedidos() if r["caminho"].startswith("/pacotes/")]) == 1


def test_sem_atualizacao_e_endpoint_com_a_versao_em_execucao(programa, servico):
    programa.iniciar()
    programa.esperar_js("location.protocol === 'velkora:' && document.readyState === 'complete'")
    assert invocar(programa, "atualizacao_verificar") == {"ok": True, "valor": None}
    consulta = [r for r in servico.pedidos() if r["acao"] == "atualizacao"][-1]
    assert dict(consulta["consulta_pares"]) == {"acao": "atualizacao", "app": "tandrel", "alvo": "linux",
                                                "arq": platform.machine(), "versao": "1.0.3"}


def test_sair_instala_a_versao_baixada(tela, servico, instalado):
    manifesto = publicar(servico, instalado)
    # The endpoint answers slowly once, so the test listens before the page's own check ends.
    servico.comando(cmd="roteiro", acao="atualizacao", respostas=[{"status": 200, "corpo": manifesto, "atraso": 2}])
    antes = open(os.path.join(instalado["pasta"], PROGRAMA), "rb").read()
    notificacoes = Notificacoes(tela)
    p = programa_instalado(tela, instalado)
    p.escrever_perfil(PERFIL_SEM_SEGUNDO_PLANO)
    try:
        p.iniciar()
        p.esperar_js("location.protocol === 'velkora:' && document.readyState === 'complete'")
        p.avaliar("""
            window.__prontas = [];
            await window.__VELKORA__.listen('atualizacao-pronta', (e) => window.__prontas.push(e.payload));
            return 1""")
        esperar_faixa(p, servico)
        assert p.esperar_js("window.__prontas.length && window.__prontas") == [
            {"versao": "1.0.4", "notas": "Correções"}]
        aviso = esperar_ate(lambda: [n for n in notificacoes.todas() if n["titulo"].endswith("pronto")],
                            o_que="o aviso de versão pronta")
        assert [(n["titulo"], n["corpo"]) for n in aviso] == [
            ("Velkora Tandrel 1.0.4 pronto", "A versão nova entra quando você fechar o app.")]
        # Nothing is installed while the program runs; the package waits beside the bundle in
        # a file with no name, not in memory.
        assert open(os.path.join(instalado["pasta"], PROGRAMA), "rb").read() == antes
        assert len(pacotes_abertos(p, instalado)) == 1
        assert ao_lado_da_pasta(instalado) == [IDENTIFICADOR]

        p.fechar_janela()
        assert p.esperar_fim(30) == 0, p.saida
    finally:
        p.terminar()
        notificacoes.fechar()

    with open(os.path.join(instalado["pasta"], PROGRAMA)) as f:
        assert f.read() == NOVO
    assert ao_lado_da_pasta(instalado) == [IDENTIFICADOR]
    assert not os.path.exists(os.path.join(p.casa, "versao-nova.txt")), "quitting does not restart"
    # The next launch, through the link in bin/, runs the new version.
    codigo, saida, _ = p.rodar("--oculto")
    assert codigo == 0, saida
    with open(os.path.join(p.casa, "versao-nova.txt")) as f:
        assert f.read() == "nova --oculto\n"


def test_instalar_pela_pagina_reinicia_na_versao_nova(tela, servico, instalado):
    """The package holds the real program (plus a mark): the same process comes back from the
    new bundle. Started at login (--oculto), it comes back visible: the person just clicked in it."""
    programa = os.path.join(instalado["pasta"], PROGRAMA)
    publicar(servico, instalado, conteudo=[(PROGRAMA, open(programa, "rb").read(), 0o755),
                                           ("marca-nova", b"1.0.4", 0o644)])
    p = programa_instalado(tela, instalado)
    try:
        p.iniciar("--oculto")
        assert p.janela()["visivel"] is False
        esperar_faixa(p, servico)
        # The banner's button installs at once, even where the page's platform text says Mac;
        # pressed once this call has had its answer: the process goes away with the page.
        p.avaliar("Object.defineProperty(navigator, 'platform', {get: () => 'MacIntel'});"
                  "setTimeout(() => document.getElementById('atu-bt').click(), 200); return 1")
        esperar_ate(lambda: os.path.exists(os.path.join(instalado["pasta"], "marca-nova")), 30, o_que="a pasta nova")
        # After the re-execution the same process runs the program of the new bundle.
        esperar_ate(lambda: os.readlink("/proc/%d/exe" % p.proc.pid) == programa, 30, o_que="o programa novo")
        main = esperar_ate(lambda: p._janelas_ou_none(), 20, o_que="a janela main de novo")
        esperar_ate(lambda: p.janela()["visivel"], 20, o_que="a janela main visível")
        with open("/proc/%d/cmdline" % p.proc.pid, "rb") as f:
            assert b"--oculto" not in f.read().split(b"\0")
        assert pacotes_abertos(p, instalado) == [], "the package's file went with the install"
        assert [j["rotulo"] for j in p.janelas()] == ["main"]
        assert p.proc.poll() is None
    finally:
        p.terminar()
    assert ao_lado_da_pasta(instalado) == [IDENTIFICADOR]


def test_pacote_com_entradas_demais_nao_e_instalado(tela, servico, instalado):
    """Past the entry cap the install stops: the quit goes on at once, the bundle stays."""
    vazios = [("vazios/%05d" % i, b"", 0o644) for i in range(10000)]
    publicar(servico, instalado, conteudo=[(PROGRAMA, NOVO.encode(), 0o755)] + vazios)
    antes = open(os.path.join(instalado["pasta"], PROGRAMA), "rb").read()
    p = programa_instalado(tela, instalado)
    p.escrever_perfil(PERFIL_SEM_SEGUNDO_PLANO)
    try:
        p.iniciar()
        esperar_faixa(p, servico)
        p.fechar_janela()
        assert p.esperar_fim(30) == 0, p.saida
    finally:
        p.terminar()
    assert open(os.path.join(instalado["pasta"], PROGRAMA), "rb").read() == antes
    assert sorted(os.listdir(instalado["pasta"])) == [PROGRAMA]
    assert ao_lado_da_pasta(instalado) == [IDENTIFICADOR]


def test_fora_de_uma_pasta_instalada_nada_muda(programa, servico, instalado):
    """The build folder's program is not an installed bundle: the install fails and
    touches nothing; the update is gone."""
    publicar(servico, instalado)
    programa.iniciar()
    esperar_faixa(programa, servico)
    binario = open(programa.binario, "rb").read()
    falhou = {"ok": False, "valor": "A atualização não pôde ser instalada."}
    assert invocar(programa, "atualizacao_instalar") == falhou
    assert invocar(programa, "atualizacao_instalar") == {"ok": False, "valor": "Nenhuma atualização baixada."}
    assert invocar(programa, "estado")["valor"]["atualizacao"] is None
    assert open(programa.binario, "rb").read() == binario
    assert programa.proc.poll() is None


@pytest.mark.parametrize("caso", [
    {"comentario": "velkora-tandrel 1.0.2", "pendente": False},  # an older release, signed for real
    {"comentario": "velkora-tandrel 1.0.41", "pendente": False},
    {"comentario": "velkora-tandrel 1.0.4-rc1", "pendente": False},  # a pre-release of the number
    {"comentario": "velkora-painel 1.0.4", "pendente": False},  # another flavour's release
    {"comentario": PROGRAMA + " 1.0.4", "pendente": False},  # another program's name, longer
    {"comentario": "", "pendente": False},  # minisign's own, naming the file
    {"comentario": None, "em_base64": True, "redirecionado": True, "pendente": True},
], ids=["mais-velha", "versao-maior-no-texto", "pre-lancamento", "outro-sabor", "outro-programa",
        "nome-do-arquivo", "documentado-base64-redirecionado"])
def test_so_o_lancamento_assinado_com_sua_versao_fica_pendente(programa, servico, instalado, caso):
    publicar(servico, instalado, comentario=caso["comentario"], em_base64=caso.get("em_base64", False),
             redirecionado=caso.get("redirecionado", False))
    antes = {n: open(os.path.join(instalado["pasta"], n), "rb").read() for n in os.listdir(instalado["pasta"])
             if os.path.isfile(os.path.join(instalado["pasta"], n))}
    programa.iniciar()
    programa.esperar_js("location.protocol === 'velkora:' && document.readyState === 'complete'")
    if caso["pendente"]:
        esperar_faixa(programa, servico)
        caminhos = [r["caminho"] for r in servico.pedidos() if r["caminho"].startswith(("/cdn/", "/pacotes/"))]
        assert caminhos == ["/cdn/pacote", "/cdn/2",
                            "/pacotes/velkora-tandrel-1.0.4-linux-%s.tar.gz" % platform.machine()]
        return
    # The entry page's own check at start fails quietly; while it runs, another check answers
    # null, so ask until one answers.
    resposta = esperar_ate(lambda: (lambda r: r if r["valor"] is not None else None)(
        invocar(programa, "atualizacao_verificar")), o_que="uma procura que termine")
    assert resposta == {"ok": False, "valor": "Não foi possível baixar a atualização."}
    assert invocar(programa, "estado")["valor"]["atualizacao"] is None
    assert programa.avaliar("return document.getElementById('atu').hidden") is True
    depois = {n: open(os.path.join(instalado["pasta"], n), "rb").read() for n in os.listdir(instalado["pasta"])
              if os.path.isfile(os.path.join(instalado["pasta"], n))}
    assert depois == antes
    assert ao_lado_da_pasta(instalado) == [IDENTIFICADOR]
