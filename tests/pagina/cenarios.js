// Behaviour of the entry page, one scenario per case. `ponte` gives the bridge's fixed answers
// ({ok: value} or {falha: text}); a command without one stays pending until the scenario answers
// it with t.responder / t.rejeitar. `motivo` goes into the page's address.
(function () {
  'use strict';

  const SITE = 'https://servico.teste/';

  function estado(extra) {
    return Object.assign({
      app: { id: 'painel', nome: 'Velkora', frase: 'x', cor: '#e9ecf3' },
      versao: '1.0.3',
      so: 'Mac',
      logado: false,
      usuario: null,
      email: '',
      prefs: { segundo_plano: true, notificacoes: true, som: true },
      site: SITE,
      atualizacao: null,
    }, extra || {});
  }

  const nomes = (t) => t.chamadas().map((c) => c.comando);

  const cenarios = [
    {
      nome: 'sessao_guardada_abre_o_servico_com_o_primeiro_nome',
      ponte: { estado: { ok: estado({ logado: true, usuario: { id: 1, nome: 'Marina Souza', email: 'm@x.com', foto: '' } }) } },
      async passos(t) {
        t.igual(nomes(t), ['estado', 'abrir']);
        t.igual(document.body.className, 'e-carregando');
        t.igual(t.texto('carregando-txt'), 'Olá, Marina. Abrindo a sua Velkora…');
        t.verdade(t.visivel('carregando') && !t.visivel('login') && !t.visivel('offline'), 'só a vista de carregamento');
        await t.avancar(1000);
        await t.responder('abrir', null);
        const parado = t.el('pf-palco').className;
        await t.avancar(30000);
        t.igual(t.el('pf-palco').className, parado, 'a cena não anda depois da abertura');
        t.igual(nomes(t), ['estado', 'abrir'], 'nada de verificar atualização');
      },
    },
    {
      nome: 'nome_vazio_nao_cumprimenta',
      ponte: { estado: { ok: estado({ logado: true, usuario: { id: 1, nome: '', email: '', foto: '' } }) } },
      async passos(t) {
        t.igual(t.texto('carregando-txt'), 'Abrindo a sua Velkora…');
      },
    },
    {
      nome: 'motivo_erro_mostra_o_aviso_mesmo_com_sessao',
      motivo: 'erro',
      ponte: { estado: { ok: estado({ logado: true, email: 'ana@x.com' }) }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        t.igual(nomes(t), ['estado', 'atualizacao_verificar']);
        t.igual(document.body.className, 'e-login');
        t.verdade(t.visivel('aviso'), 'aviso visível');
        t.igual(t.texto('aviso'), 'Não conseguimos abrir a sua conta. Entre de novo.');
        t.igual(t.texto('titulo'), 'Bem-vindo de volta');
        t.igual(t.texto('subtitulo'), 'Digite a sua senha para continuar.');
        t.igual(t.el('email').value, 'ana@x.com');
        await t.avancar(80);
        t.igual(document.activeElement.id, 'senha', 'foco na senha quando há e-mail');
      },
    },
    {
      nome: 'motivo_offline_com_sessao_abre_direto',
      motivo: 'offline',
      ponte: { estado: { ok: estado({ logado: true }) } },
      async passos(t) {
        t.igual(nomes(t), ['estado', 'abrir']);
      },
    },
    {
      nome: 'motivo_desconhecido_sem_sessao_mostra_form_sem_aviso',
      motivo: 'constructor',
      ponte: { estado: { ok: estado() } },
      async passos(t) {
        t.igual(document.body.className, 'e-login');
        t.verdade(!t.visivel('aviso'), 'sem aviso');
        t.igual(t.texto('titulo'), 'Entre na sua conta');
        await t.avancar(80);
        t.igual(document.activeElement.id, 'email');
      },
    },
    {
      nome: 'sem_ponte_mostra_o_form_do_painel',
      semPonte: true,
      async passos(t) {
        t.igual(document.documentElement.getAttribute('data-app'), 'painel');
        t.igual(document.body.className, 'e-login');
        t.igual(t.texto('rotulo'), 'Planejamento e publicação');
        t.igual(document.title, 'Velkora');
        t.igual(t.texto('versao'), '');
      },
    },
    {
      nome: 'estado_rejeitado_nao_verifica_atualizacao',
      ponte: { estado: { falha: 'x' } },
      async passos(t) {
        t.igual(nomes(t), ['estado']);
        t.igual(document.documentElement.getAttribute('data-app'), 'painel');
        t.igual(document.body.className, 'e-login');
        // Without an answer the links use the built-in origin.
        await t.clicar(document.querySelector('[data-externo="login/"]'));
        const url = t.chamadas('abrir_externo')[0].args.url;
        t.verdade(/^https:\/\/[^/]+\/login\/$/.test(url), 'endereço de BASE: ' + url);
      },
    },
    {
      nome: 'marca_do_sabor',
      ponte: {
        estado: { ok: estado({ app: { id: 'pro', nome: 'Quillory PRO', frase: '', cor: '#ff6a2b' }, usuario: { id: 2, nome: 'Ana', email: 'ana@x.com', foto: '' }, email: 'outro@x.com' }) },
        atualizacao_verificar: { ok: null },
      },
      async passos(t) {
        t.igual(document.documentElement.getAttribute('data-app'), 'pro');
        t.igual(document.title, 'Quillory PRO');
        t.igual(t.el('lockup').innerHTML, 'Quillory <b>PRO</b>');
        t.igual(t.el('nome').innerHTML, 'Quillory <b>PRO</b>');
        t.verdade(t.el('icone').getAttribute('src') === 'icones/pro.png' && t.el('topo-icone').getAttribute('src') === 'icones/pro.png', 'ícones');
        t.igual(t.texto('rotulo'), 'Editor de artes e vídeos');
        t.igual(t.el('brand-titulo').innerHTML, 'Artes e vídeos <span class="destaque">com cara de agência.</span>');
        t.igual(t.texto('brand-sub'), 'Edite artes, vídeos e impressos no visual da marca e mande direto para o planejamento.');
        t.igual(t.texto('versao'), 'Versão 1.0.3');
        t.igual(t.el('email').value, 'ana@x.com', 'o e-mail do usuário vem antes do último e-mail');
      },
    },
    {
      nome: 'sabor_desconhecido_vira_painel',
      ponte: { estado: { ok: estado({ app: { id: 'outro' }, versao: '' }) }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        t.igual(document.documentElement.getAttribute('data-app'), 'painel');
        t.igual(document.title, 'Velkora');
        t.igual(t.texto('versao'), '');
        t.igual(t.el('lockup').innerHTML, 'Velkora');
      },
    },
    {
      nome: 'validacao_do_form',
      ponte: { estado: { ok: estado() }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        const casos = [
          ['', 'x', 'email', 'Digite o seu e-mail.'],
          ['marina', 'x', 'email', 'Digite o seu e-mail.'],
          ['@x.com', 'x', 'email', 'Digite o seu e-mail.'],
          ['ana@x.com', '', 'senha', 'Digite a sua senha.'],
        ];
        for (const [email, senha, campo, msg] of casos) {
          await t.preencher('email', email);
          await t.preencher('senha', senha);
          await t.enviar();
          t.igual(t.texto('erro-' + campo), msg, email);
          t.verdade(t.visivel('erro-' + campo) && t.el(campo).closest('.campo').classList.contains('errado'), 'campo marcado');
          t.igual(document.activeElement.id, campo);
          t.verdade(t.el('login-form').classList.contains('tremer'), 'tremor');
        }
        await t.preencher('senha', 'y');
        t.verdade(!t.visivel('erro-senha') && !t.el('senha').closest('.campo').classList.contains('errado'), 'digitar limpa o erro');
        t.igual(t.chamadas('entrar').length, 0);
        // The page only checks the first "@": one at the end passes, and so does a blank password.
        await t.preencher('email', '  ana@  ');
        await t.preencher('senha', '   ');
        await t.enviar();
        t.igual(t.chamadas('entrar').map((c) => c.args), [{ email: 'ana@', senha: '   ' }]);
      },
    },
    {
      nome: 'entrar_duas_vezes_envia_uma',
      ponte: { estado: { ok: estado() }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        await t.preencher('email', 'ana@x.com');
        await t.preencher('senha', 'segredo');
        await t.enviar();
        t.verdade(t.el('entrar').disabled && t.el('entrar').classList.contains('ocupado'), 'botão ocupado');
        await t.enviar();
        t.igual(t.chamadas('entrar').length, 1);
        await t.rejeitar('entrar', 'E-mail ou senha incorretos.');
        t.igual(t.texto('erro-senha'), 'E-mail ou senha incorretos.');
        t.verdade(!t.el('entrar').disabled && !t.el('entrar').classList.contains('ocupado'), 'botão livre');
        t.igual(document.activeElement.id, 'senha');
        t.igual([t.el('senha').selectionStart, t.el('senha').selectionEnd], [0, 7], 'senha selecionada');
        t.igual(t.el('email').value, 'ana@x.com');
        await t.enviar();
        await t.rejeitar('entrar', '');
        t.igual(t.texto('erro-senha'), 'Não deu para entrar agora. Tente de novo.');
      },
    },
    {
      nome: 'entrar_com_sucesso_abre_com_o_usuario_devolvido',
      motivo: 'saiu',
      ponte: { estado: { ok: estado() }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        t.igual(t.texto('aviso'), 'Você saiu da conta neste computador.');
        await t.preencher('email', 'ana@x.com');
        await t.preencher('senha', 'segredo');
        await t.enviar();
        await t.responder('entrar', { ok: true, usuario: { id: 3, nome: 'Ana', email: 'ana@x.com', foto: '' } });
        t.igual(t.el('senha').value, '');
        t.igual(document.body.className, 'e-carregando');
        t.igual(t.texto('carregando-txt'), 'Olá, Ana. Abrindo a sua Velkora…');
        // motivo was cleared, so a rejected opening shows the form without the notice.
        await t.rejeitar('abrir', 'login');
        t.igual(document.body.className, 'e-login');
        t.verdade(!t.visivel('aviso'), 'sem aviso depois de entrar');
      },
    },
    {
      nome: 'sem_conexao_tenta_de_novo',
      ponte: { estado: { ok: estado({ logado: true }) }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        await t.rejeitar('abrir', 'offline');
        t.igual(document.body.className, 'e-offline');
        t.igual([t.texto('tentar'), t.el('tentar').disabled], ['Tentar agora', false]);
        await t.avancar(7999);
        t.igual(t.chamadas('abrir').length, 1);
        await t.avancar(1);
        t.igual(t.chamadas('abrir').length, 2, 'nova tentativa aos 8000 ms');
        t.igual(document.body.className, 'e-carregando');
        await t.rejeitar('abrir', 'offline');
        await t.clicar('tentar');
        t.igual(t.chamadas('abrir').length, 3, 'Tentar agora abre na hora');
        await t.rejeitar('abrir', 'offline');
        window.dispatchEvent(new Event('online'));
        await t.avancar(399);
        t.igual(t.chamadas('abrir').length, 3);
        await t.avancar(1);
        t.igual(t.chamadas('abrir').length, 4, 'online abre 400 ms depois');
        // The retry timer of the previous offline view was cancelled by that opening.
        await t.avancar(9000);
        t.igual(t.chamadas('abrir').length, 4);
        await t.rejeitar('abrir', 'login');
        t.igual(document.body.className, 'e-login');
        window.dispatchEvent(new Event('online'));
        await t.avancar(20000);
        t.igual(t.chamadas('abrir').length, 4, 'online no form não faz nada');
      },
    },
    {
      nome: 'tentar_agora_mostra_conectando',
      ponte: { estado: { ok: estado({ logado: true }) } },
      async passos(t) {
        await t.rejeitar('abrir', 'offline');
        t.el('tentar').click();
        // The view switches at once; the button keeps its busy look for the next visit.
        t.igual([t.texto('tentar'), t.el('tentar').disabled], ['Conectando…', true]);
      },
    },
    {
      nome: 'atualizacao_fora_do_mac_instala_na_hora',
      plataforma: 'Linux x86_64',
      ponte: { estado: { ok: estado({ atualizacao: '1.1.0' }) }, atualizacao_verificar: { ok: { versao: '1.2.0' } } },
      async passos(t) {
        t.verdade(t.visivel('atu'), 'banner');
        t.igual(t.texto('atu-tit'), 'Versão 1.2.0 disponível', 'a verificação troca a versão');
        await t.emitir('atualizacao-pronta', { versao: '1.3.0' });
        t.igual(t.texto('atu-tit'), 'Versão 1.3.0 disponível');
        t.igual(t.texto('atu-sub'), 'Atualize em poucos segundos. Nada se perde.');
        await t.emitir('atualizacao-pronta', { versao: '' });
        t.igual(t.texto('atu-tit'), 'Versão 1.3.0 disponível', 'versão vazia não muda nada');
        await t.clicar('atu-bt');
        t.verdade(!t.visivel('atu-dlg'), 'sem diálogo fora do Mac');
        t.igual([t.texto('atu-bt'), t.el('atu-bt').disabled], ['Reiniciando…', true]);
        await t.rejeitar('atualizacao_instalar', 'A atualização não pôde ser instalada.');
        t.igual(t.texto('atu-sub'), 'A atualização não pôde ser instalada.');
        t.igual([t.texto('atu-bt'), t.el('atu-bt').disabled], ['Tentar de novo', false]);
        await t.clicar('atu-bt');
        await t.rejeitar('atualizacao_instalar', '');
        t.igual(t.texto('atu-sub'), 'Não deu para atualizar agora. Tente de novo.');
      },
    },
    {
      nome: 'atualizacao_no_mac_passa_pelo_dialogo',
      plataforma: 'MacIntel',
      ponte: { estado: { ok: estado() }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        t.verdade(!t.visivel('atu'), 'sem banner sem versão');
        await t.emitir('atualizacao-pronta', { versao: '2.0.0' });
        t.verdade(t.visivel('atu'), 'o evento mostra o banner');
        await t.clicar('atu-bt');
        t.verdade(t.visivel('atu-dlg'), 'diálogo aberto');
        await t.avancar(40);
        t.igual(document.activeElement.id, 'atu-sim');
        await t.tecla(document, 'keydown', { key: 'Escape' });
        t.verdade(!t.visivel('atu-dlg'), 'Escape fecha');
        await t.clicar('atu-bt');
        await t.pressionar(document.querySelector('#atu-dlg .dlg'));
        t.verdade(t.visivel('atu-dlg'), 'clicar dentro do diálogo não fecha');
        await t.pressionar('atu-dlg');
        t.verdade(!t.visivel('atu-dlg'), 'o fundo fecha');
        await t.clicar('atu-bt');
        await t.clicar('atu-nao');
        t.verdade(!t.visivel('atu-dlg'), 'Agora não fecha');
        t.igual(document.activeElement.id, 'atu-bt');
        t.igual(t.chamadas('atualizacao_instalar').length, 0);
        await t.clicar('atu-bt');
        await t.clicar('atu-sim');
        t.verdade(!t.visivel('atu-dlg'), 'instalar fecha o diálogo');
        t.igual(t.chamadas('atualizacao_instalar').length, 1);
      },
    },
    {
      nome: 'links_externos_usam_o_site',
      ponte: { estado: { ok: estado() }, atualizacao_verificar: { ok: null }, abrir_externo: { falha: 'Endereço inválido.' } },
      async passos(t) {
        const link = document.querySelector('[data-externo="cadastro"]');
        const ev = new MouseEvent('click', { bubbles: true, cancelable: true });
        link.querySelector('b').dispatchEvent(ev);
        await t.avancar(0);
        t.verdade(ev.defaultPrevented, 'navegação do link impedida');
        await t.clicar(document.querySelector('[data-externo="login/"]'));
        t.igual(t.chamadas('abrir_externo').map((c) => c.args.url), [SITE + 'cadastro', SITE + 'login/']);
        t.verdade(location.hash === '', 'o link não navegou');
      },
    },
    {
      nome: 'olho_e_caps_lock',
      ponte: { estado: { ok: estado() }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        await t.clicar('olho');
        t.igual([t.el('senha').type, t.el('olho').getAttribute('aria-pressed'), t.el('olho').getAttribute('aria-label')], ['text', 'true', 'Esconder a senha']);
        t.igual(document.activeElement.id, 'senha');
        await t.clicar('olho');
        t.igual([t.el('senha').type, t.el('olho').getAttribute('aria-pressed'), t.el('olho').getAttribute('aria-label')], ['password', 'false', 'Mostrar a senha']);
        await t.tecla('senha', 'keydown', { key: 'A', modifierCapsLock: true });
        t.verdade(t.visivel('caps'), 'caps visível');
        await t.tecla('senha', 'keyup', { key: 'a' });
        t.verdade(!t.visivel('caps'), 'caps some quando desligado');
        await t.tecla('senha', 'keyup', { key: 'A', modifierCapsLock: true });
        t.el('senha').dispatchEvent(new FocusEvent('blur'));
        t.verdade(!t.visivel('caps'), 'caps some ao sair do campo');
      },
    },
    {
      nome: 'cena_do_painel_percorre_as_etapas_e_os_posts',
      ponte: { estado: { ok: estado() }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        const palco = t.el('pf-palco');
        const etapa = () => [2, 3, 4, 5].filter((n) => palco.classList.contains('s' + n)).length + 1;
        t.igual([etapa(), palco.classList.contains('estatico')], [5, true], 'começa no estado final parado');
        await t.avancar(699);
        t.igual(etapa(), 5);
        await t.avancar(1);
        t.igual([etapa(), palco.classList.contains('estatico'), t.texto('pf-curtidas'), t.texto('pf-status')], [1, false, '0', 'Ideia']);
        await t.avancar(1700);
        t.igual([etapa(), t.texto('pf-status')], [2, 'Em produção']);
        // One character every max(16, min(34, 1500 / length)) ms, counting code points.
        const legenda = 'Chegou o blend de outono ☕ notas de caramelo e canela, só esta temporada.';
        const passo = Math.max(16, Math.min(34, 1500 / Array.from(legenda).length));
        await t.avancar(900 + Math.ceil(passo * 10));
        t.igual(Array.from(t.texto('pf-legenda')).length, 10);
        t.verdade(t.el('pf-legenda').classList.contains('digitando'), 'cursor');
        await t.avancar(3000 + 2700 + 1900 - 900 - Math.ceil(passo * 10));
        t.igual(etapa(), 5);
        t.igual(t.el('pf-passos').style.getPropertyValue('--progresso'), '1');
        t.verdade(!t.el('pf-legenda').classList.contains('digitando'), 'cursor some');
        await t.avancar(900 + 1600);
        t.igual(t.texto('pf-curtidas'), '1.284');
        await t.avancar(3800 - 2500);
        t.verdade(palco.classList.contains('saindo'), 'saindo aos 13100 ms');
        await t.avancar(520);
        t.igual([t.texto('pf-marca'), etapa(), palco.classList.contains('entrando'), t.texto('pf-redes')], ['Studio Pulse', 1, true, 'Instagram, TikTok e YouTube']);
        t.igual(t.texto('pf-arroba'), '@studiopulse');
        t.igual(t.texto('pf-cliente-ini'), 'OS');
        t.igual(t.texto('pf-fala'), '“Ficou incrível, aprovado!”');
        await t.avancar(9300 + 900 + 1600);
        t.igual(t.texto('pf-curtidas'), '3.412');
        // Hiding the page stops it; showing it again restarts the same post from stage 1.
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        document.dispatchEvent(new Event('visibilitychange'));
        const parado = palco.className;
        await t.avancar(20000);
        t.igual(palco.className, parado, 'parada enquanto oculta');
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
        document.dispatchEvent(new Event('visibilitychange'));
        t.igual([t.texto('pf-marca'), etapa()], ['Studio Pulse', 1]);
        await t.avancar(13100 + 520);
        t.igual(t.texto('pf-marca'), 'Flora Casa');
        await t.avancar(13100 + 520);
        t.igual(t.texto('pf-marca'), 'Café Aurora', 'depois do terceiro volta o primeiro');
      },
    },
    {
      nome: 'cena_nao_comeca_em_outro_sabor',
      ponte: { estado: { ok: estado({ app: { id: 'tandrel', nome: 'Velkora Tandrel' } }) }, atualizacao_verificar: { ok: null } },
      async passos(t) {
        await t.avancar(5000);
        t.verdade(t.el('pf-palco').classList.contains('estatico'), 'continua parada');
      },
    },
  ];

  window.__CENARIOS_PAGINA__ = cenarios;
})();
