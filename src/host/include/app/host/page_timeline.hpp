#pragma once
// The page's half of the benchmark's start-up timeline, shared by the program and the bench's bare
// window: a few seconds after the page's calls have begun, the page's Performance API entries
// (navigation, each resource, paints, the page's own marks) are read once and written to the
// timeline as "page <json>", beside "clock <realtime ms> <monotonic ms>" to place them on the
// monotonic clock (the entries count from performance.timeOrigin, a wall-clock time).

#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "app/startup/timeline.hpp"

namespace app::timeline {

inline constexpr unsigned kPageReadDelayMs = 3000;

inline constexpr const char* kPageEntriesScript = R"js((() => {
  const p = performance;
  const nav = p.getEntriesByType('navigation')[0];
  return JSON.stringify({
    origin: p.timeOrigin,
    nav: nav ? nav.toJSON() : null,
    resources: p.getEntriesByType('resource').map((e) => ({ name: e.name, start: e.startTime, end: e.responseEnd })),
    paint: p.getEntriesByType('paint').map((e) => ({ name: e.name, t: e.startTime })),
    marks: p.getEntriesByType('mark').map((e) => ({ name: e.name, t: e.startTime }))
  });
})())js";

// Reads the page's entries once, kPageReadDelayMs after the last call to this (each command's
// first call makes one), so that the main page's first refresh is in them too.
inline void read_page_entries_later(WebKitWebView* view) {
  static guint pending = 0;
  static bool done = false;
  if (done || !enabled()) return;
  if (pending != 0) g_source_remove(pending);
  pending = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kPageReadDelayMs,
      [](gpointer v) -> gboolean {
        pending = 0;
        done = true;
        webkit_web_view_evaluate_javascript(
            WEBKIT_WEB_VIEW(v), kPageEntriesScript, -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer) {
              JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
              if (value == nullptr) return;
              char clock[64];
              std::snprintf(clock, sizeof clock, "clock %.3f %.3f", static_cast<double>(g_get_real_time()) / 1e3,
                            now_ms());
              write_line(clock);
              if (jsc_value_is_string(value)) {
                gchar* text = jsc_value_to_string(value);
                write_line(std::string("page ") + text);
                g_free(text);
              }
              g_object_unref(value);
            },
            nullptr);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view), g_object_unref);
}

}  // namespace app::timeline
