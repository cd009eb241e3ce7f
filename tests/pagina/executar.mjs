#!/usr/bin/env node
// Runs the entry-page scenarios in headless Chromium: node tests/pagina/executar.mjs [name...]
// The page is served from ui/ under its security policy, with the harness loaded before its scripts.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const aqui = path.dirname(fileURLToPath(import.meta.url));
const ui = path.resolve(aqui, '..', '..', 'ui');
const navegador = process.env.CHROMIUM || 'chromium';
const TIPOS = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.jpg': 'image/jpeg', '.woff2': 'font/woff2' };
const POLITICA = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; connect-src 'none'; base-uri 'none'; form-action 'none'; frame-src 'none'; object-src 'none'; media-src 'none'";

const contexto = { window: {} };
vm.runInNewContext(readFileSync(path.join(aqui, 'cenarios.js'), 'utf8'), contexto);
const todos = contexto.window.__CENARIOS_PAGINA__;
const pedidos = process.argv.slice(2);
const cenarios = pedidos.length ? todos.filter((c) => pedidos.includes(c.nome)) : todos;

const servidor = http.createServer((req, res) => {
  const caminho = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  let arquivo;
  if (caminho.startsWith('/__teste/')) arquivo = path.join(aqui, path.basename(caminho));
  else arquivo = path.join(ui, path.normalize(caminho === '/' ? '/index.html' : caminho));
  if (!arquivo.startsWith(ui) && !arquivo.startsWith(aqui)) { res.writeHead(404).end(); return; }
  let corpo;
  try { corpo = readFileSync(arquivo); } catch { res.writeHead(404).end(); return; }
  const ext = path.extname(arquivo);
  const cabecalhos = { 'Content-Type': TIPOS[ext] || 'application/octet-stream' };
  if (ext === '.html') {
    corpo = corpo.toString('utf8').replace('<script src="cena.js"></script>',
      '<script src="/__teste/cenarios.js"></script><script src="/__teste/harness.js"></script><script src="cena.js"></script>');
    cabecalhos['Content-Security-Policy'] = POLITICA;
  }
  res.writeHead(200, cabecalhos).end(corpo);
});
await new Promise((ok) => servidor.listen(0, '127.0.0.1', ok));
const porta = servidor.address().port;

function rodar(c) {
  const q = new URLSearchParams({ t: c.nome });
  if (c.motivo) q.set('motivo', c.motivo);
  const args = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--no-first-run', '--disable-sync', '--window-size=1440,900',
    '--virtual-time-budget=3000', '--dump-dom', `http://127.0.0.1:${porta}/index.html?${q}`];
  return new Promise((ok) => {
    const p = spawn(navegador, args, { stdio: ['ignore', 'pipe', 'ignore'] });
    let saida = '';
    p.stdout.on('data', (d) => { saida += d; });
    p.on('close', () => {
      const tag = (saida.match(/<html[^>]*>/) || [''])[0];
      if (/data-teste="ok"/.test(tag)) ok(null);
      else ok((tag.match(/data-teste-erro="([^"]*)"/) || [null, 'sem resultado'])[1].replace(/&quot;/g, '"').replace(/&amp;/g, '&'));
    });
  });
}

let passou = 0;
let falhou = 0;
const fila = [...cenarios];
async function trabalhador() {
  for (let c = fila.shift(); c; c = fila.shift()) {
    const erro = await rodar(c);
    if (erro === null) { passou++; console.log('ok      ' + c.nome); }
    else { falhou++; console.log('FALHOU  ' + c.nome + ': ' + erro); }
  }
}
await Promise.all([1, 2, 3, 4].map(trabalhador));
servidor.close();
console.log(`${passou} passed, ${falhou} failed`);
process.exit(falhou ? 1 : 0);
