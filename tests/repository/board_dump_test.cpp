// Board dump files over the fake board: what a dump reads and writes, how a
// file is checked, and what a load writes, skips and reports.
#include "repository/board_dump.h"

#include "support/engine_fixture.h"
#include "support/register_map.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>

#include <bit>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Gives the optional that the failRead and failWrite hooks return, so that a ternary against
// std::nullopt has one type and a hook needs no declared return type. A filled optional fails the
// request, std::nullopt lets it through.
const auto readError = [](const char *text) { return std::optional<OrvatoError>(OrvatoError(QString::fromLatin1(text))); };
// Encoded here, not by the encoder the load uses.
quint32 floatWord(double x) { return std::bit_cast<quint32>(float(x)); }

// The test register map, in file order: VOLT 10 (read-only float), SET 2
// (writable float), CNT 40 (read-only), OFS 12 (writable int), CFG 10
// (writable binary, shadowed by VOLT), SW 0 (read-only), TOP 80 (read-only).
class BoardDump : public EngineFixture {
protected:
    // The base set-up has to come first: listen() asks the engine's services for the DumpLog.
    void SetUp() override {
        EngineFixture::SetUp();
        listen();
    }
    // Moves virtual time a minute on and lets the event loop settle, so that a pause still pending
    // from the test comes due while the members its callbacks use are alive.
    void TearDown() override {
        clock->advance(60s);
        settle();
    }
    // Has to run again after a reload(), as the engine started anew has its own DumpLog. Run twice
    // on the same log it would record its texts twice, since Qt keeps both connections.
    void listen() {
        QObject::connect(&service<DumpLog>(), &DumpLog::message, &context, [this](const QString &text) { messages << text; });
    }
    // Runs a task to its end while moving the virtual clock, so that thirty retries 500 ms apart
    // cost no real 15 seconds. An empty optional means the task did not end in time, so tests
    // check it before they look at the Result inside.
    template <typename T>
    std::optional<T> finish(QCoro::Task<T> task) {
        return awaitAdvancing(std::move(task), *clock);
    }
    // Answers every question with answer and keeps the plans it was shown.
    ConfirmDumpLoad answering(bool answer) {
        // A plain lambda that hands the answer to decide(), not a coroutine itself: a coroutine
        // lambda reaches its captures through the closure object, which may be gone when it
        // resumes, while decide() keeps its parameter in its own frame. The plan is stored before
        // the answer is given.
        return [this, answer](DumpLoadPlan plan) -> QCoro::Task<bool> {
            plans << plan;
            return decide(answer);
        };
    }
    static QCoro::Task<bool> decide(bool answer) { co_return answer; }
    // Stands in for the file dialog and the writing of the file. Like decide(), it takes its
    // outcome by value, so the coroutine frame owns it.
    static QCoro::Task<Result<bool>> storing(Result<bool> outcome) { co_return outcome; }
    // Three layers of outcome: an empty optional is a load that did not end, an error is a load
    // given up before writing, and an ok value may still list registers whose write or read-back
    // failed.
    std::optional<Result<DumpLoadOutcome>> load(const QString &text, bool answer = true) {
        return finish(loadDumpOnBoard(*registry, text, service<DumpLog>(), answering(answer)));
    }
    // The register map with extra entries appended, then the engine started again.
    void addRegisters(const QList<QJsonObject> &entries) {
        // The engine takes the map from the folder when it starts, so the entries must be in the
        // file before reload(), and listen() follows for the new log. A failed assertion here
        // leaves this helper, not the test that called it. Values put on the fake board beforehand
        // stay.
        ASSERT_TRUE(appendRegisters(folder, entries));
        reload();
        listen();
    }
    static QJsonObject entry(const char *name, int address, const char *access = "readWrite") { return registerEntry(name, address, access); }

    // Blocks of several long words refused as an exception answer does; single long words served.
    void refuseBlocks() {
        // Counts are in 16-bit registers, two to a long word: a request of 4 is refused, one of 2
        // is served. The error type matters: a refusal makes the reader turn to single long words
        // at once, while a plain read error on a block is tried three times first. Replaces
        // whatever hook was set before.
        source->failRead = [](int, int count) -> std::optional<OrvatoError> {
            if (count > 2) return RefusedRequestError(QStringLiteral("Error while reading"));
            return std::nullopt;
        };
    }
    // What two dumps are compared by: the file's text, the requests as pairs of address and
    // register count, and the progress texts in order.
    struct Pass {
        QString text;
        QList<std::pair<int, int>> reads;
        QStringList messages;
    };
    // A dump on the board connected anew at one fixed time, so two dumps' stamps agree.
    Pass dumpAnew() {
        // The new clock must be in place before reload(), which starts the engine on it. Both
        // dumps then begin at 16:05:00, and the stamp in the file shows nothing finer than
        // minutes.
        clock = std::make_shared<VirtualClock>(QDateTime(QDate(2023, 3, 7), QTime(16, 5)).toMSecsSinceEpoch());
        reload();
        listen();
        // Cleared after the engine is up again, so that the pass holds what the dump itself said
        // and asked for.
        messages.clear();
        source->reads.clear();
        const auto dump = finish(getDump(*registry));
        EXPECT_TRUE(dump && dump->is_ok()) << (dump ? dump->error().toStdString() : "timed out");
        // The failed expectation above does not leave the function, so a dump that went wrong
        // comes back with an empty text, which the caller has to check for.
        return {dump && dump->is_ok() ? dump->value() : QString(), source->reads, messages};
    }

    // The receiver of the signal connections. Qt cuts them when it is destroyed, which happens
    // before the base fixture's members go.
    QObject context;
    // The status texts since the last clear, in the order they were sent.
    QStringList messages;
    // One plan for each question asked, so an empty list means that nobody was asked to confirm.
    QList<DumpLoadPlan> plans;
};

// The register map that ships with the program.
QByteArray shippedRegisterMap() {
    // A path starting with a colon lies in the Qt resources built into the program, not on disk.
    // If it cannot be opened, the result is empty.
    QFile shipped(QStringLiteral(":/assets/config/board_registers_config.json"));
    return shipped.open(QIODevice::ReadOnly) ? shipped.readAll() : QByteArray();
}

// Two entries of the map are special here. CFG has VOLT's address, so the 7 at address 10 shows up
// in two rows. SW at address 0 moves the progress on but gives no row, hence seven messages for
// six rows.
TEST_F(BoardDump, ReadsEveryRegisterInMapOrderCountingAddressZeroWithoutReadingIt) {
    source->values[10] = 7;
    source->values[2] = 0x43668000;
    source->values[40] = 4294967295u;
    source->values[12] = 0;
    source->values[80] = 99;
    const auto rows = finish(_getRawDumpData(*registry, service<DumpLog>()));
    ASSERT_TRUE(rows && rows->is_ok()) << (rows ? rows->error().toStdString() : "timed out");
    const QList<DumpRow> expected{{10, 7, "Voltage"}, {2, 0x43668000, "Set point"}, {40, 4294967295u, "Counter"}, {12, 0, "Offset"},
                                  {10, 7, "Configuration"}, {80, 99, "Last register"}};
    EXPECT_EQ(rows->value(), expected);
    EXPECT_EQ(source->readsAt(0), 0);
    EXPECT_EQ(messages, (QStringList{"Reading register: 1/7", "Reading register: 2/7", "Reading register: 3/7", "Reading register: 4/7",
                                     "Reading register: 5/7", "Reading register: 6/7", "Reading register: 7/7"}));
}

// Runs of registers read in one request each make the very file, with the very
// progress, that reading one register at a time makes, in fewer requests.
TEST_F(BoardDump, ReadingRunsGivesTheFileOfReadingRegisterByRegisterInFewerRequests) {
    const struct {
        const char *map;
        QByteArray json; // empty: the test map (out of order, an address twice, address 0)
    } cases[] = {
        {"test map", {}},
        {"shipped map", shippedRegisterMap()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.map);
        // Goes into the folder before dumpAnew(), whose reload() takes it up. With an empty array
        // the fixture's own map stays.
        if (!c.json.isEmpty()) folder.write(QStringLiteral("config/board_registers_config.json"), c.json);
        // The largest word, a float's bits and a zero: values that a slip in splitting a block's
        // answer into long words would disturb.
        source->values[2] = 4294967295u;
        source->values[10] = 0x43668000;
        source->values[120] = 0;
        // The case before left refuseBlocks() in force, and this first pass must have its blocks
        // served.
        source->failRead = nullptr;
        const Pass inRuns = dumpAnew();
        refuseBlocks();
        const Pass oneByOne = dumpAnew();
        // Two failed dumps would both be empty and compare equal below, so an empty text ends the
        // test here.
        ASSERT_FALSE(inRuns.text.isEmpty());
        EXPECT_EQ(inRuns.text.toStdString(), oneByOne.text.toStdString());
        EXPECT_EQ(inRuns.messages, oneByOne.messages);
        EXPECT_LT(inRuns.reads.size(), oneByOne.reads.size());

        // Every dumped register in exactly one request; no request over 120 registers or into register 400.
        QMap<int, int> requestsCovering;
        for (const auto &[address, count] : inRuns.reads) {
            EXPECT_LE(count, 120);
            EXPECT_LE(address + count, 400);
            // Steps by two because a long word fills two registers: a request {10, 4} covers the
            // long words at 10 and 12.
            for (int a = address; a < address + count; a += 2) ++requestsCovering[a];
        }
        // Set to 1 and not counted up, so that VOLT and CFG, both at 10, ask for one request
        // between them. The comparison of the maps also fails if a run reads across a gap, since
        // an address without a map entry would then be a key on one side alone.
        QMap<int, int> dumped;
        for (const BoardRegister &reg : config->boardRegisters())
            if (reg.relativeAddress > 0 && reg.relativeAddress < 400) dumped[reg.relativeAddress] = 1;
        EXPECT_EQ(requestsCovering, dumped);
    }
}

// The limit is on the address and not on the place in the map: LOW comes after HIGH in the file
// and is still read.
TEST_F(BoardDump, RegistersFromAddress400AreNeitherCountedNorReadButNCountsThem) {
    addRegisters({entry("HIGH", 400, "readOnly"), entry("LOW", 20), entry("HIGHER", 402)});
    const auto rows = finish(_getRawDumpData(*registry, service<DumpLog>()));
    ASSERT_TRUE(rows && rows->is_ok());
    EXPECT_EQ(rows->value().size(), 7); // six of the base map (address 0 is not read) and LOW
    // The value is 20 because the fake board answers a register that was given no value with its
    // own address.
    EXPECT_EQ(rows->value().last(), (DumpRow{20, 20, "LOW"}));
    EXPECT_EQ(source->readsAt(400) + source->readsAt(402), 0);
    // The total of 10 is the seven entries of the base map and the three added ones. The count
    // stops at 8, the seven (address 0 among them) and LOW, as HIGH and HIGHER are passed over.
    EXPECT_EQ(messages.last(), QStringLiteral("Reading register: 8/10"));
}

// A link lost in the middle stops the dump at once with the reason: no
// retries on a board that is away, and no file; and a board that answers on
// the link afterwards is never read into it.
TEST_F(BoardDump, ALinkLostMidwayStopsTheDumpWithoutRetriesOrAnotherBoard) {
    int readsAfterLoss = 0;
    bool lost = false;
    // Counts before it sets the flag, so the read of 40 that loses the link is not taken for a
    // read after the loss. From then on the hook fails whatever address is asked for, as a board
    // that is away would.
    source->failRead = [&](int address, int) -> std::optional<OrvatoError> {
        if (lost) ++readsAfterLoss;
        if (address == 40) lost = true;
        return lost ? std::optional<OrvatoError>(DisconnectedBoardError()) : std::nullopt;
    };
    const auto rows = finish(_getRawDumpData(*registry, service<DumpLog>()));
    ASSERT_TRUE(rows && rows->is_err());
    // The user gets a sentence that also says nothing was read, although registers before 40 had
    // been answered: a partial dump is dropped.
    EXPECT_EQ(rows->error(), QStringLiteral("The connection to the board is lost. Nothing was read."));
    EXPECT_EQ(readsAfterLoss, 0) << "nothing asked of a board that is away";
    EXPECT_EQ(messages.last(), DumpLog::errorReadingTheBoard);
}

// Requests go one at a time: 50 ms after each answered one, 500 ms between the tries of a failing one.
TEST_F(BoardDump, RetriesAFailingReadUntilItSucceedsAndPausesAfterEachRead) {
    QList<qint64> readTimes;
    int failures = 3;
    source->failRead = [&](int address, int count) -> std::optional<OrvatoError> {
        readTimes.append(clock->monotonicMs());
        // True for a request that holds register 12, whether the block {10, 4} or the single read
        // {12, 2}. The test on failures stands last so that the count goes down for those requests
        // alone; starting at 3, the fourth of them passes.
        if (address <= 12 && 12 < address + count && failures-- > 0) return readError("Error while reading");
        return std::nullopt;
    };
    const auto rows = finish(_getRawDumpData(*registry, service<DumpLog>()));
    ASSERT_TRUE(rows && rows->is_ok());
    EXPECT_TRUE(rows->value().contains(DumpRow{12, 12, "Offset"}));
    // Three tries of the block and then OFS on its own, which succeeds.
    EXPECT_EQ(source->readsCovering(12), 4);
    QList<qint64> gaps;
    for (qsizetype i = 1; i < readTimes.size(); ++i) gaps << readTimes[i] - readTimes[i - 1];
    // VOLT and OFS in one request failing its three tries, 500 ms later each
    // on its own, then SET, CNT, TOP; CFG shares VOLT's word.
    EXPECT_EQ(gaps, (QList<qint64>{500, 500, 500, 50, 50, 50, 50, 50}));
    EXPECT_EQ(messages.last(), QStringLiteral("Reading register: 7/7"));
}

// A board that refuses reads of several long words is read one long word at a
// time in map order, paced and retried as each long word always was.
TEST_F(BoardDump, ABoardRefusingBlocksIsReadOneRegisterAtATimeInMapOrder) {
    QList<qint64> readTimes;
    int failures = 2;
    source->failRead = [&](int address, int count) -> std::optional<OrvatoError> {
        readTimes.append(clock->monotonicMs());
        // Blocks are refused for good, whereas the next line fails the single read of OFS twice
        // and then lets it through. A refusal must therefore not use up one of those failures, so
        // it is tested first.
        if (count > 2) return RefusedRequestError(QStringLiteral("Error while reading"));
        if (address == 12 && failures-- > 0) return readError("Error while reading");
        return std::nullopt;
    };
    const auto rows = finish(_getRawDumpData(*registry, service<DumpLog>()));
    ASSERT_TRUE(rows && rows->is_ok()) << (rows ? rows->error().toStdString() : "timed out");
    EXPECT_EQ(rows->value(), (QList<DumpRow>{{10, 10, "Voltage"}, {2, 2, "Set point"}, {40, 40, "Counter"}, {12, 12, "Offset"},
                                             {10, 10, "Configuration"}, {80, 80, "Last register"}}));
    // The refused block, then VOLT, SET, CNT, OFS failing twice, OFS, CFG, TOP.
    EXPECT_EQ(source->reads, (QList<std::pair<int, int>>{{10, 4}, {10, 2}, {2, 2}, {40, 2}, {12, 2}, {12, 2}, {12, 2}, {10, 2}, {80, 2}}));
    QList<qint64> gaps;
    for (qsizetype i = 1; i < readTimes.size(); ++i) gaps << readTimes[i] - readTimes[i - 1];
    // The refusal is followed by 50 ms and not 500, as it is an answer from the board. The two
    // pauses of 500 ms are those after the failed reads of OFS. CFG is asked for again here,
    // though VOLT has already brought the word at 10.
    EXPECT_EQ(gaps, (QList<qint64>{50, 50, 50, 50, 500, 500, 50, 50}));
}

TEST_F(BoardDump, GivesUpAfterThirtyRetriesWithTheLastReadsError) {
    int n = 0;
    source->failRead = [&](int address, int) -> std::optional<OrvatoError> {
        if (address != 40) return std::nullopt;
        // The first read and 29 retries fail with one text, the 31st read with another, so the
        // error reported shows which of them it was taken from.
        return ++n <= 30 ? readError("Error while reading") : readError("Timed out");
    };
    const auto dump = finish(getDump(*registry));
    ASSERT_TRUE(dump && dump->is_err());
    EXPECT_EQ(dump->error(), QStringLiteral("Timed out"));
    // One first read and thirty retries.
    EXPECT_EQ(source->readsAt(40), 31);
    EXPECT_EQ(source->readsAt(12), 0) << "nothing is read after the register that failed";
    EXPECT_EQ(source->readsAt(80), 0) << "nothing is read after the register that failed";
    // CNT is the third entry of the map, so the progress stands at 3/7 when the dump gives up.
    EXPECT_EQ(messages.mid(messages.size() - 2), (QStringList{"Reading register: 3/7", "Error reading the board."}));
}

// Reading the board is not saving it: only a file written is a save done.
TEST_F(BoardDump, ASaveIsDoneOnlyOnceItsFileIsWritten) {
    using P = DumpLog::Phase;
    // A cancelled file dialog is an ok result holding false, not an error. It empties the status
    // line, while a file that could not be written leaves the last progress text there and hands
    // its error to the caller.
    const struct {
        const char *name;
        std::optional<Result<bool>> stored; // none: the board cannot be read, nothing to store
        QString last;                        // the status line's last text
    } cases[] = {
        {"file written", Result<bool>::ok(true), DumpLog::doneSuccessfully},
        {"no file chosen", Result<bool>::ok(false), QString()},
        {"file not written", Result<bool>::err(QStringLiteral("Permission denied")), QStringLiteral("Reading register: 7/7")},
        {"board not read", std::nullopt, DumpLog::errorReadingTheBoard},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The std::function around the lambda gives the ternary a type that nullptr converts to.
        // Without something to store, the read of 40 keeps failing until the dump gives up.
        source->failRead = c.stored ? nullptr : std::function([](int address, int) { return address == 40 ? readError("Timed out") : std::nullopt; });
        messages.clear();
        QStringList texts;
        QList<P> phasesWhileStoring;
        // Runs while the save is still under way, so it can record the phase at that moment: the
        // operation has to stay in dumping until the file is dealt with. It may dereference
        // c.stored because a board that cannot be read ends the save before the store is called.
        StoreDump store = [&](QString text) {
            texts << text;
            phasesWhileStoring << service<DumpLog>().phase();
            return storing(*c.stored);
        };
        const auto saved = finish(saveDump(*registry, store));
        ASSERT_TRUE(saved);
        EXPECT_EQ(texts.size(), c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_TRUE(texts.value(0).startsWith(QLatin1String("% Orvato\r\n")));
            // Both must be of the same kind before value() or error() is asked for on the two of
            // them.
            ASSERT_EQ(saved->is_ok(), c.stored->is_ok());
            if (saved->is_ok()) EXPECT_EQ(saved->value(), c.stored->value());
            else EXPECT_EQ(saved->error(), c.stored->error());
            EXPECT_EQ(std::vector<P>(phasesWhileStoring.cbegin(), phasesWhileStoring.cend()), std::vector<P>{P::dumping}) << "the save goes on";
        } else {
            EXPECT_EQ(saved->error(), QStringLiteral("Timed out"));
        }
        EXPECT_EQ(messages.last().toStdString(), c.last.toStdString());
        // Counted as well as looked at last, so that a success text sent too early, right after
        // the board was read, does not go unnoticed.
        EXPECT_EQ(messages.count(DumpLog::doneSuccessfully), c.last == DumpLog::doneSuccessfully ? 1 : 0);
        EXPECT_EQ(service<DumpLog>().phase(), P::idle);
    }
}

// The address is padded to two digits and the value to eight, and longer numbers are not cut: 5
// becomes 05 and 1234 becomes 00001234, while 4294967295 keeps its ten digits. An empty
// description is written as a question mark, because a row without a third field is refused when
// the file is loaded.
TEST_F(BoardDump, RowLines) {
    const struct {
        DumpRow row;
        const char *line;
    } cases[] = {
        {{5, 1234, "Output voltage"}, "05 00001234 Output voltage\r\n"},
        {{123, 4294967295u, ""}, "123 4294967295 ?\r\n"},
        {{0, 0, "Software configuration"}, "00 00000000 Software configuration\r\n"},
        {{64, 123456789, "x"}, "64 123456789 x\r\n"},
        {{400, 12345678, "eight"}, "400 12345678 eight\r\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(_formatRow(c.row).toStdString(), c.line);
}

TEST_F(BoardDump, FileIsTheHeaderStampedInEnglishThenTheRows) {
    // Whatever language the machine speaks, the stamp is English on a 12-hour clock.
    const QLocale before;
    // German has its own names for these months, März and Dezember, so a stamp that followed the
    // default locale would show. The default holds for the whole process and is put back below,
    // before the dump is made; the expectations in between do not leave the test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto afternoon = std::make_shared<VirtualClock>(QDateTime(QDate(2023, 3, 7), QTime(16, 5)).toMSecsSinceEpoch());
    // Half past midnight is the edge of the 12-hour clock: the hour 0 has to read 12 AM.
    const auto morning = std::make_shared<VirtualClock>(QDateTime(QDate(2024, 12, 25), QTime(0, 30)).toMSecsSinceEpoch());
    const QString header = QStringLiteral(
        "% Orvato\r\n% Digital Regulators for Synchronous Alternators Selvo\r\n% Configuration and Settings File\r\n%\r\n"
        "% 07/March/2023 4:05 PM\r\n% Note: \r\n%\r\n% ATTENTION: Refer to manual for text formatting\r\n% \r\n");
    EXPECT_EQ(_datFileHeader(*afternoon).toStdString(), header.toStdString());
    EXPECT_TRUE(_datFileHeader(*morning).contains(QLatin1String("\r\n% 25/December/2024 12:30 AM\r\n")));
    QLocale::setDefault(before);

    // Four-digit values that differ by register, so the rows show both the padding to eight digits
    // and which register each value came from.
    for (int a : {10, 2, 40, 12, 80}) source->values[a] = quint32(1000 + a);
    // Set before reload(), so that the engine stamps the file with the afternoon's time.
    clock = afternoon;
    reload();
    const auto dump = finish(getDump(*registry));
    ASSERT_TRUE(dump && dump->is_ok());
    EXPECT_EQ(dump->value().toStdString(), (header + QStringLiteral("10 00001010 Voltage\r\n02 00001002 Set point\r\n40 00001040 Counter\r\n"
                                                                     "12 00001012 Offset\r\n10 00001010 Configuration\r\n80 00001080 Last register\r\n"))
                                               .toStdString());
}

// Pins down several rules of the parser. The description ends at the next space, so Set point
// gives Set. Leading zeros do not mean octal, 00001234 being 1234, but a 0x prefix means
// hexadecimal, 0x0a being 10. The row for 40 is skipped because of its percent sign, although that
// stands at the end of the line.
TEST_F(BoardDump, ParsesRowsSkippingCommentsAndEmptyLinesWhateverTheLineEnds) {
    const QString crlf = QStringLiteral("% Orvato\r\n%\r\n02 00001234 Set point\r\n\r\n12 4294967295 Offset\r\n0x0a 0x10 hex\r\n40 5 100%\r\n");
    const QList<DumpRow> expected{{2, 1234, "Set"}, {12, 4294967295u, "Offset"}, {10, 16, "hex"}};
    for (const QString &text : {crlf, QString(crlf).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))}) {
        const auto rows = dumpToRawList(text);
        ASSERT_TRUE(rows.is_ok()) << rows.error().toStdString();
        EXPECT_EQ(rows.value(), expected);
    }
    EXPECT_EQ(lines(QStringLiteral("a\r\nb\nc")), (QStringList{"a", "b", "c"}));
}

// A first row that starts with a number but is malformed is reported as a row that cannot be
// parsed; one that starts with other text gets the message about the wrong kind of file. Two
// spaces in a row count as a fault, and -1 is a number but outside an unsigned 32-bit word.
TEST_F(BoardDump, ABadFileIsRefusedWithTheReason) {
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"02 1 a\r\n02 abc Set point\r\n", "Line 02 abc Set point Impossible to parse current row: 02 abc Set point"},
        {"02  1 Set point\r\n", "Line 02  1 Set point Impossible to parse current row: 02  1 Set point"},
        {"02 1\r\n", "Line 02 1 Impossible to parse current row: 02 1"},
        {"2.5 1 x\r\n", "Line 2.5 1 x Impossible to parse current row: 2.5 1 x"},
        {"02 -1 x\r\n", "Value out of range (0 to 4294967295) in row: 02 -1 x"},
        {"02 4294967296 x\r\n", "Value out of range (0 to 4294967295) in row: 02 4294967296 x"},
        {"02 1 x\r\n42 1 x\r\n", "Register 42 is not in the register map: nothing written"},
        // Another kind of file picked by mistake: an alarm export, a session, a file without a row.
        {"Board Active Time,1257\r\nAlarm name,Number of events\r\n",
         "This is not a settings file: its first row should read like \"02 00000230 Set point\", not \"Board Active Time,1257\""},
        {"{\"name\": \"Orvato-25\"}", "This is not a settings file: its first row should read like \"02 00000230 Set point\", not \"{\"name\": \"Orvato-25\"}\""},
        {"% Orvato\r\nState,Duration (sec)\r\n", "This is not a settings file: its first row should read like \"02 00000230 Set point\", not \"State,Duration (sec)\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto rows = validateDump(QString::fromLatin1(c.text), config->boardRegisters());
        ASSERT_TRUE(rows.is_err());
        EXPECT_EQ(rows.error().toStdString(), c.error);
    }
}

// Every fault of the file is found before the board is touched.
TEST_F(BoardDump, ABadFileWritesNothingAndReadsNothing) {
    // The three faults are a value that is no number, an address the map does not have and a
    // negative value. Each comes after a good row, which a load working row by row would have
    // written by then.
    for (const char *text : {"02 1 a\r\n12 x b\r\n", "02 1 a\r\n42 1 b\r\n", "02 1 a\r\n12 -5 b\r\n"}) {
        SCOPED_TRACE(text);
        const auto loaded = load(QString::fromLatin1(text));
        ASSERT_TRUE(loaded && loaded->is_err());
    }
    EXPECT_TRUE(source->writes.isEmpty());
    EXPECT_TRUE(source->reads.isEmpty());
    // No question and no status text either: the file is refused before the operation starts to
    // report.
    EXPECT_TRUE(plans.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// The four rows stand for the cases a load tells apart: SET differs and is written, OFS is equal,
// VOLT and CNT differ but are read-only.
TEST_F(BoardDump, WritesOnlyTheChangedWritableRowsAfterConfirmationAndVerifiesThem) {
    source->values[2] = floatWord(230.5);
    source->values[12] = quint32(-3);
    source->values[10] = 1;
    // The file holds raw words whatever the data type: 240 goes in as the bits of its float,
    // 1131413504, and -3 as 4294967293.
    const QString text = QStringLiteral("%\r\n02 %1 Set\r\n12 %2 Offset\r\n10 00000005 Voltage\r\n40 00000009 Counter\r\n")
                             .arg(floatWord(240)).arg(quint32(-3));
    for (const QString &file : {text, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))}) {
        SCOPED_TRACE(file.contains(QLatin1Char('\r')) ? "CRLF" : "LF only");
        // The first round has written 240 here. Without going back to 230.5 the second round would
        // find nothing to change.
        source->values[2] = floatWord(230.5);
        source->writes.clear();
        messages.clear();
        plans.clear();
        const auto loaded = load(file);
        ASSERT_TRUE(loaded && loaded->is_ok()) << (loaded ? loaded->error().toStdString() : "timed out");
        const DumpLoadOutcome &outcome = loaded->value();
        EXPECT_TRUE(outcome.succeeded());
        EXPECT_EQ(outcome.written, 1);
        ASSERT_EQ(plans.size(), 1);
        ASSERT_EQ(plans[0].changes.size(), 1);
        const DumpChange &change = plans[0].changes[0];
        EXPECT_EQ(change.address, 2);
        EXPECT_EQ(change.description, QStringLiteral("Set point")); // the register's, not the file's
        EXPECT_EQ(change.boardText(), QStringLiteral("230.5"));
        EXPECT_EQ(change.fileText(), QStringLiteral("240"));
        EXPECT_EQ(plans[0].unchanged, 1);
        EXPECT_EQ(plans[0].readOnly, 2); // 10 is VOLT's, the first entry at that address
        EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{2, floatWord(240)}}));
        EXPECT_EQ(source->values[10], 1u);
        // The compare counts to 2 and not 4, since the read-only rows are left out before the
        // board is asked. The verify covers the one register written.
        EXPECT_EQ(messages, (QStringList{"Comparing register: 1/2", "Comparing register: 2/2", "1 register differs from the file: waiting for confirmation.",
                                         "Writing register: 1/1", "Verifying register: 1/1", "Done successfully."}));
    }
}

// The compare before the writes and the verify after them read runs of the
// file's registers in one request each, and come to what reading one register
// at a time comes to.
TEST_F(BoardDump, CompareAndVerifyReadRunsAndComeToWhatReadingOneByOneComesTo) {
    addRegisters({entry("A", 20), entry("B", 22), entry("C", 24)});
    struct Load {
        DumpLoadPlan plan;
        QList<DumpWriteFailure> failures;
        QList<std::pair<int, quint32>> writes;
        QStringList messages;
        qsizetype reads = 0;
    };
    // C acknowledges its write and keeps its value.
    const auto loadOn = [&](bool blocksServed, Load &out) {
        // A already holds the file's value and the other three do not. A, B and C at 20, 22 and 24
        // lie next to each other and can be read as one run; OFS at 12 lies apart.
        source->values = {{20, 1}, {22, 0}, {24, 0}, {12, 12}};
        source->ignoredWrites = {24};
        source->writes.clear();
        messages.clear();
        ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess()); // forgets refused blocks
        source->reads.clear();
        source->failRead = nullptr;
        if (!blocksServed) refuseBlocks();
        const auto loaded = load(QStringLiteral("20 1 A\r\n22 2 B\r\n24 3 C\r\n12 5 Offset\r\n"));
        ASSERT_TRUE(loaded && loaded->is_ok()) << (loaded ? loaded->error().toStdString() : "timed out");
        out = Load{loaded->value().plan, loaded->value().failures, source->writes, messages, source->reads.size()};
    };
    Load inRuns, oneByOne;
    // An ASSERT inside the lambda leaves the lambda alone; this wrapper is what stops the test.
    ASSERT_NO_FATAL_FAILURE(loadOn(true, inRuns));
    ASSERT_NO_FATAL_FAILURE(loadOn(false, oneByOne));

    // The changes keep the order of the file, with OFS last despite its lower address. The last
    // two numbers of each change are the board's word and the file's; after the list come one
    // unchanged row, A, and no read-only ones.
    const DumpLoadPlan expected{{{22, "B", BoardRegisterDataType::uInt, 0, 2}, {24, "C", BoardRegisterDataType::uInt, 0, 3},
                                 {12, "Offset", BoardRegisterDataType::int_, 12, 5}},
                                1,
                                0};
    EXPECT_EQ(inRuns.plan, expected);
    EXPECT_EQ(inRuns.failures, (QList<DumpWriteFailure>{{24, "holds 0 instead of 3"}}));
    EXPECT_EQ(inRuns.writes, (QList<std::pair<int, quint32>>{{22, 2}, {24, 3}, {12, 5}}));
    EXPECT_EQ(oneByOne.plan, inRuns.plan);
    EXPECT_EQ(oneByOne.failures, inRuns.failures);
    EXPECT_EQ(oneByOne.writes, inRuns.writes);
    EXPECT_EQ(oneByOne.messages, inRuns.messages);
    EXPECT_LT(inRuns.reads, oneByOne.reads);
}

// A run that keeps failing (no answer, or a garbled one: no refusal) is read
// one register at a time after a few tries, as a line too slow for the whole
// block still passes single words; a register that fails alone too fails.
TEST_F(BoardDump, ARunThatKeepsFailingIsReadOneRegisterAtATime) {
    struct Case {
        const char *name;
        bool singlesFail;
        QList<DumpWriteFailure> failures;
        const char *last;
    };
    const Case cases[] = {
        {"single words pass", false, {}, "Done successfully."},
        {"single words fail too", true, {{20, "read back failed: Error while reading"}, {22, "read back failed: Error while reading"}}, "Done with 2 errors."},
    };
    addRegisters({entry("A", 20), entry("B", 22)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        source->values = {{20, 0}, {22, 0}};
        // Both records start empty in each case: the hook below goes by the number of writes and
        // the counts at the end by the reads of this load.
        source->reads.clear();
        source->writes.clear();
        // Nothing fails until both writes are done, so the compare passes as one block and the
        // trouble starts with the verify. From there blocks of more than one long word fail, and
        // single ones too if the case says so.
        source->failRead = [this, &c](int, int count) {
            return source->writes.size() == 2 && (count > 2 || c.singlesFail) ? readError("Error while reading") : std::nullopt;
        };
        const auto loaded = load(QStringLiteral("20 1 A\r\n22 2 B\r\n"));
        ASSERT_TRUE(loaded && loaded->is_ok()) << (loaded ? loaded->error().toStdString() : "timed out");
        // A failed read-back is listed as a failure of that register and the load still ends ok,
        // since the writes had already gone out.
        EXPECT_EQ(loaded->value().failures, c.failures);
        EXPECT_EQ(source->reads.count({20, 4}), 1 + 3) << "the compare's request, then the verify's three tries";
        EXPECT_GE(source->reads.count({20, 2}), 1);
        EXPECT_GE(source->reads.count({22, 2}), 1);
        EXPECT_EQ(messages.last(), QString::fromUtf8(c.last));
    }
}

TEST_F(BoardDump, DecodesBothValuesByTheRegistersDataType) {
    source->values[12] = quint32(-3);
    addRegisters({QJsonObject{{"name", "BITS"}, {"description", ""}, {"relative_address", 20}, {"access_type", "readWrite"}, {"data_type", "Binary"}, {"unit", ""}}});
    source->values[20] = 5;
    // Answered with no, as the plan shown is all this test needs. The value 2147483648 is the
    // highest bit alone, which shows that the binary text has 32 digits and begins with that bit.
    const auto loaded = load(QStringLiteral("12 00000007 Offset\r\n20 2147483648 ?\r\n"), false);
    ASSERT_TRUE(loaded && loaded->is_ok());
    ASSERT_EQ(plans.size(), 1);
    ASSERT_EQ(plans[0].changes.size(), 2);
    EXPECT_EQ(plans[0].changes[0].boardText(), QStringLiteral("-3"));
    EXPECT_EQ(plans[0].changes[0].fileText(), QStringLiteral("7"));
    EXPECT_EQ(plans[0].changes[1].boardText(), QStringLiteral("0000 0000 0000 0000 0000 0000 0000 0101"));
    EXPECT_EQ(plans[0].changes[1].fileText(), QStringLiteral("1000 0000 0000 0000 0000 0000 0000 0000"));
}

// Neither way out is an error. A cancelled load is ok with confirmed false; one without changes
// ends before the question, even though load() would have answered yes.
TEST_F(BoardDump, CancellingOrNothingToChangeWritesNothing) {
    source->values[2] = 1;
    source->values[12] = 2;
    const auto cancelled = load(QStringLiteral("02 9 a\n12 2 b\n"), false);
    ASSERT_TRUE(cancelled && cancelled->is_ok());
    EXPECT_FALSE(cancelled->value().confirmed);
    EXPECT_EQ(plans.size(), 1);
    EXPECT_EQ(messages.last(), DumpLog::loadCancelled);

    plans.clear();
    const auto same = load(QStringLiteral("02 1 a\n12 2 b\n"));
    ASSERT_TRUE(same && same->is_ok());
    EXPECT_EQ(same->value().plan.unchanged, 2);
    EXPECT_TRUE(plans.isEmpty()) << "no question without changes";
    EXPECT_EQ(messages.last(), DumpLog::nothingToWrite);
    EXPECT_TRUE(source->writes.isEmpty());
}

TEST_F(BoardDump, RefusedWritesAndRegistersThatDoNotKeepTheirValueAreCountedAndNamed) {
    addRegisters({entry("A", 20), entry("B", 22)});
    // The two ways a write can go wrong: 20 reports an error, while 22 acknowledges the write and
    // keeps its old value, which only the read-back brings out.
    source->failWrite = [](int address, quint32) { return address == 20 ? readError("Error while writing") : std::nullopt; };
    source->ignoredWrites = {22};
    const auto loaded = load(QStringLiteral("20 1 A\r\n22 2 B\r\n12 3 Offset\r\n"));
    ASSERT_TRUE(loaded && loaded->is_ok());
    const DumpLoadOutcome &outcome = loaded->value();
    EXPECT_FALSE(outcome.succeeded());
    // Counts the writes the board acknowledged, 22 and 12. That 22 did not keep its value shows in
    // the failures and not here.
    EXPECT_EQ(outcome.written, 2);
    EXPECT_EQ(outcome.failures, (QList<DumpWriteFailure>{{20, "write failed: Error while writing"}, {22, "holds 22 instead of 2"}}));
    EXPECT_EQ(source->values[12], 3u) << "a refused write does not stop the load";
    EXPECT_TRUE(messages.contains(QStringLiteral("3 registers differ from the file: waiting for confirmation.")));
    EXPECT_EQ(messages.filter(QStringLiteral("Writing register: ")), (QStringList{"Writing register: 1/3", "Writing register: 2/3", "Writing register: 3/3"}));
    // Two and not three, because the register whose write was refused is not read back.
    EXPECT_EQ(messages.filter(QStringLiteral("Verifying register: ")), (QStringList{"Verifying register: 1/2", "Verifying register: 2/2"}));
    EXPECT_EQ(messages.last(), QStringLiteral("Done with 2 errors."));
    EXPECT_FALSE(messages.contains(DumpLog::doneSuccessfully));
}

// The range is held against rows about to be written, after the compare and before the question. A
// row equal to the board's value passes even outside the range, as nothing is sent for it.
TEST_F(BoardDump, ARowToWriteOutsideItsRegistersRangeRefusesTheWholeLoadBeforeAnyWrite) {
    QJsonObject slave = entry("SLAVE", 20);
    slave["min_value"] = "1";
    slave["max_value"] = "247";
    addRegisters({slave, entry("B", 22)});
    source->values[20] = 0; // out of range on the board already: an unchanged row is not checked
    source->values[22] = 1;
    const auto unchanged = load(QStringLiteral("20 0 SLAVE\r\n22 2 B\r\n"));
    ASSERT_TRUE(unchanged && unchanged->is_ok());
    EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{22, 2u}}));

    source->writes.clear();
    plans.clear();
    source->values[20] = 1;
    // The good row for B comes first, so this also shows that the ranges of the whole file are
    // checked before the first write goes out.
    const auto refused = load(QStringLiteral("22 3 B\r\n20 00000000 SLAVE\r\n"));
    ASSERT_TRUE(refused && refused->is_err());
    EXPECT_EQ(refused->error(), QStringLiteral("Register 20 (SLAVE): the file's 0 is refused: Value should be between 1 and 247. Nothing written"));
    EXPECT_TRUE(source->writes.isEmpty());
    EXPECT_TRUE(plans.isEmpty()) << "nothing to ask about";
    EXPECT_EQ(messages.last(), DumpLog::outOfRange);
}

// The compare reads with the same patience as a dump, one try and thirty retries, and then gives
// up the load: without the board's value there is no telling whether the row is a change.
TEST_F(BoardDump, ABoardThatCannotBeReadBeforeWritingEndsTheLoadWithNothingWritten) {
    source->failRead = [](int address, int) { return address == 12 ? readError("Error while reading") : std::nullopt; };
    const auto loaded = load(QStringLiteral("02 1 a\r\n12 2 b\r\n"));
    ASSERT_TRUE(loaded && loaded->is_err());
    EXPECT_EQ(loaded->error(), QStringLiteral("Register 12 could not be read (Error while reading): nothing written"));
    EXPECT_EQ(source->readsAt(12), 31);
    EXPECT_TRUE(source->writes.isEmpty());
    EXPECT_TRUE(plans.isEmpty());
    EXPECT_EQ(messages.last(), DumpLog::errorReadingTheBoard);
}

// What the screen enables and disables follows the phase, never the texts.
TEST_F(BoardDump, EachOperationSaysItsPhaseAndEndsIdleHoweverItEnds) {
    using P = DumpLog::Phase;
    QList<P> phases;
    QObject::connect(&service<DumpLog>(), &DumpLog::phaseChanged, &context, [&](P phase) { phases << phase; });
    // The hook outlives this call, so it captures the address by value.
    const auto failReadsAt = [&](int failing) {
        source->failRead = [failing](int address, int) { return address == failing ? readError("Error while reading") : std::nullopt; };
    };
    // Each run says whether the operation came to an end; the cases run in order on the same board.
    const struct {
        const char *name;
        // Sets its own failing register where it needs one, because the loop below clears the hook
        // just before the run.
        std::function<bool()> run;
        QList<P> phases;
    } cases[] = {
        {"dump", [&] { return finish(getDump(*registry)).has_value(); }, {P::dumping, P::idle}},
        {"dump of a board that cannot be read", [&] { failReadsAt(40); return finish(getDump(*registry)).has_value(); }, {P::dumping, P::idle}},
        {"load confirmed", [&] { return load(QStringLiteral("02 9 a\n")).has_value(); }, {P::loading, P::confirming, P::loading, P::idle}},
        {"load cancelled", [&] { return load(QStringLiteral("02 8 a\n"), false).has_value(); }, {P::loading, P::confirming, P::idle}},
        {"nothing to write", [&] { return load(QStringLiteral("02 9 a\n")).has_value(); }, {P::loading, P::idle}},
        {"a bad file", [&] { return load(QStringLiteral("02 x a\n")).has_value(); }, {}},
        {"a board that cannot be read before writing", [&] { failReadsAt(2); return load(QStringLiteral("02 7 a\n")).has_value(); }, {P::loading, P::idle}},
    };
    // The order of the cases matters. The confirmed load leaves 9 in register 2, the cancelled one
    // must not turn it into 8, and the case with nothing to write relies on finding that 9.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source->failRead = nullptr;
        phases.clear();
        ASSERT_TRUE(c.run());
        // As vectors: comparing two empty lists of enums trips the sanitizer inside Qt.
        EXPECT_EQ(std::vector<P>(phases.cbegin(), phases.cend()), std::vector<P>(c.phases.cbegin(), c.phases.cend()));
        EXPECT_EQ(service<DumpLog>().phase(), P::idle);
    }
    // One write in the whole sequence, from the confirmed load.
    EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{2, 9u}}));
}

} // namespace
