// The start script of every page, a model the program fills in one pass (so a value is never
// read again as a place): $0 HOSTS, $1 PROTO, $2 PORTA, the page-side service test, as JSON;
// $3 the sampler (cor_topo.js); $4 the VelkoraDesk object, as JSON. The build embeds it from its
// first line of code on.
(function () {
  try {
    var HOSTS = $0;
    var PROTO = $1;
    var PORTA = $2;
    var AREA = /^\/(browse|quillory-|tandro|ajax|p\/|alterar-senha|webhook)/;
    var ponte = window.__VELKORA__;
    var URL_ = window.URL;
    var nosso = function (u) {
      return u.protocol === PROTO && HOSTS.indexOf(u.hostname) !== -1 && u.port === PORTA;
    };
    var servico = nosso(location);
    var local = location.protocol === 'velkora:';
    if (servico || local) $3
    if (!servico || window.VelkoraDesk !== undefined) return;
    Object.defineProperty(window, 'VelkoraDesk', {
      value: Object.freeze($4),
      enumerable: true, writable: false, configurable: false
    });
    // The app area stays in the window; the rest of the site and other sites go
    // to the system's browser or mail client.
    window.addEventListener('click', function (ev) {
      try {
        if (ev.defaultPrevented || ev.button !== 0 || ev.metaKey || ev.ctrlKey || ev.shiftKey || ev.altKey) return;
        var caminho = ev.composedPath ? ev.composedPath() : [ev.target];
        var a = null;
        for (var i = 0; i < caminho.length && !a; i++) {
          var no = caminho[i];
          if (no && no.nodeType === 1 && no.matches('a[href], area[href]')) a = no;
        }
        if (!a || a.hasAttribute('download')) return;
        var u;
        try {
          u = new URL_(a.getAttribute('href'), location.href);
        } catch (e) {
          return;
        }
        var p = u.protocol;
        var fora = p === 'mailto:' || p === 'tel:' ||
          ((p === 'http:' || p === 'https:') && (!nosso(u) || (u.pathname !== '/' && !AREA.test(u.pathname))));
        if (!fora || p === 'tel:') return;
        ev.preventDefault();
        var r = ponte.invoke('abrir_externo', { url: u.href });
        if (r && typeof r.then === 'function') r.then(null, function () {});
      } catch (e) {}
    });
  } catch (e) {}
})();
