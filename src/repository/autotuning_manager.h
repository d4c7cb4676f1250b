// What the program needs of the regulator's autotuning: the two enable bits of
// configuration word 1, the alternator size, and whether autotuning is active now.
// UI thread.
#pragma once

#include <optional>

#include "repository/configuration_manager.h"

namespace orvato {

enum class AlternatorSize { small, medium, large };

// The value a size is stored as on the board.
double alternatorSizeValue(AlternatorSize size);

struct AutotuningState {
    bool hwEnabled = false; // enabled by the hardware jumper (bit 12)
    bool swEnabled = false; // switched on by software (bit 28)
    bool operator==(const AutotuningState &) const = default;
};

class AutotuningManager {
public:
    explicit AutotuningManager(ServiceRegistry &registry);

    // nullopt: the board holds a custom value that is none of the three sizes.
    QCoro::Task<Expected<std::optional<AlternatorSize>, QString>> readAutotuningSetting();
    QCoro::Task<Expected<Unit, QString>> writeAutotuningSetting(AlternatorSize size, BoardSerial board);
    QCoro::Task<Expected<Unit, QString>> setAutotuningEnabled(bool hwEnabled, bool swEnabled, BoardSerial board);
    QCoro::Task<Expected<AutotuningState, QString>> getAutotuningState();
    // Bit 23 of the status word.
    QCoro::Task<BoardResult<bool>> getActiveStatus();

    static std::optional<AlternatorSize> sizeOf(double value);

private:
    const BoardConfiguration &_config;
    BoardRepository &_repository;
    ConfigurationManager &_configurationManager;
};

// What the autotuning screen opens on: the two enable bits, then the size.
struct AutotuningRead {
    AutotuningState state;
    std::optional<AlternatorSize> size; // none: a custom value
};
QCoro::Task<Expected<AutotuningRead, QString>> readAutotuningSettings(AutotuningManager &manager);

// Whether autotuning decides the stability now: software autotuning always,
// hardware autotuning only while the status word says it is active. An error
// when that cannot be told (a word unread): never taken for "no".
QCoro::Task<Expected<bool, QString>> autotuningInCharge(AutotuningManager &manager);

} // namespace orvato
