// A TLS handshake that keeps the verification result instead of failing on it.
#include "publish/TlsProbe.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Opens its own TCP connection to the broker, runs a TLS handshake over it and turns the outcome
// into a sentence. ConnectWithin resolves the host and returns a connected socket with time limits
// set, or -1. TlsCertificateProblem then lets the handshake finish whatever the certificate, asks
// for the verification result afterwards and uses NameOf to name subject and issuer. The socket is
// closed by hand on each way out, while the OpenSSL context and connection free themselves.
std::string NameOf(X509_NAME* name)
{
    if (!name)
        return "?";
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    // The bytes belong to the memory BIO, so they are copied into a string before it is freed.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : "?";
}

// Tries the resolved addresses in turn until one connects. `error` may still hold the text of an
// earlier address when a later one succeeds, so callers must go by the descriptor.
int ConnectWithin(const std::string& host, int port, int timeoutMs, std::string& error)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        error = "the host " + host + " was not found (" + ::gai_strerror(rc) + ")";
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking, so that connect returns at once and poll can limit the wait; the limit
        // applies to each address separately.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno == EINPROGRESS) {
            pollfd p { fd, POLLOUT, 0 };
            // Stays ETIMEDOUT if poll reports nothing in time; otherwise SO_ERROR replaces it with
            // the connection's real outcome, 0 for success.
            int soError = ETIMEDOUT;
            socklen_t len = sizeof soError;
            if (::poll(&p, 1, timeoutMs) == 1)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                error = std::string("cannot connect: ") + std::strerror(soError);
                ::close(fd);
                fd = -1;
            }
        } else if (errno != 0 && errno != EINPROGRESS) {
            error = std::string("cannot connect: ") + std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    // The timeout is split into seconds and microseconds: 2500 ms gives 2 and 500000.
    if (fd >= 0) {
        // The handshake itself runs blocking, each read and write bounded.
        timeval tv { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // Blocking mode comes back here because the two timeouts act only on blocking calls;
        // otherwise SSL_connect would return before the broker had answered.
        int nonblock = 0;
        ::ioctl(fd, FIONBIO, &nonblock);
    }
    return fd;
}

} // namespace

std::string TlsCertificateProblem(const std::string& host, int port, const std::string& caFile, int timeoutMs)
{
    std::string error;
    const int fd = ConnectWithin(host, port, timeoutMs, error);
    if (fd < 0)
        return error;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!ctx) {
        ::close(fd);
        return "TLS cannot be set up here";
    }
    // Without a CA file, OpenSSL's default certificate locations are used.
    if (caFile.empty())
        SSL_CTX_set_default_verify_paths(ctx.get());
    else if (SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr) != 1) {
        ::close(fd);
        return "the CA file " + caFile + " holds no certificate that TLS can read";
    }
    // Verification runs and keeps its result; the handshake goes on so the certificate can be named.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    // The connection copies the verify mode from the context when it is created, so the mode has
    // to be set before this.
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    // Server name indication lets a host with several certificates choose the right one.
    // SSL_set1_host is separate: it makes verification compare the name, without which a mismatch
    // would go unreported.
    SSL_set_tlsext_host_name(ssl.get(), host.c_str());
    SSL_set1_host(ssl.get(), host.c_str());
    // ERR_get_error returns the oldest queued error, so leftovers from earlier OpenSSL calls on
    // this thread would be blamed on this handshake.
    ERR_clear_error();
    std::string problem;
    if (SSL_connect(ssl.get()) != 1) {
        // This text remains when OpenSSL queued no error, as when a read times out.
        char text[256] = "no answer";
        if (const unsigned long e = ERR_get_error())
            ERR_error_string_n(e, text, sizeof text);
        problem = "the broker at " + host + ":" + std::to_string(port)
            + " does not complete a TLS handshake (" + text + "); is that port the broker's TLS listener?";
    } else if (const long result = SSL_get_verify_result(ssl.get()); result != X509_V_OK) {
        // This call takes a reference, released by X509_free below. The names point into the
        // certificate, so they are turned into strings first.
        X509* peer = SSL_get1_peer_certificate(ssl.get());
        const std::string subject = peer ? NameOf(X509_get_subject_name(peer)) : "?";
        const std::string issuer = peer ? NameOf(X509_get_issuer_name(peer)) : "?";
        X509_free(peer);
        problem = "the broker's certificate (subject " + subject + ", issued by " + issuer
            + ") was not accepted: " + X509_verify_cert_error_string(result);
        // These results get a hint about what to change; others, such as an expired certificate,
        // keep just OpenSSL's own text.
        if (result == X509_V_ERR_HOSTNAME_MISMATCH)
            problem += " (it is not made out to " + host + ")";
        else if (result == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
            || result == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
            || result == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)
            problem += caFile.empty() ? "; give the file of the CA that signed it"
                                      : "; " + caFile + " is not the CA that signed it";
    }
    SSL_shutdown(ssl.get());
    ::close(fd);
    return problem;
}
