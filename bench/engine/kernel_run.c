/* Runs one script file in a fresh engine and reports the process's CPU time
   and peak memory. The same program is built against the engine as shipped
   and against the unpatched source, so the two builds run the same kernel
   under the same driver: the figures compare engines, not drivers. Both
   are linked with the allocator the shell links, as an application runs
   them: its size classes do not hang on what was allocated before, so an
   array grown item by item takes the same room in both. (Where the room a
   block is given over its request follows the history of the heap, as
   under valgrind's massif, the engine adds it to the array's capacity and
   the peak of the arrays kernel moved by a sixth, either engine, with one
   line of script put before it.)
   Usage: kernel_run FILE [REPEAT]  (exit status 1 when the script throws) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include "quickjs.h"

static char *read_file(const char *name, size_t *len)
{
    FILE *f = fopen(name, "rb");
    char *buf;
    long n;
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    n = ftell(f);
    fseek(f, 0, SEEK_SET);
    buf = malloc(n + 1);
    if (buf && fread(buf, 1, n, f) != (size_t)n) {
        free(buf);
        buf = NULL;
    }
    fclose(f);
    if (buf) {
        buf[n] = '\0';
        *len = n;
    }
    return buf;
}

static int report_exception(JSContext *ctx)
{
    JSValue e = JS_GetException(ctx);
    const char *s = JS_ToCString(ctx, e);
    fprintf(stderr, "kernel_run: %s\n", s ? s : "exception");
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, e);
    return 1;
}

int main(int argc, char **argv)
{
    size_t len;
    char *src;
    int rc = 0, repeat = argc > 2 ? atoi(argv[2]) : 1;
    JSRuntime *rt;
    JSContext *ctx;
    struct rusage ru;

    if (argc < 2) {
        fprintf(stderr, "usage: kernel_run FILE [REPEAT]\n");
        return 2;
    }
    src = read_file(argv[1], &len);
    if (!src) {
        fprintf(stderr, "kernel_run: cannot read %s\n", argv[1]);
        return 2;
    }
    rt = JS_NewRuntime();
    ctx = JS_NewContext(rt);
    for (int i = 0; i < repeat && rc == 0; i++) {
        JSValue v = JS_Eval(ctx, src, len, argv[1], JS_EVAL_TYPE_GLOBAL);
        if (JS_IsException(v))
            rc = report_exception(ctx);
        JS_FreeValue(ctx, v);
    }
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    free(src);
    getrusage(RUSAGE_SELF, &ru);
    printf("%s cpu %.3f s peak %ld KiB\n", argv[1],
           ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6, ru.ru_maxrss);
    return rc;
}
