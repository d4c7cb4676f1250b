// Base of every screen's state holder (the ...Cubit classes and the chart's
// view models): its services from the registry, one state record published
// only when it changes, and tasks whose results reach the holder only while it
// lives. A holder is created by its view and closed with it. UI thread.
//
//   class StatusDialogCubit : public StateHolder {
//       Q_OBJECT
//       QML_ELEMENT
//       Q_PROPERTY(orvato::StatusDialogState state READ state NOTIFY stateChanged)
//   public:
//       const StatusDialogState &state() const { return _state.get(); }
//   private:
//       Published<StatusDialogState> _state{this};
//   };
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <utility>

#include "utils/service_registry.h"

namespace orvato {

class StateHolder : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // Screens made by QML take the global registry; tests pass their own.
    explicit StateHolder(QObject *parent = nullptr);
    StateHolder(ServiceRegistry &registry, QObject *parent);

    // Ends the holder's subscriptions: its view is going away. Idempotent.
    Q_INVOKABLE virtual void close() {}

signals:
    // Every change of the published state; QML bindings on `state` follow it.
    void stateChanged();

protected:
    ServiceRegistry &registry() const { return _registry; }
    template <typename T>
    T &service() const {
        return _registry.get<T>();
    }

    // Runs task to its end; then(result) runs afterwards on the UI thread, but
    // only while this holder still exists. The engine work itself goes on when
    // the view closes (a save keeps writing); only its showing stops.
    template <typename T, typename Then>
    void launch(QCoro::Task<T> task, Then then) {
        QCoro::connect(std::move(task), this, std::move(then));
    }
    // Runs task to its end; nothing of the holder is touched afterwards.
    template <typename T>
    static void launch(QCoro::Task<T> task) {
        (void)std::move(task);
    }
    // For an operation whose caller also awaits the result: then(result) runs
    // first, while the holder lives, and the caller gets the result either way.
    template <typename T, typename Then>
    QCoro::Task<T> follow(QCoro::Task<T> task, Then then) {
        return followWhileAlive(QPointer<StateHolder>(this), std::move(task), std::move(then));
    }

private:
    template <typename T, typename Then>
    static QCoro::Task<T> followWhileAlive(QPointer<StateHolder> self, QCoro::Task<T> task, Then then) {
        T result = co_await std::move(task);
        if (self) then(result);
        co_return result;
    }

    ServiceRegistry &_registry;
};

// A holder's state record: publish() or update() announce a record only when
// it differs from the current one.
template <typename State>
class Published {
public:
    explicit Published(StateHolder *holder, State initial = State{}) : _holder(holder), _state(std::move(initial)) {}

    const State &get() const { return _state; }
    void publish(State next) {
        if (next == _state) return;
        _state = std::move(next);
        emit _holder->stateChanged();
    }
    // update([](State &s) { s.loading = false; }): the fields not touched keep their values.
    template <typename Change>
    void update(Change change) {
        State next = _state;
        change(next);
        publish(std::move(next));
    }

private:
    StateHolder *_holder;
    State _state;
};

} // namespace orvato
