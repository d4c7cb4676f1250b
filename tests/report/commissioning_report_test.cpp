// The commissioning report gathered from the pymodbus board peer over the
// Wi-Fi link: every value as its screen shows it, the reasons of those that
// cannot be read, no report from a board that is gone, and never a write.
#include "report/commissioning_report.h"

#include "boards/board_configuration.h"
#include "repository/load_step_results.h"
#include "repository/voltage_manager.h"

#include "support/wifi_peer_fixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// The groups as lines "TITLE | label | value | error", for a readable difference.
QString linesOf(const QList<ReportGroup> &groups) {
    QStringList lines;
    for (const ReportGroup &g : groups)
        for (const ReportEntry &e : g.entries) lines << QStringList{g.title, e.label, e.value, e.error}.join(QStringLiteral(" | "));
    return lines.join(QLatin1Char('\n'));
}

// The appendix as lines "address | value | unit | remark".
QString rowsOf(const ReportAppendix &appendix) {
    QStringList lines;
    for (const ReportRegister &r : appendix.registers) lines << QStringList{QString::number(r.address), r.value, r.unit, r.remark}.join(QStringLiteral(" | "));
    return lines.join(QLatin1Char('\n'));
}

QString namesOf(const QList<Alarm> &alarms) {
    QStringList names;
    for (const Alarm &a : alarms) names << a.mnemonic;
    return names.join(QLatin1Char(','));
}

// The test configuration (tests/assets/base) with the version registers in its
// map, KP, the droop and a register with a range, the status word's alarm
// flag, and the autotuning size at 72, clear of the alarm statistics (52-70).
class ReportFromTheBoard : public WifiPeerFixture {
protected:
    void SetUp() override {
        folder.write(QStringLiteral("config/board_registers_config.json"), R"([
            {"name": "SOFTWARE_CONFIG", "description": "Software configuration", "relative_address": 0, "access_type": "readOnly", "data_type": "Binary", "unit": ""},
            {"name": "SERIAL_NUMBER", "description": "Board serial number", "relative_address": 2, "access_type": "readOnly", "data_type": "Uint32", "unit": ""},
            {"name": "VOLTAGE_AVERAGE", "description": "Average output voltage", "relative_address": 4, "access_type": "readOnly", "data_type": "Float", "unit": "V"},
            {"name": "GENERATOR_FREQUENCY_MEASURED", "description": "Measured frequency", "relative_address": 6, "access_type": "readOnly", "data_type": "Float", "unit": "Hz"},
            {"name": "EXCITATION", "description": "Excitation", "relative_address": 8, "access_type": "readOnly", "data_type": "Float", "unit": "%"},
            {"name": "USR_KP", "description": "KP", "relative_address": 18, "access_type": "readWrite", "data_type": "Float", "unit": ""},
            {"name": "TRIMMER_DROOP", "description": "Droop", "relative_address": 26, "access_type": "readWrite", "data_type": "Float", "unit": ""},
            {"name": "TRIMMER_VOLT", "description": "Voltage set point", "relative_address": 36, "access_type": "readWrite", "data_type": "Float", "unit": "V"},
            {"name": "FIRMWARE_VERSION", "description": "Firmware version", "relative_address": 74, "access_type": "readOnly", "data_type": "Uint32", "unit": ""},
            {"name": "HARDWARE_REVISION", "description": "Hardware revision", "relative_address": 76, "access_type": "readOnly", "data_type": "Uint32", "unit": ""},
            {"name": "BOOTLOADER_VERSION", "description": "Bootloader version", "relative_address": 78, "access_type": "readOnly", "data_type": "Uint32", "unit": ""},
            {"name": "BAUD", "description": "Baud rate", "relative_address": 80, "access_type": "readWrite", "data_type": "Uint32", "unit": "baud", "min_value": "1200", "max_value": "115200"}
        ])");
        folder.write(QStringLiteral("config/status_mapping.json"), R"([
            {"bitIndex": 2, "key": 4, "description": "Voltage regulation active", "mnemonic": "VREG"},
            {"bitIndex": 0, "key": 1, "description": "Excitation output on", "mnemonic": "EXC"},
            {"bitIndex": 4, "key": 16, "description": "Alarm present", "mnemonic": "ALM"}
        ])");
        QFile settings(fixturePath(QStringLiteral("base/board_register_conf.env")));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        folder.write(QStringLiteral("board_register_conf.env"),
                     settings.readAll().replace("AUTOTUNING_FINAL_SETTING_REGISTER=64", "AUTOTUNING_FINAL_SETTING_REGISTER=72"));
    }
    void TearDown() override {
        if (registry) {
            registry->get<VoltageManager>().dispose();
            awaitFor(repository->disconnect());
        }
    }

    // A summit board, serial 4242, low sensing scale (2.5 V per volt on the board).
    static RegisterTable board() {
        RegisterTable t = blankBoard();
        putLongWord(t, 0, bit(31));
        putLongWord(t, 2, 4242);
        putLongWord(t, 4, floatWord(575.0)); // 230 V on the low scale
        putLongWord(t, 6, floatWord(50.0));
        putLongWord(t, 8, floatWord(12.5));
        putLongWord(t, 10, 1 | 16);   // status: EXC on, VREG off, an alarm present
        putLongWord(t, 12, 1 | 4);    // UV and OE active
        // Word 1: stability trimmer connected, 60 Hz chosen in software, LAMS
        // on, droop trimmer connected (26 alone), software autotuning.
        putLongWord(t, 14, bit(3) | bit(22) | bit(25) | bit(26) | bit(28));
        putLongWord(t, 16, bit(12)); // low scale, winding bit set
        putLongWord(t, 18, floatWord(3.5));
        putLongWord(t, 20, floatWord(0.56));
        putLongWord(t, 22, floatWord(0.03));
        putLongWord(t, 24, floatWord(55.5));
        putLongWord(t, 26, floatWord(0.04));
        putLongWord(t, 28, floatWord(0.1));
        putLongWord(t, 32, floatWord(30.0));
        putLongWord(t, 34, floatWord(0.5));
        putLongWord(t, 36, floatWord(250.0)); // 100 V on the low scale
        // Log: e0 OV 9 s, e1 UV + OE 5 s, e2 no alarm 7 s; index 2: e1 is the newest.
        putLongWord(t, 38, 2);
        const quint32 states[] = {2, 1 | 4, 0};
        const quint32 seconds[] = {9, 5, 7};
        for (int i = 0; i < 3; ++i) {
            putLongWord(t, 40 + 2 * i, states[i]);
            putLongWord(t, 46 + 2 * i, seconds[i]);
        }
        putLongWord(t, 52, 3); // slot 0, System OK: 3 events, 60 s
        putLongWord(t, 54, 60);
        putLongWord(t, 64, 2); // slot 3, OE: 2 events, 15 s
        putLongWord(t, 66, 15);
        putLongWord(t, 72, floatWord(5.0)); // medium
        putLongWord(t, 74, 312);
        putLongWord(t, 76, 3);
        putLongWord(t, 78, 7);
        putLongWord(t, 80, 9600);
        return t;
    }

    // Connected, following the board's sensing scale as a session does.
    void connect(RegisterTable table) {
        ASSERT_NO_FATAL_FAILURE(startBoard(std::move(table)));
        ASSERT_TRUE(awaitFor(registry->get<VoltageManager>().initialize()));
    }
    // Virtual time moves on only while something waits on the clock (the
    // pacing, the retries), never while a read is on the wire: a value that
    // cannot be read costs its 30 retries in virtual time only.
    std::optional<Result<CommissioningReport>> gather(ReportRequest request = {}, QStringList *progress = nullptr) {
        auto state = std::make_shared<orvato::testing::detail::AwaitState<Result<CommissioningReport>>>();
        auto runner = orvato::testing::detail::collect(gatherReport(*registry, std::move(request),
                                                   [progress](const QString &text) {
                                                       if (progress) *progress << text;
                                                   }),
                                      state);
        QDeadlineTimer deadline(120000);
        while (!state->result && !deadline.hasExpired()) {
            if (clock->pendingCount() > 0) {
                clock->advance(50ms);
                QCoreApplication::processEvents();
            } else {
                QTimer::singleShot(2, &state->loop, &QEventLoop::quit);
                state->loop.exec();
            }
        }
        return state->result;
    }
};

TEST_F(ReportFromTheBoard, HoldsWhatTheScreensShowAndWritesNothing) {
    connect(board());
    QStringList progress;
    const auto gathered = gather({QStringLiteral("A. Rossi"), QStringLiteral("Trimmers set"), std::nullopt}, &progress);
    ASSERT_TRUE(gathered && gathered->is_ok()) << (gathered ? gathered->error().toStdString() : "timed out");
    const CommissioningReport &r = gathered->value();

    EXPECT_EQ(r.technician, QStringLiteral("A. Rossi"));
    EXPECT_EQ(r.notes, QStringLiteral("Trimmers set"));
    EXPECT_EQ(r.link, QStringLiteral("Wi-Fi 127.0.0.1:%1").arg(peer->port()));
    EXPECT_EQ(r.boardType, QStringLiteral("summit"));
    EXPECT_EQ(r.serialNumber, QStringLiteral("4242"));
    EXPECT_EQ(linesOf({r.board}).toStdString(), "Board | Type | summit | \n"
                                                "Board | Serial number | 4242 | \n"
                                                "Board | Firmware version | 312 | \n"
                                                "Board | Hardware revision | 3 | \n"
                                                "Board | Bootloader version | 7 | ");
    EXPECT_EQ(linesOf(r.settings).toStdString(),
              "VOLTAGE | Disconnect hardware trimmer? | Yes | \n"
              "VOLTAGE | Set reference voltage | 100.0 V | \n"
              "STABILITY | Autotuning in charge | Yes | \n"
              "STABILITY | Disconnect hardware trimmer? | No | \n"
              "STABILITY | Set STAB | 2.0 | \n"
              "STABILITY | KP, TI, TD | KP 3.5, TI 0.56, TD 0.02999 | \n" // the board's single precision, cut as the screen cuts it
              "DROOP / PARALLEL | Disconnect hardware trimmer? | No | \n"
              "DROOP / PARALLEL | Set DROOP | 4.0 (not in use: the hardware trimmer sets it) | \n"
              "OVER EXCITATION PROTECTION | Disconnect hardware trimmer? | Yes | \n"
              "OVER EXCITATION PROTECTION | Set AMP protection | 55.5 V | \n"
              "SOFT START | Soft start intensity | 30.0 | \n"
              "FREQUENCY | Disconnect hardware frequency setting | Yes | \n"
              "FREQUENCY | Frequency | 60 HZ | \n"
              "LOAD ACCEPTANCE MODULE SYSTEM | Activate LAMs | Yes | \n"
              "V/F Slope | UFLO Percentage | 90.0 | \n"
              "V/F Slope | VF Slope | 0.5 | \n"
              "AUTOTUNING | Disconnect hardware autotuning? | Yes | \n"
              "AUTOTUNING | Enable software autotuning? | Yes | \n"
              "AUTOTUNING | Current setting | Medium | ");

    ASSERT_EQ(r.words.size(), 3);
    EXPECT_EQ(r.words[0], (ReportFlagWord{QStringLiteral("Configuration word 1"), bit(3) | bit(22) | bit(25) | bit(26) | bit(28), QString(),
                                          {{QStringLiteral("TRIM_VOLT_EN"), QStringLiteral("Voltage trimmer connected"), false},
                                           {QStringLiteral("TRIM_STAB_EN"), QStringLiteral("Stability trimmer connected"), true}}}));
    EXPECT_EQ(r.words[1], (ReportFlagWord{QStringLiteral("Configuration word 2"), bit(12), QString(),
                                          {{QStringLiteral("SENSING_GAIN"), QStringLiteral("High sensing scale"), false}}}));
    EXPECT_EQ(r.words[2], (ReportFlagWord{QStringLiteral("Status word"), 17u, QString(),
                                          {{QString(), QStringLiteral("Voltage regulation active"), false},
                                           {QString(), QStringLiteral("Excitation output on"), true},
                                           {QString(), QStringLiteral("Alarm present"), true}}}));

    EXPECT_EQ(namesOf(r.alarms.active), QStringLiteral("UV,OE"));
    ASSERT_EQ(r.alarms.statistics.size(), 2);
    EXPECT_FALSE(r.alarms.statistics[0].alarm) << "System OK first";
    EXPECT_EQ(r.alarms.statistics[0].count, 3u);
    EXPECT_EQ(r.alarms.statistics[0].duration, 60u);
    EXPECT_EQ(namesOf({*r.alarms.statistics[1].alarm}), QStringLiteral("OE"));
    EXPECT_EQ(r.alarms.statistics[1].count, 2u);
    ASSERT_EQ(r.alarms.latestLogs.size(), 3);
    EXPECT_EQ(namesOf(r.alarms.latestLogs[0].alarms), QStringLiteral("UV,OE")) << "newest first";
    EXPECT_EQ(r.alarms.latestLogs[0].duration, 5u);
    EXPECT_TRUE(r.alarms.activeError.isEmpty() && r.alarms.statisticsError.isEmpty() && r.alarms.logsError.isEmpty());

    EXPECT_EQ(linesOf({r.live}).toStdString(), "Live values | Voltage | 230.00 V | \n"
                                               "Live values | Frequency | 50.00 Hz | \n"
                                               "Live values | Excitation | 12.50 % | ");
    EXPECT_FALSE(r.session);

    // Every register of the dump (address 0 is never read), each value the
    // way the sections above show it: the voltages in volts, the live values
    // as the dashboard, the settings on their screens' scales, with their units.
    EXPECT_TRUE(r.appendix.error.isEmpty()) << r.appendix.error.toStdString();
    EXPECT_EQ(rowsOf(r.appendix).toStdString(), "2 | 4242 |  | \n"
                                                 "4 | 230.00 | V | \n"
                                                 "6 | 50.00 | Hz | \n"
                                                 "8 | 12.50 | % | \n"
                                                 "18 | 3.5 |  | \n"
                                                 "26 | 4.0 |  | \n"
                                                 "36 | 100.0 | V | \n"
                                                 "74 | 312 |  | \n"
                                                 "76 | 3 |  | \n"
                                                 "78 | 7 |  | \n"
                                                 "80 | 9600 | baud | ");
    EXPECT_TRUE(r.words[2].remark.isEmpty()) << "the status word's alarm flag and the alarm word agree";

    EXPECT_TRUE(progress.contains(QStringLiteral("Reading register: 12/12"))) << progress.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(peer->writes().isEmpty()) << "a report only reads";
}

// What the window would warn about, the report marks, in its section and in
// the appendix alike: a setting outside its screen's range, a register
// outside the map's, a number the board would never hold (shown as its
// bits), and the status word's alarm flag saying otherwise than the alarm word.
TEST_F(ReportFromTheBoard, MarksWhatTheReaderShouldDoubt) {
    RegisterTable t = board();
    putLongWord(t, 26, floatWord(2.0)); // a droop of 200.0: its screen offers 0 to 100
    putLongWord(t, 18, 9);              // KP: a pattern no number the board holds
    putLongWord(t, 80, 39);             // baud
    putLongWord(t, 10, 1);              // no alarm flagged, while UV and OE are active
    connect(t);
    const auto gathered = gather();
    ASSERT_TRUE(gathered && gathered->is_ok()) << (gathered ? gathered->error().toStdString() : "timed out");
    const CommissioningReport &r = gathered->value();

    const auto entry = [&r](const QString &group, const QString &label) {
        for (const ReportGroup &g : r.settings)
            if (g.title == group)
                for (const ReportEntry &e : g.entries)
                    if (e.label == label) return e;
        return ReportEntry{};
    };
    const ReportEntry droop = entry(QStringLiteral("DROOP / PARALLEL"), QStringLiteral("Set DROOP"));
    EXPECT_TRUE(droop.value.startsWith(QStringLiteral("200.0"))) << droop.value.toStdString();
    EXPECT_EQ(droop.remark, QStringLiteral("outside 0.0 to 100.0: the board holds a value its screen does not offer"));
    const ReportEntry terms = entry(QStringLiteral("STABILITY"), QStringLiteral("KP, TI, TD"));
    EXPECT_EQ(terms.value, QStringLiteral("KP 0x00000009, TI 0.56, TD 0.02999"));
    EXPECT_EQ(terms.remark, QStringLiteral("KP: implausible, shown as the bits read"));
    EXPECT_EQ(r.words[2].remark, QStringLiteral("The status word does not say \"Alarm present\", but the alarm word holds 2 active alarm(s): UV, OE."));

    const auto row = [&r](int address) {
        for (const ReportRegister &reg : r.appendix.registers)
            if (reg.address == address) return QStringList{reg.value, reg.unit, reg.remark}.join(QStringLiteral(" | "));
        return QString();
    };
    EXPECT_EQ(row(26), QStringLiteral("200.0 |  | outside 0.0 to 100.0: the board holds a value its screen does not offer"));
    EXPECT_EQ(row(18), QStringLiteral("0x00000009 |  | implausible"));
    EXPECT_EQ(row(80), QStringLiteral("39 | baud | outside 1200 to 115200 baud"));
    EXPECT_TRUE(peer->writes().isEmpty());
}

// Registers the board refuses: their values say why, the others are all there.
TEST_F(ReportFromTheBoard, AValueThatCannotBeReadSaysWhy) {
    RegisterTable t = board();
    for (int refused : {26, 27, 78, 79}) t.remove(refused); // the droop, the boot-loader version
    connect(t);
    const auto gathered = gather();
    ASSERT_TRUE(gathered && gathered->is_ok()) << (gathered ? gathered->error().toStdString() : "timed out");
    const CommissioningReport &r = gathered->value();

    const auto droop = std::find_if(r.settings.cbegin(), r.settings.cend(), [](const ReportGroup &g) { return g.title == QStringLiteral("DROOP / PARALLEL"); });
    ASSERT_NE(droop, r.settings.cend());
    ASSERT_EQ(droop->entries.size(), 2) << "each line of the screen, none left out";
    for (const ReportEntry &e : droop->entries) {
        EXPECT_TRUE(e.value.isEmpty());
        EXPECT_FALSE(e.error.isEmpty()) << e.label.toStdString();
    }
    ASSERT_EQ(r.board.entries.size(), 5);
    EXPECT_EQ(r.board.entries[4].label, QStringLiteral("Bootloader version"));
    EXPECT_FALSE(r.board.entries[4].error.isEmpty());
    EXPECT_FALSE(r.appendix.error.isEmpty()) << "the dump stops at the register it cannot read";

    // Everything else as on a whole board.
    for (const ReportGroup &g : r.settings) {
        if (g.title == droop->title) continue;
        for (const ReportEntry &e : g.entries) EXPECT_TRUE(e.error.isEmpty()) << g.title.toStdString() << ": " << e.error.toStdString();
    }
    EXPECT_EQ(r.serialNumber, QStringLiteral("4242"));
    EXPECT_TRUE(peer->writes().isEmpty());
}

TEST_F(ReportFromTheBoard, HoldsTheLoadStepTestOfItsOwnBoardOnly) {
    // Tests told apart by their time and their one step's start.
    const auto tested = [](quint32 serial, qint64 timeMs, double startSeconds) {
        LoadStepRecord rec{serial, timeMs, {}, {LoadStepSample{0, 230, 50}}};
        rec.analysis.steps = {LoadStep{.startSeconds = startSeconds}};
        return rec;
    };
    const struct {
        const char *what;
        QList<LoadStepRecord> kept; // in this order
        std::optional<qint64> expectedTimeMs;
    } cases[] = {
        {"this board's", {tested(4242, 1709647800000, 5)}, 1709647800000},
        {"this board's after another's and its own", {tested(4242, 1709640000000, 3), tested(987654, 1709644000000, 9), tested(4242, 1709647800000, 5)}, 1709647800000},
        {"another board's after this one's", {tested(4242, 1709647800000, 5), tested(987654, 1709651400000, 9)}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        connect(board());
        for (const LoadStepRecord &rec : c.kept) registry->get<LoadStepResults>().keep(rec);
        const auto gathered = gather();
        ASSERT_TRUE(gathered && gathered->is_ok()) << (gathered ? gathered->error().toStdString() : "timed out");
        const CommissioningReport &r = gathered->value();
        ASSERT_EQ(r.loadStep.has_value(), c.expectedTimeMs.has_value());
        if (r.loadStep) {
            EXPECT_EQ(r.loadStep->boardSerial, 4242u);
            EXPECT_EQ(r.loadStep->timeMs, *c.expectedTimeMs);
            ASSERT_EQ(r.loadStep->analysis.steps.size(), 1);
            EXPECT_EQ(r.loadStep->analysis.steps[0].startSeconds, 5);
        }
        // The next case's board replaces this one.
        registry->get<VoltageManager>().dispose();
        awaitFor(repository->disconnect());
    }
}

TEST_F(ReportFromTheBoard, NoReportWithoutTheBoard) {
    const struct {
        const char *what;
        bool connected;   // the link came up first
        bool peerRunning; // the board answers while the report is read
    } cases[] = {
        {"never connected", false, true},
        {"lost before the first read", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.connected) {
            connect(board());
        } else {
            startPeer(board());
            ASSERT_NO_FATAL_FAILURE(makeRegistryOverPeer());
        }
        if (!c.peerRunning) peer->kill();
        const auto gathered = gather();
        ASSERT_TRUE(gathered);
        EXPECT_TRUE(gathered->is_err());
        EXPECT_FALSE(repository->isHardwareConnected());
    }
}

TEST(ReportSession, LinesInTheDashboardsOrderWithTheirFiguresOverFiniteValues) {
    AssetFolder folder;
    auto registry = makeRegistry(folder);
    ASSERT_TRUE(registry);
    const BoardConfiguration &config = registry->get<BoardConfiguration>();
    const qint64 start = 1'709'577'000'000;
    // Excitation recorded first, frequency never; the voltage has a gap.
    Session s = Session::withSamples(start, QStringLiteral("Orvato-4242"), 3, {});
    s.appendSample(config.excitationRegisterAddress(), Sample{10, start});
    s.appendSample(config.excitationRegisterAddress(), Sample{14, start + 1000});
    for (double v : {229.0, qQNaN(), 231.0, 233.0}) s.appendSample(config.voltageAverageRegisterAddress(), Sample{v, start + 250});

    const ReportSession r = reportSession(s, config);
    EXPECT_EQ(r.name, QStringLiteral("Orvato-4242"));
    EXPECT_EQ(r.startMs, start);
    EXPECT_EQ(r.durationSecs, 3);
    const struct {
        const char *name;
        qsizetype samples;
        std::optional<LineFigures> figures;
    } expected[] = {{"Voltage", 4, LineFigures{229, 231, 233}}, {"Frequency", 0, std::nullopt}, {"Excitation", 2, LineFigures{10, 12, 14}}};
    for (size_t i = 0; i < r.lines.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(r.lines[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(r.lines[i].samples.size(), expected[i].samples);
        EXPECT_EQ(r.lines[i].figures, expected[i].figures);
    }
}

} // namespace
