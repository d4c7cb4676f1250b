// A fleet archive held in memory, for the window's pages: what the fleet
// would answer, set by the test, and what the pages asked of it.
#pragma once

#include "fleet/fleet_service.h"

#include <QStringList>

namespace orvato::testing {

// Answers a page's questions from plain fields that the test fills beforehand. Each question is
// first noted in asked, so a failing one is noted too, and then a non-empty failure overrides
// whatever boards or visits hold. None of the coroutines awaits anything, so an answer is ready as
// soon as the call returns.
class FakeFleetService : public FleetService {
public:
    bool enabled() const override { return true; }
    QString statusText() const override { return status; }
    void pushSoon() override { ++pushes; }

    QCoro::Task<Result<BoardHistory>> history(quint32 serial) override {
        asked << QStringLiteral("history %1").arg(serial);
        if (!failure.isEmpty()) co_return Result<BoardHistory>::err(failure);
        // A serial missing from boards still succeeds, with a default history that carries the
        // serial asked for.
        BoardHistory h = boards.value(serial);
        h.serial = serial;
        co_return Result<BoardHistory>::ok(h);
    }
    QCoro::Task<Result<QString>> fetchSession(QString id) override {
        asked << QStringLiteral("session ") + id;
        if (!failure.isEmpty()) co_return Result<QString>::err(failure);
        // Only a path is made up, no file: id "a1" gives "/fleet/a1.json".
        co_return Result<QString>::ok(QStringLiteral("/fleet/") + id + QStringLiteral(".json"));
    }
    QCoro::Task<Result<QString>> fetchReport(QString id) override {
        asked << QStringLiteral("report ") + id;
        if (!failure.isEmpty()) co_return Result<QString>::err(failure);
        co_return Result<QString>::ok(QStringLiteral("/fleet/") + id + QStringLiteral(".pdf"));
    }
    QCoro::Task<Result<std::optional<FleetVisit>>> lastVisit(quint32 serial) override {
        asked << QStringLiteral("visit %1").arg(serial);
        if (!failure.isEmpty()) co_return Result<std::optional<FleetVisit>>::err(failure);
        // A board without a visit is a success holding nullopt, distinct from a failure.
        co_return Result<std::optional<FleetVisit>>::ok(visits.contains(serial) ? std::optional<FleetVisit>(visits.value(serial)) : std::nullopt);
    }

    void setStatus(const QString &text) {
        // Stored before the signal, so a slot calling statusText() reads the new text.
        status = text;
        emit statusChanged();
    }

    QHash<quint32, BoardHistory> boards;
    QHash<quint32, FleetVisit> visits;
    QString failure; // not empty: every question fails with it
    QString status = QStringLiteral("Fleet: up to date");
    int pushes = 0;
    QStringList asked;
};

} // namespace orvato::testing
