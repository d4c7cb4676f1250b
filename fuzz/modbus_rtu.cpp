// Modbus RTU frames on the serial line, through the server's own frame
// handling. A first byte with its low bit set makes the rest a list of frames
// (a length byte, then that many bytes) that each get their right CRC, so
// requests get past the check; otherwise the bytes go on the line as they are.
// Every answer must be a whole frame with a right CRC that answers a request
// of the line, in order: a stretch of the line with a right CRC, for unit 1
// (the board's; 0 is a broadcast, never answered), of the answer's function,
// and for a plain answer of its shape (the registers read, the write echoed).
#include "repository/data_source/board_server.h"
#include "support/input.h"
#include "support/served_board.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

using namespace orvato;

namespace {

constexpr qsizetype kMaxFrame = 256; // an RTU frame's most bytes

int be16(const QByteArray &b, qsizetype at) { return (int(quint8(b[at])) << 8) | int(quint8(b[at + 1])); }

quint16 crcStep(quint16 crc, char byte) {
    crc ^= quint8(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    return crc;
}

quint16 crc16(const char *p, qsizetype n) {
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < n; ++i) crc = crcStep(crc, p[i]);
    return crc;
}

QByteArray withCrc(const QByteArray &frame) {
    const quint16 crc = crc16(frame.constData(), frame.size());
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

bool crcHolds(const QByteArray &bytes, qsizetype at, qsizetype n) {
    const quint16 crc = crc16(bytes.constData() + at, n - 2);
    return quint8(bytes[at + n - 2]) == (crc & 0xFF) && quint8(bytes[at + n - 1]) == (crc >> 8);
}

struct Frame {
    qsizetype from;
    qsizetype length; // CRC included
};

// Every stretch of the line that is a frame for unit 1 by its CRC, by where it
// starts: the server may have cut the line at any of them.
QList<Frame> framesOf(const QByteArray &line) {
    QList<Frame> frames;
    for (qsizetype from = 0; from < line.size(); ++from) {
        if (line[from] != char(1)) continue;
        quint16 crc = 0xFFFF;
        for (qsizetype body = 1; body + 2 <= std::min(kMaxFrame, line.size() - from); ++body) {
            crc = crcStep(crc, line[from + body - 1]);
            const qsizetype end = from + body;
            if (body >= 2 && quint8(line[end]) == (crc & 0xFF) && quint8(line[end + 1]) == (crc >> 8)) frames.append({from, body + 2});
        }
    }
    return frames;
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

// Whether the answer at `at` answers the request frame.
bool answers(const QByteArray &answer, qsizetype at, const QByteArray &line, const Frame &request) {
    const quint8 function = quint8(answer[at + 1]);
    const quint8 asked = quint8(line[request.from + 1]);
    if (asked & 0x80 || (function & 0x7F) != asked) return false;
    if (function & 0x80) return true;
    switch (function) {
    case 0x03: return request.length == 8 && quint8(answer[at + 2]) == 2 * be16(line, request.from + 4);
    case 0x06: return request.length == 8 && answer.mid(at, 6) == line.mid(request.from, 6);
    case 0x10: return request.length >= 9 && answer.mid(at, 6) == line.mid(request.from, 6);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ServedBoard board;
    BoardServer &server = board.server();
    QObject::connect(&server, &BoardServer::lineLost, [] { lineClosed = true; });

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
    QByteArray received;
    // The end of the stream is a lost line, whatever came before it.
    FUZZ_CHECK(fuzz::serveUntil(pair[1], received, closed));
    ::close(pair[1]);

    // Each answer takes the request that ends first after the one answered before it.
    const QList<Frame> frames = framesOf(line);
    qsizetype requestsFrom = 0;
    for (qsizetype at = 0; at < received.size();) {
        const qsizetype n = answerLength(received, at);
        FUZZ_CHECK(n > 0 && at + n <= received.size());
        FUZZ_CHECK(received[at] == char(1));
        FUZZ_CHECK(crcHolds(received, at, n));
        qsizetype end = -1;
        for (const Frame &f : frames)
            if (f.from >= requestsFrom && (end == -1 || f.from + f.length < end) && answers(received, at, line, f)) end = f.from + f.length;
        FUZZ_CHECK(end != -1);
        requestsFrom = end;
        at += n;
    }
    return 0;
}
