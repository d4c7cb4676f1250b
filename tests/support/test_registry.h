// A registry of real services over the small test configuration (tests/assets/base).
#pragma once

#include "bootstrapper.h"
#include "repository/board_repository.h"
#include "utils/clock.h"

#include "support/asset_folder.h"

#include <gtest/gtest.h>

namespace orvato::testing {

inline std::unique_ptr<ServiceRegistry> makeRegistry(const AssetFolder &folder, LinkSettings links = {}, std::shared_ptr<Clock> clock = nullptr,
                                                     std::function<std::shared_ptr<BoardDataSource>(DataSourceType)> factory = nullptr,
                                                     std::shared_ptr<SessionStore> store = nullptr, std::shared_ptr<FleetService> fleet = nullptr) {
    // No system-wide settings file: the machine's own must not change a test.
    auto registry = setup(StartupOptions{folder.path(), false, {}, links, std::move(factory), std::move(store), QString(), std::move(fleet)}, std::move(clock));
    EXPECT_TRUE(registry.is_ok()) << registry.errorMessage().value_or(QString()).toStdString();
    return registry.is_ok() ? std::move(registry.value()) : nullptr;
}

// The board the repository's link was checked for: what a test's own writes
// to set the board up name.
inline BoardSerial checkedBoard(const BoardRepository &repository) {
    const auto board = repository.checkedBoard();
    EXPECT_TRUE(board) << "no board checked";
    return board.value_or(BoardSerial{});
}
inline BoardSerial checkedBoard(ServiceRegistry &registry) { return checkedBoard(registry.get<BoardRepository>()); }

} // namespace orvato::testing
