// Why a TLS connection to a broker failed, in words a user can act on: a handshake of its own with the
// same CA, which names the certificate the broker showed and what was wrong with it ("unable to get
// local issuer certificate", "certificate has expired", "hostname mismatch"). libmosquitto only says
// that verification failed.
//
// Errors: a broker that cannot be reached or does not speak TLS is said as such.
//
// Threads: any; it blocks for at most `timeoutMs` a step.
#pragma once

#include <string>

// Empty when the handshake and the certificate are fine.
std::string TlsCertificateProblem(
    const std::string& host, int port, const std::string& caFile, int timeoutMs = 3000);
