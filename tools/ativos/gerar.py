#!/usr/bin/env python3
"""Draws the entry page's flavour icons and call portraits with ImageMagick.

Run once from anywhere: python3 tools/ativos/gerar.py [UI_DIR]
Writes ui/icones/{painel,pro,auto,tandrel}.png (256x256 RGBA) and
ui/fotos/{Semra,Torvic,Dalvo,Pemi}.jpg (288x250). Needs `convert` (ImageMagick 6).
The letters are drawn as shapes, so no font is involved and the output does not
depend on the fonts of the machine.
"""
import os
import subprocess
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Flavour key -> (accent colour, letter, letter colour). The letter is the initial of the
# flavour's display name; the colour is the flavour's accent.
ICONES = {
    "painel": ("#e9ecf3", "V", "#0b0b0d"),
    "pro": ("#ff6a2b", "Q", "#ffffff"),
    "auto": ("#3b82f6", "Q", "#ffffff"),
    "tandrel": ("#2ee59d", "V", "#0b0b0d"),
}


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def misturar(cor, outra, t):
    a = [int(cor[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(outra[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * t):02x}" for x, y in zip(a, b))


def letra(desenho, cor):
    """Drawing commands for a letter on a 1024 canvas."""
    if desenho == "V":
        return [
            "-fill", cor, "-stroke", "none",
            "-draw", "polygon 292,300 408,300 512,612 616,300 732,300 568,740 456,740",
        ]
    # Q: a thick ring with a tail.
    return [
        "-fill", "none", "-stroke", cor, "-strokewidth", "104",
        "-draw", "circle 512,504 512,314",
        "-stroke", cor, "-strokewidth", "104", "-draw", "line 560,560 716,716",
    ]


def icone(chave, saida):
    cor, desenho, cor_letra = ICONES[chave]
    clara = misturar(cor, "#ffffff", 0.22)
    escura = misturar(cor, "#000000", 0.16)
    caminho = os.path.join(saida, chave + ".png")
    convert(
        "-size", "1024x1024", f"gradient:{clara}-{escura}",
        # Rounded-square mask.
        "(", "-size", "1024x1024", "xc:black", "-fill", "white",
        "-draw", "roundrectangle 32,32 991,991 232,232", ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite",
        "-compose", "Over",
        # A soft highlight on the upper half.
        "(", "-size", "1024x1024", "xc:none", "-fill", "rgba(255,255,255,0.10)",
        "-draw", "roundrectangle 32,32 991,500 232,232", ")",
        "-composite",
        *letra(desenho, cor_letra),
        "-resize", "256x256",
        "-strip", "-define", "png:color-type=6", "-depth", "8",
        "PNG32:" + caminho,
    )


# Portraits: flat illustrated faces, never photographs.
PESSOAS = {
    "Semra": dict(fundo=("#fde2cf", "#f9c7a8"), pele="#c98b63", cabelo="#3b2418", roupa="#7c3aed",
                  estilo="longo"),
    "Torvic": dict(fundo=("#d7e8fb", "#b3d1f5"), pele="#f0c4a0", cabelo="#8a5a2b", roupa="#0f766e",
                   estilo="curto", barba=True),
    "Dalvo": dict(fundo=("#dcf5e4", "#b4e9c6"), pele="#8d5a3b", cabelo="#1b1410", roupa="#ea580c",
                  estilo="cacheado"),
    "Pemi": dict(fundo=("#f2e1fb", "#e2c3f6"), pele="#e8b48f", cabelo="#c2410c", roupa="#1d4ed8",
                 estilo="coque"),
}


def retrato(nome, saida):
    p = PESSOAS[nome]
    pele_sombra = misturar(p["pele"], "#000000", 0.18)
    roupa_clara = misturar(p["roupa"], "#ffffff", 0.18)
    cmds = ["-size", "576x500", f"gradient:{p['fundo'][0]}-{p['fundo'][1]}"]

    def d(fill, prim):
        cmds.extend(["-fill", fill, "-stroke", "none", "-draw", prim])

    # Hair behind the head.
    if p["estilo"] == "longo":
        d(p["cabelo"], "roundrectangle 176,120 400,420 110,110")
    if p["estilo"] == "coque":
        d(p["cabelo"], "circle 288,84 288,38")
    if p["estilo"] == "cacheado":
        for cx, cy in ((200, 150), (240, 104), (288, 90), (336, 104), (376, 150), (214, 200), (362, 200)):
            d(p["cabelo"], f"circle {cx},{cy} {cx},{cy - 46}")

    # Shoulders and neck.
    d(p["roupa"], "ellipse 288,520 210,150 180,360")
    d(roupa_clara, "ellipse 288,380 70,26 0,180")
    d(pele_sombra, "roundrectangle 250,280 326,392 30,30")
    # Ears and head.
    d(p["pele"], "circle 186,226 186,196")
    d(p["pele"], "circle 390,226 390,196")
    d(p["pele"], "ellipse 288,210 102,122 0,360")

    # Hair on top.
    if p["estilo"] == "longo":
        d(p["cabelo"], "ellipse 288,138 110,64 180,360")
        d(p["cabelo"], "ellipse 222,160 54,58 150,330")
    elif p["estilo"] == "curto":
        d(p["cabelo"], "ellipse 288,128 106,58 180,360")
        d(p["cabelo"], "roundrectangle 184,120 214,196 14,14")
        d(p["cabelo"], "roundrectangle 362,120 392,196 14,14")
    elif p["estilo"] == "cacheado":
        d(p["cabelo"], "ellipse 288,118 100,44 180,360")
    else:
        d(p["cabelo"], "ellipse 288,132 106,60 180,360")

    if p.get("barba"):
        d(p["cabelo"], "ellipse 288,268 92,66 0,180")
        d(p["pele"], "ellipse 288,262 52,30 0,180")

    # Eyes, brows, cheeks and a smile.
    for x in (250, 326):
        d("#1b1410", f"circle {x},214 {x},202")
        d("#ffffff", f"circle {x + 4},209 {x + 4},205")
    cmds.extend(["-fill", "none", "-stroke", "#1b1410", "-strokewidth", "8",
                 "-draw", "path 'M 226,180 Q 250,168 272,178'",
                 "-draw", "path 'M 304,178 Q 326,168 350,180'"])
    d("rgba(239,68,68,0.22)", "ellipse 226,252 22,13 0,360")
    d("rgba(239,68,68,0.22)", "ellipse 350,252 22,13 0,360")
    cmds.extend(["-fill", "none", "-stroke", "#7a2e1f", "-strokewidth", "9",
                 "-draw", "path 'M 254,262 Q 288,294 322,262'"])

    cmds.extend(["-resize", "288x250", "-quality", "90", "-sampling-factor", "4:2:0",
                 "-strip", os.path.join(saida, nome + ".jpg")])
    convert(*cmds)


def main():
    ui = sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, "ui")
    icones = os.path.join(ui, "icones")
    fotos = os.path.join(ui, "fotos")
    os.makedirs(icones, exist_ok=True)
    os.makedirs(fotos, exist_ok=True)
    for chave in ICONES:
        icone(chave, icones)
    for nome in PESSOAS:
        retrato(nome, fotos)


if __name__ == "__main__":
    main()
