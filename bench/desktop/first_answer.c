/* Preloaded into the app by the start benchmark: notes on the standard error stream, with the
 * monotonic clock in seconds, the moment the app first answers a page's bridge call, and passes
 * every call on unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <time.h>

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCValue JSCValue;
typedef void (*ReturnValue)(WebKitScriptMessageReply*, JSCValue*);

void webkit_script_message_reply_return_value(WebKitScriptMessageReply* reply, JSCValue* value) {
  static atomic_flag noted = ATOMIC_FLAG_INIT;
  if (!atomic_flag_test_and_set(&noted)) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(stderr, "first answer %ld.%09ld\n", (long)now.tv_sec, now.tv_nsec);
  }
  static ReturnValue next;
  if (!next) next = (ReturnValue)dlsym(RTLD_NEXT, "webkit_script_message_reply_return_value");
  next(reply, value);
}
