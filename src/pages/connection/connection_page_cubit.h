// The connection screen's state: whether a session with a board runs and
// whether a connect or disconnect is under way. Connects, disconnects, and
// reads and writes the voltage sensing scale. One per connection screen; UI thread.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

#include "functional_programming_utils/result.h"
#include "model/board_serial.h"
#include "pages/state_holder.h"
#include "repository/data_source/board_data_source.h"

namespace orvato {

class ConfigurationManager;
class ConnectionManager;
class CurrentSessionRepository;
class ServiceRegistry;

struct ConnectionPageState {
    Q_GADGET
    QML_VALUE_TYPE(connectionPageState)
    Q_PROPERTY(bool isConnected MEMBER isConnected CONSTANT)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
public:
    bool isConnected = false;
    bool loading = false;

    bool operator==(const ConnectionPageState &) const = default;
};

enum class SensingGain { high, low };

class ConnectionPageCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::ConnectionPageState state READ state NOTIFY stateChanged)
public:
    // Transports and scales as QML passes them.
    enum Source { Usb, Wifi };
    Q_ENUM(Source)
    enum Gain { High, Low };
    Q_ENUM(Gain)

    // Takes its services from the global registry (created by the screen).
    explicit ConnectionPageCubit(QObject *parent = nullptr);
    ConnectionPageCubit(ServiceRegistry &registry, QObject *parent);
    ~ConnectionPageCubit() override;

    const ConnectionPageState &state() const { return _state.get(); }

    QCoro::Task<Expected<Unit, QString>> connect(DataSourceType source);
    QCoro::Task<Expected<Unit, QString>> disconnect();
    QCoro::Task<Expected<Unit, QString>> setSensingGain(SensingGain gain);
    // The scale the board holds now: a read, nothing is written.
    QCoro::Task<Expected<SensingGain, QString>> boardSensingGain();
    void close() override;

    // The same for the view, which learns the outcome from the signals below.
    Q_INVOKABLE void requestConnect(orvato::ConnectionPageCubit::Source source);
    Q_INVOKABLE void requestDisconnect();
    Q_INVOKABLE void requestSensingGain(orvato::ConnectionPageCubit::Gain gain);
    Q_INVOKABLE void requestBoardSensingGain();

signals:
    // detail: what the link found out that the screen's own failure text does not
    // say (a port the user may not open, one another program holds); empty otherwise.
    void connectFinished(bool ok, const QString &detail);
    void sensingGainFinished(bool ok);
    // Only when the board's scale could be read.
    void boardSensingGainRead(orvato::ConnectionPageCubit::Gain gain);

private:
    void _initialize();

    CurrentSessionRepository &_currentSessionRepository;
    ConfigurationManager &_configurationManager;
    ConnectionManager &_connectionManager;
    QMetaObject::Connection _sessionActiveStreamSubscription;
    Published<ConnectionPageState> _state{this};
    bool _settingSensingGain = false; // a second choice while the first is written is ignored
    // The board connected when the page was made, or checked by its own connect
    // since: the scale question writes to it alone.
    std::optional<BoardSerial> _connectedBoard;
};

} // namespace orvato
