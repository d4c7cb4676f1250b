// A board imitated in memory: answers from a register table whose measurements
// wander at random around their nominal values, until a load is switched on the
// simulated generator: from then on voltage and frequency follow its model
// (GeneratorModel), around the board's set point, without the random walk.
// Lives on the UI thread; every operation completes at once and never fails.
#pragma once

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

#include "boards/board.h"
#include "functional_programming_utils/result.h"
#include "model/long_word.h"
#include "repository/data_source/board_data_source.h"
#include "repository/data_source/generator_model.h"

namespace orvato {

class AlarmConfigLoader;
class BoardConfiguration;
class Clock;
class Environment;
class RandomSource;
class ServiceRegistry;

// The board type ".env" names under SIMULATE_BOARD, or the configuration error
// naming the file and key. Start-up checks it, so a running program has a board.
Result<Board> simulatedBoard(const Environment &environment);

class SimulatedDataSource final : public BoardDataSource {
public:
    // What the imitation is for.
    enum class Mode {
        // The window's own board, to show every screen: a register never
        // written reads as a fresh random value, the alarm areas change on every
        // read, and a measurement may move on each read.
        demonstration,
        // A stand-in for a board (orvato-cli serve): every register of the map
        // holds its default value (0 without one) or the value last written, and
        // the measurements move with time, however often they are read.
        standIn,
    };
    // A measurement's random walk: a step every kWalkStepMs (standIn) or read
    // (demonstration), taken with its probability, of -10 to +9; a step that
    // would leave nominal +- span goes the other way.
    static constexpr qint64 kWalkStepMs = 250;
    struct Walk {
        int nominal;
        int span;
        double probability;
    };
    static constexpr Walk kVoltageWalk{229, 46, 0.01};
    static constexpr Walk kFrequencyWalk{50, 10, 0.05};
    static constexpr Walk kExcitationWalk{100, 20, 0.1};

    explicit SimulatedDataSource(ServiceRegistry &registry, std::shared_ptr<RandomSource> random = nullptr, Mode mode = Mode::demonstration);

    // The serial number a stand-in answers unless told another.
    static constexpr quint32 kStandInSerialNumber = 100001;
    // The board's identity: its serial number, held for as long as the
    // imitation lives (a demonstration board draws one at its start), so its
    // sessions, reports and history name one board.
    void setSerialNumber(quint32 serial);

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

    // The simulated generator's load, switched now to `percent` of its rating.
    void setLoadPercent(double percent);
    // Steps planned from the board's creation: {seconds after it, percent}.
    void planLoadSteps(const QList<std::pair<double, double>> &steps);
    double loadPercent() const;
    // The tuning the board's KP, TI and TD registers hold (a register that holds
    // no plausible float leaves its part at the middle preset's value).
    LoopTuning tuning() const;
    // The steady voltage the model settles on: the set point register, when it
    // holds a plausible voltage; the walk's nominal voltage otherwise.
    double setPointVolts() const;

private:
    // Moves value along walk as many steps as are due for address, then stores it there.
    void walk(int address, int &value, const Walk &walk);
    // Steps due since address last moved: one per read (demonstration), one per kWalkStepMs (standIn).
    int stepsDue(int address);

    AlarmConfigLoader &_alarmLoader;
    const BoardConfiguration &_config;
    const Environment &_environment;
    const Clock &_clock;
    std::shared_ptr<RandomSource> _random;
    std::shared_ptr<BusTrafficLog> _traffic;
    Mode _mode;
    QHash<int, quint32> _fakeCache;
    std::optional<QList<qint64>> _supportedAlarmKeys;
    int _voltage = kVoltageWalk.nominal;
    int _frequency = kFrequencyWalk.nominal;
    int _excitation = kExcitationWalk.nominal;
    qint64 _createdMs = 0;
    QHash<int, qint64> _walkedUntilMs; // standIn: the time up to which each measurement has moved
    GeneratorModel _generator;
};

} // namespace orvato
