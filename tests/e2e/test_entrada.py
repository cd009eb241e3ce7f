"""The entry page in the real web view of the real program, against the fake service. Loads that
need a clock, another flavour or a held answer go through inicial_pagina.js."""
import json
import os

import pytest

from ambiente import Programa, esperar_ate
from pagina_apoio import BASE, CONTA, SENHA, SONDA, TOKEN, Pagina, estado, pedidos_de, sondas

PERFIL_ANA = json.dumps({"usuario": {"id": 42, "nome": "Ana Souza", "email": "ana.souza@velkora.com.br",
                                     "foto": ""}})
INICIO = BASE + "tandro/"

MARCAS = {
    "painel": ("Velkora", "Velkora", "Planejamento e publicação",
               "Do briefing ao <span class=\"destaque\">post publicado.</span>",
               "Planeje, crie com IA, aprove com o cliente e publique em todas as redes, com a equipe inteira no "
               "mesmo fluxo.", "#e9ecf3"),
    "pro": ("Quillory PRO", "Quillory <b>PRO</b>", "Editor de artes e vídeos",
            "Artes e vídeos <span class=\"destaque\">com cara de agência.</span>",
            "Edite artes, vídeos e impressos no visual da marca e mande direto para o planejamento.", "#ff6a2b"),
    "auto": ("Quillory IA", "Quillory <b>IA</b>", "Artes e imagens",
             "Peça a arte. <span class=\"destaque\">A IA cria no visual da marca.</span>",
             "Cores, fontes e tom de voz de cada marca, em artes prontas para revisar e aprovar.", "#3b82f6"),
    "tandrel": ("Velkora Tandrel", "Velkora <b>Tandrel</b>", "Videochamadas",
                "A reunião acaba. <span class=\"destaque\">A ata já está pronta.</span>",
                "Chame a equipe e o cliente. O que foi combinado vira ata e tarefa, sem ninguém anotar.", "#2ee59d"),
}

LEGENDAS = [
    "Chegou o blend de outono ☕ notas de caramelo e canela, só esta temporada.",
    "Salva esse treino pra amanhã cedo 💪 só 20 minutos e nenhum equipamento.",
]

# Which of the three views shows, and the body's class.
VISTAS_JS = ("return [document.body.className,"
             " ['carregando', 'login', 'offline'].filter((v) => !document.getElementById(v).hidden)]")


ETAPA_JS = ("const p = document.getElementById('pf-palco');"
            "return [[2, 3, 4, 5].filter((n) => p.classList.contains('s' + n)).length + 1,"
            " document.getElementById('pf-status').textContent, p.classList.contains('estatico')]")


def carregar_painel(pg, **extra):
    respostas = {"estado": {"ok": estado(app={"id": "painel", "nome": "Velkora"}, **extra)},
                 "atualizacao_verificar": {"ok": None}}
    pg.carregar(relogio=True, respostas=respostas | ({"abrir": "pendente"} if extra.get("logado") else {}))
    pg.esperar("document.documentElement.dataset.app === 'painel'")


def passo_de(legenda):
    return max(16, min(34, 1500 / len(legenda)))


def com_sessao(programa, servico, perfil=PERFIL_ANA):
    assert servico.comando(cmd="sessao", token=TOKEN, email=CONTA)["ok"]
    programa.escrever_sessao(TOKEN)
    programa.escrever_perfil(perfil)


def chegou_ao_inicio(programa):
    esperar_ate(lambda: programa.janela()["url"] == INICIO, o_que="a página inicial do serviço")
    assert programa.esperar_js("document.getElementById('logado') && document.getElementById('logado').textContent")


# ---- session held at start -------------------------------------------------------------------


def test_sessao_guardada_abre_o_servico_e_os_motivos_mudam_isso(programa, servico):
    com_sessao(programa, servico)
    # The probe answers late, so the loading view can be looked at.
    servico.comando(cmd="roteiro", acao=SONDA, respostas=[{"atraso": 3, "status": 200}])
    programa.iniciar()
    pg = Pagina(programa)
    pg.esperar("document.getElementById('carregando-txt').textContent !== 'Abrindo'")
    assert pg.js(VISTAS_JS) == ["e-carregando", ["carregando"]]
    assert pg.texto("carregando-txt") == "Olá, Ana. Abrindo a sua Velkora…"
    assert pg.js("return document.documentElement.dataset.app") == "tandrel"
    chegou_ao_inicio(programa)
    assert sondas(servico) == 1
    assert not pedidos_de(servico, acao="atualizacao"), "nada de verificar atualização ao abrir"

    # "erro" shows the form with its notice although the session is still held.
    pg.carregar("motivo=erro", config=False)
    pg.esperar_vista("login")
    assert pg.js(VISTAS_JS) == ["e-login", ["login"]]
    assert pg.visivel("aviso") and pg.texto("aviso") == "Não conseguimos abrir a sua conta. Entre de novo."
    assert pg.js("return [email.value, titulo.textContent, subtitulo.textContent]") == [
        "ana.souza@velkora.com.br", "Bem-vindo de volta", "Digite a sua senha para continuar."]
    pg.esperar("document.activeElement && document.activeElement.id === 'senha'")
    assert sondas(servico) == 1

    # "offline" has no notice: a held session opens at once.
    servico.comando(cmd="roteiro", acao=SONDA, respostas=[{"atraso": 2, "status": 200}])
    pg.carregar("motivo=offline", config=False)
    pg.esperar("document.getElementById('carregando-txt').textContent !== 'Abrindo'")
    assert pg.js(VISTAS_JS) == ["e-carregando", ["carregando"]]
    assert pg.texto("carregando-txt") == "Olá, Ana. Abrindo a sua Velkora…"
    chegou_ao_inicio(programa)
    assert sondas(servico) == 2


def test_nome_de_uma_palavra_ou_vazio_no_cumprimento(programa, servico):
    perfil = {"usuario": {"id": 42, "nome": "Ana", "email": "ana@velkora.com.br", "foto": ""}}
    com_sessao(programa, servico, json.dumps(perfil))
    servico.comando(cmd="roteiro", acao=SONDA, respostas=[{"atraso": 3, "status": 503}])
    programa.iniciar()
    pg = Pagina(programa)
    pg.esperar("document.getElementById('carregando-txt').textContent !== 'Abrindo'")
    assert pg.texto("carregando-txt") == "Olá, Ana. Abrindo a sua Velkora…"
    pg.esperar_vista("offline")
    sem_nome = estado(logado=True, usuario={"id": 1, "nome": "", "email": "", "foto": ""})
    pg.carregar(respostas={"estado": {"ok": sem_nome}, "abrir": "pendente"})
    pg.esperar_vista("carregando")
    assert pg.texto("carregando-txt") == "Abrindo a sua Velkora…"


# ---- sign-in form ----------------------------------------------------------------------------


def test_formulario_checa_envia_uma_vez_e_mostra_a_recusa(programa, servico):
    programa.iniciar()
    pg = Pagina(programa)
    pg.esperar_vista("login")
    pg.carregar()
    pg.esperar_vista("login")
    assert pg.js("return [email.value, titulo.textContent, aviso.hidden]") == ["", "Entre na sua conta", True]
    pg.esperar("document.activeElement && document.activeElement.id === 'email'")

    for email, senha, campo, msg in [("", "x", "email", "Digite o seu e-mail."),
                                     ("ana.velkora.com", "x", "email", "Digite o seu e-mail."),
                                     ("@velkora.com.br", "x", "email", "Digite o seu e-mail."),
                                     ("ana@velkora.com.br", "", "senha", "Digite a sua senha.")]:
        pg.preencher("email", email)
        pg.preencher("senha", senha)
        r = pg.js("document.getElementById('login-form').requestSubmit(); const c = %s;"
                  "return [document.getElementById('erro-' + c).textContent,"
                  " !document.getElementById('erro-' + c).hidden,"
                  " document.getElementById(c).closest('.campo').classList.contains('errado'),"
                  " document.activeElement.id, document.getElementById('login-form').classList.contains('tremer')]"
                  % json.dumps(campo))
        assert r == [msg, True, True, campo, True], email
    pg.preencher("senha", "y")
    assert pg.js("return [document.getElementById('erro-senha').hidden,"
                 " senha.closest('.campo').classList.contains('errado')]") == [True, False]
    assert pg.chamadas("entrar") == []

    # The page only looks at the first "@"; the native side is stricter, and its text about the
    # e-mail still shows under the password.
    pg.preencher("email", "  ana@  ")
    pg.preencher("senha", "x")
    pg.js("document.getElementById('login-form').requestSubmit(); return true")
    pg.esperar("document.getElementById('erro-senha').textContent === 'Digite o seu e-mail.'")
    assert [c["args"] for c in pg.chamadas("entrar")] == [{"email": "ana@", "senha": "x"}]
    assert pg.visivel("erro-senha") and not pg.visivel("erro-email")
    assert pedidos_de(servico, acao="entrar") == []

    # A password of blanks passes the page and goes to the service as typed.
    pg.preencher("email", CONTA)
    pg.preencher("senha", "   ")
    pg.js("document.getElementById('login-form').requestSubmit(); return true")
    pg.esperar("document.getElementById('erro-senha').textContent === 'E-mail ou senha incorretos.'")
    enviados = pedidos_de(servico, acao="entrar")
    assert len(enviados) == 1 and ["senha", "   "] in enviados[0]["form"]

    # Three quick submits while the service takes its time: one request, its text under the password,
    # the password selected for typing again.
    servico.comando(cmd="roteiro", acao="entrar",
                    respostas=[{"atraso": 1.5, "corpo": {"ok": False, "erro": "Senha incorreta."}}])
    pg.preencher("senha", "errada1")
    r = pg.js("const f = document.getElementById('login-form'); entrar.click(); f.requestSubmit(); entrar.click();"
              "return [entrar.disabled, entrar.classList.contains('ocupado')]")
    assert r == [True, True]
    pg.esperar("document.getElementById('erro-senha').textContent === 'Senha incorreta.'")
    assert len(pedidos_de(servico, acao="entrar")) == 2
    assert len(pg.chamadas("entrar")) == 3
    assert pg.js("return [document.activeElement.id, senha.selectionStart, senha.selectionEnd, email.value,"
                 " entrar.disabled, entrar.classList.contains('ocupado')]") == ["senha", 0, 7, CONTA, False, False]

    # Show/hide the password.
    assert pg.js("olho.click(); return [senha.type, olho.getAttribute('aria-pressed'), olho.getAttribute('aria-label'),"
                 " document.activeElement.id]") == ["text", "true", "Esconder a senha", "senha"]
    assert pg.js("olho.click(); return [senha.type, olho.getAttribute('aria-pressed'),"
                 " olho.getAttribute('aria-label')]") == ["password", "false", "Mostrar a senha"]
    caps = pg.js("const t = (tipo, o) => senha.dispatchEvent(new KeyboardEvent(tipo, Object.assign({bubbles: true}, o)));"
                 "t('keydown', {key: 'A', modifierCapsLock: true}); const a = caps.hidden;"
                 "t('keyup', {key: 'a'}); const b = caps.hidden;"
                 "t('keyup', {key: 'A', modifierCapsLock: true}); senha.blur(); return [a, b, caps.hidden]")
    assert caps == [False, True, True]

    # The links open the service's pages in the system's browser, each on the person's click.
    programa.clicar(seletor='[data-externo="login/"]')
    esperar_ate(lambda: len(programa.abertos()) == 1, o_que="o primeiro endereço")
    programa.clicar(seletor='[data-externo="cadastro"] b')
    esperar_ate(lambda: len(programa.abertos()) == 2, o_que="os dois endereços")
    assert sorted(programa.abertos()) == [BASE + "cadastro", BASE + "login/"]
    assert pg.js("return location.protocol") == "velkora:"

    # Signing in opens the service with the name the service returned.
    servico.comando(cmd="roteiro", acao=SONDA, respostas=[{"atraso": 2, "status": 200}])
    pg.preencher("senha", SENHA)
    pg.js("entrar.click(); return true")
    pg.esperar("document.body.className === 'e-carregando' && document.getElementById('senha').value === ''")
    assert pg.texto("carregando-txt") == "Olá, Ana. Abrindo a sua Velkora…"
    chegou_ao_inicio(programa)


def test_atualizacao_pelo_evento_e_instalacao_recusada(programa, servico):
    programa.iniciar()
    pg = Pagina(programa)
    pg.esperar_vista("login")
    assert not pg.visivel("atu")
    programa.emitir("atualizacao-pronta", {"versao": "1.0.4", "notas": None})
    pg.esperar("!document.getElementById('atu').hidden")
    assert pg.js("return [document.getElementById('atu-tit').textContent, document.getElementById('atu-sub').textContent,"
                 " document.getElementById('atu-bt').textContent]") == [
        "Versão 1.0.4 disponível", "Atualize em poucos segundos. Nada se perde.", "Atualizar"]
    # Not a Mac: the button installs at once; nothing was downloaded, so the client says so.
    for _ in range(2):
        assert pg.js("const b = document.getElementById('atu-bt'); b.click(); return [b.textContent, b.disabled,"
                     " document.getElementById('atu-dlg').hidden]") == ["Reiniciando…", True, True]
        pg.esperar("document.getElementById('atu-bt').textContent === 'Tentar de novo'")
        assert pg.js("return [document.getElementById('atu-sub').textContent, document.getElementById('atu-bt').disabled]") \
            == ["Nenhuma atualização baixada.", False]
    assert pg.vista() == "e-login"


# ---- offline -----------------------------------------------------------------------------------


def test_sem_conexao_tenta_de_novo(programa, servico):
    com_sessao(programa, servico)
    servico.comando(cmd="roteiro", acao=SONDA, respostas=[{"status": 503}] * 5)
    programa.iniciar()
    pg = Pagina(programa)
    pg.esperar_vista("offline")
    pg.carregar(relogio=True)
    pg.esperar_vista("offline")
    assert sondas(servico) == 2
    assert pg.js(VISTAS_JS) == ["e-offline", ["offline"]]
    assert pg.js("return [tentar.textContent, tentar.disabled]") == ["Tentar agora", False]

    pg.avancar(7999)
    assert sondas(servico) == 2 and pg.vista() == "e-offline"
    assert pg.js("await window.__vkTeste.avancar(1); return document.body.className") == "e-carregando"
    esperar_ate(lambda: sondas(servico) == 3, o_que="a nova tentativa aos 8000 ms")
    pg.esperar_vista("offline")

    assert pg.js("tentar.click(); return [tentar.textContent, tentar.disabled]") == ["Conectando…", True]
    esperar_ate(lambda: sondas(servico) == 4, o_que="Tentar agora")
    pg.esperar_vista("offline")
    assert pg.js("return [tentar.textContent, tentar.disabled]") == ["Tentar agora", False]

    pg.js("window.dispatchEvent(new Event('online')); return true")
    pg.avancar(399)
    assert sondas(servico) == 4
    pg.avancar(1)
    esperar_ate(lambda: sondas(servico) == 5, o_que="a tentativa 400 ms depois de voltar a conexão")
    pg.esperar_vista("offline")

    # The service answers again: the next retry opens it.
    pg.avancar(8000)
    chegou_ao_inicio(programa)
    assert sondas(servico) == 6
    assert len(pedidos_de(servico, "GET", "/tandro/")) == 1


def test_movimento_reduzido_deixa_tudo_parado(tela, binario, servico):
    # GTK's own setting turns the animations off, and WebKitGTK reports that as reduced motion.
    # (Before the tests that share one program: a second one would only hand over to it.)
    p = Programa(tela, binario)
    os.makedirs(os.path.join(p.config, "gtk-3.0"), exist_ok=True)
    with open(os.path.join(p.config, "gtk-3.0", "settings.ini"), "w") as f:
        f.write("[Settings]\ngtk-enable-animations=0\n")
    try:
        p.iniciar()
        pg = Pagina(p)
        pg.esperar_vista("login")
        assert pg.js("return matchMedia('(prefers-reduced-motion: reduce)').matches")
        carregar_painel(pg)
        pg.avancar(20000)
        assert pg.js(ETAPA_JS) == [5, "Publicado", True]
        assert pg.texto("pf-legenda") == "Chegou o blend de outono ☕ notas de caramelo e canela."
        assert pg.texto("pf-curtidas") == "1.284"
        # Animations run as instants.
        assert pg.js("return [...document.querySelectorAll('.brilho, .anel-2, .trilho i')]"
                     ".every((e) => parseFloat(getComputedStyle(e).animationDuration) < 0.01)")
    finally:
        p.terminar()


# ---- brand, update banner and dialog, pictures ------------------------------------------------


@pytest.fixture(scope="module")
def pagina_sem_sessao(tela, binario, servico_mod):
    p = Programa(tela, binario)
    p.iniciar()
    pg = Pagina(p)
    pg.esperar_vista("login")
    yield pg, p, servico_mod
    p.terminar()


def test_marca_de_cada_sabor(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    pg.tamanho(1440, 900)
    for chave, (nome, lockup, rotulo, titulo, texto, acento) in MARCAS.items():
        if chave == "tandrel":
            pg.carregar(config=False)  # what this program's own answer gives
        else:
            resposta = estado(app={"id": chave, "nome": nome, "frase": "x", "cor": "#000000"}, versao="2.3.4")
            pg.carregar(respostas={"estado": {"ok": resposta}, "atualizacao_verificar": {"ok": None}})
        pg.esperar_vista("login")
        r = pg.js("const $ = (i) => document.getElementById(i); return {"
                  "app: document.documentElement.dataset.app, titulo: document.title, lockup: $('lockup').innerHTML,"
                  "nome: $('nome').innerHTML, rotulo: $('rotulo').textContent, marca: $('brand-titulo').innerHTML,"
                  "texto: $('brand-sub').textContent, icones: [$('topo-icone').getAttribute('src'), $('icone').getAttribute('src')],"
                  "acento: getComputedStyle(document.documentElement).getPropertyValue('--acento').trim(),"
                  "cenas: [...document.querySelectorAll('.cena')].filter((c) => getComputedStyle(c).display !== 'none')"
                  "  .map((c) => c.className), versao: $('versao').textContent}")
        assert r["app"] == chave
        assert r["titulo"] == nome and programa.janela()["titulo"] == nome
        assert r["lockup"] == lockup and r["nome"] == lockup
        assert (r["rotulo"], r["marca"], r["texto"]) == (rotulo, titulo, texto)
        assert r["icones"] == ["icones/%s.png" % chave] * 2
        assert r["acento"].lower() == acento
        assert r["cenas"] == ["cena cena-" + chave]
        assert r["versao"] != "" and r["versao"].startswith("Versão ")
        pg.esperar("['topo-icone', 'icone'].map((i) => document.getElementById(i)).every((i) => i.complete && i.naturalWidth > 0)")
        assert pg.js("return [window.innerWidth, window.innerHeight]") == [1440, 900]
        pg.foto("entrada-%s-1440x900.png" % chave)


def test_estado_rejeitado_mostra_o_form_do_painel(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    pg.carregar(respostas={"estado": {"falha": "x"}})
    pg.esperar_vista("login")
    assert pg.js("return [document.documentElement.dataset.app, document.title, rotulo.textContent, versao.textContent]") \
        == ["painel", "Velkora", "Planejamento e publicação", ""]
    assert [c["cmd"] for c in pg.chamadas() if c["cmd"] not in ("core:event|listen", "cor_topo")] == ["estado"]


def test_atualizacao_do_estado_instala_direto_mesmo_se_a_pagina_diz_mac(pagina_sem_sessao):
    """The dialog only explains macOS's prompt for a replaced app: on Linux the banner installs at
    once, whatever platform text the page sees, and the dialog never shows."""
    pg, programa, _ = pagina_sem_sessao
    pg.carregar(plataforma="MacIntel", respostas={"estado": {"ok": estado(atualizacao="1.1.0")},
                                                   "atualizacao_verificar": {"ok": None}})
    pg.esperar_vista("login")
    assert pg.visivel("atu") and pg.texto("atu-tit") == "Versão 1.1.0 disponível"
    assert pg.js("const b = document.getElementById('atu-bt'); b.click(); return [b.textContent, b.disabled,"
                 " document.getElementById('atu-dlg').hidden]") == ["Reiniciando…", True, True]
    pg.esperar("document.getElementById('atu-sub').textContent === 'Nenhuma atualização baixada.'")
    assert len(pg.chamadas("atualizacao_instalar")) == 1
    assert pg.texto("atu-bt") == "Tentar de novo"
    assert not pg.visivel("atu-dlg")


# ---- reasons, links, flavour fallback and held answers -------------------------------------------

# Only the known reasons carry a notice; names an object holds by inheritance are none.
AVISOS = [
    ("saiu", "Você saiu da conta neste computador."),
    ("expirou", "Sua sessão terminou. Entre de novo para continuar."),
    ("erro", "Não conseguimos abrir a sua conta. Entre de novo."),
    ("offline", None),
    ("constructor", None),
    ("__proto__", None),
    ("toString", None),
    ("", None),
]

EXTERNOS_JS = "return window.__vkTeste.chamadas.filter((c) => c.cmd === 'abrir_externo').map((c) => c.args.url)"


def enviar_form(pg):
    pg.js("document.getElementById('login-form').requestSubmit(); return true")


def esperar_chamadas(pg, cmd, quantas):
    pg.esperar("window.__vkTeste.chamadas.filter((c) => c.cmd === %s).length === %d" % (json.dumps(cmd), quantas))


def test_so_os_motivos_conhecidos_mostram_aviso(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    for motivo, aviso in AVISOS:
        pg.carregar("motivo=" + motivo, config=False)
        pg.esperar_vista("login")
        assert pg.js("return [aviso.hidden, aviso.textContent, titulo.textContent]") == [
            aviso is None, aviso or "", "Entre na sua conta"], motivo
        pg.esperar("document.activeElement && document.activeElement.id === 'email'")


def test_links_usam_o_site_do_estado_ou_a_origem_propria(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    site = "https://servico.teste/"
    recusa = {"falha": "Endereço inválido."}
    usuario = {"id": 2, "nome": "Ana", "email": "ana@velkora.com.br", "foto": ""}
    pg.carregar(respostas={"estado": {"ok": estado(site=site, email="outro@velkora.com.br", usuario=usuario)},
                           "atualizacao_verificar": {"ok": None}, "abrir_externo": recusa})
    pg.esperar_vista("login")
    assert pg.js("return email.value") == "ana@velkora.com.br", "o e-mail do usuário vem antes do último e-mail"
    assert pg.js("const ev = new MouseEvent('click', {bubbles: true, cancelable: true});"
                 "document.querySelector('[data-externo=\"cadastro\"] b').dispatchEvent(ev);"
                 "document.querySelector('[data-externo=\"login/\"]').click(); return ev.defaultPrevented")
    pg.esperar("(() => { %s })().length === 2" % EXTERNOS_JS)
    assert pg.js(EXTERNOS_JS) == [site + "cadastro", site + "login/"]
    assert pg.js("return [location.protocol, location.pathname]") == ["velkora:", "/index.html"]

    # Without the native state they fall back to the origin built into the page.
    pg.carregar(respostas={"estado": {"falha": "x"}, "abrir_externo": recusa})
    pg.esperar_vista("login")
    pg.js("document.querySelector('[data-externo=\"login/\"]').click(); return true")
    pg.esperar("(() => { %s })().length === 1" % EXTERNOS_JS)
    assert pg.js(EXTERNOS_JS) == [BASE + "login/"]


def test_sabor_desconhecido_vira_painel(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    for app, versao, titulo, versao_txt in [({"id": "outro"}, "", "Velkora", ""),
                                            ({"id": "constructor", "nome": "Outro"}, "2.0.1", "Outro", "Versão 2.0.1")]:
        pg.carregar(respostas={"estado": {"ok": estado(app=app, versao=versao)}, "atualizacao_verificar": {"ok": None}})
        pg.esperar_vista("login")
        assert pg.js("return [document.documentElement.dataset.app, document.title, lockup.innerHTML,"
                     " rotulo.textContent, versao.textContent]") == [
            "painel", titulo, "Velkora", "Planejamento e publicação", versao_txt], app


def test_entrar_recusado_sem_texto_e_motivo_esquecido_ao_entrar(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    pg.carregar("motivo=saiu", respostas={"estado": {"ok": estado()}, "atualizacao_verificar": {"ok": None},
                                          "entrar": "pendente", "abrir": "pendente"})
    pg.esperar_vista("login")
    assert pg.visivel("aviso")
    pg.preencher("email", CONTA)
    pg.preencher("senha", "segredo")
    enviar_form(pg)
    esperar_chamadas(pg, "entrar", 1)
    pg.responder("entrar", False, "")
    pg.esperar("document.getElementById('erro-senha').textContent === 'Não deu para entrar agora. Tente de novo.'")
    assert pg.js("return [entrar.disabled, senha.selectionStart, senha.selectionEnd]") == [False, 0, 7]

    enviar_form(pg)
    esperar_chamadas(pg, "entrar", 2)
    pg.responder("entrar", True, {"ok": True, "usuario": {"id": 3, "nome": "Ana", "email": CONTA, "foto": ""}})
    pg.esperar_vista("carregando")
    assert pg.js("return [senha.value, document.getElementById('carregando-txt').textContent]") == [
        "", "Olá, Ana. Abrindo a sua Velkora…"]
    # The reason went with the sign-in: a refused opening shows the form without its notice.
    esperar_chamadas(pg, "abrir", 1)
    pg.responder("abrir", False, "login")
    pg.esperar_vista("login")
    assert not pg.visivel("aviso")


def test_online_so_conta_na_vista_offline_e_a_espera_antiga_cai(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    pg.carregar(relogio=True, respostas={"estado": {"ok": estado(logado=True)}, "abrir": "pendente"})
    pg.esperar_vista("carregando")
    pg.responder("abrir", False, "offline")
    pg.esperar_vista("offline")
    pg.js("window.dispatchEvent(new Event('online')); return true")
    pg.avancar(399)
    assert len(pg.chamadas("abrir")) == 1
    pg.avancar(1)
    assert len(pg.chamadas("abrir")) == 2 and pg.vista() == "e-carregando"
    pg.responder("abrir", False, "login")
    pg.esperar_vista("login")
    # The retry the offline view had set for 8000 ms went with that opening, and on the form
    # a connection coming back does nothing.
    pg.js("window.dispatchEvent(new Event('online')); return true")
    pg.avancar(20000)
    assert len(pg.chamadas("abrir")) == 2
    assert pg.vista() == "e-login"


def test_atualizacao_verificada_evento_sem_versao_e_recusa_sem_texto(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    pg.carregar(plataforma="Linux x86_64", respostas={"estado": {"ok": estado(atualizacao="1.1.0")},
                                                       "atualizacao_verificar": {"ok": {"versao": "1.2.0"}},
                                                       "atualizacao_instalar": {"falha": ""}})
    pg.esperar_vista("login")
    # The check's answer replaces the version the state gave.
    pg.esperar("document.getElementById('atu-tit').textContent === 'Versão 1.2.0 disponível'")
    pg.js("const b = document.getElementById('atu-bt'); b.click(); return true")
    pg.esperar("document.getElementById('atu-bt').textContent === 'Tentar de novo'")
    assert pg.texto("atu-sub") == "Não deu para atualizar agora. Tente de novo."

    # An event without a version changes nothing. A listener added after the page's runs after it
    # in the same dispatch, so its count says the page has seen the event.
    pg.js("window.__vkEventos = 0; await window.__VELKORA__.listen('atualizacao-pronta',"
          " () => { window.__vkEventos++; }); return true")
    programa.emitir("atualizacao-pronta", {"versao": "", "notas": None})
    pg.esperar("window.__vkEventos === 1")
    assert pg.js("return ['atu-tit', 'atu-sub', 'atu-bt'].map((i) => document.getElementById(i).textContent)") == [
        "Versão 1.2.0 disponível", "Não deu para atualizar agora. Tente de novo.", "Tentar de novo"]
    programa.emitir("atualizacao-pronta", {"versao": "1.3.0", "notas": None})
    pg.esperar("window.__vkEventos === 2")
    assert pg.js("return ['atu-tit', 'atu-bt'].map((i) => document.getElementById(i).textContent)") == [
        "Versão 1.3.0 disponível", "Atualizar"]


# ---- the painel scene --------------------------------------------------------------------------

def test_cena_do_painel_percorre_etapas_e_posts(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    carregar_painel(pg)
    assert pg.js(ETAPA_JS) == [5, "Publicado", True]
    pg.avancar(699)
    assert pg.js(ETAPA_JS) == [5, "Publicado", True]
    pg.avancar(1)
    assert pg.js(ETAPA_JS) == [1, "Ideia", False]
    assert pg.texto("pf-curtidas") == "0"
    pg.avancar(1700)
    assert pg.js(ETAPA_JS)[:2] == [2, "Em produção"]

    # One character every max(16, min(34, 1500 / length)) ms, counting code points (the emoji is one).
    pg.avancar(900)
    assert pg.js("return window.__vkTeste.intervalos") == [passo_de(LEGENDAS[0])]
    pg.avancar(int(passo_de(LEGENDAS[0]) * 10) + 1)
    assert pg.js("return [Array.from(document.getElementById('pf-legenda').textContent).length,"
                 " document.getElementById('pf-legenda').classList.contains('digitando')]") == [10, True]
    pg.avancar(3000 - 900 - int(passo_de(LEGENDAS[0]) * 10) - 1)
    assert pg.js(ETAPA_JS)[:2] == [3, "Em aprovação"]
    assert pg.texto("pf-legenda") == LEGENDAS[0]
    pg.avancar(2700)
    assert pg.js(ETAPA_JS)[:2] == [4, "Agendado"]
    pg.avancar(1900)
    assert pg.js(ETAPA_JS)[:2] == [5, "Publicado"]
    assert pg.js("return document.getElementById('pf-passos').style.getPropertyValue('--progresso')") == "1"
    pg.avancar(900 + 1600)
    assert pg.texto("pf-curtidas") == "1.284"
    pg.avancar(3800 - 2500)
    assert pg.js("return document.getElementById('pf-palco').classList.contains('saindo')")
    pg.avancar(520)
    assert pg.js("return ['pf-marca', 'pf-arroba', 'pf-cliente-ini', 'pf-fala', 'pf-redes']"
                 ".map((i) => document.getElementById(i).textContent)") == [
        "Studio Pulse", "@studiopulse", "OS", "“Ficou incrível, aprovado!”", "Instagram, TikTok e YouTube"]
    assert pg.js(ETAPA_JS)[0] == 1
    pg.avancar(9300 + 900)
    assert pg.js("return window.__vkTeste.intervalos")[-1] == passo_de(LEGENDAS[1])
    pg.avancar(1600)
    assert pg.texto("pf-curtidas") == "3.412"
    pg.avancar(1300 + 520)
    assert pg.texto("pf-marca") == "Flora Casa"
    pg.avancar(13100 + 520)
    assert pg.texto("pf-marca") == "Café Aurora", "depois do terceiro volta o primeiro"
    pg.foto("entrada-painel-cena.png")


def test_cena_para_oculta_estreita_e_ao_abrir(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    carregar_painel(pg)
    pg.avancar(700 + 1700 + 3000)
    assert pg.js(ETAPA_JS)[:2] == [3, "Em aprovação"]

    # Closing the window only hides it: the page is hidden for real and the scene stops.
    programa.fechar_janela()
    pg.esperar("document.hidden")
    parado = pg.js("return document.getElementById('pf-palco').className")
    pg.avancar(20000)
    assert pg.js("return document.getElementById('pf-palco').className") == parado
    assert pg.js("return window.__vkTeste.pendentes()") == 0, "nada fica agendado"
    # Showing it again (a second launch) restarts the same post from stage 1.
    codigo, saida, _ = programa.rodar()
    assert codigo == 0, saida
    pg.esperar("!document.hidden")
    assert pg.js(ETAPA_JS)[:2] == [1, "Ideia"] and pg.texto("pf-marca") == "Café Aurora"

    # Narrower than 1024 px: only the form column with its brand mark, and the scene stops.
    pg.tamanho(1000, 900)
    pg.esperar("getComputedStyle(document.getElementById('marca')).display === 'none'")
    assert pg.js("return getComputedStyle(document.querySelector('.topo-marca')).display") != "none"
    pg.foto("entrada-estreita-1000x900.png")
    parado = pg.js("return document.getElementById('pf-palco').className")
    pg.avancar(20000)
    assert pg.js("return document.getElementById('pf-palco').className") == parado
    pg.tamanho(1440, 900)
    assert pg.js(ETAPA_JS)[:2] == [1, "Ideia"]
    pg.avancar(1700)
    assert pg.js(ETAPA_JS)[0] == 2

    # A narrow load never starts it.
    pg.tamanho(1000, 900)
    carregar_painel(pg)
    pg.avancar(5000)
    assert pg.js(ETAPA_JS) == [5, "Publicado", True]
    pg.tamanho(1440, 900)

    # A successful opening stops it for good.
    carregar_painel(pg, logado=True)
    pg.esperar_vista("carregando")
    pg.avancar(1000)
    assert pg.js(ETAPA_JS)[:2] == [1, "Ideia"]
    pg.responder("abrir", True, None)
    pg.esperar("!document.getElementById('pf-legenda').classList.contains('digitando') && true")
    parado = pg.js("return document.getElementById('pf-palco').className")
    pg.avancar(30000)
    assert pg.js("return document.getElementById('pf-palco').className") == parado
    assert pg.vista() == "e-carregando"


def test_cena_nao_comeca_em_outro_sabor(pagina_sem_sessao):
    pg, programa, _ = pagina_sem_sessao
    pg.carregar(relogio=True)
    pg.esperar("document.documentElement.dataset.app === 'tandrel'")
    pg.avancar(5000)
    assert pg.js(ETAPA_JS) == [5, "Publicado", True]


# Per tile of the call scene: marked as speaking, shown, its first voice bar animated.
FALA_JS = ("return [...document.querySelectorAll('.ch-voz')].map((v) => [v.classList.contains('fala'),"
           " getComputedStyle(v).opacity === '1', v.querySelector('i').getAnimations().length > 0])")


def test_na_chamada_so_o_quadro_que_fala_mexe_as_barras(pagina_sem_sessao):
    pg, _, _ = pagina_sem_sessao
    pg.carregar(config=False)
    pg.esperar_vista("login")
    vistos = set()

    def dois_quadros_falaram():
        quadros = pg.js(FALA_JS)
        falando = [i for i, q in enumerate(quadros) if q[0]]
        assert len(falando) <= 1 and [i for i, q in enumerate(quadros) if q[2]] == falando, quadros
        if falando and [i for i, q in enumerate(quadros) if q[1]] == falando:
            vistos.add(falando[0])
        return len(vistos) >= 2

    esperar_ate(dois_quadros_falaram, 12, 0.2, o_que="dois quadros falando na vez")
