#!/usr/bin/env python3
"""Draws the Tandrel app icon (a blue video camera on a dark rounded square) and
writes the bundle icons, the icon theme's other sizes and the raw 32 x 32 RGBA default
window icon.

    python3 tools/icones/gerar_icones.py   # writes icons/tandrel/ and config/icone_padrao.rgba
"""
import os
import struct
import zlib

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FUNDO = (17, 24, 39)
AZUL = (59, 130, 246)
BRILHO = (147, 197, 253)


def dentro_arredondado(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def dentro_triangulo(x, y, a, b, c):
    def lado(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = lado((x, y), a, b), lado((x, y), b, c), lado((x, y), c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def cor_em(u, v):
    """Colour at (u, v) in the unit square, or None for transparent."""
    if not dentro_arredondado(u, v, 0.02, 0.02, 0.98, 0.98, 0.22):
        return None
    if dentro_arredondado(u, v, 0.16, 0.31, 0.64, 0.69, 0.08):
        if dentro_arredondado(u, v, 0.22, 0.37, 0.34, 0.45, 0.03):
            return BRILHO
        return AZUL
    if dentro_triangulo(u, v, (0.60, 0.50), (0.86, 0.33), (0.86, 0.67)):
        return AZUL
    return FUNDO


def desenhar(lado, amostras=4):
    pixels = bytearray()
    for y in range(lado):
        for x in range(lado):
            acc = [0, 0, 0, 0]
            for sy in range(amostras):
                for sx in range(amostras):
                    c = cor_em((x + (sx + 0.5) / amostras) / lado, (y + (sy + 0.5) / amostras) / lado)
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            n = amostras * amostras
            a = acc[3] // n
            if a:
                pixels += bytes((acc[0] * 255 // acc[3], acc[1] * 255 // acc[3], acc[2] * 255 // acc[3], a))
            else:
                pixels += b"\0\0\0\0"
    return bytes(pixels)


def png(lado, rgba):
    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF)
    linhas = b"".join(b"\0" + rgba[y * lado * 4:(y + 1) * lado * 4] for y in range(lado))
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", lado, lado, 8, 6, 0, 0, 0))
            + bloco(b"IDAT", zlib.compress(linhas, 9)) + bloco(b"IEND", b""))


def main():
    pasta = os.path.join(RAIZ, "icons", "tandrel")
    os.makedirs(pasta, exist_ok=True)
    imagens = {lado: desenhar(lado) for lado in (16, 24, 32, 48, 64, 128, 256, 512)}
    pngs = {lado: png(lado, rgba) for lado, rgba in imagens.items()}
    # The bundle's three, and the sizes the desktop's icon theme looks for besides them.
    for nome, lado in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256), ("16x16.png", 16),
                       ("24x24.png", 24), ("48x48.png", 48), ("64x64.png", 64)):
        with open(os.path.join(pasta, nome), "wb") as f:
            f.write(pngs[lado])
    # icns with PNG payloads: icp4 16, icp5 32, icp6 64, ic07 128, ic08 256, ic09 512.
    corpo = b""
    for tipo, lado in ((b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256), (b"ic09", 512)):
        corpo += tipo + struct.pack(">I", 8 + len(pngs[lado])) + pngs[lado]
    with open(os.path.join(pasta, "icon.icns"), "wb") as f:
        f.write(b"icns" + struct.pack(">I", 8 + len(corpo)) + corpo)
    # ico with PNG payloads.
    lados = (16, 32, 64, 128, 256)
    cab = struct.pack("<HHH", 0, 1, len(lados))
    deslocamento = 6 + 16 * len(lados)
    entradas, dados = b"", b""
    for lado in lados:
        p = pngs[lado]
        entradas += struct.pack("<BBBBHHII", lado % 256, lado % 256, 0, 0, 1, 32, len(p), deslocamento + len(dados))
        dados += p
    with open(os.path.join(pasta, "icon.ico"), "wb") as f:
        f.write(cab + entradas + dados)
    with open(os.path.join(RAIZ, "config", "icone_padrao.rgba"), "wb") as f:
        f.write(imagens[32])


if __name__ == "__main__":
    main()
