// Real Modbus peers for the link tests and benchmarks: the pymodbus board peer of
// tests/peers over TCP on 127.0.0.1, or over RTU behind a socat pty pair.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <bit>
#include <stdexcept>

namespace orvato::testing {

// 16-bit register values by address; the peer answers "illegal address" for the rest.
using RegisterTable = QMap<int, quint16>;

// A table with long words value at address (low half) and address + 1 (high half).
inline void putLongWord(RegisterTable &table, int address, quint32 value) {
    table[address] = quint16(value & 0xFFFF);
    table[address + 1] = quint16(value >> 16);
}

// The long word of value as a single-precision float, encoded here rather
// than by the program's own encoder, so a fault there cannot hide in both.
inline quint32 floatWord(double value) { return std::bit_cast<quint32>(float(value)); }

inline RegisterTable zeroTable(int first, int count) {
    RegisterTable t;
    for (int i = 0; i < count; ++i) t[first + i] = 0;
    return t;
}

class ModbusPeer {
public:
    // mute: a host that accepts TCP connections and never answers, no board.
    // fallsSilent: a board over TCP that answers the first request of each
    // connection (the link's probe), then never again.
    enum class Mode { tcp, rtu, mute, fallsSilent };

    // delayMs: how long every answer takes, as from a board on a radio link.
    // frozen: 16-bit registers that acknowledge writes and keep their value.
    // maxRead: reads of more registers are refused ("illegal address"); 0: none are.
    // waveform: registers that play a waveform, {"4": [[seconds, value], ...]}
    // as 32-bit floats, the seconds from the first read of any of them.
    ModbusPeer(Mode mode, RegisterTable table, QString device = QString(), int delayMs = 0, QList<int> frozen = {}, int maxRead = 0,
               QJsonObject waveform = {})
        : _mode(mode), _table(std::move(table)), _device(std::move(device)), _delayMs(delayMs), _frozen(std::move(frozen)), _maxRead(maxRead),
          _waveform(std::move(waveform)) {
        writeTable();
        start();
    }
    ~ModbusPeer() { kill(); }

    int port() const { return _port; }
    bool running() const { return _process && _process->state() == QProcess::Running; }

    void start() {
        _process = std::make_unique<QProcess>();
        _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral(ORVATO_PEERS_DIR "/modbus_peer.py")};
        if (_mode == Mode::tcp) args << QStringLiteral("--tcp");
        if (_mode == Mode::mute || _mode == Mode::fallsSilent) args << QStringLiteral("--mute");
        if (_mode == Mode::fallsSilent) args << QStringLiteral("--answer-first") << QStringLiteral("1");
        if (_mode == Mode::rtu) args << QStringLiteral("--rtu") << _device;
        if (_port) args << QStringLiteral("--port") << QString::number(_port); // a restart keeps its port
        if (_delayMs) args << QStringLiteral("--delay-ms") << QString::number(_delayMs);
        if (_maxRead) args << QStringLiteral("--max-read") << QString::number(_maxRead);
        args << QStringLiteral("--write-log") << _dir.filePath(QStringLiteral("writes.jsonl"));
        if (!_frozen.isEmpty()) {
            args << QStringLiteral("--frozen");
            for (int address : _frozen) args << QString::number(address);
        }
        args << QStringLiteral("--table") << _dir.filePath(QStringLiteral("table.json"));
        if (!_waveform.isEmpty()) {
            QFile f(_dir.filePath(QStringLiteral("waveform.json")));
            if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(_waveform).toJson()) < 0) throw std::runtime_error("cannot write the waveform");
            f.close();
            args << QStringLiteral("--waveform") << f.fileName();
        }
        _process->start(QStringLiteral("/usr/bin/python3"), args);
        if (!_process->waitForStarted(10000)) throw std::runtime_error("the Modbus peer did not start");
        QByteArray line;
        while (!line.contains('\n') && _process->waitForReadyRead(15000)) line += _process->readAllStandardOutput();
        if (!line.startsWith("READY")) throw std::runtime_error("the Modbus peer did not get ready: " + line.toStdString());
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() > 1) _port = parts[1].toInt();
    }

    // Every write the peer received, in order: start address and 16-bit values.
    QList<std::pair<int, QList<quint16>>> writes() const {
        QList<std::pair<int, QList<quint16>>> out;
        QFile f(_dir.filePath(QStringLiteral("writes.jsonl")));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QJsonArray entry = QJsonDocument::fromJson(line).array();
            if (entry.size() != 2) continue;
            QList<quint16> values;
            for (const auto &v : entry[1].toArray()) values << quint16(v.toInt());
            out.append({entry[0].toInt(), values});
        }
        return out;
    }

    // Ends the peer and starts it again on the same port, holding table: the
    // board back after a dropped link, or another board in its place.
    void restart(RegisterTable table) {
        kill();
        _table = std::move(table);
        writeTable();
        start();
    }

    // Ends the peer at once, like a board losing power.
    void kill() {
        if (!_process) return;
        if (_process->state() != QProcess::NotRunning) {
            _process->kill();
            _process->waitForFinished(5000);
        }
        _process.reset();
    }

private:
    void writeTable() {
        QJsonArray blocks;
        for (auto it = _table.cbegin(); it != _table.cend(); ++it) blocks.append(QJsonArray{it.key(), QJsonArray{it.value()}});
        QFile f(_dir.filePath(QStringLiteral("table.json")));
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the peer's table");
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("blocks"), blocks}}).toJson(QJsonDocument::Compact));
    }

    Mode _mode;
    RegisterTable _table;
    QString _device;
    int _delayMs = 0;
    QList<int> _frozen;
    int _maxRead = 0;
    QJsonObject _waveform;
    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    int _port = 0;
};

// Two linked pseudo terminals: the program opens one end, a peer the other.
class PtyPair {
public:
    PtyPair() {
        _a = _dir.filePath(QStringLiteral("a"));
        _b = _dir.filePath(QStringLiteral("b"));
        _socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + _a, QStringLiteral("pty,raw,echo=0,link=") + _b});
        if (!_socat.waitForStarted(5000)) throw std::runtime_error("socat did not start");
        for (int i = 0; i < 250 && !(QFile::exists(_a) && QFile::exists(_b)); ++i) QThread::msleep(20);
        if (!(QFile::exists(_a) && QFile::exists(_b))) throw std::runtime_error("socat made no pty pair");
    }
    ~PtyPair() {
        _socat.kill();
        _socat.waitForFinished(5000);
    }
    QString programEnd() const { return _a; }
    QString peerEnd() const { return _b; }

private:
    QTemporaryDir _dir;
    QString _a, _b;
    QProcess _socat;
};

// An RTU peer behind a serial line whose faults the test arms one answer at a
// time: program <-> pty pair <-> faulty line <-> pty pair <-> peer.
class FaultyRtuLine {
public:
    explicit FaultyRtuLine(RegisterTable table) {
        _line.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _line.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(ORVATO_PEERS_DIR "/faulty_line.py"), _programSide.peerEnd(), _peerSide.programEnd()});
        if (!_line.waitForStarted(10000) || readLine() != "READY") throw std::runtime_error("the faulty line did not start");
        _peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::rtu, std::move(table), _peerSide.peerEnd());
    }
    ~FaultyRtuLine() {
        _peer.reset();
        _line.kill();
        _line.waitForFinished(5000);
    }
    // The device the program opens.
    QString device() const { return _programSide.programEnd(); }

    // Arms a fault for the next answer: "late 1.2", "drop" or "garble".
    void arm(const QByteArray &fault) {
        _line.write(fault + '\n');
        if (readLine() != "OK") throw std::runtime_error("the faulty line did not take " + fault.toStdString());
    }

private:
    QByteArray readLine() {
        while (!_line.canReadLine() && _line.waitForReadyRead(15000)) {
        }
        return _line.readLine().trimmed();
    }

    PtyPair _programSide;
    PtyPair _peerSide;
    QProcess _line;
    std::unique_ptr<ModbusPeer> _peer;
};

} // namespace orvato::testing
