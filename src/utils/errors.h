// The error values of the board link and of register access.
// Value types; usable from any thread.
#pragma once

#include <QDebug>
#include <QString>

#include "functional_programming_utils/result.h"

namespace orvato {

// One error class whose kind travels with the value, so that copying an
// error (into an Expected, across threads) never loses which kind it is.
class OrvatoError {
public:
    enum class Kind { General, DisconnectedBoard, AddressOutOfRange, OddAddress, InvalidAddress, RefusedRequest, BoardNotChecked };

    explicit OrvatoError(QString message) : _kind(Kind::General), _message(std::move(message)) {}

    Kind kind() const { return _kind; }
    const QString &message() const { return _message; }
    QString toString() const { return _message; }

    // True when this error is of the kind of E (OrvatoError itself matches every error).
    template <typename E>
    bool is() const { return E::staticKind == Kind::General || E::staticKind == _kind; }

    bool operator==(const OrvatoError &) const = default;

protected:
    OrvatoError(Kind kind, QString message) : _kind(kind), _message(std::move(message)) {}

public:
    static constexpr Kind staticKind = Kind::General;

private:
    Kind _kind;
    QString _message;
};

class DisconnectedBoardError : public OrvatoError {
public:
    static constexpr Kind staticKind = Kind::DisconnectedBoard;
    DisconnectedBoardError() : OrvatoError(staticKind, QStringLiteral("Board disconnected")) {}
};

class AddressOutOfRangeError : public OrvatoError {
public:
    static constexpr Kind staticKind = Kind::AddressOutOfRange;
    AddressOutOfRangeError() : OrvatoError(staticKind, QStringLiteral("Address out of range")) {}
};

class OddAddressError : public OrvatoError {
public:
    static constexpr Kind staticKind = Kind::OddAddress;
    OddAddressError() : OrvatoError(staticKind, QStringLiteral("The register should be even")) {}
};

class InvalidAddressError : public OrvatoError {
public:
    static constexpr Kind staticKind = Kind::InvalidAddress;
    InvalidAddressError() : OrvatoError(staticKind, QStringLiteral("Invalid address")) {}
};

// The board answered that it will not serve the request as asked (an exception
// answer such as "illegal data address"): the same request gets the same answer,
// though the board is there and the link is up.
class RefusedRequestError : public OrvatoError {
public:
    static constexpr Kind staticKind = Kind::RefusedRequest;
    explicit RefusedRequestError(QString message) : OrvatoError(staticKind, std::move(message)) {}
};

// The repository refused a request before it reached the link: no board has
// been identified on it (connecting, lost, closed), or the request was meant
// for another board than the one identified. Nothing was sent.
class BoardNotCheckedError : public OrvatoError {
public:
    static constexpr Kind staticKind = Kind::BoardNotChecked;
    explicit BoardNotCheckedError(QString message) : OrvatoError(staticKind, std::move(message)) {}
};

// What a link reports when it found no board: every transport says it alike,
// and the screens put it in their own words.
inline QString connectionFailedMessage() { return QStringLiteral("Connection failed"); }

template <typename T>
using BoardResult = Expected<T, OrvatoError>;

template <typename T>
BoardResult<T> boardError(const OrvatoError &e) {
    return BoardResult<T>(std::unexpect, e);
}

inline QDebug operator<<(QDebug d, const OrvatoError &e) {
    QDebugStateSaver saver(d);
    d.nospace() << "OrvatoError(" << e.message() << ")";
    return d;
}

} // namespace orvato
