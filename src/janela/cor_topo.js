// Samples the colour at the top centre of the page and reports each change with cor_topo. It
// reads the page's globals when it measures, never before, and keeps every failure to itself: a
// page must never see an error of ours. The build embeds it from its first line of code on.
(function () {
  if (window.__vkTopo) return;
  window.__vkTopo = 1;
  try {
    var ponte = window.__VELKORA__;
    var agendar = window.setTimeout, cancelar = window.clearTimeout, repetir = window.setInterval;
    var pincel = null, ultima = '', pendente = 0;
    var RGB = /^rgba?\(\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)(?:\s*,\s*|\s+)([-+]?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)(?:\s*,\s*|\s+)([-+]?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)(?:\s*[,\/]\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?%?))?\s*\)$/i;

    // [r, g, b, alpha] or null.
    var ler = function (valor) {
      try {
        if (!valor || valor === 'transparent') return null;
        var m = RGB.exec(valor);
        if (m) {
          var a = 1;
          if (m[4] !== undefined) {
            a = parseFloat(m[4]);
            if (m[4].charAt(m[4].length - 1) === '%') a /= 100;
          }
          return a > 0 ? [+m[1], +m[2], +m[3], a] : null;
        }
        // Other notations (oklch, color(), color-mix, percent channels): let the canvas convert.
        if (!pincel) {
          var tela = document.createElement('canvas');
          tela.width = 1;
          tela.height = 1;
          pincel = tela.getContext('2d', { willReadFrequently: true });
        }
        pincel.clearRect(0, 0, 1, 1);
        pincel.fillStyle = 'transparent';
        pincel.fillStyle = valor;
        pincel.fillRect(0, 0, 1, 1);
        var d = pincel.getImageData(0, 0, 1, 1).data;
        return d[3] ? [d[0], d[1], d[2], d[3] / 255] : null;
      } catch (e) {
        return null;
      }
    };

    var canal = function (v) { return Math.min(255, Math.max(0, Math.round(v))); };

    var corDoTopo = function () {
      var w = window.innerWidth, h = window.innerHeight;
      var nos = document.elementsFromPoint(Math.round(w / 2), 1);
      var pilha = [];
      for (var i = 0; i < nos.length; i++) {
        var el = nos[i], st = getComputedStyle(el);
        var c = ler(st.backgroundColor);
        if (!c || c[3] < 0.02 || st.visibility === 'hidden' || parseFloat(st.opacity) < 0.05) continue;
        // The backdrop of a dialog does not colour the title bar.
        if (c[3] < 0.98 && st.position === 'fixed') {
          var q = el.getBoundingClientRect();
          if (q.width >= w * 0.9 && q.height >= h * 0.9) continue;
        }
        pilha.push(c);
        if (c[3] >= 0.98) break;
      }
      if (!pilha.length || pilha[pilha.length - 1][3] < 0.98) {
        var fundo = document.body ? ler(getComputedStyle(document.body).backgroundColor) : null;
        if (!fundo) fundo = ler(getComputedStyle(document.documentElement).backgroundColor);
        pilha.push(fundo && fundo[3] >= 0.98 ? fundo : [255, 255, 255, 1]);
      }
      var n = pilha.length - 1;
      var r = pilha[n][0], g = pilha[n][1], b = pilha[n][2];
      for (var j = n - 1; j >= 0; j--) {
        var s = pilha[j], a = s[3];
        r = s[0] * a + r * (1 - a);
        g = s[1] * a + g * (1 - a);
        b = s[2] * a + b * (1 - a);
      }
      return [canal(r), canal(g), canal(b)];
    };

    var medir = function () {
      pendente = 0;
      try {
        if (document.hidden || !document.documentElement) return;
        var c = corDoTopo();
        var chave = c.join(',');
        if (chave === ultima) return;
        ultima = chave;
        var p = ponte.invoke('cor_topo', { r: c[0], g: c[1], b: c[2] });
        if (p && typeof p.then === 'function') p.then(null, function () {});
      } catch (e) {}
    };

    var logo = function (atraso) {
      try {
        if (pendente) cancelar.call(window, pendente);
        pendente = agendar.call(window, medir, atraso === undefined ? 80 : atraso);
      } catch (e) {}
    };

    var rajada = function () {
      logo(30);
      try {
        agendar.call(window, medir, 400);
        agendar.call(window, medir, 1200);
      } catch (e) {}
    };

    var observar = function () {
      try {
        var obs = new MutationObserver(function () { rajada(); });
        obs.observe(document.documentElement, { attributes: true });
        if (document.head) obs.observe(document.head, { childList: true });
        if (document.body) {
          obs.observe(document.body, { attributes: true, attributeFilter: ['class', 'style', 'data-tema'] });
        }
      } catch (e) {}
      rajada();
    };

    if (document.readyState !== 'loading') observar();
    else document.addEventListener('DOMContentLoaded', function () { observar(); });
    window.addEventListener('load', function () { rajada(); });
    // Style sheets arriving late change the colours.
    document.addEventListener('load', function (ev) {
      if (ev.target && ev.target.localName === 'link') rajada();
    }, true);
    window.addEventListener('resize', function () { logo(150); });
    window.addEventListener('scroll', function () { logo(150); }, { capture: true, passive: true });
    document.addEventListener('visibilitychange', function () { logo(30); });
    try {
      var escuro = window.matchMedia('(prefers-color-scheme: dark)');
      var mudou = function () { rajada(); };
      if (escuro.addEventListener) escuro.addEventListener('change', mudou);
      else escuro.addListener(mudou);
    } catch (e) {}
    repetir.call(window, medir, 1500);
  } catch (e) {}
})();
