#pragma once

#include <string_view>

namespace plataforma::gtk {

// Runs in an isolated world the page cannot reach, top frame only. It accepts
// messages whose source is the top window itself and forwards them to native code
// with the address it reads itself; answers and events go back to the page as
// messages to its own window.
inline constexpr std::string_view kScriptRelay = R"JS((function () {
  if (window !== window.top) return;
  var ponte = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velkora;
  if (!ponte) return;
  function responder(id, ok, valor) {
    window.postMessage({ __velkora: 'resposta', id: id, ok: ok, valor: valor }, '*');
  }
  window.addEventListener('message', function (ev) {
    if (ev.source !== window || !ev.data || typeof ev.data !== 'object') return;
    var d = ev.data;
    if (d.__velkora !== 'invocar' || typeof d.id !== 'number' || typeof d.cmd !== 'string') return;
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
    window.postMessage({ __velkora: 'evento', evento: evento, carga: carga }, '*');
  };
})();)JS";

}  // namespace plataforma::gtk
