// The brotli and zstd decoders' entry points, bound on first use
// (tool/lazy_library.h): only a body sent with "br" or "zstd" loads them.
#include <brotli/decode.h>
#include <zstd.h>
#include "tool/lazy_library.h"

namespace {

// The three brotli entries below share this object and the six zstd ones share the next, so each
// library is bound apart from the other.
tool::lazy_library brotli_library(OSTREL_SONAME_BROTLIDEC);
tool::lazy_library zstd_library(OSTREL_SONAME_ZSTD);

} // namespace

// An entry names its library, the return type, the function, its parameters and the arguments
// passed on. The nine entries are the brotli and zstd functions that the stages in
// content_coding.cpp call, under the names the libraries' own headers declare, so each signature
// has to agree with its header.
LAZY_ENTRY(brotli_library, BrotliDecoderState*, BrotliDecoderCreateInstance, (brotli_alloc_func alloc_func, brotli_free_func free_func, void* opaque), (alloc_func, free_func, opaque))
LAZY_ENTRY(brotli_library, void, BrotliDecoderDestroyInstance, (BrotliDecoderState* state), (state))
LAZY_ENTRY(brotli_library, BrotliDecoderResult, BrotliDecoderDecompressStream, (BrotliDecoderState* state, size_t* available_in, const uint8_t** next_in, size_t* available_out, uint8_t** next_out, size_t* total_out), (state, available_in, next_in, available_out, next_out, total_out))
LAZY_ENTRY(zstd_library, unsigned, ZSTD_isError, (size_t code), (code))
LAZY_ENTRY(zstd_library, size_t, ZSTD_DCtx_setParameter, (ZSTD_DCtx* dctx, ZSTD_dParameter param, int value), (dctx, param, value))
LAZY_ENTRY(zstd_library, ZSTD_DStream*, ZSTD_createDStream, (void), ())
LAZY_ENTRY(zstd_library, size_t, ZSTD_freeDStream, (ZSTD_DStream* zds), (zds))
LAZY_ENTRY(zstd_library, size_t, ZSTD_initDStream, (ZSTD_DStream* zds), (zds))
LAZY_ENTRY(zstd_library, size_t, ZSTD_decompressStream, (ZSTD_DStream* zds, ZSTD_outBuffer* output, ZSTD_inBuffer* input), (zds, output, input))
