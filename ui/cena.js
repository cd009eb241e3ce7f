// The brand panel's scenes: in the post flow one post goes from idea to published, then the next;
// in the call, the tile that speaks moves its voice bars. The style sheets do the motion; this script
// only switches marks and writes texts.
(function () {
  'use strict';

  const ATRASO_INICIO = 700;
  const TEMPO_SAIDA = 520;
  const TEMPO_ENTRADA = 800;
  const ATRASO_DIGITAR = 900;
  const ATRASO_CONTAR = 900;
  const TEMPO_CONTAR = 1500;
  const CURSOR_APOS_FIM = 500;

  const ETAPAS = [
    { status: 'Ideia', cor: '#a3a9b8', duracao: 1700 },
    { status: 'Em produção', cor: '#f59e0b', duracao: 3000 },
    { status: 'Em aprovação', cor: '#8b5cf6', duracao: 2700 },
    { status: 'Agendado', cor: '#3b82f6', duracao: 1900 },
    { status: 'Publicado', cor: '#10b981', duracao: 3800 },
  ];

  const REDES = {
    instagram: 'Instagram',
    facebook: 'Facebook',
    tiktok: 'TikTok',
    linkedin: 'LinkedIn',
    youtube: 'YouTube',
  };

  const POSTS = [
    {
      marca: 'Café Aurora', inicial: 'C', formato: 'Feed · 2 redes', video: false,
      tag: 'NOVO', titulo: ['Blend de', 'Outono'], cores: ['#fbbf24', '#f97316', '#7c2d12'],
      legenda: 'Chegou o blend de outono ☕ notas de caramelo e canela, só esta temporada.',
      cliente: 'Tenvi', fala: 'Perfeito, pode seguir!', agenda: 'Qui, 15 out · 18:30',
      dia: '15', hora: '18:30', redes: ['instagram', 'facebook'], curtidas: 1284,
    },
    {
      marca: 'Studio Pulse', inicial: 'S', formato: 'Vídeo · 3 redes', video: true,
      tag: 'TREINO', titulo: ['20 minutos,', 'zero desculpa'], cores: ['#67e8f9', '#2563eb', '#1e1b4b'],
      legenda: 'Salva esse treino pra amanhã cedo 💪 só 20 minutos e nenhum equipamento.',
      cliente: 'Oskel', fala: 'Ficou incrível, aprovado!', agenda: 'Sex, 16 out · 07:00',
      dia: '16', hora: '07:00', redes: ['instagram', 'tiktok', 'youtube'], curtidas: 3412,
    },
    {
      marca: 'Flora Casa', inicial: 'F', formato: 'Carrossel · 3 redes', video: false,
      tag: 'COLEÇÃO', titulo: ['Primavera', 'em casa'], cores: ['#bef264', '#10b981', '#064e3b'],
      legenda: 'A coleção de primavera chegou 🌿 24 peças feitas à mão para deixar a casa mais leve.',
      cliente: 'Dresa', fala: 'Amei as cores!', agenda: 'Ter, 20 out · 12:00',
      dia: '20', hora: '12:00', redes: ['instagram', 'facebook', 'linkedin'], curtidas: 956,
    },
  ];

  const raiz = document.documentElement;
  const el = (id) => document.getElementById(id);
  const palco = el('pf-palco');
  const passos = el('pf-passos');
  const legenda = el('pf-legenda');
  const curtidas = el('pf-curtidas');
  const status = el('pf-status');
  const painel = el('marca');

  const mqLargo = window.matchMedia('(min-width: 1024px)');
  const mqCalmo = window.matchMedia('(prefers-reduced-motion: reduce)');

  let atual = 0;
  let rodando = false;
  let timers = [];
  let digitacao = null;
  let quadroContagem = 0;
  let quadroInclinacao = 0;
  let inclinarX = 0;
  let inclinarY = 0;

  function depois(ms, fn) {
    const id = setTimeout(() => {
      timers = timers.filter((t) => t !== id);
      fn();
    }, ms);
    timers.push(id);
  }

  function arroba(nome) {
    return '@' + nome.normalize('NFD').replace(/[\u0300-\u036f]/g, '').replace(/\s+/g, '').toLowerCase();
  }

  function listaRedes(chaves) {
    const nomes = chaves.map((c) => REDES[c]);
    if (nomes.length < 2) return nomes.join('');
    return nomes.slice(0, -1).join(', ') + ' e ' + nomes[nomes.length - 1];
  }

  function milhares(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  }

  function replay(elemento, classe) {
    elemento.classList.remove(classe);
    void elemento.offsetWidth;
    elemento.classList.add(classe);
  }

  function aplicarPost(post) {
    const arte = el('pf-arte');
    arte.style.setProperty('--c1', post.cores[0]);
    arte.style.setProperty('--c2', post.cores[1]);
    arte.style.setProperty('--c3', post.cores[2]);
    arte.classList.toggle('video', post.video);
    el('pf-avatar').textContent = post.inicial;
    el('pf-marca').textContent = post.marca;
    el('pf-formato').textContent = post.formato;
    el('pf-tag').textContent = post.tag;
    const titulo = el('pf-titulo');
    titulo.textContent = post.titulo[0];
    titulo.append(document.createElement('br'), post.titulo[1]);
    el('pf-arroba').textContent = arroba(post.marca);
    el('pf-hora').textContent = post.hora;
    el('pf-cliente').textContent = post.cliente;
    el('pf-cliente-ini').textContent = post.cliente.slice(0, 2).toUpperCase();
    el('pf-fala').textContent = '“' + post.fala + '”';
    el('pf-dia').textContent = post.dia;
    el('pf-agenda').textContent = post.agenda;
    el('pf-redes').textContent = listaRedes(post.redes);
    legenda.textContent = '';
    curtidas.textContent = '0';
    for (const rede of palco.querySelectorAll('.rede')) {
      rede.classList.toggle('da-vez', post.redes.includes(rede.getAttribute('data-rede')));
    }
  }

  function irEtapa(n) {
    for (let k = 2; k <= 5; k++) palco.classList.toggle('s' + k, k <= n);
    const etapa = ETAPAS[n - 1];
    palco.style.setProperty('--cor-etapa', etapa.cor);
    status.textContent = etapa.status;
    replay(status, 'trocou');
    passos.style.setProperty('--progresso', String((n - 1) / 4));
    passos.querySelectorAll('li').forEach((li, i) => {
      li.classList.toggle('feito', i < n - 1);
      li.classList.toggle('atual', i === n - 1);
    });
    if (n === 2) depois(ATRASO_DIGITAR, digitar);
    if (n === 5) depois(ATRASO_CONTAR, contar);
  }

  function digitar() {
    pararDigitacao();
    const letras = Array.from(POSTS[atual].legenda);
    const passo = Math.max(16, Math.min(34, 1500 / letras.length));
    let mostradas = 0;
    legenda.textContent = '';
    legenda.classList.add('digitando');
    digitacao = setInterval(() => {
      mostradas += 1;
      legenda.textContent = letras.slice(0, mostradas).join('');
      if (mostradas >= letras.length) {
        pararDigitacao();
        depois(CURSOR_APOS_FIM, () => legenda.classList.remove('digitando'));
      }
    }, passo);
  }

  function pararDigitacao() {
    if (digitacao !== null) {
      clearInterval(digitacao);
      digitacao = null;
    }
  }

  function contar() {
    cancelAnimationFrame(quadroContagem);
    const total = POSTS[atual].curtidas;
    let inicio = null;
    const quadro = (agora) => {
      if (inicio === null) inicio = agora;
      const f = Math.min(1, (agora - inicio) / TEMPO_CONTAR);
      curtidas.textContent = milhares(Math.round(total * (1 - Math.pow(1 - f, 3))));
      quadroContagem = f < 1 ? requestAnimationFrame(quadro) : 0;
    };
    quadroContagem = requestAnimationFrame(quadro);
  }

  function reiniciarPalco() {
    palco.classList.add('sem-transicao');
    palco.classList.remove('saindo', 'estatico');
    aplicarPost(POSTS[atual]);
    irEtapa(1);
    void palco.offsetWidth;
    palco.classList.remove('sem-transicao');
  }

  function rodarPost() {
    let t = 0;
    for (let n = 2; n <= 5; n++) {
      t += ETAPAS[n - 2].duracao;
      depois(t, () => irEtapa(n));
    }
    depois(t + ETAPAS[4].duracao, trocarPost);
  }

  function trocarPost() {
    palco.classList.add('saindo');
    depois(TEMPO_SAIDA, () => {
      atual = (atual + 1) % POSTS.length;
      reiniciarPalco();
      palco.classList.add('entrando');
      depois(TEMPO_ENTRADA, () => palco.classList.remove('entrando'));
      rodarPost();
    });
  }

  function parar() {
    for (const id of timers) clearTimeout(id);
    timers = [];
    pararDigitacao();
    cancelAnimationFrame(quadroContagem);
    quadroContagem = 0;
    legenda.classList.remove('digitando');
    rodando = false;
  }

  function deveParar() {
    return document.hidden || !mqLargo.matches || mqCalmo.matches;
  }

  function pedirInicio() {
    const app = raiz.getAttribute('data-app');
    if (app !== null && app !== 'painel') return;
    if (rodando || deveParar()) return;
    rodando = true;
    reiniciarPalco();
    rodarPost();
  }

  function reavaliar() {
    if (deveParar()) parar();
    else pedirInicio();
  }

  function ouvirMidia(mq) {
    if (typeof mq.addEventListener === 'function') mq.addEventListener('change', reavaliar);
    else mq.addListener(reavaliar);
  }

  document.addEventListener('visibilitychange', reavaliar);
  ouvirMidia(mqLargo);
  ouvirMidia(mqCalmo);

  // Another flavour's panel never shows this scene, so there is no reason to keep it running.
  new MutationObserver(() => {
    const app = raiz.getAttribute('data-app');
    if (rodando && app !== null && app !== 'painel') parar();
  }).observe(raiz, { attributes: true, attributeFilter: ['data-app'] });

  // Tilt follows the mouse; one pending frame at a time.
  function inclinar() {
    cancelAnimationFrame(quadroInclinacao);
    quadroInclinacao = requestAnimationFrame(() => {
      quadroInclinacao = 0;
      palco.style.setProperty('--giro-y', (7 * inclinarX).toFixed(2) + 'deg');
      palco.style.setProperty('--giro-x', (-6 * inclinarY).toFixed(2) + 'deg');
    });
  }

  painel.addEventListener('mousemove', (ev) => {
    if (mqCalmo.matches) return;
    const caixa = painel.getBoundingClientRect();
    if (!caixa.width || !caixa.height) return;
    inclinarX = (ev.clientX - caixa.left) / caixa.width - 0.5;
    inclinarY = (ev.clientY - caixa.top) / caixa.height - 0.5;
    inclinar();
  });
  painel.addEventListener('mouseleave', () => {
    inclinarX = 0;
    inclinarY = 0;
    inclinar();
  });

  window.__vkCena = {
    parar() {
      parar();
      rodando = true;
    },
  };

  setTimeout(pedirInicio, ATRASO_INICIO);

  // The call scene: the tile whose turn to speak begins is the one whose voice bars move.
  function falaComeca(ev) {
    if (ev.animationName !== 'falar' || !ev.target.classList.contains('ch-voz')) return;
    for (const voz of document.querySelectorAll('.ch-voz.fala')) {
      if (voz !== ev.target) voz.classList.remove('fala');
    }
    ev.target.classList.add('fala');
  }
  document.addEventListener('animationstart', falaComeca);
  document.addEventListener('animationiteration', falaComeca);
})();
