/*
 * Probes the machine's drawing setup so a decision on hardware acceleration can be made. It
 * records which WEBKIT_ environment variables are set and whether any DRM render node can be
 * opened. Only when a node opens does it ask which GL renderer EGL reports on GTK's display.
 * renderizador_gl makes a surfaceless OpenGL ES 2 context on the X11 or Wayland display GTK uses,
 * reads GL_RENDERER and tears down what it set up. Any failing step yields no renderer name rather
 * than an error.
 */
#include "platform/gtk/desenho_gtk.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <gdk/gdk.h>
#include <unistd.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <filesystem>
#include <string_view>
#include <vector>

// The process environment is walked directly, so every WEBKIT_ variable is found without knowing
// its name beforehand.
extern char** environ;

namespace plataforma::gtk {

namespace {

std::vector<std::string> variaveis_webkit() {
    std::vector<std::string> nomes;
    for (char** e = environ; e && *e; ++e) {
        std::string_view v(*e);
        // Only the name up to '=' is kept: "WEBKIT_X=1" gives "WEBKIT_X"; an entry with no '=' is
        // kept whole, since find returns npos and substr takes the rest.
        if (v.starts_with("WEBKIT_")) nomes.emplace_back(v.substr(0, v.find('=')));
    }
    return nomes;
}

// Opening for reading and writing is what a GL driver does with the node: a node the
// user may not open is no GPU for this program.
bool abrir_no_de_render() {
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable /dev/dri from throwing; the loop just
    // ends and the result is false.
    for (std::filesystem::directory_iterator it("/dev/dri", ec), fim; !ec && it != fim; it.increment(ec)) {
        // Only renderD nodes count; card nodes and anything else in the folder are skipped.
        if (!it->path().filename().string().starts_with("renderD")) continue;
        const int fd = open(it->path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        close(fd);
        return true;
    }
    return false;
}

EGLDisplay tela_egl() {
    // Without EGL_EXT_platform_base on the client, eglGetPlatformDisplayEXT cannot be used, so no
    // display is reported.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) return EGL_NO_DISPLAY;
    GdkDisplay* tela = gdk_display_get_default();
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(tela)) {
        return eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(tela), nullptr);
    }
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(tela)) {
        return eglGetPlatformDisplayEXT(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(tela),
                                        nullptr);
    }
#endif
    return EGL_NO_DISPLAY;
}

}  // namespace

std::optional<std::string> renderizador_gl() {
    EGLDisplay tela = tela_egl();
    // An early return here never initialized the display, so only the path past this line needs
    // the eglTerminate at the end.
    if (tela == EGL_NO_DISPLAY || !eglInitialize(tela, nullptr, nullptr)) return std::nullopt;
    std::optional<std::string> nome;
    const EGLint atributos[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    const EGLint versao[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    // The conditions run in order, so a missing surfaceless extension skips the API binding and
    // config choice; the context then needs no window or surface.
    if (epoxy_has_egl_extension(tela, "EGL_KHR_surfaceless_context") && eglBindAPI(EGL_OPENGL_ES_API) &&
        eglChooseConfig(tela, atributos, &config, 1, &n) && n == 1) {
        EGLContext contexto = eglCreateContext(tela, config, EGL_NO_CONTEXT, versao);
        if (contexto != EGL_NO_CONTEXT) {
            if (eglMakeCurrent(tela, EGL_NO_SURFACE, EGL_NO_SURFACE, contexto)) {
                if (const auto* r = glGetString(GL_RENDERER)) nome = reinterpret_cast<const char*>(r);
                // Releasing the context before destroying it leaves nothing current on this
                // thread.
                eglMakeCurrent(tela, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroyContext(tela, contexto);
        }
    }
    eglTerminate(tela);
    return nome;
}

SondaDesenho sondar_desenho() {
    SondaDesenho s;
    s.variaveis_webkit = variaveis_webkit();
    s.no_de_render = abrir_no_de_render();
    // With no node the answer is known already: no driver gets loaded for nothing.
    if (s.no_de_render) s.renderizador = renderizador_gl();
    return s;
}

}  // namespace plataforma::gtk
