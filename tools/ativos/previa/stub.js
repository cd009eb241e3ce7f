// Stand-in for the native bridge, for looking at the entry page in a browser.
// The query parameter "cenario" picks what the native side answers.
(function () {
  'use strict';
  const q = new URLSearchParams(location.search);
  const app = q.get('app') || 'painel';
  const cenario = q.get('cenario') || 'form';
  const NOMES = { painel: 'Velkora', pro: 'Quillory PRO', auto: 'Quillory IA', tandrel: 'Velkora Tandrel' };
  const logado = cenario === 'loading' || cenario === 'offline';
  const estado = {
    app: { id: app, nome: NOMES[app] || 'Velkora', frase: '', cor: '' },
    versao: '1.0.3',
    so: 'Mac',
    logado,
    usuario: logado ? { id: 7, nome: 'Marina Souza', email: 'marina@floracasa.com.br', foto: '' } : null,
    email: q.get('email') || '',
    prefs: { segundo_plano: true, notificacoes: true, som: true },
    site: 'https://velkora.com/',
    atualizacao: cenario === 'update' || cenario === 'dialog' ? '1.1.0' : null,
  };
  const nunca = new Promise(() => {});
  window.__VELKORA__ = {
    invoke(cmd, args) {
      console.log('invoke', cmd, JSON.stringify(args));
      switch (cmd) {
        case 'estado':
          if (cenario === 'espera') return nunca;
          return cenario === 'sem-estado' ? Promise.reject('') : Promise.resolve(estado);
        case 'abrir':
          if (cenario === 'loading') return nunca;
          return Promise.reject(cenario === 'offline' ? 'offline' : 'login');
        case 'entrar': return cenario === 'busy' ? nunca : Promise.reject('E-mail ou senha incorretos.');
        case 'atualizacao_verificar': return Promise.resolve(null);
        default: return Promise.resolve(null);
      }
    },
    listen() { return Promise.resolve(() => {}); },
  };
  const depois = (ms, fn) => addEventListener('load', () => setTimeout(fn, ms));
  const $ = (id) => document.getElementById(id);
  if (cenario === 'dialog') {
    Object.defineProperty(navigator, 'platform', { get: () => 'MacIntel' });
    depois(300, () => $('atu-bt').click());
  }
  if (cenario === 'erro') depois(300, () => { $('email').value = 'marina'; $('entrar').click(); });
  if (cenario === 'erro-senha') depois(300, () => { $('email').value = 'marina@floracasa.com.br'; $('senha').value = 'x'; $('entrar').click(); });
  if (cenario === 'busy') depois(300, () => { $('email').value = 'marina@floracasa.com.br'; $('senha').value = 'segredo'; $('entrar').click(); });
})();
