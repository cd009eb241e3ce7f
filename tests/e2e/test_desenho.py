"""Drawing on a machine with no usable GPU, as a user starts the client (no WebKit variable in the
environment): the shell turns hardware acceleration off for every web view, and the entry page,
the service's page, a pop-up, a playing video, a camera and a WebGL canvas still paint."""
import glob
import json
import os
import shutil
import struct
import subprocess
import zlib

import pytest
from gi.repository import GLib

from ambiente import Programa, esperar_ate

BASE = "http://127.0.0.1:18931/"
INICIO = BASE + "tandro/"
EMAIL = "demo@velkora.com.br"
SENHA = "velkora123"
# As a user starts it: the harness's WEBKIT_DISABLE_COMPOSITING_MODE left out.
COMO_USUARIO = {"WEBKIT_DISABLE_COMPOSITING_MODE": None}

# WebGL clears its canvas red; a looping video and the fake camera play beside it.
FIXTURE = """<!doctype html><html><head><meta charset="utf-8"><title>Desenho</title><style>
body { margin: 0; background: #fff; }
canvas, video { position: absolute; top: 0; }
#gl { left: 0; } #filme { left: 100px; } #camera { left: 300px; }
</style></head><body>
<canvas id="gl" width="80" height="80"></canvas>
<video id="filme" src="curto.webm" width="160" height="120" muted loop autoplay></video>
<video id="camera" width="160" height="120" muted autoplay playsinline></video>
<script>
window.webgl = null;
const gl = document.getElementById('gl').getContext('webgl', {preserveDrawingBuffer: true});
if (gl) {
  gl.clearColor(1, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  const px = new Uint8Array(4);
  gl.readPixels(40, 40, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
  window.webgl = Array.from(px);
}
</script></body></html>"""


def no_de_render_abre():
    for no in glob.glob("/dev/dri/renderD*"):
        try:
            os.close(os.open(no, os.O_RDWR))
            return True
        except OSError:
            pass
    return False


def ler_png(caminho):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG, as cairo writes them."""
    with open(caminho, "rb") as f:
        dados = f.read()
    pos, idat = 8, b""
    while pos < len(dados):
        tamanho, tipo = struct.unpack(">I4s", dados[pos:pos + 8])
        corpo = dados[pos + 8:pos + 8 + tamanho]
        if tipo == b"IHDR":
            largura, altura, bits, cor = struct.unpack(">IIBB", corpo[:10])
            assert bits == 8 and cor in (2, 6), (bits, cor)
            bpp = 4 if cor == 6 else 3
        elif tipo == b"IDAT":
            idat += corpo
        pos += 12 + tamanho
    cru, passo, linhas, anterior = zlib.decompress(idat), largura * bpp, [], bytearray(largura * bpp)
    for y in range(altura):
        filtro, linha = cru[y * (passo + 1)], bytearray(cru[y * (passo + 1) + 1:(y + 1) * (passo + 1)])
        for i in range(passo):
            a = linha[i - bpp] if i >= bpp else 0
            b, c = anterior[i], anterior[i - bpp] if i >= bpp else 0
            if filtro == 1:
                linha[i] = (linha[i] + a) & 255
            elif filtro == 2:
                linha[i] = (linha[i] + b) & 255
            elif filtro == 3:
                linha[i] = (linha[i] + (a + b) // 2) & 255
            elif filtro == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                linha[i] = (linha[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        linhas.append([tuple(linha[x * bpp:x * bpp + 3]) for x in range(largura)])
        anterior = linha
    return largura, altura, linhas


def foto(p, pasta, nome, rotulo="main"):
    caminho = os.path.join(pasta, nome)
    p.foto(caminho, rotulo)
    return ler_png(caminho)[2]


def cores(linhas, x0=0, y0=0, x1=None, y1=None):
    return {px for linha in linhas[y0:y1] for px in linha[x0:x1]}


def ir(p, url):
    try:
        p.avaliar("location.href = %s; return 1" % json.dumps(url), limite_ms=2000)
    except GLib.Error:
        pass  # the page went away while answering
    p.esperar_js("location.href === %s && document.readyState === 'complete'" % json.dumps(url), 20)


@pytest.mark.skipif(no_de_render_abre(), reason="a GPU render node opens here: the software path is not this "
                                                "machine's")
def test_sem_gpu_tudo_se_desenha_sem_aceleracao(tela, binario, servico, tmp_path):
    gst = shutil.which("gst-launch-1.0")
    assert gst, "falta o gst-launch-1.0 (gstreamer1.0-tools; scripts/instalar.sh o instala)"
    filme = str(tmp_path / "curto.webm")
    subprocess.run([gst, "-q", "videotestsrc", "num-buffers=60", "pattern=smpte", "!",
                    "video/x-raw,width=160,height=120,framerate=30/1", "!", "vp8enc", "deadline=1", "!", "webmmux",
                    "!", "filesink", "location=" + filme], check=True, timeout=60)
    pagina = tmp_path / "desenho.html"
    pagina.write_text(FIXTURE, encoding="utf-8")
    assert servico.comando(cmd="pacote", caminho="/desenho/curto.webm", arquivo=filme, tipo="video/webm")["ok"]
    assert servico.comando(cmd="pacote", caminho="/desenho/", arquivo=str(pagina),
                           tipo="text/html; charset=utf-8")["ok"]

    p = Programa(tela, binario)
    p.iniciar(**COMO_USUARIO)
    try:
        assert "WEBKIT_DISABLE_COMPOSITING_MODE" not in p.ambiente(**COMO_USUARIO)
        assert p.desenho() == "nunca"

        # The entry page, with its fonts in.
        p.esperar_js("document.body.className === 'e-login' && document.fonts.status === 'loaded'", 20)
        assert len(cores(foto(p, tmp_path, "entrada.png"))) > 16

        # The service's page, signed in through the entry page.
        p.avaliar("""
            document.getElementById('email').value = %s;
            document.getElementById('senha').value = %s;
            document.getElementById('entrar').click();
            return true""" % (json.dumps(EMAIL), json.dumps(SENHA)))
        esperar_ate(lambda: (p.janela() or {}).get("url") == INICIO, 20, o_que="a página inicial")
        p.esperar_js("document.readyState === 'complete' && !!document.getElementById('logado')", 20)
        assert len(cores(foto(p, tmp_path, "servico.png"))) > 2

        # A pop-up gets the same settings.
        p.avaliar("window.open(%s, '', 'width=480,height=360'); return 1" % json.dumps(INICIO))
        esperar_ate(lambda: (p.janela("janela-1") or {}).get("visivel"), o_que="o pop-up")
        p.esperar_js("document.readyState === 'complete' && !!document.getElementById('logado')", 20,
                     rotulo="janela-1")
        assert p.desenho("janela-1") == "nunca"
        assert len(cores(foto(p, tmp_path, "popup.png", "janela-1"))) > 2
        p.fechar_janela("janela-1")

        # Video, camera and WebGL on one page of the service.
        p.captura_falsa()
        ir(p, BASE + "desenho/")
        assert p.avaliar("return window.webgl") == [255, 0, 0, 255]
        assert p.avaliar("""
            const s = await navigator.mediaDevices.getUserMedia({video: true});
            document.getElementById('camera').srcObject = s;
            return s.getVideoTracks().length""") == 1
        p.esperar_js("filme.currentTime > 0.3 && !filme.paused && filme.videoWidth === 160", 20)
        p.esperar_js("camera.currentTime > 0.3 && camera.videoWidth > 0", 20)
        linhas = foto(p, tmp_path, "midia.png")
        assert linhas[40][40][0] > 200 and linhas[40][40][1] < 50 and linhas[40][40][2] < 50, linhas[40][40]
        assert len(cores(linhas, 100, 0, 260, 120)) > 4, "o vídeo não se desenhou"
        assert len(cores(linhas, 300, 0, 460, 120)) > 4, "a câmera não se desenhou"
        assert p.desenho() == "nunca"
    finally:
        p.terminar()


def test_quem_escolheu_pelas_variaveis_do_webkit_fica_com_a_escolha(programa):
    # WebKit reports NEVER by itself under WEBKIT_DISABLE_COMPOSITING_MODE; under
    # WEBKIT_FORCE_COMPOSITING_MODE it reports what the shell set: its default, untouched.
    programa.iniciar(WEBKIT_DISABLE_COMPOSITING_MODE=None, WEBKIT_FORCE_COMPOSITING_MODE="1")
    assert programa.desenho() == "sempre"
