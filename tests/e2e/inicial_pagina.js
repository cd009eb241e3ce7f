// Start script for the end-to-end runs in the real web view. It is added to the main window once
// and runs before the page's scripts on every later load, but only acts on a local page whose
// address ends in "#vkteste=" and a JSON configuration (the page itself reads only the query):
//   relogio     true: timers, animation frames and Date.now follow a clock the test moves
//   respostas   {comando: {ok: valor} | {falha: texto} | "pendente"}: answered here instead of
//               by the native side ("pendente" waits for window.__vkTeste.responder)
//   plataforma  a text for navigator.platform
// The native bridge cannot be replaced (its global is fixed before this script runs), so the
// commands are taken at the event layer: the page API dispatches a "velkora:invocar" event on its
// own window and the native relay listens there; window.dispatchEvent is looked up at each call, so
// a wrapper sees every command first and can keep one from the relay.
(function () {
  'use strict';
  if (window !== window.top || location.protocol !== 'velkora:') return;
  const marca = '#vkteste=';
  let cfg = null;
  try {
    if (location.hash.startsWith(marca)) cfg = JSON.parse(decodeURIComponent(location.hash.slice(marca.length)));
  } catch (e) {
    cfg = null;
  }
  if (!cfg || typeof cfg !== 'object') return;

  const api = { chamadas: [], ativo: true };

  // ---- clock -------------------------------------------------------------------------------

  if (cfg.relogio) {
    let agora = 1000000;
    let sequencia = 0;
    let fila = [];
    const intervalos = [];
    const agendar = (fn, ms, intervalo) => {
      const id = ++sequencia;
      const atraso = Math.max(0, Number(ms) || 0);
      if (intervalo) intervalos.push(atraso);
      fila.push({ id, quando: agora + atraso, fn, intervalo: intervalo ? Math.max(1, atraso) : 0 });
      return id;
    };
    const cancelar = (id) => {
      fila = fila.filter((t) => t.id !== id);
    };
    window.setTimeout = (fn, ms, ...args) => agendar(() => fn(...args), ms, false);
    window.setInterval = (fn, ms, ...args) => agendar(() => fn(...args), ms, true);
    window.clearTimeout = cancelar;
    window.clearInterval = cancelar;
    window.requestAnimationFrame = (fn) => agendar(() => fn(agora), 16 - (agora % 16) || 16, false);
    window.cancelAnimationFrame = cancelar;
    Date.now = () => agora;

    const microtarefas = async () => {
      for (let i = 0; i < 30; i++) await Promise.resolve();
    };
    api.intervalos = intervalos;
    api.pendentes = () => fila.length;
    api.avancar = async (ms) => {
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
    };
  }

  // ---- bridge commands -----------------------------------------------------------------------

  const respostas = cfg.respostas && typeof cfg.respostas === 'object' ? cfg.respostas : {};
  const despacharOriginal = window.dispatchEvent;
  const postar = (resposta) =>
    despacharOriginal.call(window, new CustomEvent('velkora:resposta', { detail: JSON.stringify(resposta) }));
  const esperando = {};

  window.dispatchEvent = function (ev) {
    if (ev instanceof CustomEvent && ev.type === 'velkora:invocar') {
      const msg = JSON.parse(ev.detail);
      api.chamadas.push({ cmd: msg.cmd, args: msg.args });
      const r = Object.prototype.hasOwnProperty.call(respostas, msg.cmd) ? respostas[msg.cmd] : null;
      if (r === 'pendente') {
        (esperando[msg.cmd] = esperando[msg.cmd] || []).push(msg.id);
        return true;
      }
      if (r && typeof r === 'object') {
        const ok = Object.prototype.hasOwnProperty.call(r, 'ok');
        postar({ id: msg.id, ok, valor: ok ? r.ok : r.falha });
        return true;
      }
    }
    return despacharOriginal.apply(window, arguments);
  };

  // Answers the oldest held call of a command; true when there was one.
  api.responder = (cmd, ok, valor) => {
    const id = (esperando[cmd] || []).shift();
    if (id === undefined) return false;
    postar({ id, ok, valor });
    return true;
  };

  if (typeof cfg.plataforma === 'string') {
    Object.defineProperty(navigator, 'platform', { get: () => cfg.plataforma });
  }

  Object.defineProperty(window, '__vkTeste', { value: api });
})();
