// The "Commissioning report" dialog's holder: the technician's name (that of
// the last report at first), the notes (empty for each report), the session to chart (the one being
// recorded by default, none, or one of the archive), and the report's making:
// reads with progress, the PDF, then the save dialog (desktop) or the share
// sheet (phone) as every export of the program, and a copy of the saved
// report in the local archive. UI thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "pages/state_holder.h"

namespace orvato {

struct CommissioningReportState {
    Q_GADGET
    QML_VALUE_TYPE(commissioningReportState)
    Q_PROPERTY(bool running MEMBER running CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(bool failed MEMBER failed CONSTANT)
public:
    bool running = false; // the report is being made: no second one meanwhile
    QString message;      // progress, then the outcome
    bool failed = false;  // message says why no report was made
    bool operator==(const CommissioningReportState &) const = default;
};

class CommissioningReportCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::CommissioningReportState state READ state NOTIFY stateChanged)
    // As given for the last report.
    Q_PROPERTY(QString technician READ technician CONSTANT)
    // "Current session" while one is recorded, "No session", then the stored sessions, newest first.
    Q_PROPERTY(QStringList sessions READ sessions NOTIFY sessionsChanged)
public:
    explicit CommissioningReportCubit(QObject *parent = nullptr);
    CommissioningReportCubit(ServiceRegistry &registry, QObject *parent);

    const CommissioningReportState &state() const { return _state.get(); }
    const QString &technician() const { return _technician; }
    QStringList sessions() const;

    // Reads the board, draws the report with the session at that index of
    // sessions and offers it for saving; the name is remembered for the next
    // report.
    Q_INVOKABLE void create(const QString &technician, const QString &notes, int session);

signals:
    void sessionsChanged();

private:
    struct SessionChoice {
        QString name;
        enum class Kind { current, none, stored } kind = Kind::none;
        QString path; // a stored session's file
    };
    void _listSessions();

    QString _technician;
    QList<SessionChoice> _sessions;
    Published<CommissioningReportState> _state{this};
};

} // namespace orvato
