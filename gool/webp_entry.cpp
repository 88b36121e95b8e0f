// The WebP libraries' entry points, bound on first use
// (tool/lazy_library.h): most applications start on no WebP image. Its
// headers turn some calls into versioned "Internal" functions.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include "tool/lazy_library.h"

namespace {

// Holds what the still reader and the writer call; neither needs anything from the demux library,
// which comes into play with animated pictures.
tool::lazy_library webp_library(OSTREL_SONAME_WEBP);
// Serves both the canvas and frame counts read ahead of decoding and the animation decoder itself.
tool::lazy_library webp_demux_library(OSTREL_SONAME_WEBPDEMUX);

} // namespace

// Each entry names the library, return type, function and parameters, then the same parameters as
// call arguments in the same order. Names and types repeat libwebp's C declarations, so the codec
// calls them in the ordinary way. The Internal entries stand behind inline functions of the
// headers: WebPGetFeatures(), for one, adds the header's ABI version as the last int, which the
// library checks against its own. A further libwebp call needs its own entry here to be bound the
// same way.
LAZY_ENTRY(webp_library, size_t, WebPEncodeBGRA, (const uint8_t* bgra, int width, int height, int stride, float quality_factor, uint8_t** output), (bgra, width, height, stride, quality_factor, output))
LAZY_ENTRY(webp_library, size_t, WebPEncodeLosslessBGRA, (const uint8_t* bgra, int width, int height, int stride, uint8_t** output), (bgra, width, height, stride, output))
LAZY_ENTRY(webp_library, void, WebPFree, (void* ptr), (ptr))
LAZY_ENTRY(webp_library, VP8StatusCode, WebPGetFeaturesInternal, (const uint8_t* a0, size_t a1, WebPBitstreamFeatures* a2, int a3), (a0, a1, a2, a3))
LAZY_ENTRY(webp_library, void, WebPIDelete, (WebPIDecoder* idec), (idec))
LAZY_ENTRY(webp_library, WebPIDecoder*, WebPINewDecoder, (WebPDecBuffer* output_buffer), (output_buffer))
LAZY_ENTRY(webp_library, VP8StatusCode, WebPIUpdate, (WebPIDecoder* idec, const uint8_t* data, size_t data_size), (idec, data, data_size))
LAZY_ENTRY(webp_library, int, WebPInitDecBufferInternal, (WebPDecBuffer* a0, int a1), (a0, a1))
LAZY_ENTRY(webp_demux_library, void, WebPAnimDecoderDelete, (WebPAnimDecoder* dec), (dec))
LAZY_ENTRY(webp_demux_library, int, WebPAnimDecoderGetInfo, (const WebPAnimDecoder* dec, WebPAnimInfo* info), (dec, info))
LAZY_ENTRY(webp_demux_library, int, WebPAnimDecoderGetNext, (WebPAnimDecoder* dec, uint8_t** buf, int* timestamp), (dec, buf, timestamp))
LAZY_ENTRY(webp_demux_library, int, WebPAnimDecoderHasMoreFrames, (const WebPAnimDecoder* dec), (dec))
LAZY_ENTRY(webp_demux_library, WebPAnimDecoder*, WebPAnimDecoderNewInternal, (const WebPData* a0, const WebPAnimDecoderOptions* a1, int a2), (a0, a1, a2))
LAZY_ENTRY(webp_demux_library, int, WebPAnimDecoderOptionsInitInternal, (WebPAnimDecoderOptions* a0, int a1), (a0, a1))
LAZY_ENTRY(webp_demux_library, void, WebPDemuxDelete, (WebPDemuxer* dmux), (dmux))
LAZY_ENTRY(webp_demux_library, uint32_t, WebPDemuxGetI, (const WebPDemuxer* dmux, WebPFormatFeature feature), (dmux, feature))
LAZY_ENTRY(webp_demux_library, WebPDemuxer*, WebPDemuxInternal, (const WebPData* a0, int a1, WebPDemuxState* a2, int a3), (a0, a1, a2, a3))
