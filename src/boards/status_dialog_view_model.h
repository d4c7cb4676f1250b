// The state behind the status dialog: the status word read once, as every known
// flag with whether it is set. Lives on the UI thread with its dialog.
#pragma once

#include <QList>
#include <QObject>

#include <QCoro/QCoroTask>

#include "model/long_word.h"
#include "model/status.h"

namespace orvato {

class BoardConfiguration;
class BoardRepository;
class ServiceRegistry;
class StatusConfiguration;

class StatusDialogViewModel : public QObject {
    Q_OBJECT
public:
    using StatusList = QList<std::pair<Status, bool>>;

    // Fetches its services and starts reading the status word.
    explicit StatusDialogViewModel(ServiceRegistry &registry, QObject *parent = nullptr);

    // Empty until the first (and only) publication; a failed read publishes nothing.
    const StatusList &status() const { return _status; }

    static std::pair<Status, bool> convertStatus(const Status &status, LongWord word) { return {status, word.checkMask(status.key)}; }

signals:
    void statusChanged();

private:
    QCoro::Task<void> initialize();

    const BoardConfiguration &_boardConfig;
    const StatusConfiguration &_statusConfig;
    BoardRepository &_boardRepository;
    StatusList _status;
};

} // namespace orvato
