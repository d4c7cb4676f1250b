// A connected engine over the test configuration with a fake data source and virtual time.
#pragma once

#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "repository/session_store.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

#include "support/await.h"
#include "support/fake_data_source.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

namespace orvato::testing {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { reload(); }

    // Starts again from the configuration folder as it is now, connected.
    void reload() {
        registry.reset();
        registry = makeRegistry(folder, {}, clock, [this](DataSourceType type) {
            linksMade << type;
            return source;
        }, sessionStore);
        ASSERT_TRUE(registry);
        config = &registry->get<BoardConfiguration>();
        repository = &registry->get<BoardRepository>();
        ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
        // The tests count their own requests, after the connect's check of the serial number.
        source->reads.clear();
    }
    template <typename T>
    T &service() { return registry->get<T>(); }
    // The board the connect checked: what the test's own writes name.
    BoardSerial board() { return checkedBoard(*repository); }

    AssetFolder folder;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeDataSource> source = std::make_shared<FakeDataSource>();
    std::shared_ptr<SessionStore> sessionStore; // null: the store on disk
    QList<DataSourceType> linksMade; // each link the repository made, by transport
    std::unique_ptr<ServiceRegistry> registry;
    const BoardConfiguration *config = nullptr;
    BoardRepository *repository = nullptr;
};

} // namespace orvato::testing
