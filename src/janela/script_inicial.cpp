#include "janela/script_inicial.hpp"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "janela/guarda.hpp"

namespace velkora {

namespace {

// Samples the colour at the top centre of the page and reports each change with
// cor_topo. It reads the page's globals when it measures, never before, and keeps
// every failure to itself: a page must never see an error of ours.
constexpr std::string_view kCorTopo = R"JS((function () {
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
})();)JS";

// {0} HOSTS, {1} PROTO, {2} PORTA: the page-side service test. {3} the sampler.
// {4} the VelkoraDesk object. Filled in one pass, so a value is never read again
// as a place.
constexpr std::string_view kModelo = R"JS((function () {
  try {
    var HOSTS = {0};
    var PROTO = {1};
    var PORTA = {2};
    var AREA = /^\/(browse|quillory-|tandro|ajax|p\/|alterar-senha|webhook)/;
    var ponte = window.__VELKORA__;
    var URL_ = window.URL;
    var nosso = function (u) {
      return u.protocol === PROTO && HOSTS.indexOf(u.hostname) !== -1 && u.port === PORTA;
    };
    var servico = nosso(location);
    var local = location.protocol === 'velkora:';
    if (servico || local) {3}
    if (!servico || window.VelkoraDesk !== undefined) return;
    Object.defineProperty(window, 'VelkoraDesk', {
      value: Object.freeze({4}),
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
})();)JS";

// The model names the local scheme itself.
static_assert(kEsquemaLocal == "velkora");

std::string json_texto(const nlohmann::ordered_json& valor) {
    return valor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Replaces each "{N}" (N from 0 to 4) of the model by its value, left to right.
std::string preencher(std::string_view modelo, const std::array<std::string, 5>& valores) {
    std::string saida;
    saida.reserve(modelo.size() + kCorTopo.size() + 256);
    for (std::size_t i = 0; i < modelo.size(); ++i) {
        if (modelo[i] == '{' && i + 2 < modelo.size() && modelo[i + 1] >= '0' && modelo[i + 1] <= '4' &&
            modelo[i + 2] == '}') {
            saida += valores[static_cast<std::size_t>(modelo[i + 1] - '0')];
            i += 2;
        } else {
            saida += modelo[i];
        }
    }
    return saida;
}

// The host as the page's URL parser writes hostname: IPv6 in brackets.
std::string host_da_pagina(const std::string& host) {
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

}  // namespace

std::string_view script_cor_topo() { return kCorTopo; }

std::string script_inicial_para(const plataforma::Url& base, Sabor sabor, std::string_view versao) {
    const std::string host = host_da_pagina(base.host());
    const auto porta = base.porta();
    const auto& d = dados(sabor);
    nlohmann::ordered_json desk;
    desk["app"] = std::string(d.id);
    desk["nome"] = std::string(d.nome);
    desk["so"] = "mac";
    desk["versao"] = std::string(versao);
    return preencher(kModelo, {
                                  json_texto(nlohmann::ordered_json::array({host, "www." + host})),
                                  json_texto(base.esquema() + ":"),
                                  json_texto(porta ? std::to_string(*porta) : std::string()),
                                  std::string(kCorTopo),
                                  json_texto(desk),
                              });
}

std::string script_inicial(Sabor sabor, std::string_view versao) {
    return script_inicial_para(url_base(), sabor, versao);
}

}  // namespace velkora
