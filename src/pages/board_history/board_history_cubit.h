// The "Board history" page's state: what the whole fleet holds of the
// connected board (its sessions, reports and settings files, newest first, each
// with its technician and date), and "since the last visit": the board's
// settings now against those of its latest report or settings file in the
// fleet, as a load's list of differences shows them. Only reads the board.
// UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <optional>

#include "fleet/fleet_service.h"
#include "model/board_serial.h"
#include "pages/rows_model.h"
#include "pages/state_holder.h"

namespace orvato {

struct BoardHistoryState {
    Q_GADGET
    QML_VALUE_TYPE(boardHistoryState)
    Q_PROPERTY(bool enabled MEMBER enabled CONSTANT)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString boardText MEMBER boardText CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(bool comparing MEMBER comparing CONSTANT)
    Q_PROPERTY(QString sinceText MEMBER sinceText CONSTANT)
    Q_PROPERTY(QString openError MEMBER openError CONSTANT)
public:
    bool enabled = false; // a fleet is set
    bool loading = false;
    QString boardText;    // "Board 987654 (summitMax)"
    QString message;      // why there is no history to show; empty when there is
    bool comparing = false;
    QString sinceText;    // "3 settings differ since …, A. Rossi", or why there is no comparison
    QString openError;    // the last item that could not be opened
    bool operator==(const BoardHistoryState &) const = default;
};

class BoardHistoryCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::BoardHistoryState state READ state NOTIFY stateChanged)
    // One row an item, newest first: kind ("Session", "Report", "Settings file"),
    // dateText, technician, detail, openable.
    Q_PROPERTY(orvato::RowsModel *entries READ entries CONSTANT)
    // As a load lists them: address, description, boardValue (now), fileValue (then).
    Q_PROPERTY(orvato::RowsModel *differences READ differences CONSTANT)
public:
    explicit BoardHistoryCubit(QObject *parent = nullptr);
    BoardHistoryCubit(ServiceRegistry &registry, QObject *parent);

    const BoardHistoryState &state() const { return _state.get(); }
    RowsModel *entries() { return &_entries; }
    RowsModel *differences() { return &_differences; }

    // Reads the history again, and compares again.
    Q_INVOKABLE void refresh();
    // A session opens in the archive's chart view (sessionFetched), a report as a PDF.
    Q_INVOKABLE void open(int row);

signals:
    void sessionFetched(const QString &path);

private:
    struct Item {
        enum class Kind { session, report, dump } kind;
        FleetHistoryEntry entry;
    };
    void compareWithLastVisit(BoardSerial board);

    std::optional<BoardSerial> _board;
    QList<Item> _items;
    Published<BoardHistoryState> _state{this};
    RowsModel _entries{{"kind", "dateText", "technician", "detail", "openable"}};
    RowsModel _differences{{"address", "description", "boardValue", "fileValue"}};
};

} // namespace orvato
