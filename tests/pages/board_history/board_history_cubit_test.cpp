/*
 * Drives BoardHistoryCubit and the app drawer against a simulated board, with the fleet held in
 * memory, kept on a Postgres cluster, or absent. A test normally connects, fills the fleet and
 * then makes the cubit, because the cubit reads board and fleet when it is made and again on
 * refresh(). The answers come back as two row models, one of listed items and one of differing
 * settings, and as texts in the state. The registry and the waits share one VirtualClock. Tests
 * that list or compare a board's items also count the writes in the bus log and expect none.
 */
#include "pages/board_history/board_history_cubit.h"

#include "app_cubit.h"
#include "boards/board_configuration.h"
#include "boards/dump_file.h"
#include "libmodbus/bus_traffic.h"
#include "model/long_word.h"
#include "model/session_filter.h"
#include "fleet/pg_fleet_service.h"
#include "repository/board_dump.h"
#include "repository/session_repository.h"
#include "repository/board_repository.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "repository/data_source/simulated_data_source.h"
#include "service/web_links.h"
#include "utils/clock.h"

#include "support/await.h"
#include "support/fake_fleet_service.h"
#include "support/fleet_archive.h"
#include "support/postgres_cluster.h"
#include "support/test_registry.h"

#include "support/recording_browser.h"

#include <gtest/gtest.h>


using namespace orvato;
using namespace orvato::testing;

namespace {

using Browser = RecordingBrowser;

// The trailing Z makes the parsed time UTC, so expected texts convert with toLocalTime() before
// tileDateText and hold in whatever time zone the test runs.
QDateTime at(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// The page over a stand-in board (serial 100001) and a fleet held in memory.
class BoardHistoryPage : public ::testing::Test {
protected:
    // The data source factory dereferences registry, which is assigned only once makeRegistry has
    // returned. It may therefore run on a later connect, but not while the registry is being
    // built.
    void SetUp() override {
        registry = makeRegistry(folder, {}, clock, [this](DataSourceType) {
            board = std::make_shared<SimulatedDataSource>(*registry, nullptr, SimulatedDataSource::Mode::standIn);
            return board;
        }, nullptr, fleet);
        ASSERT_TRUE(registry);
        // Stands in for the system browser, so that opening a report leaves its address in
        // browser->opened.
        registry->add<UrlLauncher>(browser);
    }
    void connect() { ASSERT_TRUE(awaitFor(registry->get<BoardRepository>().connect(DataSourceType::wifi))->isSuccess()); }
    // The item list and the comparison finish separately, so both flags must be down before the
    // state is looked at. The result of settle is not checked here: a read that does not end shows
    // in the expectations that follow.
    void waitUntilRead(BoardHistoryCubit &cubit) {
        settle(*clock, [&] { return !cubit.state().loading && !cubit.state().comparing; });
    }
    // Adds one for each logged transaction whose function is write. It looks at the fixture's own
    // registry, so a test that builds another registry has to count on that one.
    int writesSent() const {
        int writes = 0;
        for (const Transaction &t : registry->get<BusTrafficLog>().since(0).transactions) writes += t.function == TrafficFunction::write;
        return writes;
    }
    // The board's settings as a settings file, with one writable register's value changed.
    QString dumpWithOneChange(int &changedAddress) { return dumpWithOneChange(*registry, changedAddress); }
    // Reads the board's dump, parses it into rows, raises one value and formats the rows back to
    // text. The board itself is left alone: the returned text plays the earlier visit, and the
    // board differs from it in one register.
    QString dumpWithOneChange(ServiceRegistry &registry, int &changedAddress) {
        const auto text = awaitAdvancing(getDump(registry), *clock);
        EXPECT_TRUE(text && text->is_ok());
        const auto rows = dumpToRawList(text->value());
        EXPECT_TRUE(rows.is_ok());
        const BoardConfiguration &config = registry.get<BoardConfiguration>();
        QString out;
        bool changed = false;
        // Taken by value, because the row is altered before it is written out again.
        for (DumpRow row : rows.value()) {
            const auto reg = config.getBoardRegister(row.address);
            // The first row with a known, writable register is changed; rows the configuration
            // does not know are copied as they are. A float_ register holding 1.5 becomes 2.5,
            // where adding one to its raw word could be too small a step to show. A binary word
            // has its lowest bit flipped, 6 to 7 or 7 to 6, and other types count up by one.
            if (!changed && reg && reg->accessType == BoardRegisterAccessType::readWrite) {
                // One more in the register's own terms, so that its text differs too.
                row.value = reg->dataType == BoardRegisterDataType::float_ ? LongWord::fromDouble(LongWord::fromUInt(row.value).toDouble() + 1).toUInt()
                            : reg->dataType == BoardRegisterDataType::binary ? row.value ^ 1u
                                                                            : row.value + 1;
                changedAddress = row.address;
                changed = true;
            }
            out += _formatRow(row);
        }
        // Without a writable register in the dump the text would equal the board's, and the
        // comparison tests would have nothing to find.
        EXPECT_TRUE(changed);
        return out;
    }

    // Members are destroyed in reverse order, so the registry goes before the clock and the folder
    // it was built on.
    AssetFolder folder;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<ServiceRegistry> registry;
    // Empty until the factory has run; a further call of the factory replaces it.
    std::shared_ptr<SimulatedDataSource> board;
    std::shared_ptr<FakeFleetService> fleet = std::make_shared<FakeFleetService>();
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
};

// The connected board's items from the whole fleet, newest first across their
// kinds, each with its technician and date; a session opens in the archive's
// view, a report as a PDF; a settings file is listed only.
TEST_F(BoardHistoryPage, ListsTheConnectedBoardsItemsNewestFirstAndOpensThem) {
    connect();
    BoardHistory h;
    h.board = QStringLiteral("summitMax");
    // s1 lasted 3725 seconds, which is 1 hour, 2 minutes and 5 seconds, the 01:02:05 expected in
    // its detail text below.
    h.sessions = {{QStringLiteral("s2"), at("2026-12-18T09:00:00Z"), QStringLiteral("A. Rossi"), 600, 2400},
                  {QStringLiteral("s1"), at("2026-03-04T08:00:00Z"), QStringLiteral("B. Lund"), 3725, 14900}};
    // Merged by time, newest first, the four items are r1 (18 December, 10:00), s2 (09:00), d1 (4
    // March, 09:30) and s1 (08:00). The settings file falls between the two sessions, so listing
    // kind after kind would fail.
    h.reports = {{QStringLiteral("r1"), at("2026-12-18T10:00:00Z"), QStringLiteral("A. Rossi"), 0, 0}};
    h.dumps = {{QStringLiteral("d1"), at("2026-03-04T09:30:00Z"), QString(), 0, 0}};
    fleet->boards.insert(SimulatedDataSource::kStandInSerialNumber, h);

    BoardHistoryCubit cubit(*registry, nullptr);
    waitUntilRead(cubit);
    EXPECT_TRUE(cubit.state().message.isEmpty()) << cubit.state().message.toStdString();
    EXPECT_EQ(cubit.state().boardText, QStringLiteral("Board 100001 (summitMax)"));
    RowsModel &rows = *cubit.entries();
    ASSERT_EQ(rows.rowCount(), 4);
    // Finds a role's number from its name, since the model is addressed by number while the test
    // knows only the names.
    const auto cell = [&rows](int row, const char *role) { return rows.data(rows.index(row), rows.roleNames().key(role)); };
    const QStringList kinds{cell(0, "kind").toString(), cell(1, "kind").toString(), cell(2, "kind").toString(), cell(3, "kind").toString()};
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Report"), QStringLiteral("Session"), QStringLiteral("Settings file"), QStringLiteral("Session")}));
    EXPECT_EQ(cell(0, "dateText").toString(), tileDateText(at("2026-12-18T10:00:00Z").toLocalTime()));
    EXPECT_EQ(cell(3, "technician").toString(), QStringLiteral("B. Lund"));
    EXPECT_EQ(cell(3, "detail").toString(), QStringLiteral("01:02:05, 14900 readings"));
    EXPECT_FALSE(cell(2, "openable").toBool());

    QStringList fetched;
    QObject::connect(&cubit, &BoardHistoryCubit::sessionFetched, &cubit, [&fetched](const QString &path) { fetched << path; });
    // open() takes the row in the merged list, so 1 is session s2 and not the second session.
    cubit.open(1);
    ASSERT_TRUE(settle(*clock, [&] { return fetched.size() == 1; }));
    EXPECT_EQ(fetched.first(), QStringLiteral("/fleet/s2.json"));
    cubit.open(0);
    ASSERT_TRUE(settle(*clock, [&] { return browser->opened.size() == 1; }));
    EXPECT_EQ(browser->opened.first(), QUrl::fromLocalFile(QStringLiteral("/fleet/r1.pdf")));
    // Row 2 is the settings file and row 7 lies past the four rows; neither may lead to a fetch.
    cubit.open(2);
    cubit.open(7);
    // The condition is never true, so the wait runs to its bound of 50 and gives a wrongly started
    // fetch the chance to show itself.
    settle(*clock, [] { return false; }, 50);
    EXPECT_EQ(fleet->asked.filter(QStringLiteral("d1")).size(), 0) << "a settings file is not fetched";
    EXPECT_EQ(writesSent(), 0);
}

// The board's settings now against its last visit's, as a load lists them,
// with the visit's date and technician; the compare only reads.
TEST_F(BoardHistoryPage, SinceTheLastVisitListsTheSettingsThatDifferAndWritesNothing) {
    connect();
    int changed = -1;
    // Taken after the connect, since the text is made from what the board answers.
    const QString then = dumpWithOneChange(changed);
    fleet->visits.insert(SimulatedDataSource::kStandInSerialNumber, FleetVisit{at("2026-03-04T09:30:00Z"), QStringLiteral("A. Rossi"), then});

    BoardHistoryCubit cubit(*registry, nullptr);
    waitUntilRead(cubit);
    EXPECT_EQ(cubit.state().sinceText,
              QStringLiteral("1 setting differs since %1, A. Rossi.").arg(tileDateText(at("2026-03-04T09:30:00Z").toLocalTime())));
    RowsModel &rows = *cubit.differences();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.data(rows.index(0), rows.roleNames().key("address")).toInt(), changed);
    // The two sides must differ as shown text and not just as raw words, which is why the helper
    // changes a value in the register's own terms.
    EXPECT_NE(rows.data(rows.index(0), rows.roleNames().key("boardValue")).toString(), rows.data(rows.index(0), rows.roleNames().key("fileValue")).toString());
    EXPECT_EQ(writesSent(), 0);

    // The same settings as then: nothing differs.
    const auto now = awaitAdvancing(getDump(*registry), *clock);
    // Takes the place of the earlier visit under the same serial number. With no technician the
    // expected sentence ends after the date, without a comma and a name.
    fleet->visits.insert(SimulatedDataSource::kStandInSerialNumber, FleetVisit{at("2026-03-04T09:30:00Z"), QString(), now->value()});
    // The cubit does not learn of the changed fleet by itself. The rows reference taken earlier is
    // used again below, so a refresh has to refill the same model object.
    cubit.refresh();
    waitUntilRead(cubit);
    EXPECT_EQ(cubit.state().sinceText, QStringLiteral("No setting differs since %1.").arg(tileDateText(at("2026-03-04T09:30:00Z").toLocalTime())));
    EXPECT_EQ(rows.rowCount(), 0);
}

// What the page says when there is nothing to show, or the fleet cannot be read.
TEST_F(BoardHistoryPage, SaysWhyThereIsNothingToShow) {
    {
        // Made before any connect: the message is there straight after construction, with no wait.
        BoardHistoryCubit cubit(*registry, nullptr);
        EXPECT_EQ(cubit.state().message, QStringLiteral("Connect a board to see its history."));
        EXPECT_TRUE(fleet->asked.isEmpty()) << "no board, no question";
    }
    connect();
    {
        BoardHistoryCubit cubit(*registry, nullptr);
        waitUntilRead(cubit);
        EXPECT_EQ(cubit.state().message, QStringLiteral("The fleet holds nothing of this board yet."));
        EXPECT_EQ(cubit.state().sinceText, QStringLiteral("The fleet holds no report or settings file of this board."));
    }
    // One failure must reach both texts, the list's and the comparison's, each with its own
    // opening words.
    fleet->failure = QStringLiteral("could not connect to the server");
    {
        BoardHistoryCubit cubit(*registry, nullptr);
        waitUntilRead(cubit);
        EXPECT_EQ(cubit.state().message, QStringLiteral("The fleet could not be read: could not connect to the server"));
        EXPECT_EQ(cubit.state().sinceText,
                  QStringLiteral("The settings could not be compared: the fleet could not be read: could not connect to the server"));
    }
    // Cleared first, as otherwise the comparison would stop at the fleet's failure and not get as
    // far as the unreadable text.
    fleet->failure.clear();
    fleet->visits.insert(SimulatedDataSource::kStandInSerialNumber, FleetVisit{at("2026-03-04T09:30:00Z"), QString(), QStringLiteral("not a settings file")});
    {
        BoardHistoryCubit cubit(*registry, nullptr);
        waitUntilRead(cubit);
        // Only the opening is checked; the parser's own reason follows it and may be reworded.
        EXPECT_TRUE(cubit.state().sinceText.startsWith(QStringLiteral("The settings could not be compared: "))) << cubit.state().sinceText.toStdString();
    }
    EXPECT_EQ(writesSent(), 0);
}

// The drawer lists the board's history and says how far the push got only with
// a fleet, and a session that ends is pushed.
TEST_F(BoardHistoryPage, TheDrawerFollowsTheFleetAndAnEndedSessionIsPushed) {
    AppCubit app(*registry);
    const auto routes = [&app] {
        QStringList out;
        for (const QVariant &v : app.menuItems()) out << v.value<MenuItem>().routeName;
        return out;
    };
    EXPECT_TRUE(routes().contains(QStringLiteral("boardHistory")));
    EXPECT_EQ(app.state().fleetStatus, QStringLiteral("Fleet: up to date"));
    // The new status must be in the app's state as soon as setStatus returns, since nothing is
    // awaited in between.
    fleet->setStatus(QStringLiteral("Fleet: 3 items waiting"));
    EXPECT_EQ(app.state().fleetStatus, QStringLiteral("Fleet: 3 items waiting"));

    ASSERT_TRUE(awaitAdvancing(registry->get<ConnectionManager>().connect(DataSourceType::wifi), *clock)->isSuccess());
    // The session need not be running yet when the connect completes, so it is awaited before it
    // is stopped.
    ASSERT_TRUE(settle(*clock, [&] { return app.state().activeSession; }));
    // Compared with the count before the stop, so that earlier pushes do not matter and the ended
    // session has to add exactly one.
    const int before = fleet->pushes;
    registry->get<CurrentSessionRepository>().stopSession();
    ASSERT_TRUE(settle(*clock, [&] { return !app.state().activeSession; }));
    EXPECT_EQ(fleet->pushes, before + 1);
}

// The whole way on a fleet of the test's own: what this laptop kept of the
// board is pushed; the page lists it, opens the session as a file the archive
// loads, and finds the one setting changed since the report; nothing is written.
TEST_F(BoardHistoryPage, OnARealFleetThePushedItemsAreListedOpenedAndComparedWithTheBoard) {
    // Declared first and so destroyed last: the service and the registry using its database are
    // gone before the cluster is.
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.isUp()) << cluster.failure().toStdString();
    const QString database = cluster.createDatabase();
    LocalArchive archive;
    auto pg = std::make_shared<PgFleetService>(cluster.url(database));
    std::shared_ptr<SimulatedDataSource> own;
    // Declared before it is assigned because the factory captures it by reference and dereferences
    // it when a connect asks for a source.
    std::unique_ptr<ServiceRegistry> onPg;
    onPg = makeRegistry(folder, {}, clock, [&](DataSourceType) {
        own = std::make_shared<SimulatedDataSource>(*onPg, nullptr, SimulatedDataSource::Mode::standIn);
        return own;
    }, nullptr, pg);
    ASSERT_TRUE(onPg);
    ASSERT_TRUE(awaitFor(onPg->get<BoardRepository>().connect(DataSourceType::wifi))->isSuccess());
    int changed = -1;
    const QString then = dumpWithOneChange(*onPg, changed);
    const quint32 serial = SimulatedDataSource::kStandInSerialNumber;
    const QDateTime reported = at("2026-03-04T09:30:00Z");
    // The session starts an hour before the report, at 08:30 against 09:30, which fixes the order
    // of the two rows expected below.
    const QString session = LocalArchive::addSession(serial, reported.addSecs(-3600).toMSecsSinceEpoch(), 120);
    StoredCopyFacts facts;
    facts.kind = StoredCopyKind::report;
    facts.serial = serial;
    facts.technician = QStringLiteral("A. Rossi");
    facts.time = reported;
    // The report carries the visit's settings with it, so the comparison works with no separate
    // settings file in the archive.
    facts.dump = then;
    ASSERT_TRUE(keepStoredCopy(facts, QStringLiteral("Report"), QStringLiteral("pdf"), "%PDF-1.4 report").is_ok());
    pg->pushSoon();
    // pushSoon() does not wait for the push. The status text tells when it is done, and a cubit
    // made earlier could find the fleet still empty.
    ASSERT_TRUE(settle(*clock, [&] { return pg->statusText() == QStringLiteral("Fleet: up to date"); }, 30000)) << pg->statusText().toStdString();

    BoardHistoryCubit cubit(*onPg, nullptr);
    ASSERT_TRUE(settle(*clock, [&] { return !cubit.state().loading && !cubit.state().comparing; }, 30000));
    EXPECT_TRUE(cubit.state().message.isEmpty()) << cubit.state().message.toStdString();
    RowsModel &rows = *cubit.entries();
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.data(rows.index(0), rows.roleNames().key("kind")).toString(), QStringLiteral("Report"));
    EXPECT_EQ(rows.data(rows.index(1), rows.roleNames().key("kind")).toString(), QStringLiteral("Session"));
    EXPECT_EQ(cubit.state().sinceText, QStringLiteral("1 setting differs since %1, A. Rossi.").arg(tileDateText(reported.toLocalTime())));
    ASSERT_EQ(cubit.differences()->rowCount(), 1);
    EXPECT_EQ(cubit.differences()->data(cubit.differences()->index(0), cubit.differences()->roleNames().key("address")).toInt(), changed);

    QStringList fetched;
    QObject::connect(&cubit, &BoardHistoryCubit::sessionFetched, &cubit, [&fetched](const QString &path) { fetched << path; });
    cubit.open(1);
    // Waits for either outcome, so that a failed open ends the wait at once and its error text is
    // printed by the next line.
    ASSERT_TRUE(settle(*clock, [&] { return !fetched.isEmpty() || !cubit.state().openError.isEmpty(); }, 30000));
    ASSERT_EQ(fetched.size(), 1) << cubit.state().openError.toStdString();
    const auto loaded = SessionRepository::loadFile(fetched.first());
    ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
    // The fetched session, loaded and written out again, must match the local file byte for byte,
    // so nothing was lost on the way through the database.
    EXPECT_EQ(loaded.value().toJson(), readFile(session).value());
    // Counted on this test's own registry, because writesSent() looks at the fixture's, which has
    // not been connected here.
    int writes = 0;
    for (const Transaction &t : onPg->get<BusTrafficLog>().since(0).transactions) writes += t.function == TrafficFunction::write;
    EXPECT_EQ(writes, 0);
}

// Uses no fixture, because the fixture always hands a fleet to the registry; here makeRegistry
// gets the folder alone.
TEST(BoardHistoryWithoutAFleet, TheDrawerLeavesItOutAndThePageSaysWhy) {
    AssetFolder folder;
    auto registry = makeRegistry(folder);
    ASSERT_TRUE(registry);
    AppCubit app(*registry);
    for (const QVariant &v : app.menuItems()) EXPECT_NE(v.value<MenuItem>().routeName, QStringLiteral("boardHistory"));
    EXPECT_TRUE(app.state().fleetStatus.isEmpty());
    BoardHistoryCubit cubit(*registry, nullptr);
    EXPECT_FALSE(cubit.state().enabled);
    // No board is connected either, yet the missing fleet is what the page names: connecting a
    // board would not help.
    EXPECT_EQ(cubit.state().message, QStringLiteral("No fleet archive is set: FLEET_URL names the company's database."));
}

} // namespace
