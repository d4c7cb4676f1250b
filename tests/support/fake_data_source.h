// A data source in memory that records every request, for repository tests.
#pragma once

#include "repository/data_source/board_data_source.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <coroutine>
#include <functional>
#include <optional>
#include <utility>

namespace orvato::testing {

class FakeDataSource final : public BoardDataSource {
public:
    QHash<int, quint32> values;                   // long words by address
    QList<std::pair<int, int>> reads;             // (address, count) of every read
    QList<std::pair<int, quint32>> writes;
    int connects = 0;
    int disconnects = 0;
    std::optional<OrvatoError> connectError;
    // When set, decides the outcome of a read instead of values.
    std::function<std::optional<OrvatoError>(int address, int count)> failRead;
    // When set, decides the outcome of a write; a refused write is recorded but changes no value.
    std::function<std::optional<OrvatoError>(int address, quint32 value)> failWrite;
    // Addresses whose writes are acknowledged but do not change the value, as a protected register.
    QList<int> ignoredWrites;
    // When above 0, a read answers at most this many long words, as a board that cuts long reads short.
    int wordsAnsweredAtMost = 0;

    QCoro::Task<BoardResult<Unit>> connect() override {
        if (holdConnects) co_await Parked{&_heldConnects};
        ++connects;
        if (connectError) co_return boardError<Unit>(*connectError);
        co_return Unit{};
    }
    QCoro::Task<void> disconnect() override {
        if (holdDisconnects) co_await Parked{&_heldDisconnects};
        ++disconnects;
        co_return;
    }
    // While set, reads (writes, connects, disconnects) wait until releaseReads()
    // (releaseWrites(), releaseConnects(), releaseDisconnects()), as on a slow line.
    bool holdReads = false;
    bool holdWrites = false;
    bool holdConnects = false;
    bool holdDisconnects = false;
    int holdReadsAt = -1; // when set, holdReads holds only the reads from this address
    void releaseConnects() { release(holdConnects, _heldConnects); }
    void releaseDisconnects() { release(holdDisconnects, _heldDisconnects); }
    void releaseReads() { release(holdReads, _held); }
    void releaseWrites() { release(holdWrites, _heldWrites); }

    QCoro::Task<BoardResult<QList<quint32>>> readUint32List(int address, int count) override {
        if (holdReads && (holdReadsAt < 0 || holdReadsAt == address)) co_await Parked{&_held};
        reads.append({address, count});
        if (failRead)
            if (auto error = failRead(address, count)) co_return boardError<QList<quint32>>(*error);
        QList<quint32> out;
        int words = std::max(1, count / 2);
        if (wordsAnsweredAtMost > 0) words = std::min(words, wordsAnsweredAtMost);
        for (int i = 0; i < words; ++i) out.append(values.value(address + 2 * i, quint32(address + 2 * i)));
        co_return out;
    }
    QCoro::Task<BoardResult<Unit>> writeUint32(int address, quint32 value) override {
        if (holdWrites) co_await Parked{&_heldWrites};
        writes.append({address, value});
        if (failWrite)
            if (auto error = failWrite(address, value)) co_return boardError<Unit>(*error);
        if (!ignoredWrites.contains(address)) values[address] = value;
        co_return Unit{};
    }
    int readsAt(int address) const {
        int n = 0;
        for (const auto &r : reads) n += r.first == address;
        return n;
    }
    // Reads whose registers include the long word at address, whatever address they started at.
    int readsCovering(int address) const {
        int n = 0;
        for (const auto &r : reads) n += r.first <= address && address < r.first + std::max(2, r.second);
        return n;
    }

private:
    // Waits in list until released.
    struct Parked {
        QList<std::coroutine_handle<>> *list;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const { list->append(h); }
        void await_resume() const noexcept {}
    };
    static void release(bool &hold, QList<std::coroutine_handle<>> &parked) {
        hold = false;
        for (auto h : std::exchange(parked, {})) h.resume();
    }
    QList<std::coroutine_handle<>> _held;
    QList<std::coroutine_handle<>> _heldWrites;
    QList<std::coroutine_handle<>> _heldConnects;
    QList<std::coroutine_handle<>> _heldDisconnects;
};

} // namespace orvato::testing
