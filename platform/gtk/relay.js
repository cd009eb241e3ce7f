// Runs in an isolated world the page cannot reach, top frame only. It takes the page's calls from
// events dispatched on the top window itself (another site's frame cannot dispatch there) and
// forwards them to native code with the address it reads itself; answers and events go back to
// the page as events on its own window. The build embeds it from its first line of code on.
(function () {
  if (window !== window.top) return;
  var ponte = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velkora;
  if (!ponte) return;
  // What goes back came from JSON (the native answer) or is a text, so it always serializes.
  function emitir(tipo, dados) {
    window.dispatchEvent(new CustomEvent(tipo, { detail: JSON.stringify(dados) }));
  }
  function responder(id, ok, valor) {
    emitir('velkora:resposta', { id: id, ok: ok, valor: valor });
  }
  window.addEventListener('velkora:invocar', function (ev) {
    if (typeof ev.detail !== 'string') return;
    var d;
    try { d = JSON.parse(ev.detail); } catch (e) { return; }
    if (!d || typeof d !== 'object' || typeof d.id !== 'number' || typeof d.cmd !== 'string') return;
    var msg;
    try { msg = JSON.stringify({ cmd: d.cmd, args: d.args, url: String(location.href) }); }
    catch (e) { responder(d.id, false, 'argumentos inválidos'); return; }
    ponte.postMessage(msg).then(function (r) {
      var v;
      try { v = JSON.parse(r); } catch (e) { v = null; }
      if (v && v.ok) responder(d.id, true, v.valor); else responder(d.id, false, v ? v.valor : null);
    }, function (e) { responder(d.id, false, String(e && e.message || e)); });
  });
  window.__velkoraEmitir = function (evento, carga) {
    emitir('velkora:evento', { evento: evento, carga: carga });
  };
})();
