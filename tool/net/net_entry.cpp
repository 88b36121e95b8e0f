// The TLS and HTTP parser libraries' entry points, bound on first use
// (tool/lazy_library.h): an application reads its own files at start, and
// many never reach the network.
#include <http_parser.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include "tool/lazy_library.h"

namespace {

// Holds the mbedtls_ssl_* functions: configuration, session set-up, handshake, reading and
// writing. The library is split in three, and an entry below has to name the part that exports its
// function, since a symbol is looked up by name in the library given.
tool::lazy_library tls_library(OSTREL_SONAME_MBEDTLS);
// Holds the certificate functions, mbedtls_x509_*. They are apart from the TLS part although the
// two work together: a chain parsed through this library is handed to mbedtls_ssl_conf_ca_chain()
// in the other.
tool::lazy_library x509_library(OSTREL_SONAME_MBEDX509);
// Holds the random generator, its entropy source and mbedtls_strerror(), which turns error codes
// into text. The error text belongs here and not with the TLS functions, so reporting a failed
// handshake in words can be the first use of an entry of this library.
tool::lazy_library crypto_library(OSTREL_SONAME_MBEDCRYPTO);
// Independent of the three above. The constructor of http_connection calls http_parser_init(), so
// the parser is needed from the first connection on, for plain "http" as well, while the TLS
// libraries have no part in parsing.
tool::lazy_library http_parser_library(OSTREL_SONAME_HTTP_PARSER);

} // namespace

// An entry names the library, the result type, the function, its parameters and then the bare
// argument names to pass on. The parameter list has to agree with the declaration in the library's
// header, and the names have to stand in the same order: mbedtls_ssl_read takes (ssl, buf, len)
// and passes just that. For a parameter that is a function pointer, such as f_rng, only its name
// is repeated. A function of these libraries that is not listed here is not bound on first use, so
// calling a new one needs its own entry.
LAZY_ENTRY(tls_library, void, mbedtls_ssl_conf_authmode, (mbedtls_ssl_config *conf, int authmode), (conf, authmode))
LAZY_ENTRY(tls_library, void, mbedtls_ssl_conf_ca_chain, (mbedtls_ssl_config *conf, mbedtls_x509_crt *ca_chain, mbedtls_x509_crl *ca_crl), (conf, ca_chain, ca_crl))
LAZY_ENTRY(tls_library, void, mbedtls_ssl_conf_rng, (mbedtls_ssl_config *conf, int (*f_rng)(void *, unsigned char *, size_t), void *p_rng), (conf, f_rng, p_rng))
LAZY_ENTRY(tls_library, int, mbedtls_ssl_config_defaults, (mbedtls_ssl_config *conf, int endpoint, int transport, int preset), (conf, endpoint, transport, preset))
LAZY_ENTRY(tls_library, void, mbedtls_ssl_config_free, (mbedtls_ssl_config *conf), (conf))
LAZY_ENTRY(tls_library, void, mbedtls_ssl_config_init, (mbedtls_ssl_config *conf), (conf))
LAZY_ENTRY(tls_library, void, mbedtls_ssl_free, (mbedtls_ssl_context *ssl), (ssl))
LAZY_ENTRY(tls_library, const char *, mbedtls_ssl_get_ciphersuite, (const mbedtls_ssl_context *ssl), (ssl))
LAZY_ENTRY(tls_library, uint32_t, mbedtls_ssl_get_verify_result, (const mbedtls_ssl_context *ssl), (ssl))
LAZY_ENTRY(tls_library, int, mbedtls_ssl_handshake, (mbedtls_ssl_context *ssl), (ssl))
LAZY_ENTRY(tls_library, void, mbedtls_ssl_init, (mbedtls_ssl_context *ssl), (ssl))
LAZY_ENTRY(tls_library, int, mbedtls_ssl_read, (mbedtls_ssl_context *ssl, unsigned char *buf, size_t len), (ssl, buf, len))
LAZY_ENTRY(tls_library, void, mbedtls_ssl_set_bio, (mbedtls_ssl_context *ssl, void *p_bio, mbedtls_ssl_send_t *f_send, mbedtls_ssl_recv_t *f_recv, mbedtls_ssl_recv_timeout_t *f_recv_timeout), (ssl, p_bio, f_send, f_recv, f_recv_timeout))
LAZY_ENTRY(tls_library, int, mbedtls_ssl_set_hostname, (mbedtls_ssl_context *ssl, const char *hostname), (ssl, hostname))
LAZY_ENTRY(tls_library, int, mbedtls_ssl_setup, (mbedtls_ssl_context *ssl, const mbedtls_ssl_config *conf), (ssl, conf))
LAZY_ENTRY(tls_library, int, mbedtls_ssl_write, (mbedtls_ssl_context *ssl, const unsigned char *buf, size_t len), (ssl, buf, len))
LAZY_ENTRY(x509_library, void, mbedtls_x509_crt_free, (mbedtls_x509_crt *crt), (crt))
LAZY_ENTRY(x509_library, void, mbedtls_x509_crt_init, (mbedtls_x509_crt *crt), (crt))
LAZY_ENTRY(x509_library, int, mbedtls_x509_crt_parse_file, (mbedtls_x509_crt *chain, const char *path), (chain, path))
LAZY_ENTRY(x509_library, int, mbedtls_x509_crt_parse_path, (mbedtls_x509_crt *chain, const char *path), (chain, path))
LAZY_ENTRY(x509_library, int, mbedtls_x509_crt_verify_info, (char *buf, size_t size, const char *prefix, uint32_t flags), (buf, size, prefix, flags))
LAZY_ENTRY(crypto_library, void, mbedtls_ctr_drbg_free, (mbedtls_ctr_drbg_context *ctx), (ctx))
LAZY_ENTRY(crypto_library, void, mbedtls_ctr_drbg_init, (mbedtls_ctr_drbg_context *ctx), (ctx))
LAZY_ENTRY(crypto_library, int, mbedtls_ctr_drbg_random, (void *p_rng, unsigned char *output, size_t output_len), (p_rng, output, output_len))
LAZY_ENTRY(crypto_library, int, mbedtls_ctr_drbg_seed, (mbedtls_ctr_drbg_context *ctx, int (*f_entropy)(void *, unsigned char *, size_t), void *p_entropy, const unsigned char *custom, size_t len), (ctx, f_entropy, p_entropy, custom, len))
LAZY_ENTRY(crypto_library, void, mbedtls_entropy_free, (mbedtls_entropy_context *ctx), (ctx))
LAZY_ENTRY(crypto_library, int, mbedtls_entropy_func, (void *data, unsigned char *output, size_t len), (data, output, len))
LAZY_ENTRY(crypto_library, void, mbedtls_entropy_init, (mbedtls_entropy_context *ctx), (ctx))
LAZY_ENTRY(crypto_library, void, mbedtls_strerror, (int errnum, char *buffer, size_t buflen), (errnum, buffer, buflen))
LAZY_ENTRY(http_parser_library, const char *, http_errno_description, (enum http_errno err), (err))
LAZY_ENTRY(http_parser_library, size_t, http_parser_execute, (http_parser *parser, const http_parser_settings *settings, const char *data, size_t len), (parser, settings, data, len))
LAZY_ENTRY(http_parser_library, void, http_parser_init, (http_parser *parser, enum http_parser_type type), (parser, type))
LAZY_ENTRY(http_parser_library, int, http_should_keep_alive, (const http_parser *parser), (parser))
