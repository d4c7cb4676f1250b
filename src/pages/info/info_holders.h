// The holders of the information pages: the maker's links, the support
// search by serial number, the technician's name, and the list of every
// register. UI thread.
#pragma once

#include <QUrl>

#include "pages/rows_model.h"
#include "pages/state_holder.h"
#include "pages/view_model.h"

namespace orvato {

// Each address empty when the settings give none: its link is shown but does nothing.
struct AboutUsState {
    Q_GADGET
    QML_VALUE_TYPE(aboutUsState)
    Q_PROPERTY(QUrl websiteUrl MEMBER websiteUrl CONSTANT)
    Q_PROPERTY(QUrl productsUrl MEMBER productsUrl CONSTANT)
    Q_PROPERTY(QUrl downloadsUrl MEMBER downloadsUrl CONSTANT)
    Q_PROPERTY(QUrl faqUrl MEMBER faqUrl CONSTANT)
    Q_PROPERTY(QUrl contactsUrl MEMBER contactsUrl CONSTANT)
public:
    QUrl websiteUrl, productsUrl, downloadsUrl, faqUrl, contactsUrl;
    bool operator==(const AboutUsState &) const = default;
};

class AboutUsCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::AboutUsState state READ state NOTIFY stateChanged)
public:
    explicit AboutUsCubit(QObject *parent = nullptr);
    AboutUsCubit(ServiceRegistry &registry, QObject *parent);

    const AboutUsState &state() const { return _state.get(); }
    // Opens the address in the browser; an empty one does nothing.
    Q_INVOKABLE void openLink(const QUrl &url);

private:
    Published<AboutUsState> _state{this};
};

class SupportViewModel : public orvato::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY stateChanged)
public:
    explicit SupportViewModel(QObject *parent = nullptr);
    SupportViewModel(ServiceRegistry &registry, QObject *parent);

    // The internet as the reachability checker last reported it.
    bool connected() const { return _connected; }
    // The support site's "/app/" page of the serial number, as typed.
    QUrl supportPage(const QString &serial) const;
    Q_INVOKABLE void pushWebViewPage(const QString &serial);

private:
    bool _connected = false;
};

// The technician's name every kept item is stamped with (utils/technician.h).
struct TechnicianState {
    Q_GADGET
    QML_VALUE_TYPE(technicianState)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool fromEnvironment MEMBER fromEnvironment CONSTANT)
public:
    QString name;
    bool fromEnvironment = false; // ORVATO_TECHNICIAN names the technician: the field only shows it
    bool operator==(const TechnicianState &) const = default;
};

class TechnicianCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::TechnicianState state READ state NOTIFY stateChanged)
public:
    explicit TechnicianCubit(QObject *parent = nullptr);
    TechnicianCubit(ServiceRegistry &registry, QObject *parent);

    const TechnicianState &state() const { return _state.get(); }
    // The name from now on, the report dialog's too.
    Q_INVOKABLE void save(const QString &name);

private:
    void _read();
    Published<TechnicianState> _state{this};
};

class HelpParametersCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::RowsModel *rows READ rows CONSTANT)
public:
    explicit HelpParametersCubit(QObject *parent = nullptr);
    HelpParametersCubit(ServiceRegistry &registry, QObject *parent);

    // One row per register-map entry, in map order: address, description, divider.
    RowsModel *rows() { return &_rows; }

private:
    RowsModel _rows{{"leftText", "rightText", "divider"}};
};

} // namespace orvato
