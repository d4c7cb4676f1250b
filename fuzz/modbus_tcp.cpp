// Modbus TCP requests as a network client sends them, through the server's own
// frame handling: the bytes arrive on a connected stream, which the server
// serves until the stream ends. Every answer must be one whole frame that
// answers a request of the stream, in order: its transaction, its unit, and its
// function or that function's exception.
#include "repository/data_source/board_server.h"
#include "support/input.h"
#include "support/served_board.h"

#include <sys/socket.h>
#include <unistd.h>

using namespace orvato;

namespace {

int be16(const QByteArray &b, qsizetype at) { return (int(quint8(b[at])) << 8) | int(quint8(b[at + 1])); }

struct Request {
    int transaction;
    char unit;
    quint8 function;
};

// The requests of the stream as its headers cut it, up to the first that is not Modbus TCP.
QList<Request> requestsOf(const QByteArray &stream) {
    QList<Request> requests;
    for (qsizetype at = 0; at + 8 <= stream.size();) {
        const int length = be16(stream, at + 4);
        if (be16(stream, at + 2) != 0 || length < 2 || at + 6 + length > stream.size()) break;
        requests.append({be16(stream, at), stream[at + 6], quint8(stream[at + 7])});
        at += 6 + length;
    }
    return requests;
}

BoardServer *served = nullptr;

bool noClient() { return served->clientCount() == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ServedBoard board;
    BoardServer &server = board.server();
    served = &server;
    int pair[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
    FUZZ_CHECK(server.adoptClient(pair[0]).is_ok());
    const QByteArray request = fuzz::bytesOf(data, size);
    fuzz::sendAndClose(pair[1], request);
    QByteArray answers;
    // The end of the stream ends the client, whatever it sent.
    FUZZ_CHECK(fuzz::serveUntil(pair[1], answers, noClient));
    ::close(pair[1]);

    const QList<Request> requests = requestsOf(request);
    qsizetype next = 0;
    for (qsizetype at = 0; at < answers.size();) {
        FUZZ_CHECK(answers.size() - at >= 8);
        FUZZ_CHECK(be16(answers, at + 2) == 0);
        const int length = be16(answers, at + 4);
        FUZZ_CHECK(length >= 2 && at + 6 + length <= answers.size());
        const quint8 function = quint8(answers[at + 7]);
        auto answered = [&](const Request &r) {
            return r.transaction == be16(answers, at) && r.unit == answers[at + 6] && r.function < 0x80 && (function & 0x7F) == r.function;
        };
        while (next < requests.size() && !answered(requests[next])) ++next;
        FUZZ_CHECK(next < requests.size());
        ++next;
        at += 6 + length;
    }
    return 0;
}
