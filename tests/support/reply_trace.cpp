// Loaded into the program under test (LD_PRELOAD), this stands in for the WebKit and JavaScriptCore
// functions that give a page call its reply and records on which thread each one ran, one line per
// call ("return_value main", "unref other", ...), in the file named by KV_REPLY_TRACE; then it calls
// the real function. The processes the program starts (WebKit's web processes, the browser) run
// without it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int trace_fd = -1;

__attribute__((constructor)) void open_trace() {
  if (const char* path = std::getenv("KV_REPLY_TRACE")) trace_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  unsetenv("KV_REPLY_TRACE");
  unsetenv("LD_PRELOAD");
}

void note(const char* what) {
  if (trace_fd < 0) return;
  const bool main_thread = syscall(SYS_gettid) == getpid();
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%s %s\n", what, main_thread ? "main" : "other");
  if (n > 0) (void)!write(trace_fd, line, static_cast<std::size_t>(n));
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void webkit_script_message_reply_return_value(void* reply, void* value) {
  static const auto f = real<void (*)(void*, void*)>("webkit_script_message_reply_return_value");
  note("return_value");
  f(reply, value);
}

void webkit_script_message_reply_unref(void* reply) {
  static const auto f = real<void (*)(void*)>("webkit_script_message_reply_unref");
  note("unref");
  f(reply);
}

void* jsc_value_new_string(void* context, const char* text) {
  static const auto f = real<void* (*)(void*, const char*)>("jsc_value_new_string");
  note("new_string");
  return f(context, text);
}

}  // extern "C"
