// orvato-screenshots DIR: starts the application on the simulated board and
// saves a picture of every screen and dialog, in both form factors, into DIR.
#include "app_driver.h"

#include "boards/board_configuration.h"
#include "boards/dump_file.h"
#include "fleet/fleet_service.h"
#include "model/long_word.h"
#include "model/session.h"
#include "repository/autotuning_manager.h"
#include "repository/board_dump.h"
#include "repository/board_repository.h"
#include "repository/configuration_manager.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "repository/data_source/simulated_data_source.h"
#include "repository/file_repository.h"
#include "repository/session_repository.h"

#include <QDir>
#include <QHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <optional>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(OrvatoPlugin)

using orvato::tools::AppDriver;

namespace {

bool shoot(AppDriver &app, const QString &dir, const QString &formFactor, const QString &name) {
    const QString path = dir + QLatin1Char('/') + formFactor + QLatin1Char('-') + name + QStringLiteral(".png");
    const bool ok = app.grab(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// The simulated board behind a link the tour can cut and mend. Every connect
// finds the same board, whose serial number holds still (the simulator draws a
// register nobody wrote afresh at every read), so a link that comes back finds
// the board of the session and the session goes on in its file.
class BreakableLink final : public orvato::BoardDataSource {
public:
    static constexpr quint32 serialNumber = 1586; // none of the sample sessions' boards
    bool cut = false;

    // The board is made at the first connect, once the services exist.
    void attach(orvato::ServiceRegistry &registry) {
        if (_board) return;
        _board = std::make_unique<orvato::SimulatedDataSource>(registry);
        _board->store(registry.get<orvato::BoardConfiguration>().serialNumberRegisterAddress(), serialNumber);
    }
    QCoro::Task<orvato::BoardResult<orvato::Unit>> connect() override {
        if (cut) co_return orvato::boardError<orvato::Unit>(orvato::OrvatoError(orvato::connectionFailedMessage()));
        auto connecting = _board->connect();
        co_return co_await std::move(connecting);
    }
    QCoro::Task<void> disconnect() override {
        auto closing = _board->disconnect();
        co_await std::move(closing);
    }
    QCoro::Task<orvato::BoardResult<QList<quint32>>> readUint32List(int address, int count) override {
        if (cut) co_return orvato::boardError<QList<quint32>>(orvato::DisconnectedBoardError());
        auto reading = _board->readUint32List(address, count);
        co_return co_await std::move(reading);
    }
    QCoro::Task<orvato::BoardResult<orvato::Unit>> writeUint32(int address, quint32 value) override {
        if (cut) co_return orvato::boardError<orvato::Unit>(orvato::DisconnectedBoardError());
        auto writing = _board->writeUint32(address, value);
        co_return co_await std::move(writing);
    }
    QString linkText() const override { return _board ? _board->linkText() : QString(); }

private:
    std::unique_ptr<orvato::SimulatedDataSource> _board;
};

// How long the tour keeps the link cut: the break in the chart.
constexpr int kBreakSeconds = 10;

// The dashboard while the session's link is cut: the strip with the time left
// and "Stop"; then, the board back, the chart with the break in its readings.
bool brokenLinkTour(AppDriver &app, BreakableLink &link, const QString &dir, const QString &formFactor) {
    // Reconnecting may be off in ".env"; the break must end well within the time tried.
    auto &connection = app.registry->get<orvato::ConnectionManager>();
    connection.setReconnectSeconds(std::max(connection.reconnectSeconds(), 3 * kBreakSeconds));
    QElapsedTimer broken;
    broken.start();
    link.cut = true;
    bool ok = app.waitForShown(QStringLiteral("reconnectingBar")) && (QTest::qWait(1500), true) && // a second or two counted down
              shoot(app, dir, formFactor, QStringLiteral("10-dashboard-reconnecting"));
    QTest::qWait(int(std::max<qint64>(0, kBreakSeconds * 1000 - broken.elapsed())));
    link.cut = false;
    // The next try finds the same board: the bar says "Connected" again.
    ok = ok && app.waitFor([&] { return app.text(QStringLiteral("blueBarText")) == QStringLiteral("Connected"); }, 30000);
    QTest::qWait(8000); // readings after the break
    return ok && shoot(app, dir, formFactor, QStringLiteral("11-dashboard-gap"));
}

// Saves go into the tour's own folder without a dialog; an open picks the file
// the tour prepared there.
class TourFileDialogs final : public orvato::FileDialogs {
public:
    QTemporaryDir folder;
    QString toLoad() const { return folder.filePath(QStringLiteral("settings_to_load.dat")); }
    QCoro::Task<orvato::Result<QString>> askSavePath(QString suggestedName, QString) override {
        co_return orvato::Result<QString>::ok(folder.filePath(suggestedName));
    }
    QCoro::Task<orvato::Result<QString>> askOpenPath(QString, QString) override { co_return orvato::Result<QString>::ok(toLoad()); }
};

// The newest saved settings file: in the tour's folder on desktops, in the
// storage folder on phones.
QString newestSavedFile(const TourFileDialogs &dialogs) {
    QFileInfo newest;
    for (const QString &folder : {dialogs.folder.path(), orvato::FileRepository::localPath()})
        for (const QFileInfo &info : QDir(folder).entryInfoList({QStringLiteral("settings_data_*.dat")}, QDir::Files))
            if (!newest.exists() || info.lastModified() > newest.lastModified()) newest = info;
    return newest.exists() ? newest.filePath() : QString();
}

// The file to load: the one just saved, with a few settings changed as
// another regulator's file would have them when changed is set.
bool prepareFileToLoad(const TourFileDialogs &dialogs, const QString &saved, bool changed) {
    QFile in(saved);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QStringList lines = QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n"));
    for (QString &line : lines) {
        QStringList fields = line.split(QLatin1Char(' '));
        if (!changed || fields.size() < 3 || line.startsWith(QLatin1Char('%'))) continue;
        const int address = fields[0].toInt();
        const quint32 value = fields[1].toUInt();
        quint32 next = value;
        if (address == 100) next = value ^ 0x9u; // configuration word 1: two options
        if (address == 104 || address == 120) next = orvato::LongWord::fromDouble(orvato::LongWord::fromUInt(value).toDouble() + 2.5).toUInt(); // trimmer, KP
        if (next == value) continue;
        fields[1] = QStringLiteral("%1").arg(next, 8, 10, QLatin1Char('0'));
        line = fields.join(QLatin1Char(' '));
    }
    QFile out(dialogs.toLoad());
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(lines.join(QStringLiteral("\r\n")).toUtf8()) > 0;
}

// "SAVE / LOAD SETTINGS" at work. The simulated board's values drift until
// written, so the tour first loads its own file back; then a save, a load of
// that file with a few settings changed waiting for confirmation, and its outcome.
bool dumpTour(AppDriver &app, const QString &dir, const QString &formFactor, const QString &name) {
    auto *dialogs = dynamic_cast<TourFileDialogs *>(app.fileDialogs.get());
    if (!dialogs) return false;
    const auto status = [&](const QString &text) { return app.waitFor([&] { return app.text(QStringLiteral("dumpStatus")) == text; }, 120000); };
    const auto saveThenLoad = [&](bool changed) {
        const QString before = newestSavedFile(*dialogs);
        QString saved;
        return app.click(QStringLiteral("saveSettings")) && status(QStringLiteral("Done successfully.")) &&
               app.waitFor([&] { return (saved = newestSavedFile(*dialogs)) != before; }) && prepareFileToLoad(*dialogs, saved, changed) &&
               app.click(QStringLiteral("loadSettings")) && app.waitForShown(QStringLiteral("dumpChanges"), 120000);
    };
    bool ok = saveThenLoad(false) && app.click(QStringLiteral("confirmLoad")) && status(QStringLiteral("Done successfully."));
    ok = ok && saveThenLoad(true) && shoot(app, dir, formFactor, name + QStringLiteral("-2-differences"));
    ok = ok && app.click(QStringLiteral("confirmLoad")) && status(QStringLiteral("Done successfully."));
    ok = ok && shoot(app, dir, formFactor, name + QStringLiteral("-3-loaded"));
    return ok;
}

// The simulated board answers a register nobody wrote with a new random value
// at every read; a load refuses to write such a value outside its register's
// range. Registers with a range get a value inside it, as a real board's hold.
bool inRange(AppDriver &app) {
    auto &repository = app.registry->get<orvato::BoardRepository>();
    for (const orvato::BoardRegister &reg : app.registry->get<orvato::BoardConfiguration>().boardRegisters()) {
        if (!reg.minValue || reg.accessType != orvato::BoardRegisterAccessType::readWrite) continue;
        // The register's default where the map gives one inside the range, else its minimum.
        bool hasDefault = false;
        const double fallback = reg.defaultValue.toDouble(&hasDefault);
        const double low = reg.minValue->toDouble();
        const double high = reg.maxValue ? reg.maxValue->toDouble() : fallback;
        const double value = hasDefault && fallback >= low && fallback <= high ? fallback : low;
        const orvato::LongWord word = reg.dataType == orvato::BoardRegisterDataType::float_ ? orvato::LongWord::fromDouble(value)
                                                                                             : orvato::LongWord::fromUInt(quint32(qint32(value)));
        const auto board = repository.checkedBoard();
        if (!board) return false;
        auto writing = repository.writeLongWord(reg.relativeAddress, word, *board);
        if (!QCoro::waitFor(writing).isSuccess()) return false;
    }
    return true;
}

// The settings page and every setting view in the order of its tab: in its
// dialog on desktops, in its expanded tile on phones.
bool settingsTour(AppDriver &app, const QString &dir, const QString &formFactor) {
    const bool desktop = formFactor == QLatin1String("desktop");
    if (!desktop) {
        if (!app.click(QStringLiteral("openDrawer"))) return false;
        QTest::qWait(500);
    }
    bool ok = app.click(QStringLiteral("menu:settings")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); });
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("settings-page"));
    const QStringList titles{QStringLiteral("VOLTAGE"),
                             QStringLiteral("FREQUENCY"),
                             QStringLiteral("LOAD ACCEPTANCE MODULE SYSTEM"),
                             QStringLiteral("SOFT START"),
                             QStringLiteral("OVER EXCITATION PROTECTION"),
                             QStringLiteral("DROOP / PARALLEL"),
                             QStringLiteral("STABILITY"),
                             QStringLiteral("SAVE / LOAD SETTINGS"),
                             QStringLiteral("V/F Slope"),
                             QStringLiteral("AUTOTUNING")};
    const QStringList names{QStringLiteral("voltage"),   QStringLiteral("frequency"), QStringLiteral("lams"),      QStringLiteral("soft-start"),
                            QStringLiteral("over-excitation"), QStringLiteral("droop"), QStringLiteral("stability"), QStringLiteral("save-load"),
                            QStringLiteral("vf-slope"),  QStringLiteral("autotuning")};
    // A setting in its dialog (desktop) or its expanded tile (phone).
    const auto open = [&](const QString &title) {
        const bool opened = app.click(QStringLiteral("tile:") + title) && (!desktop || app.waitForShown(QStringLiteral("SettingDialog")));
        QTest::qWait(1200); // the board's answers
        return opened;
    };
    const auto close = [&](const QString &title) {
        if (!desktop) return app.click(QStringLiteral("tile:") + title); // folds it again
        if (!app.click(QStringLiteral("closeDialog"))) return false;
        // An edit not saved: the dialog asks before it drops it.
        if (app.waitForShown(QStringLiteral("Yes"), 1500)) app.click(QStringLiteral("Yes"));
        return app.waitForGone(QStringLiteral("SettingDialog"));
    };
    for (int i = 0; ok && i < titles.size(); ++i) {
        const QString name = QStringLiteral("settings-%1-%2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(names[i]);
        ok = open(titles[i]) && shoot(app, dir, formFactor, name);
        if (names[i] == QLatin1String("save-load")) ok = ok && inRange(app) && dumpTour(app, dir, formFactor, name);
        ok = ok && close(titles[i]);
    }
    // What the simulated board hides: with autotuning off, stability offers its
    // presets; with software autotuning on, the sizes show; and a question.
    auto &autotuning = app.registry->get<orvato::AutotuningManager>();
    // The tour sets the board it is connected to.
    const auto board = [&] { return app.registry->get<orvato::BoardRepository>().checkedBoard().value_or(orvato::BoardSerial{}); };
    const auto setAutotuning = [&](bool software) {
        auto enabling = autotuning.setAutotuningEnabled(false, software, board());
        if (!QCoro::waitFor(enabling).has_value()) return false;
        auto sizing = autotuning.writeAutotuningSetting(orvato::AlternatorSize::medium, board());
        return QCoro::waitFor(sizing).has_value();
    };
    ok = ok && setAutotuning(false) && open(QStringLiteral("STABILITY")) && app.waitForShown(QStringLiteral("trimmerSlider")) &&
         shoot(app, dir, formFactor, QStringLiteral("settings-11-stability-presets")) && close(QStringLiteral("STABILITY"));
    ok = ok && setAutotuning(true) && open(QStringLiteral("AUTOTUNING")) && app.click(QStringLiteral("segment:Large")) &&
         app.waitForShown(QStringLiteral("saveButton")) && shoot(app, dir, formFactor, QStringLiteral("settings-12-autotuning-software"));
    ok = ok && app.clickText(QStringLiteral("questionText"), QStringLiteral("Enable software autotuning?")) && app.click(QStringLiteral("saveButton")) &&
         app.waitForShown(QStringLiteral("No")) && (QTest::qWait(300), true) && shoot(app, dir, formFactor, QStringLiteral("settings-13-question"));
    ok = ok && app.click(QStringLiteral("No")) && app.waitForGone(QStringLiteral("No")) && close(QStringLiteral("AUTOTUNING"));

    // What a board set by hand can hold: stability values of no preset, and an
    // over-excitation limit beyond the slider, both shown as they are.
    const auto &config = app.registry->get<orvato::BoardConfiguration>();
    auto &repository = app.registry->get<orvato::BoardRepository>();
    const auto put = [&](int address, double value) {
        auto writing = repository.writeLongWord(address, orvato::LongWord::fromDouble(value), board());
        return QCoro::waitFor(writing).isSuccess();
    };
    const auto software = [&](std::function<orvato::Config1Data(orvato::Config1Data)> change) {
        auto changing = app.registry->get<orvato::ConfigurationManager>().changeConfig1(std::move(change), board());
        return QCoro::waitFor(changing).isSuccess();
    };
    ok = ok && setAutotuning(false) && software([](orvato::Config1Data w) { return w.copyWithTrimmerStabEnable(false).copyWithTrimmerAmpEnable(false); });
    ok = ok && put(config.kpRegisterAddress(), 7.25) && put(config.tiRegisterAddress(), 0.125) && put(config.tdRegisterAddress(), 0.5) &&
         open(QStringLiteral("STABILITY")) && app.waitForShown(QStringLiteral("notice")) &&
         shoot(app, dir, formFactor, QStringLiteral("settings-14-stability-custom")) && close(QStringLiteral("STABILITY"));
    ok = ok && put(config.trimmerAMPRegisterAddress(), 150) && open(QStringLiteral("OVER EXCITATION PROTECTION")) &&
         app.waitForShown(QStringLiteral("notice")) && shoot(app, dir, formFactor, QStringLiteral("settings-15-over-excitation-outside-range"));
    // A typed value outside the range: refused, with the range in the text.
    if (auto *typed = app.findShown(QStringLiteral("trimmerTyped"))) {
        ok = ok && app.type(QStringLiteral("trimmerTyped"), QStringLiteral("250"));
        QTest::keyClick(app.window, Qt::Key_Return);
        ok = ok && app.waitForShown(QStringLiteral("trimmerTypedError")) && shoot(app, dir, formFactor, QStringLiteral("settings-16-typed-outside-range"));
        typed->setProperty("text", QString());
    }
    ok = ok && close(QStringLiteral("OVER EXCITATION PROTECTION"));
    return ok;
}

// The "ADVANCED" tab from the settings page: the password prompt, then the
// register editor with a decoded value and the hint of a typed value.
bool advancedTour(AppDriver &app, const QString &dir, const QString &formFactor) {
    bool ok = app.click(QStringLiteral("tab:ADVANCED")) && app.waitForShown(QStringLiteral("passwordPrompt"));
    ok = ok && app.type(QStringLiteral("passwordField"), QStringLiteral("grav")) && shoot(app, dir, formFactor, QStringLiteral("advanced-01-password"));
    ok = ok && app.type(QStringLiteral("passwordField"), QStringLiteral("elon")) && app.waitForShown(QStringLiteral("advancedList"));
    ok = ok && app.type(QStringLiteral("addressField"), QStringLiteral("104")) &&
         app.waitFor([&] { return !app.text(QStringLiteral("registerValue")).isEmpty(); });
    ok = ok && app.type(QStringLiteral("valueField"), QStringLiteral("400.5")) && shoot(app, dir, formFactor, QStringLiteral("advanced-02-editor"));
    ok = ok && app.type(QStringLiteral("monitorAddress"), QStringLiteral("104")) && app.waitForShown(QStringLiteral("monitorRow"));
    if (auto *list = app.findShown(QStringLiteral("advancedList"))) // the monitor at the bottom of the page
        list->setProperty("contentY", std::max(0.0, list->property("contentHeight").toDouble() - list->property("height").toDouble()));
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("advanced-03-monitor"));
    if (auto *list = app.findShown(QStringLiteral("advancedList"))) list->setProperty("contentY", 0);
    for (const int word : {1, 2}) {
        ok = ok && app.click(QStringLiteral("configPart%1").arg(word)) && app.waitForShown(QStringLiteral("ConfigFlagsDialog"));
        QTest::qWait(800); // the word's read
        ok = ok && shoot(app, dir, formFactor, QStringLiteral("advanced-%1-config%2").arg(3 + word, 2, 10, QLatin1Char('0')).arg(word));
        ok = ok && app.click(QStringLiteral("closeDialog")) && app.waitForGone(QStringLiteral("ConfigFlagsDialog"));
    }
    return ok;
}

// The information pages: about us, support, the help on parameters and the
// communications page with the traffic of the connected session.
bool infoTour(AppDriver &app, const QString &dir, const QString &formFactor) {
    const bool desktop = formFactor == QLatin1String("desktop");
    const auto menu = [&](const QString &route) {
        if (!desktop && !app.click(QStringLiteral("openDrawer"))) return false;
        if (!desktop) QTest::qWait(500);
        const bool shown = app.click(QStringLiteral("menu:") + route) && app.waitFor([&] { return app.currentPage() == route; });
        QTest::qWait(600); // the page's entry
        return shown;
    };
    bool ok = menu(QStringLiteral("info")) && shoot(app, dir, formFactor, QStringLiteral("info-01-about-us"));
    ok = ok && app.click(QStringLiteral("tab:SUPPORT")) && shoot(app, dir, formFactor, QStringLiteral("info-02-support"));
    if (!desktop) {
        app.internet->set(false);
        ok = ok && app.waitForShown(QStringLiteral("offlineWarning")) && shoot(app, dir, formFactor, QStringLiteral("info-03-support-offline"));
        app.internet->set(true);
    }
    // The scanner without a camera (this machine has none): from the camera button on a phone.
    ok = ok && (desktop ? app.openRoute(QStringLiteral("scanner")) : app.click(QStringLiteral("scanButton"))) &&
         app.waitFor([&] { return app.currentPage() == QStringLiteral("scanner"); }) && app.waitForShown(QStringLiteral("cameraMissing")) &&
         shoot(app, dir, formFactor, QStringLiteral("info-06-scanner-no-camera"));
    ok = ok && app.click(QStringLiteral("back")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("info"); });
    ok = ok && app.click(QStringLiteral("tab:TECHNICIAN")) && app.waitForShown(QStringLiteral("technicianField")) &&
         shoot(app, dir, formFactor, QStringLiteral("info-10-technician"));
    ok = ok && menu(QStringLiteral("helpParameters")) && app.waitForShown(QStringLiteral("helpRows")) && (QTest::qWait(800), true) && shoot(app, dir, formFactor, QStringLiteral("info-04-help-parameters"));
    ok = ok && app.click(QStringLiteral("Communications")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("communication"); }) &&
         (QTest::qWait(1500), true) && // the session's first transactions reach the list
         shoot(app, dir, formFactor, QStringLiteral("info-05-communications"));
    return ok;
}

// The active alarms page, then the alarm history's tabs and their dialogs.
bool alarmsTour(AppDriver &app, const QString &dir, const QString &formFactor) {
    const bool desktop = formFactor == QLatin1String("desktop");
    bool ok = app.click(QStringLiteral("Notifications")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("alarms"); });
    QTest::qWait(600); // a few alarm readings
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("alarms-01-active"));
    if (!desktop) {
        ok = ok && app.click(QStringLiteral("openDrawer"));
        QTest::qWait(500);
    }
    ok = ok && app.click(QStringLiteral("menu:alarmHistory")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("alarmHistory"); });
    ok = ok && app.waitForShown(QStringLiteral("realtimeRows")) && shoot(app, dir, formFactor, QStringLiteral("alarms-02-realtime"));
    ok = ok && app.click(QStringLiteral("tab:Log")) && app.waitForShown(QStringLiteral("logRows"), 30000) &&
         shoot(app, dir, formFactor, QStringLiteral("alarms-03-log"));
    ok = ok && app.click(QStringLiteral("logRow:01#")) && app.waitForShown(QStringLiteral("AlarmLogEntryDialog")) &&
         shoot(app, dir, formFactor, QStringLiteral("alarms-04-log-entry"));
    ok = ok && app.click(QStringLiteral("closeDialog")) && app.waitForGone(QStringLiteral("AlarmLogEntryDialog"));
    ok = ok && app.click(QStringLiteral("tab:Statistics")) && app.waitForShown(QStringLiteral("statisticsRows"), 30000) &&
         shoot(app, dir, formFactor, QStringLiteral("alarms-05-statistics"));
    ok = ok && app.click(QStringLiteral("statisticsRow:0")) && app.waitForShown(QStringLiteral("AlarmStatisticsDialog")) &&
         shoot(app, dir, formFactor, QStringLiteral("alarms-06-statistics-entry"));
    ok = ok && app.click(QStringLiteral("closeDialog")) && app.waitForGone(QStringLiteral("AlarmStatisticsDialog"));
    return ok;
}

// Sessions of other boards, so the archive shows a few (the folder is the
// tool's own: scripts/screenshots gives it a fresh one).
void storeSampleSessions(const orvato::BoardConfiguration &config) {
    const qint64 day = 24 * 3600 * 1000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QList<std::pair<QString, qint64>> boards{{QStringLiteral("Orvato-1041"), now - 2 * day},
                                                   {QStringLiteral("Orvato-2207"), now - 9 * day},
                                                   {QStringLiteral("Orvato-1041"), now - 30 * day},
                                                   {QStringLiteral("Orvato-3318"), now - 95 * day}};
    for (const auto &[name, start] : boards) {
        orvato::Session s = orvato::Session::withSamples(start, name, 600, {});
        for (int i = 0; i < 2400; ++i) {
            const qint64 t = start + i * 250;
            s.appendSample(config.voltageAverageRegisterAddress(), orvato::Sample{230.0 + 2.0 * std::sin(i / 60.0), t});
            s.appendSample(config.frequencyMeasuredRegisterAddress(), orvato::Sample{50.0 + 0.2 * std::sin(i / 90.0), t});
            s.appendSample(config.excitationRegisterAddress(), orvato::Sample{1.2 + 0.1 * std::cos(i / 40.0), t});
        }
        (void)orvato::FileRepository::writeAtomically(orvato::SessionRepository::sessionPath(s), s.toJson());
    }
}

// The archive with its filters open, the date picker, a stored session, and
// the tour's own session (ownSession) with the break of its cut link.
// The archive while the session records: it stands first, marked, and a tap on
// it leads back to the dashboard.
bool recordingInTheArchive(AppDriver &app, const QString &dir, const QString &formFactor, const QString &ownSession) {
    const bool desktop = formFactor == QLatin1String("desktop");
    if (!desktop) {
        if (!app.click(QStringLiteral("openDrawer"))) return false;
        QTest::qWait(500);
    }
    bool ok = app.click(QStringLiteral("menu:archive")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); });
    const QString own = (desktop ? QStringLiteral("archiveTile:") : QStringLiteral("archiveRow:")) + ownSession;
    ok = ok && app.waitForShown(own) && shoot(app, dir, formFactor, QStringLiteral("archive-00-recording"));
    return ok && app.click(own) && app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); });
}

bool archiveTour(AppDriver &app, const QString &dir, const QString &formFactor, const QString &ownSession) {
    const bool desktop = formFactor == QLatin1String("desktop");
    // Never into a technician's own folder: scripts/screenshots gives the tool a fresh one.
    if (qEnvironmentVariableIsSet("ORVATO_SESSIONS_DIR")) storeSampleSessions(app.registry->get<orvato::BoardConfiguration>());
    if (!desktop) {
        if (!app.click(QStringLiteral("openDrawer"))) return false;
        QTest::qWait(500);
    }
    bool ok = app.click(QStringLiteral("menu:archive")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); });
    if (!desktop) ok = ok && app.click(QStringLiteral("archiveFilters")); // opens the controls on phones
    ok = ok && app.waitForShown(QStringLiteral("startDateButton")) && shoot(app, dir, formFactor, QStringLiteral("archive-01-list"));
    ok = ok && app.click(QStringLiteral("startDateButton")) && app.waitForShown(QStringLiteral("DatePicker")) &&
         shoot(app, dir, formFactor, QStringLiteral("archive-02-date-picker"));
    ok = ok && app.click(QStringLiteral("Cancel")) && app.waitForGone(QStringLiteral("DatePicker"));
    const QString first = desktop ? QStringLiteral("archiveTile:Orvato-1041") : QStringLiteral("archiveRow:Orvato-1041");
    ok = ok && app.click(first) && app.waitFor([&] { return app.currentPage() == QStringLiteral("archiveDetails"); });
    QTest::qWait(800);
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("archive-03-detail"));
    ok = ok && app.click(QStringLiteral("back")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); });
    // On phones the desktop run's session has the same name and a break of its own: either will do.
    const QString own = (desktop ? QStringLiteral("archiveTile:") : QStringLiteral("archiveRow:")) + ownSession;
    ok = ok && app.click(own) && app.waitFor([&] { return app.currentPage() == QStringLiteral("archiveDetails"); });
    QTest::qWait(800);
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("archive-04-detail-gap"));
    ok = ok && app.click(QStringLiteral("back")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); });
    return ok;
}

// The window's size for a variant when the tour is asked for one (a small
// laptop's screen, a phone held sideways); otherwise the size it is designed for.
QHash<QString, QSize> windowSizes;

// False, saying why, when the window did not start.
bool startSized(AppDriver &app, const orvato::StartupOptions &options) {
    if (const QString error = app.start(options); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    if (windowSizes.contains(options.formFactor)) {
        app.window->resize(windowSizes.value(options.formFactor));
        QTest::qWait(200);
    }
    return true;
}

// The window on the simulated board behind a link the tour can cut; false, saying why, when it did not start.
bool startOnABreakableLink(AppDriver &app, const std::shared_ptr<BreakableLink> &link, const QString &formFactor) {
    orvato::StartupOptions options = orvato::tools::simulatedBoard(formFactor);
    options.dataSourceFactory = [&app, link](orvato::DataSourceType) -> std::shared_ptr<orvato::BoardDataSource> {
        link->attach(*app.registry);
        return link;
    };
    return startSized(app, options);
}

bool simulatedTour(const QString &dir, const QString &formFactor) {
    AppDriver app;
    app.fileDialogs = std::make_shared<TourFileDialogs>();
    auto link = std::make_shared<BreakableLink>();
    if (!startOnABreakableLink(app, link, formFactor)) return false;
    const bool desktop = formFactor == QLatin1String("desktop");
    bool ok = app.waitForShown(QStringLiteral("initialContent")) && shoot(app, dir, formFactor, QStringLiteral("01-connection"));
    ok = ok && app.click(QStringLiteral("Connect via Wi-Fi")) && app.waitForShown(QStringLiteral("Disclaimer")) &&
         shoot(app, dir, formFactor, QStringLiteral("02-disclaimer"));
    ok = ok && app.click(QStringLiteral("Accept")) && app.waitForShown(QStringLiteral("Voltage setpoint")) &&
         shoot(app, dir, formFactor, QStringLiteral("03-sensing-scale"));
    ok = ok && app.click(QStringLiteral("High")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); });
    QTest::qWait(8000); // some seconds of recording
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("04-dashboard"));
    // Early, so the break spans much of the chart; the session goes on after it.
    ok = ok && brokenLinkTour(app, *link, dir, formFactor);
    const QString ownSession = app.registry->get<orvato::CurrentSessionRepository>().sessionName();
    ok = ok && app.click(QStringLiteral("Status")) && app.waitForShown(QStringLiteral("StatusDialog"));
    QTest::qWait(600);
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("05-status"));
    ok = ok && app.click(QStringLiteral("closeDialog")) && app.waitForGone(QStringLiteral("StatusDialog"));
    ok = ok && recordingInTheArchive(app, dir, formFactor, ownSession);
    ok = ok && settingsTour(app, dir, formFactor);
    ok = ok && advancedTour(app, dir, formFactor);
    ok = ok && alarmsTour(app, dir, formFactor);
    ok = ok && infoTour(app, dir, formFactor);
    if (!desktop) {
        ok = ok && app.click(QStringLiteral("openDrawer"));
        QTest::qWait(500);
        ok = ok && shoot(app, dir, formFactor, QStringLiteral("06-drawer"));
        QTest::keyClick(app.window, Qt::Key_Escape);
        QTest::qWait(500);
    }
    ok = ok && app.click(QStringLiteral("Home")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("connection"); }) &&
         app.waitForShown(QStringLiteral("connectedContent")) && shoot(app, dir, formFactor, QStringLiteral("07-connection-connected"));
    ok = ok && app.click(QStringLiteral("Disconnect")) && app.waitForShown(QStringLiteral("initialContent"));
    // "invertedInfo": "SUPPORT" first; on phones from the connection page's "Scan Serial".
    const auto isPage = [&](const char *route) { return app.waitFor([&] { return app.currentPage() == QLatin1String(route); }); };
    ok = ok && (desktop ? app.openRoute(QStringLiteral("invertedInfo")) : app.click(QStringLiteral("Scan Serial"))) && isPage("invertedInfo") &&
         (QTest::qWait(600), true) && shoot(app, dir, formFactor, QStringLiteral("info-07-inverted-support"));
    ok = ok && app.click(QStringLiteral("tab:ABOUT US")) && shoot(app, dir, formFactor, QStringLiteral("info-08-inverted-about-us"));
    ok = ok && app.closeRoute() && isPage("connection");
    ok = ok && app.click(QStringLiteral("Work offline")) && isPage("home") && shoot(app, dir, formFactor, QStringLiteral("08-dashboard-offline"));
    // Disconnected: the line says so, and the last session's traffic stays listed.
    ok = ok && app.click(QStringLiteral("Communications")) && isPage("communication") && (QTest::qWait(600), true) &&
         shoot(app, dir, formFactor, QStringLiteral("info-09-communications-disconnected"));
    ok = ok && app.click(QStringLiteral("Communications")) && isPage("home"); // the same button leads back
    ok = ok && archiveTour(app, dir, formFactor, ownSession);
    return ok;
}

// Connect via Wi-Fi, accept, the high scale, until the dashboard shows.
bool connectToTheDashboard(AppDriver &app) {
    return app.click(QStringLiteral("Connect via Wi-Fi")) && app.click(QStringLiteral("Accept")) && app.click(QStringLiteral("High")) &&
           app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); });
}

// The link cut for good: the time runs out and "Connection lost" says where
// the session was saved.
bool lostSessionTour(const QString &dir, const QString &formFactor) {
    AppDriver app;
    auto link = std::make_shared<BreakableLink>();
    if (!startOnABreakableLink(app, link, formFactor)) return false;
    bool ok = connectToTheDashboard(app);
    QTest::qWait(5000); // a session worth keeping
    app.registry->get<orvato::ConnectionManager>().setReconnectSeconds(3);
    link->cut = true;
    return ok && app.waitForShown(QStringLiteral("Connection lost"), 30000) && shoot(app, dir, formFactor, QStringLiteral("12-connection-lost"));
}

// The load-step test on the simulated generator: its load switched from the
// page while the capture runs, then the results and a step zoomed.
bool loadStepTour(const QString &dir, const QString &formFactor) {
    AppDriver app;
    orvato::StartupOptions options = orvato::tools::simulatedBoard(formFactor);
    std::shared_ptr<orvato::SimulatedDataSource> board;
    options.dataSourceFactory = [&app, &board](orvato::DataSourceType) -> std::shared_ptr<orvato::BoardDataSource> {
        if (!board) board = std::make_shared<orvato::SimulatedDataSource>(*app.registry);
        return board;
    };
    if (!startSized(app, options)) return false;
    const bool desktop = formFactor == QLatin1String("desktop");
    bool ok = connectToTheDashboard(app);
    if (!desktop) ok = ok && app.click(QStringLiteral("openDrawer")) && (QTest::qWait(500), true);
    ok = ok && app.click(QStringLiteral("menu:loadStepTest")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("loadStepTest"); });
    // Each step given the time to settle: the governor takes some seconds.
    ok = ok && app.click(QStringLiteral("load:0")) && app.click(QStringLiteral("startCapture"));
    QTest::qWait(1500);
    ok = ok && app.click(QStringLiteral("load:80"));
    QTest::qWait(7500);
    ok = ok && app.click(QStringLiteral("load:0"));
    QTest::qWait(1500);
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("loadstep-01-capturing"));
    QTest::qWait(6500);
    ok = ok && app.click(QStringLiteral("stopCapture")) && app.waitForShown(QStringLiteral("loadStepVerdict"));
    ok = ok && shoot(app, dir, formFactor, QStringLiteral("loadstep-02-results"));
    auto *step = qobject_cast<QQuickItem *>(app.waitForShown(QStringLiteral("stepChart:1")));
    ok = ok && step;
    if (step) AppDriver::bringIntoView(step);
    return ok && shoot(app, dir, formFactor, QStringLiteral("loadstep-03-step"));
}

// The company's fleet as the tour shows it: this board's visits by two
// technicians, and the settings its last visit left, three of them since changed.
class TourFleet final : public orvato::FleetService {
public:
    explicit TourFleet(AppDriver &app) : _app(app) {}
    bool enabled() const override { return true; }
    QString statusText() const override { return QStringLiteral("Fleet: 2 items waiting"); }
    void pushSoon() override {}
    QCoro::Task<orvato::Result<orvato::BoardHistory>> history(quint32 serial) override {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        orvato::BoardHistory h;
        h.serial = serial;
        h.board = QStringLiteral("summitMax");
        h.sessions = {{QStringLiteral("s3"), now.addDays(-2), QStringLiteral("A. Rossi"), 1260, 5040},
                      {QStringLiteral("s2"), now.addDays(-305), QStringLiteral("M. Okafor"), 3725, 14900},
                      {QStringLiteral("s1"), now.addDays(-306), QStringLiteral("M. Okafor"), 600, 2400}};
        h.reports = {{QStringLiteral("r2"), now.addDays(-2).addSecs(1500), QStringLiteral("A. Rossi"), 0, 0},
                     {QStringLiteral("r1"), now.addDays(-305).addSecs(4000), QStringLiteral("M. Okafor"), 0, 0}};
        h.dumps = {{QStringLiteral("d1"), now.addDays(-305).addSecs(3900), QStringLiteral("M. Okafor"), 0, 0}};
        co_return orvato::Result<orvato::BoardHistory>::ok(h);
    }
    QCoro::Task<orvato::Result<QString>> fetchSession(QString) override {
        co_return orvato::Result<QString>::err(QStringLiteral("not in the tour"));
    }
    QCoro::Task<orvato::Result<QString>> fetchReport(QString) override {
        co_return orvato::Result<QString>::err(QStringLiteral("not in the tour"));
    }
    QCoro::Task<orvato::Result<std::optional<orvato::FleetVisit>>> lastVisit(quint32) override {
        using R = orvato::Result<std::optional<orvato::FleetVisit>>;
        auto reading = orvato::getDump(*_app.registry);
        const orvato::Result<QString> now = co_await std::move(reading);
        if (now.is_err()) co_return R::err(now.error());
        const auto rows = orvato::dumpToRawList(now.value());
        if (rows.is_err()) co_return R::err(rows.error());
        const auto &config = _app.registry->get<orvato::BoardConfiguration>();
        QString then;
        int changed = 0;
        for (orvato::DumpRow row : rows.value()) {
            const auto reg = config.getBoardRegister(row.address);
            if (changed < 3 && reg && reg->accessType == orvato::BoardRegisterAccessType::readWrite &&
                reg->dataType == orvato::BoardRegisterDataType::float_) {
                row.value = orvato::LongWord::fromDouble(orvato::LongWord::fromUInt(row.value).toDouble() * 0.9).toUInt();
                ++changed;
            }
            then += orvato::_formatRow(row);
        }
        co_return R::ok(orvato::FleetVisit{QDateTime::currentDateTimeUtc().addDays(-305).addSecs(3900), QStringLiteral("M. Okafor"), then});
    }

private:
    AppDriver &_app;
};

// The board's history from the company's fleet, and its settings since the last visit.
bool boardHistoryTour(const QString &dir, const QString &formFactor) {
    AppDriver app;
    orvato::StartupOptions options = orvato::tools::simulatedBoard(formFactor);
    options.fleet = std::make_shared<TourFleet>(app);
    // A stand-in holds its settings still, as a real board does between two reads.
    std::shared_ptr<orvato::SimulatedDataSource> board;
    options.dataSourceFactory = [&app, &board](orvato::DataSourceType) -> std::shared_ptr<orvato::BoardDataSource> {
        if (!board) board = std::make_shared<orvato::SimulatedDataSource>(*app.registry, nullptr, orvato::SimulatedDataSource::Mode::standIn);
        return board;
    };
    if (!startSized(app, options)) return false;
    const bool desktop = formFactor == QLatin1String("desktop");
    bool ok = connectToTheDashboard(app);
    if (!desktop) ok = ok && app.click(QStringLiteral("openDrawer")) && (QTest::qWait(500), true) && shoot(app, dir, formFactor, QStringLiteral("history-00-drawer"));
    ok = ok && app.click(QStringLiteral("menu:boardHistory")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("boardHistory"); });
    ok = ok && app.waitFor([&] {
        const QObject *since = app.findShown(QStringLiteral("sinceLastVisit"));
        return since && since->property("text").toString().contains(QStringLiteral("differ"));
    }, 30000);
    QTest::qWait(300);
    return ok && shoot(app, dir, formFactor, QStringLiteral("history-01-board"));
}

bool failedConnection(const QString &dir, const QString &formFactor) {
    QTcpServer probe; // a local port nobody listens on
    if (!probe.listen(QHostAddress::LocalHost)) return false;
    orvato::StartupOptions options = orvato::tools::boardOnLocalPort(probe.serverPort());
    options.formFactor = formFactor;
    probe.close();
    AppDriver app;
    if (!startSized(app, options)) return false;
    return app.click(QStringLiteral("Connect via Wi-Fi")) && app.click(QStringLiteral("Accept")) && app.waitForShown(QStringLiteral("Error")) &&
           shoot(app, dir, formFactor, QStringLiteral("09-connection-error"));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // --desktop-size WxH, --mobile-size WxH: that variant's tour alone (both
    // when both are given), in a window of that size.
    QStringList formFactors;
    bool malformed = false;
    for (const char *formFactor : {"desktop", "mobile"}) {
        const qsizetype at = args.indexOf(QStringLiteral("--%1-size").arg(QLatin1String(formFactor)));
        if (at < 1) continue;
        const QStringList sides = at + 1 < args.size() ? args[at + 1].split(QLatin1Char('x')) : QStringList();
        if (sides.size() == 2 && sides[0].toInt() > 0 && sides[1].toInt() > 0)
            windowSizes.insert(QLatin1String(formFactor), QSize(sides[0].toInt(), sides[1].toInt()));
        else
            malformed = true;
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
        formFactors << QLatin1String(formFactor);
    }
    if (formFactors.isEmpty()) formFactors = {QStringLiteral("desktop"), QStringLiteral("mobile")};
    if (args.size() != 2 || malformed) {
        std::fprintf(stderr, "usage: orvato-screenshots [--desktop-size WxH] [--mobile-size WxH] DIR\n");
        return 2;
    }
    const QString dir = QDir(args[1]).absolutePath();
    QDir().mkpath(dir);
    bool ok = true;
    for (const QString &formFactor : formFactors) {
        ok = simulatedTour(dir, formFactor) && ok;
        ok = lostSessionTour(dir, formFactor) && ok;
        ok = loadStepTour(dir, formFactor) && ok;
        ok = boardHistoryTour(dir, formFactor) && ok;
        ok = failedConnection(dir, formFactor) && ok;
    }
    return ok ? 0 : 1;
}
