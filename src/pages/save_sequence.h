// The save of a setting view, written once for every setting view and the
// register editor: the button shows LOADING, the board steps run in order (the
// first failure ends them), the button shows DONE or ERROR for a while, then
// READY again; after a success the view's changes count as saved. UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

#include "functional_programming_utils/result.h"
#include "model/board_serial.h"

#include <optional>

namespace orvato {

namespace SaveButtonStates {
Q_NAMESPACE
QML_NAMED_ELEMENT(SaveButtonState)
enum Value { READY, LOADING, DONE, ERROR };
Q_ENUM_NS(Value)
} // namespace SaveButtonStates
using SaveButtonState = SaveButtonStates::Value;

class BoardRepository;
class Clock;

// One board step of a save: a write, or a read-modify-write, to the board
// given, the one the view read its values from.
using SaveStep = std::function<QCoro::Task<Expected<Unit, QString>>(BoardSerial board)>;

// Runs the steps one after the other, each only after the previous succeeded.
QCoro::Task<Expected<Unit, QString>> runInOrder(QList<SaveStep> steps, BoardSerial board);

// readFrom is the board the view's values were read from; every step writes
// to it alone. A save the repository refuses (no board read, the board away,
// another board connected) writes nothing, and the technician is told why in
// the window's error dialog, as for any failure the gate explains.
// show(state, saved) publishes the button state; saved is true only with the
// READY that follows a success, to be published together with modified = false.
// The steps run to their end even when owner goes away; show is called only
// while owner lives. pause: how long DONE or ERROR stay (2 s on the state-record
// views, 4 s on the view-model views). A failure is logged either way; when
// owner has gone by then, failedWhenGone(error) is called so that it still
// reaches the technician.
void runSaveSequence(QObject *owner, Clock &clock, BoardRepository &repository, std::optional<BoardSerial> readFrom, QList<SaveStep> steps, std::function<void(SaveButtonState state, bool saved)> show,
                     std::chrono::milliseconds pause = std::chrono::seconds(2), std::function<void(const QString &error)> failedWhenGone = {});

} // namespace orvato
