// The page API: it lives in the page's own world and only dispatches events on its own window;
// the shell's relay forwards them to native code. The build embeds it from its first line of code
// on.
(function () {
  if (window !== window.top || window.__VELKORA__) return;
  var seq = 0;
  var pendentes = new Map();
  var ouvintes = new Map();
  function enviar(id, cmd, args) {
    window.dispatchEvent(new CustomEvent('velkora:invocar', { detail: JSON.stringify({ id: id, cmd: cmd, args: args }) }));
  }
  function ler(ev) {
    if (typeof ev.detail !== 'string') return null;
    try { var d = JSON.parse(ev.detail); } catch (e) { return null; }
    return d && typeof d === 'object' ? d : null;
  }
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = ++seq;
      pendentes.set(id, { resolve: resolve, reject: reject });
      var a = args === undefined ? {} : args;
      try { a = JSON.parse(JSON.stringify(a)); } catch (e) { pendentes.delete(id); reject(String(e)); return; }
      enviar(id, String(cmd), a);
    });
  }
  function listen(evento, handler) {
    return invoke('core:event|listen', { event: String(evento) }).then(function () {
      var nome = String(evento);
      if (!ouvintes.has(nome)) ouvintes.set(nome, new Set());
      ouvintes.get(nome).add(handler);
      return function () {
        var s = ouvintes.get(nome);
        if (s) s.delete(handler);
      };
    });
  }
  window.addEventListener('velkora:resposta', function (ev) {
    var d = ler(ev);
    var p = d && pendentes.get(d.id);
    if (!p) return;
    pendentes.delete(d.id);
    if (d.ok) p.resolve(d.valor); else p.reject(d.valor);
  });
  window.addEventListener('velkora:evento', function (ev) {
    var d = ler(ev);
    var s = d && ouvintes.get(d.evento);
    if (!s) return;
    s.forEach(function (h) { try { h({ event: d.evento, payload: d.carga }); } catch (e) {} });
  });
  Object.defineProperty(window, '__VELKORA__', {
    value: Object.freeze({ invoke: invoke, listen: listen }),
    writable: false, configurable: false, enumerable: false
  });
})();
