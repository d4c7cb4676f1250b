// Modbus RTU frames on the serial line, through the server's own frame
// handling. A first byte with its low bit set makes the rest a list of frames
// (a length byte, then that many bytes) that each get their right CRC, so
// requests get past the check; otherwise the bytes go on the line as they are.
// Every answer must be a whole frame with a right CRC.
#include "repository/data_source/board_server.h"
#include "support/input.h"
#include "support/served_board.h"

#include <sys/socket.h>
#include <unistd.h>

using namespace orvato;

namespace {

quint16 crc16(const char *p, qsizetype n) {
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= quint8(p[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray withCrc(const QByteArray &frame) {
    const quint16 crc = crc16(frame.constData(), frame.size());
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

bool lineClosed = false;

bool closed() { return lineClosed; }

// The length of the answer at the start of bytes, by its function; 0 when unknown.
qsizetype answerLength(const QByteArray &bytes, qsizetype at) {
    if (bytes.size() - at < 3) return 0;
    const quint8 function = quint8(bytes[at + 1]);
    if (function & 0x80) return 5;
    if (function == 0x03) return 3 + quint8(bytes[at + 2]) + 2;
    if (function == 0x06 || function == 0x10) return 8;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BoardServer &server = fuzz::servedBoard();
    static const bool connected = [&server] {
        QObject::connect(&server, &BoardServer::lineLost, [] { lineClosed = true; });
        return true;
    }();
    (void)connected;

    QByteArray line;
    const QByteArray input = fuzz::bytesOf(data, size);
    if (!input.isEmpty() && (input[0] & 1)) {
        for (qsizetype at = 1; at < input.size();) {
            const qsizetype n = quint8(input[at]);
            line += withCrc(input.mid(at + 1, n));
            at += 1 + n;
        }
    } else {
        line = input.mid(1);
    }

    int pair[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
    lineClosed = false;
    FUZZ_CHECK(server.serveRtuStream(pair[0]).is_ok());
    fuzz::sendAndClose(pair[1], line);
    QByteArray answers;
    // The end of the stream is a lost line, whatever came before it.
    FUZZ_CHECK(fuzz::serveUntil(pair[1], answers, closed));
    ::close(pair[1]);

    for (qsizetype at = 0; at < answers.size();) {
        const qsizetype n = answerLength(answers, at);
        FUZZ_CHECK(n > 0 && at + n <= answers.size());
        FUZZ_CHECK(answers[at] == char(1));
        const quint16 crc = crc16(answers.constData() + at, n - 2);
        FUZZ_CHECK(quint8(answers[at + n - 2]) == (crc & 0xFF) && quint8(answers[at + n - 1]) == (crc >> 8));
        at += n;
    }
    return 0;
}
