#pragma once
// TLS for the server's own event loop: OpenSSL works on memory buffers, so
// the loop keeps reading and writing its non-blocking sockets itself and
// only hands the bytes through here.
#include <QByteArray>
#include <QString>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

// The server's certificate chain and key, shared by every connection.
class TTlsContext {
public:
    TTlsContext() = default;
    ~TTlsContext();
    TTlsContext(const TTlsContext &) = delete;
    TTlsContext &operator=(const TTlsContext &) = delete;

    // certFile: PEM, the server's certificate first, then any intermediate
    // ones; keyFile: its PEM private key. False with error() set when either
    // cannot be read or they do not belong together.
    bool Load(const QString &certFile, const QString &keyFile);
    bool Loaded() const { return ctx_ != nullptr; }
    QString error() const { return error_; }
    // The certificate's SHA-256 fingerprint, hex pairs joined by ":".
    QString Fingerprint() const { return fingerprint_; }
    SSL_CTX *Handle() const { return ctx_; }

private:
    SSL_CTX *ctx_ = nullptr;
    QString error_;
    QString fingerprint_;
};

// One connection's TLS state, server side. Not thread-safe: its owner
// serialises the calls.
class TTlsChannel {
public:
    explicit TTlsChannel(const TTlsContext &context);
    ~TTlsChannel();
    TTlsChannel(const TTlsChannel &) = delete;
    TTlsChannel &operator=(const TTlsChannel &) = delete;

    // Takes bytes received from the peer: the handshake's replies go to
    // wire, what they decipher to to plain. False (error() set) when the
    // peer broke the protocol or ended the session.
    bool Receive(const char *data, qsizetype size, QByteArray &plain, QByteArray &wire);
    // Enciphers plain onto wire. Before the handshake is done it is kept and
    // goes out once it is.
    bool Send(const QByteArray &plain, QByteArray &wire);
    // The closing alert, for a clean end.
    void Close(QByteArray &wire);
    bool Established() const { return established_; }
    // The peer said it ends the session.
    bool Ended() const { return ended_; }
    QString error() const { return error_; }
    // The protocol agreed, e.g. "TLSv1.3".
    QString Version() const;

private:
    bool drive(QByteArray &plain, QByteArray &wire);
    void drain(QByteArray &wire);
    bool fail(int code);

    SSL *ssl_ = nullptr;
    bool established_ = false;
    bool ended_ = false;
    QByteArray early_;
    QString error_;
};
