// The program's extension of WebKit's web process: hands back to the system the memory that the
// page's compositing freed once the page is at rest again.
//
// On a software GL driver the compositing thread draws every layer and every blur's intermediate
// textures in memory of its own glibc arena. An entry animation makes layers for its elements and
// draws the glass panels' blur again at every frame; once it ends, WebKit lets those textures go
// (its texture pool keeps an unused one for 3 s), but glibc keeps the freed pages resident in the
// arena for as long as the process lives. A few seconds after the page's last animation ended,
// malloc_trim returns them. Nothing drawn changes: only pages that nothing uses are handed back.
//
// Loaded by WebKit from the folder `web-extensions` among the program's parts, where the host
// points it (see the host's workarounds); it is built without the sanitizers, since the web
// process has no sanitizer runtime.

#include <malloc.h>

#include <webkit2/webkit-web-extension.h>

namespace {

// Longer than WebKit's texture pool keeps an unused texture (3 s, looked at every 0.5 s).
constexpr guint kQuietSeconds = 5;

guint pending_trim = 0;

gboolean trim(gpointer) {
  pending_trim = 0;
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

// Every animation's end postpones the trim: a view's elements end theirs one after another.
void on_animation_end(gpointer) {
  if (pending_trim != 0) g_source_remove(pending_trim);
  pending_trim = g_timeout_add_seconds(kQuietSeconds, trim, nullptr);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  // A listener on the window, capturing: it sees every element's animationend and puts no name
  // into the page's global scope.
  JSCValue* listen = jsc_context_evaluate(
      context, "(f) => addEventListener('animationend', () => f(), {capture: true, passive: true})", -1);
  JSCValue* callback =
      jsc_value_new_function(context, nullptr, G_CALLBACK(on_animation_end), nullptr, nullptr, G_TYPE_NONE, 0);
  JSCValue* result = jsc_value_function_call(listen, JSC_TYPE_VALUE, callback, G_TYPE_NONE);
  g_object_unref(result);
  g_object_unref(callback);
  g_object_unref(listen);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
