// Entry page: asks the native side for the client's state, opens the service when a session
// is held, otherwise signs in; waits out a missing connection; offers a downloaded update.
(function () {
  'use strict';

  const TEMPO_NOVA_TENTATIVA = 8000;
  const TEMPO_APOS_ONLINE = 400;
  const TEMPO_FOCO_LOGIN = 80;

  // Used only when the native side gave no state; the build keeps it equal to the service origin.
  const BASE = '@VELKORA_BASE@';

  const APP = {
    painel: {
      lockup: ['Velkora', ''],
      rotulo: 'Planejamento e publicação',
      titulo: ['Do briefing ao ', 'post publicado.'],
      texto: 'Planeje, crie com IA, aprove com o cliente e publique em todas as redes, com a equipe inteira no mesmo fluxo.',
    },
    pro: {
      lockup: ['Quillory', 'PRO'],
      rotulo: 'Editor de artes e vídeos',
      titulo: ['Artes e vídeos ', 'com cara de agência.'],
      texto: 'Edite artes, vídeos e impressos no visual da marca e mande direto para o planejamento.',
    },
    auto: {
      lockup: ['Quillory', 'IA'],
      rotulo: 'Artes e imagens',
      titulo: ['Peça a arte. ', 'A IA cria no visual da marca.'],
      texto: 'Cores, fontes e tom de voz de cada marca, em artes prontas para revisar e aprovar.',
    },
    tandrel: {
      lockup: ['Velkora', 'Tandrel'],
      rotulo: 'Videochamadas',
      titulo: ['A reunião acaba. ', 'A ata já está pronta.'],
      texto: 'Chame a equipe e o cliente. O que foi combinado vira ata e tarefa, sem ninguém anotar.',
    },
  };

  // A Map, so that a reason such as "constructor" finds nothing.
  const AVISOS = new Map([
    ['saiu', 'Você saiu da conta neste computador.'],
    ['expirou', 'Sua sessão terminou. Entre de novo para continuar.'],
    ['erro', 'Não conseguimos abrir a sua conta. Entre de novo.'],
  ]);

  const VISTAS = ['carregando', 'login', 'offline'];

  const el = (id) => document.getElementById(id);
  const texto = (v) => (typeof v === 'string' ? v : '');
  const temChave = (obj, chave) => Object.prototype.hasOwnProperty.call(obj, chave);

  let motivo = new URLSearchParams(window.location.search).get('motivo') || '';
  let estado = null;
  let timerTentativa = null;
  let indo = false;

  // The bridge rejects with one text; anything else (a missing bridge, a thrown error) counts as
  // an empty text so that the page falls back to its own messages.
  function invocar(comando, args) {
    const ponte = window.__VELKORA__;
    if (!ponte || typeof ponte.invoke !== 'function') return Promise.reject('');
    try {
      return Promise.resolve(ponte.invoke(comando, args)).catch((erro) => {
        throw typeof erro === 'string' ? erro : texto(erro && erro.message);
      });
    } catch (erro) {
      return Promise.reject(texto(erro && erro.message));
    }
  }

  function escutar(evento, tratar) {
    const ponte = window.__VELKORA__;
    if (!ponte || typeof ponte.listen !== 'function') return;
    try {
      Promise.resolve(ponte.listen(evento, tratar)).catch(() => {});
    } catch (erro) {
      // Without events the banner still shows at start and after the check.
    }
  }

  // ---- brand ---------------------------------------------------------------------------------

  function escreverLockup(alvo, partes) {
    alvo.textContent = partes[0];
    if (partes[1]) {
      alvo.append(' ');
      const forte = document.createElement('b');
      forte.textContent = partes[1];
      alvo.append(forte);
    }
  }

  function aplicarMarca(st) {
    const app = st.app && typeof st.app === 'object' ? st.app : {};
    const chave = typeof app.id === 'string' && temChave(APP, app.id) ? app.id : 'painel';
    const dados = APP[chave];
    document.documentElement.setAttribute('data-app', chave);
    document.title = texto(app.nome) || 'Velkora';

    escreverLockup(el('lockup'), dados.lockup);
    escreverLockup(el('nome'), dados.lockup);
    el('topo-icone').src = 'icones/' + chave + '.png';
    el('icone').src = 'icones/' + chave + '.png';

    el('rotulo').textContent = dados.rotulo;
    const titulo = el('brand-titulo');
    titulo.textContent = dados.titulo[0];
    const destaque = document.createElement('span');
    destaque.className = 'destaque';
    destaque.textContent = dados.titulo[1];
    titulo.append(destaque);
    el('brand-sub').textContent = dados.texto;

    const versao = st.versao === undefined || st.versao === null ? '' : String(st.versao);
    el('versao').textContent = versao ? 'Versão ' + versao : '';

    const usuario = st.usuario && typeof st.usuario === 'object' ? st.usuario : {};
    const email = texto(usuario.email) || texto(st.email);
    el('email').value = email;
    if (email) {
      el('titulo').textContent = 'Bem-vindo de volta';
      el('subtitulo').textContent = 'Digite a sua senha para continuar.';
    } else {
      el('titulo').textContent = 'Entre na sua conta';
      el('subtitulo').textContent = 'Use o e-mail e a senha da sua conta Velkora.';
    }
  }

  // ---- views ---------------------------------------------------------------------------------

  function mostrar(vista) {
    for (const id of VISTAS) el(id).hidden = id !== vista;
    document.body.className = 'e-' + vista;
    if (vista === 'login') {
      setTimeout(() => {
        (el('email').value ? el('senha') : el('email')).focus();
      }, TEMPO_FOCO_LOGIN);
    }
  }

  function mostrarForm() {
    const aviso = el('aviso');
    if (AVISOS.has(motivo)) {
      aviso.textContent = AVISOS.get(motivo);
      aviso.hidden = false;
    } else {
      aviso.textContent = '';
      aviso.hidden = true;
    }
    mostrar('login');
  }

  function cancelarTentativa() {
    if (timerTentativa !== null) {
      clearTimeout(timerTentativa);
      timerTentativa = null;
    }
  }

  function mostrarOffline() {
    mostrar('offline');
    const tentar = el('tentar');
    tentar.disabled = false;
    tentar.textContent = 'Tentar agora';
    cancelarTentativa();
    timerTentativa = setTimeout(() => {
      timerTentativa = null;
      abrir();
    }, TEMPO_NOVA_TENTATIVA);
  }

  function primeiroNome() {
    const usuario = estado && estado.usuario && typeof estado.usuario === 'object' ? estado.usuario : {};
    const nome = texto(usuario.nome);
    const branco = nome.indexOf(' ');
    return branco < 0 ? nome : nome.slice(0, branco);
  }

  function abrir() {
    if (indo) return;
    indo = true;
    cancelarTentativa();
    const nome = primeiroNome();
    el('carregando-txt').textContent = nome
      ? 'Olá, ' + nome + '. Abrindo a sua Velkora…'
      : 'Abrindo a sua Velkora…';
    mostrar('carregando');
    invocar('abrir', {}).then(
      () => {
        const cena = window.__vkCena;
        if (cena && typeof cena.parar === 'function') cena.parar();
      },
      (erro) => {
        indo = false;
        if (erro === 'offline') mostrarOffline();
        else mostrarForm();
      },
    );
  }

  // ---- sign-in form --------------------------------------------------------------------------

  const form = el('login-form');

  function limparErro(campo) {
    const input = el(campo);
    input.closest('.campo').classList.remove('errado');
    input.removeAttribute('aria-invalid');
    const linha = el('erro-' + campo);
    linha.textContent = '';
    linha.hidden = true;
  }

  function erroCampo(campo, mensagem) {
    const input = el(campo);
    input.closest('.campo').classList.add('errado');
    input.setAttribute('aria-invalid', 'true');
    const linha = el('erro-' + campo);
    linha.textContent = mensagem;
    linha.hidden = false;
    // Restart the shake even when the previous one has not finished.
    form.classList.remove('tremer');
    void form.offsetWidth;
    form.classList.add('tremer');
    input.focus();
  }

  function ocupado(sim) {
    const bt = el('entrar');
    bt.disabled = sim;
    bt.classList.toggle('ocupado', sim);
    if (sim) bt.setAttribute('aria-busy', 'true');
    else bt.removeAttribute('aria-busy');
  }

  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const email = el('email').value.trim();
    const senha = el('senha').value;
    if (el('entrar').disabled) return;
    limparErro('email');
    limparErro('senha');
    if (email.indexOf('@') <= 0) {
      erroCampo('email', 'Digite o seu e-mail.');
      return;
    }
    if (!senha) {
      erroCampo('senha', 'Digite a sua senha.');
      return;
    }
    ocupado(true);
    invocar('entrar', { email, senha }).then(
      (resposta) => {
        el('senha').value = '';
        if (!estado) estado = {};
        estado.usuario = resposta && typeof resposta === 'object' ? resposta.usuario : undefined;
        motivo = '';
        ocupado(false);
        abrir();
      },
      (erro) => {
        ocupado(false);
        erroCampo('senha', erro || 'Não deu para entrar agora. Tente de novo.');
        el('senha').select();
      },
    );
  });

  form.addEventListener('animationend', () => form.classList.remove('tremer'));

  for (const campo of ['email', 'senha']) {
    el(campo).addEventListener('input', () => {
      el(campo).closest('.campo').classList.remove('errado');
      el(campo).removeAttribute('aria-invalid');
      el('erro-' + campo).hidden = true;
    });
  }

  el('olho').addEventListener('click', () => {
    const senha = el('senha');
    const olho = el('olho');
    const visivel = senha.type === 'password';
    senha.type = visivel ? 'text' : 'password';
    olho.setAttribute('aria-pressed', visivel ? 'true' : 'false');
    olho.setAttribute('aria-label', visivel ? 'Esconder a senha' : 'Mostrar a senha');
    senha.focus();
  });

  function avisoCaps(ev) {
    if (typeof ev.getModifierState === 'function') el('caps').hidden = !ev.getModifierState('CapsLock');
  }
  el('senha').addEventListener('keydown', avisoCaps);
  el('senha').addEventListener('keyup', avisoCaps);
  el('senha').addEventListener('blur', () => {
    el('caps').hidden = true;
  });

  // ---- offline -------------------------------------------------------------------------------

  el('tentar').addEventListener('click', () => {
    const tentar = el('tentar');
    tentar.disabled = true;
    tentar.textContent = 'Conectando…';
    abrir();
  });

  window.addEventListener('online', () => {
    if (el('offline').hidden) return;
    setTimeout(() => {
      if (!el('offline').hidden) abrir();
    }, TEMPO_APOS_ONLINE);
  });

  // ---- outside links -------------------------------------------------------------------------

  document.addEventListener('click', (ev) => {
    const alvo = ev.target instanceof Element ? ev.target.closest('[data-externo]') : null;
    if (!alvo) return;
    ev.preventDefault();
    const base = (estado && texto(estado.site)) || BASE;
    invocar('abrir_externo', { url: base + alvo.getAttribute('data-externo') }).catch(() => {});
  });

  // ---- update --------------------------------------------------------------------------------

  const dialogo = el('atu-dlg');

  function mostrarAtualizacao(versao) {
    const v = versao === undefined || versao === null ? '' : String(versao);
    if (!v) return;
    el('atu-tit').textContent = 'Versão ' + v + ' disponível';
    el('atu-sub').textContent = 'Atualize em poucos segundos. Nada se perde.';
    const bt = el('atu-bt');
    bt.disabled = false;
    bt.textContent = 'Atualizar';
    el('atu').hidden = false;
  }

  function fecharDialogo() {
    dialogo.hidden = true;
  }

  function instalar() {
    fecharDialogo();
    const bt = el('atu-bt');
    bt.disabled = true;
    bt.textContent = 'Reiniciando…';
    invocar('atualizacao_instalar', {}).catch((erro) => {
      el('atu-sub').textContent = erro || 'Não deu para atualizar agora. Tente de novo.';
      bt.disabled = false;
      bt.textContent = 'Tentar de novo';
    });
  }

  // The dialog explains the prompt macOS shows for a replaced app. Linux desktops have none,
  // so the banner installs at once, whatever the page's platform text claims.
  el('atu-bt').addEventListener('click', instalar);
  el('atu-sim').addEventListener('click', instalar);
  el('atu-nao').addEventListener('click', () => {
    fecharDialogo();
    el('atu-bt').focus();
  });
  dialogo.addEventListener('mousedown', (ev) => {
    if (ev.target === dialogo) fecharDialogo();
  });
  document.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && !dialogo.hidden) fecharDialogo();
  });

  function verificarAtualizacao() {
    invocar('atualizacao_verificar', {}).then(
      (pronta) => {
        if (pronta && typeof pronta === 'object') mostrarAtualizacao(pronta.versao);
      },
      () => {},
    );
  }

  escutar('atualizacao-pronta', (ev) => {
    mostrarAtualizacao(ev && ev.payload ? ev.payload.versao : null);
  });

  // ---- start ---------------------------------------------------------------------------------

  invocar('estado', {}).then(
    (st) => {
      estado = st && typeof st === 'object' ? st : {};
      aplicarMarca(estado);
      mostrarAtualizacao(estado.atualizacao);
      if (estado.logado === true && !AVISOS.has(motivo)) {
        abrir();
      } else {
        mostrarForm();
        verificarAtualizacao();
      }
    },
    () => {
      document.documentElement.setAttribute('data-app', 'painel');
      mostrarForm();
    },
  );
})();
