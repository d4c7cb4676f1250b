// An engine over a fake board that answers the recorder: serial number, type,
// voltage, frequency, excitation; disconnected until a test connects it.
#pragma once

#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "repository/session_store.h"

#include "support/engine_fixture.h"

namespace orvato::testing {

// What the recorder reads from a board: serial number 123456, the first board
// type, the high sensing scale with the full winding (volts as read), 230.5 V,
// 50 Hz and 12.25 of excitation.
inline void answerRecorder(FakeDataSource &source, const BoardConfiguration &config) {
    source.values[config.serialNumberRegisterAddress()] = 123456;
    source.values[config.softwareConfigRegisterAddress()] = 0;
    source.values[config.configuration2RegisterAddress()] = 0x1800;
    source.values[config.voltageAverageRegisterAddress()] = LongWord::fromDouble(230.5).toUInt();
    source.values[config.frequencyMeasuredRegisterAddress()] = LongWord::fromDouble(50.0).toUInt();
    source.values[config.excitationRegisterAddress()] = LongWord::fromDouble(12.25).toUInt();
}

// Keeps nothing: says where each session would be kept ("/kept/<name>.json"),
// or refuses as a session too short to keep is refused, and fails writes when told.
class CountingStore final : public SessionStore {
public:
    int finishes = 0;
    bool refuse = false;
    int failures = 0;
    QString failure;
    Result<QString> save(const std::shared_ptr<Session> &session) override {
        if (refuse) return Result<QString>::err(QStringLiteral("Too few elements"));
        return Result<QString>::ok(QStringLiteral("/kept/%1.json").arg(session->boardName().value_or(QStringLiteral("unnamed"))));
    }
    void finish(const std::shared_ptr<Session> &) override { ++finishes; }
    int writeFailureCount() const override { return failures; }
    QString latestWriteFailure() const override { return failure; }
};

class RecordingFixture : public EngineFixture {
protected:
    void SetUp() override {
        sessionStore = std::make_shared<CountingStore>();
        EngineFixture::SetUp();
        recorder = &service<CurrentSessionRepository>();
        manager = &service<ConnectionManager>();
        awaitFor(repository->disconnect());
        answerRecorder(*source, *config);
        ServiceRegistry::setGlobal(registry.get());
    }
    void TearDown() override { ServiceRegistry::setGlobal(nullptr); }

    void connectBoard(DataSourceType type = DataSourceType::wifi) {
        ASSERT_TRUE(awaitFor(manager->connect(type))->isSuccess());
        ASSERT_TRUE(waitUntil([&] { return recorder->isActiveSession(); }));
    }
    // The board goes away: every read meets a lost link and no connect gets through.
    void unplugBoard() {
        source->failRead = [](int, int) { return std::optional<OrvatoError>(DisconnectedBoardError()); };
        source->connectError = OrvatoError(QStringLiteral("Connection failed"));
        clock->advance(std::chrono::milliseconds(250));
        ASSERT_TRUE(waitUntil([&] { return !repository->isHardwareConnected(); }));
    }
    void plugBoardBack() {
        source->failRead = nullptr;
        source->connectError.reset();
    }
    CountingStore &store() const { return static_cast<CountingStore &>(*sessionStore); }

    CurrentSessionRepository *recorder = nullptr;
    ConnectionManager *manager = nullptr;
};

} // namespace orvato::testing
