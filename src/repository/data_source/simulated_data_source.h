// A board imitated in memory: answers from a register table whose measurements
// and alarm areas drift at random. Lives on the UI thread; every operation
// completes at once and never fails.
#pragma once

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

#include "boards/board.h"
#include "functional_programming_utils/result.h"
#include "model/long_word.h"
#include "repository/data_source/board_data_source.h"

namespace orvato {

class AlarmConfigLoader;
class BoardConfiguration;
class Environment;
class RandomSource;
class ServiceRegistry;

// The board type ".env" names under SIMULATE_BOARD, or the configuration error
// naming the file and key. Start-up checks it, so a running program has a board.
Result<Board> simulatedBoard(const Environment &environment);

class SimulatedDataSource final : public BoardDataSource {
public:
    explicit SimulatedDataSource(ServiceRegistry &registry, std::shared_ptr<RandomSource> random = nullptr);

    QCoro::Task<BoardResult<Unit>> connect() override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<BoardResult<QList<quint32>>> readUint32List(int address, int count) override;
    QCoro::Task<BoardResult<Unit>> writeUint32(int address, quint32 value) override;
    QString linkText() const override { return QStringLiteral("Simulated board"); }

    void initialize();
    void initializeFakeCache();
    void initializeSwConfigRegister(Board board);
    void initializeSupportedAlarms(Board board);
    LongWord setBoardType(LongWord word, Board board) const;
    // One supported alarm key at random; 0 (no alarm) while none is known.
    qint64 getRandomAlarm();
    void updateRegister(int address);

    const QHash<int, quint32> &fakeCache() const { return _fakeCache; }
    const std::optional<QList<qint64>> &supportedAlarmKeys() const { return _supportedAlarmKeys; }

    // One long word read or written on the spot, for callers that answer at once
    // (the Modbus slave): the same drift and table as readUint32List and writeUint32.
    quint32 valueAt(int address);
    void store(int address, quint32 value) { _fakeCache[address] = value; }

private:

    AlarmConfigLoader &_alarmLoader;
    const BoardConfiguration &_config;
    const Environment &_environment;
    std::shared_ptr<RandomSource> _random;
    std::shared_ptr<BusTrafficLog> _traffic;
    QHash<int, quint32> _fakeCache;
    std::optional<QList<qint64>> _supportedAlarmKeys;
    int _voltage = 229;
    int _frequency = 50;
    int _excitation = 100;
};

} // namespace orvato
