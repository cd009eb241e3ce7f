// Test harness for the entry page. Loaded after cenarios.js and before the page's own scripts:
// it replaces the timers with a clock the scenario moves by hand, installs a scripted bridge,
// runs the scenario named by the query parameter "t" once the page has loaded, and writes the
// outcome to <html data-teste="ok|falhou"> and window.__resultadoPagina.
(function () {
  'use strict';

  const nome = new URLSearchParams(location.search).get('t') || '';
  const cenario = (window.__CENARIOS_PAGINA__ || []).find((c) => c.nome === nome);

  // ---- clock -------------------------------------------------------------------------------

  let agora = 1000000;
  let sequencia = 0;
  let fila = [];

  function agendar(fn, ms, intervalo) {
    const id = ++sequencia;
    const atraso = Math.max(0, Number(ms) || 0);
    fila.push({ id, quando: agora + atraso, fn, intervalo: intervalo ? Math.max(1, atraso) : 0 });
    return id;
  }
  function cancelar(id) {
    fila = fila.filter((t) => t.id !== id);
  }

  window.setTimeout = (fn, ms, ...args) => agendar(() => fn(...args), ms, false);
  window.setInterval = (fn, ms, ...args) => agendar(() => fn(...args), ms, true);
  window.clearTimeout = cancelar;
  window.clearInterval = cancelar;
  window.requestAnimationFrame = (fn) => agendar(() => fn(agora), 16 - (agora % 16) || 16, false);
  window.cancelAnimationFrame = cancelar;
  Date.now = () => agora;

  async function microtarefas() {
    for (let i = 0; i < 30; i++) await Promise.resolve();
  }

  async function avancar(ms) {
    const fim = agora + ms;
    for (;;) {
      await microtarefas();
      let proximo = null;
      for (const t of fila) {
        if (t.quando <= fim && (!proximo || t.quando < proximo.quando || (t.quando === proximo.quando && t.id < proximo.id))) proximo = t;
      }
      if (!proximo) break;
      agora = proximo.quando;
      if (proximo.intervalo) proximo.quando += proximo.intervalo;
      else cancelar(proximo.id);
      proximo.fn();
    }
    agora = fim;
    await microtarefas();
  }

  // ---- bridge ------------------------------------------------------------------------------

  const chamadas = [];
  const pendentes = {};
  const ouvintes = {};

  if (cenario && !cenario.semPonte) {
    window.__VELKORA__ = {
      invoke(comando, args) {
        chamadas.push({ comando, args });
        const resposta = (cenario.ponte || {})[comando];
        if (resposta && 'ok' in resposta) return Promise.resolve(resposta.ok);
        if (resposta && 'falha' in resposta) return Promise.reject(resposta.falha);
        return new Promise((resolve, reject) => {
          (pendentes[comando] = pendentes[comando] || []).push({ resolve, reject });
        });
      },
      listen(evento, tratar) {
        (ouvintes[evento] = ouvintes[evento] || []).push(tratar);
        return Promise.resolve(() => {});
      },
    };
  }
  if (cenario && cenario.plataforma) {
    Object.defineProperty(navigator, 'platform', { get: () => cenario.plataforma });
  }

  // ---- scenario API --------------------------------------------------------------------------

  const el = (id) => (typeof id === 'string' ? document.getElementById(id) : id);

  function falhar(msg) {
    throw new Error(msg);
  }

  const t = {
    el,
    avancar,
    texto: (id) => el(id).textContent,
    visivel: (id) => el(id).closest('[hidden]') === null,
    chamadas: (comando) => chamadas.filter((c) => !comando || c.comando === comando),
    async responder(comando, valor) {
      const p = (pendentes[comando] || []).shift() || falhar('nada pendente para ' + comando);
      p.resolve(valor);
      await microtarefas();
    },
    async rejeitar(comando, valor) {
      const p = (pendentes[comando] || []).shift() || falhar('nada pendente para ' + comando);
      p.reject(valor);
      await microtarefas();
    },
    async emitir(evento, payload) {
      for (const h of ouvintes[evento] || []) h({ event: evento, payload });
      await microtarefas();
    },
    async clicar(id) {
      el(id).click();
      await microtarefas();
    },
    async pressionar(id, tipo) {
      el(id).dispatchEvent(new MouseEvent(tipo || 'mousedown', { bubbles: true }));
      await microtarefas();
    },
    async tecla(id, tipo, opcoes) {
      el(id).dispatchEvent(new KeyboardEvent(tipo, Object.assign({ bubbles: true }, opcoes)));
      await microtarefas();
    },
    async preencher(id, valor) {
      el(id).value = valor;
      el(id).dispatchEvent(new Event('input', { bubbles: true }));
      await microtarefas();
    },
    async enviar() {
      el('login-form').requestSubmit();
      await microtarefas();
    },
    igual(atual, esperado, msg) {
      const a = JSON.stringify(atual);
      const e = JSON.stringify(esperado);
      if (a !== e) falhar((msg ? msg + ': ' : '') + 'esperava ' + e + ', veio ' + a);
    },
    verdade(cond, msg) {
      if (!cond) falhar(msg || 'condição falsa');
    },
  };

  async function rodar() {
    if (!cenario) throw new Error('cenário desconhecido: ' + nome);
    await microtarefas();
    await cenario.passos(t);
  }

  window.addEventListener('load', () => {
    rodar().then(
      () => {
        window.__resultadoPagina = 'ok';
        document.documentElement.setAttribute('data-teste', 'ok');
      },
      (erro) => {
        window.__resultadoPagina = String(erro && erro.message ? erro.message : erro);
        document.documentElement.setAttribute('data-teste', 'falhou');
        document.documentElement.setAttribute('data-teste-erro', window.__resultadoPagina);
      },
    );
  });
})();
