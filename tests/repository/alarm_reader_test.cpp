/*
 * Checks how alarm words, the alarm log and the alarm statistics are decoded from the registers of
 * a fake board. A test puts raw words in source->values, then moves the virtual clock so that
 * polling or an awaited read can finish. Alarms are named through a catalogue read from the
 * configuration folder, so a test that rewrites it must reload() before reading. The board type
 * has to be set as well: until then the active alarms arrive as an error.
 */
#include "repository/alarm_reader.h"

#include "boards/alarm_configuration.h"
#include "repository/alarm_exporter.h"

#include "support/engine_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// The test configuration: log index at 38, three log states at 40-44, their
// durations at 46-50, the statistics area from 52 to 70 (slots 0 to 4).
class Alarms : public EngineFixture {
protected:
    // Looked up at each call rather than kept, because a test may reload() the engine in between.
    AlarmReader &reader() { return service<AlarmReader>(); }
    void knowBoard(Board board) { ASSERT_TRUE(service<AlarmConfiguration>().setBoardType(board).is_ok()); }
    static QStringList names(const QList<Alarm> &alarms) {
        QStringList out;
        for (const Alarm &a : alarms) out << a.mnemonic;
        return out;
    }
};

TEST_F(Alarms, ActiveAlarmsNeedEveryBitOfTheirMask) {
    // The catalogue lists OE (bit 3) before the lower bits: alarms follow the catalogue.
    folder.write(QStringLiteral("config/alarms/mapping.json"),
                 R"([{"bitIndex": 3, "key": 8, "description": "Eight", "mnemonic": "OE"},
                     {"bitIndex": 1, "key": 1, "description": "One", "mnemonic": "UV"}, {"bitIndex": 2, "key": 3, "description": "Three", "mnemonic": "OV"}])");
    // The catalogue written above takes effect only once the engine is started again.
    reload();

    QObject context;
    QList<AlarmReader::ActiveAlarmsEvent> events;
    auto sub = reader().getActiveAlarms(&context, [&](const AlarmReader::ActiveAlarmsEvent &e) { events << e; });
    // One polling period, so exactly one event is expected.
    clock->advance(250ms);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].isError()) << "no board type known yet";

    knowBoard(Board::summit);
    const struct {
        quint32 word;
        // An alarm is present when word & key == key. Word 3 holds UV (key 1) and OV (key 3). Word
        // 2 holds neither, since 2 & 3 is 2. Word 9 is 8 + 1 and gives OE, then UV, in catalogue
        // order.
        QStringList present;
    } cases[] = {{0, {}}, {1, {QStringLiteral("UV")}}, {3, {QStringLiteral("UV"), QStringLiteral("OV")}}, {2, {}},
                 {9, {QStringLiteral("OE"), QStringLiteral("UV")}}};
    for (const auto &c : cases) {
        source->values[config->alarmsRegisterAddress()] = c.word;
        clock->advance(250ms);
        ASSERT_TRUE(events.last().isSuccess());
        EXPECT_EQ(names(events.last().value()), c.present) << c.word;
    }
    // A log entry holding the same word is named in the same order.
    source->values[38] = 0;
    // All three states are the same, so the first entry reads "OE + UV" wherever the log starts.
    for (int address : {40, 42, 44}) source->values[address] = 9;
    const auto logs = awaitAdvancing(reader().getLogs(), *clock);
    ASSERT_TRUE(logs && logs->isSuccess());
    EXPECT_EQ(AlarmExporter::stateText(logs->value().value(0)), QStringLiteral("OE + UV"));

    const qsizetype before = events.size();
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    // Time for two more polls, so an error event sent to the subscriber would be counted.
    clock->advance(500ms);
    EXPECT_EQ(events.size(), before) << "failed reads are dropped";
}

TEST_F(Alarms, LogIsTheRingReadBackwardsFromTheIndex) {
    knowBoard(Board::summit);
    // Entries e0, e1, e2 hold the alarm words 1, 2, 4 (UV, OV, OE) and last 10, 20, 30 s.
    for (int i = 0; i < 3; ++i) {
        // A different bit and a different duration for each entry, so that a mix-up of order or
        // pairing cannot go unseen.
        source->values[40 + 2 * i] = 1u << i;
        source->values[46 + 2 * i] = quint32(10 * (i + 1));
    }
    struct Case {
        quint32 index;
        QList<quint32> durations;
        QStringList alarms; // each entry's, so a state paired with another's duration shows
    };
    // The index is where the next entry goes, so the newest is the one before it. Index 2 reads
    // e1, e0, then wraps to e2: 20, 10, 30 s. Index 3 equals the log's size and reads like index
    // 0, starting from e2.
    const Case cases[] = {{2, {20, 10, 30}, {"OV", "UV", "OE"}},
                          {0, {30, 20, 10}, {"OE", "OV", "UV"}},
                          {3, {30, 20, 10}, {"OE", "OV", "UV"}},
                          {1, {10, 30, 20}, {"UV", "OE", "OV"}}};
    for (const Case &c : cases) {
        source->values[38] = c.index;
        const auto logs = awaitAdvancing(reader().getLogs(), *clock);
        ASSERT_TRUE(logs && logs->isSuccess()) << c.index;
        QList<quint32> durations;
        QStringList alarms;
        for (const AlarmStateLog &log : logs->value()) {
            durations << log.duration;
            alarms << names(log.alarms).join(QLatin1Char('+'));
        }
        EXPECT_EQ(durations, c.durations) << "index " << c.index;
        EXPECT_EQ(alarms, c.alarms) << "index " << c.index;
    }
    // The same walk on a plain list of five: from index 2 back to 1 and 0, then from the end 4, 3
    // and 2.
    EXPECT_EQ(AlarmReader::_reorderListFromIndex(QList<int>{0, 1, 2, 3, 4}, 2), (QList<int>{1, 0, 4, 3, 2}));

    source->values[38] = 4;
    EXPECT_TRUE(awaitAdvancing(reader().getLogs(), *clock)->isError()) << "an index beyond the log";
    source->values[38] = 0;
    source->failRead = [](int address, int) {
        // Only the read at 46, where the durations start, fails. States without durations must not
        // come out as a log: the read's own error is the answer.
        return address == 46 ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))) : std::nullopt;
    };
    EXPECT_EQ(awaitAdvancing(reader().getLogs(), *clock)->error(), QStringLiteral("Error while reading"));
}

TEST_F(Alarms, StatisticsListSlotsWithEventsInCatalogueOrder) {
    knowBoard(Board::summit); // UV slot 1, OV slot 2, OE slot 3, DIO slot 4
    // Slot 1 has a time of 7 s but no events, and is expected to be left out: the count decides,
    // not the time.
    const quint32 counts[] = {5, 0, 2, 0, 1};
    const quint32 times[] = {100, 7, 20, 0, 3};
    // A slot takes four registers, count first and time two further on. Slot 4 has them at 68 and
    // 70, the end of the area.
    for (int s = 0; s < 5; ++s) {
        source->values[52 + 4 * s] = counts[s];
        source->values[54 + 4 * s] = times[s];
    }
    const auto stats = awaitAdvancing(reader().getStats(), *clock);
    ASSERT_TRUE(stats && stats->isSuccess());
    ASSERT_EQ(stats->value().size(), 3);
    // Slot 0 belongs to no alarm and comes first.
    EXPECT_EQ(stats->value()[0], (AlarmStatistics{std::nullopt, 5, 100}));
    EXPECT_EQ(stats->value()[1].alarm->mnemonic, QStringLiteral("OV"));
    EXPECT_EQ(stats->value()[1].count, 2u);
    EXPECT_EQ(stats->value()[2].alarm->mnemonic, QStringLiteral("DIO"));
    EXPECT_EQ(stats->value()[2].duration, 3u);
}

// At four registers a slot, slot 9 would start at 52 + 36 = 88, past the area's end at 70. The
// whole request must fail rather than return a shortened list.
TEST_F(Alarms, AnAlarmSlotBeyondTheStatisticsAreaFails) {
    folder.write(QStringLiteral("config/alarms/mapping.json"), R"([{"bitIndex": 9, "key": 1, "description": "Far", "mnemonic": "UV"}])");
    reload();
    knowBoard(Board::ridge);
    const auto stats = awaitAdvancing(reader().getStats(), *clock);
    ASSERT_TRUE(stats.has_value());
    EXPECT_TRUE(stats->isError());
}

} // namespace
