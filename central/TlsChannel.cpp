/*
 * Runs the server side of TLS over two memory BIOs, so no call here touches a socket. Received
 * bytes enter the read BIO, then drive advances the handshake and afterwards reads records until
 * OpenSSL asks for more. What OpenSSL produces gathers in the write BIO, and drain moves it to the
 * caller's wire buffer, which the caller must send even when a call returns false, since it may
 * hold an alert. The context has to be loaded before a channel is made from it.
 */
#include "TlsChannel.h"

#include <QFile>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

// Takes the oldest entry of this thread's OpenSSL error queue and drops the rest, so that a later
// failure is not explained by a stale one.
QString lastError(const QString &fallback) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return fallback;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

} // namespace

TTlsContext::~TTlsContext() {
    SSL_CTX_free(ctx_);
}

// The old context goes first, so a failed reload leaves Loaded() false. ctx_ is set only once
// certificate and key have both passed; each failure before that frees the local ctx itself.
bool TTlsContext::Load(const QString &certFile, const QString &keyFile) {
    ERR_clear_error();
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error_ = lastError("cannot set up TLS");
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Idle connections keep no record buffers; a client may not renegotiate
    // (each costs the server a handshake).
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION);
    const QByteArray cert = QFile::encodeName(certFile), key = QFile::encodeName(keyFile);
    if (SSL_CTX_use_certificate_chain_file(ctx, cert.constData()) != 1) {
        error_ = "cannot read the certificate " + certFile + ": " + lastError("not a PEM certificate");
        SSL_CTX_free(ctx);
        return false;
    }
    BIO *keyBio = BIO_new_file(key.constData(), "r");
    EVP_PKEY *pkey = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    // BIO_free accepts null, so a key file that would not open reaches the same error as one
    // without a key.
    BIO_free(keyBio);
    if (!pkey) {
        error_ = "cannot read the private key " + keyFile + ": " + lastError("not a PEM key");
        SSL_CTX_free(ctx);
        return false;
    }
    // The context takes its own reference to the key, so pkey is freed whether or not it matches.
    const bool matches = SSL_CTX_use_PrivateKey(ctx, pkey) == 1 && SSL_CTX_check_private_key(ctx) == 1;
    EVP_PKEY_free(pkey);
    if (!matches) {
        error_ = "the private key " + keyFile + " does not belong to the certificate " + certFile;
        ERR_clear_error();
        SSL_CTX_free(ctx);
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    fingerprint_.clear();
    // The certificate is borrowed from the context and must not be freed. Its 32 digest bytes
    // become 64 hex digits and 31 colons.
    if (X509 *x = SSL_CTX_get0_certificate(ctx); x && X509_digest(x, EVP_sha256(), digest, &size) == 1)
        fingerprint_ =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex(':')).toUpper();
    ctx_ = ctx;
    error_.clear();
    return true;
}

TTlsChannel::TTlsChannel(const TTlsContext &context) : ssl_(SSL_new(context.Handle())) {
    if (!ssl_) {
        error_ = lastError("cannot set up TLS");
        return;
    }
    BIO *in = BIO_new(BIO_s_mem());
    BIO *out = BIO_new(BIO_s_mem());
    // An empty input means "wait for more", not the end of the stream.
    BIO_set_mem_eof_return(in, -1);
    // ssl_ owns both BIOs from here on; SSL_free releases them with it.
    SSL_set_bio(ssl_, in, out);
    SSL_set_accept_state(ssl_);
}

TTlsChannel::~TTlsChannel() {
    SSL_free(ssl_);
}

// True means only that more bytes are needed; false ends the channel's use. SSL_get_error also
// looks at the error queue, so the queue must be cleared before the OpenSSL call whose result is
// passed in.
bool TTlsChannel::fail(int code) {
    const int kind = SSL_get_error(ssl_, code);
    if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE)
        return true;
    if (kind == SSL_ERROR_ZERO_RETURN) {
        ended_ = true;
        error_ = QStringLiteral("the client ended the TLS session");
    } else {
        error_ =
            "TLS: " + lastError(established_ ? QStringLiteral("broken record") : QStringLiteral("handshake failed"));
    }
    ERR_clear_error();
    return false;
}

void TTlsChannel::drain(QByteArray &wire) {
    BIO *out = SSL_get_wbio(ssl_);
    const size_t pending = BIO_ctrl_pending(out);
    if (pending == 0)
        return;
    const qsizetype at = wire.size();
    wire.resize(at + qsizetype(pending));
    const int n = BIO_read(out, wire.data() + at, int(pending));
    // Cuts off what was not filled: with 100 bytes in wire and 50 pending, a failed read (-1) puts
    // the size back to 100.
    wire.resize(at + qMax(n, 0));
}

bool TTlsChannel::drive(QByteArray &plain, QByteArray &wire) {
    if (!established_) {
        const int r = SSL_do_handshake(ssl_);
        if (r != 1) {
            const bool ok = fail(r);
            drain(wire);
            return ok;
        }
        // Set before the early bytes go out, or Send would put them back into early_.
        established_ = true;
        if (!early_.isEmpty()) {
            const QByteArray held = std::exchange(early_, QByteArray());
            if (!Send(held, wire))
                return false;
        }
    }
    char chunk[16384];
    // Left only through fail, once the input is used up or the session is over. plain may have
    // gained bytes even when the result is false, as when data and the closing alert arrive
    // together.
    for (;;) {
        const int n = SSL_read(ssl_, chunk, sizeof chunk);
        if (n <= 0) {
            const bool ok = fail(n);
            drain(wire);
            return ok;
        }
        plain.append(chunk, n);
    }
}

bool TTlsChannel::Receive(const char *data, qsizetype size, QByteArray &plain, QByteArray &wire) {
    if (!ssl_ || ended_)
        return false;
    ERR_clear_error();
    if (size > 0 && BIO_write(SSL_get_rbio(ssl_), data, int(size)) != int(size)) {
        error_ = QStringLiteral("TLS: out of memory");
        return false;
    }
    return drive(plain, wire);
}

bool TTlsChannel::Send(const QByteArray &plain, QByteArray &wire) {
    if (!ssl_ || ended_)
        return false;
    if (!established_) {
        early_ += plain;
        return true;
    }
    ERR_clear_error();
    qsizetype at = 0;
    while (at < plain.size()) {
        size_t written = 0;
        // Memory output never blocks: a write takes all of it.
        if (SSL_write_ex(ssl_, plain.constData() + at, size_t(plain.size() - at), &written) != 1) {
            const bool ok = fail(0);
            drain(wire);
            if (!ok)
                return false;
            break;
        }
        at += qsizetype(written);
    }
    drain(wire);
    return true;
}

void TTlsChannel::Close(QByteArray &wire) {
    if (!ssl_ || !established_ || ended_)
        return;
    ERR_clear_error();
    // Called once, this writes the closing alert without waiting for the peer's own.
    SSL_shutdown(ssl_);
    ERR_clear_error();
    drain(wire);
}

QString TTlsChannel::Version() const {
    return ssl_ ? QString::fromLatin1(SSL_get_version(ssl_)) : QString();
}
