// The ".env" settings, read once at start-up and never changed; any thread may read them.
#pragma once

#include <QString>
#include <QUrl>

#include "utils/advanced_password.h"

#include <memory>

#include "functional_programming_utils/result.h"

namespace orvato {

class AssetBundle;
class DotEnv;

class Environment {
public:
    virtual ~Environment() = default;
    virtual bool simulate() const = 0;
    // SIMULATE_BOARD as written: board types are not known here; simulatedBoard() parses it.
    virtual QString simulateBoardName() const = 0;
    virtual int maxErrorsCount() const = 0;
    virtual QUrl websiteUrl() const = 0;
    virtual QUrl productsUrl() const = 0;
    virtual QUrl downloadsUrl() const = 0;
    virtual QUrl faqUrl() const = 0;
    virtual QUrl contactsUrl() const = 0;
    virtual QString advancedSettingsPassword() const = 0;
    // Whether typed is the register editor's password: the system-wide
    // settings file's when it sets one, else advancedSettingsPassword().
    virtual bool acceptsAdvancedPassword(const QString &typed) const = 0;
    // How long a session whose link dropped keeps trying the same link again; 0: not at all.
    virtual int reconnectSeconds() const = 0;
    // The maker's support site; a serial number's page is under "/app/".
    virtual QUrl supportUrl() const = 0;
    // The fleet archive's connection URI (FLEET_URL; the environment's wins over
    // ".env"'s), unchecked; empty: no fleet.
    virtual QString fleetUrl() const = 0;
};

class EnvironmentImpl final : public Environment {
public:
    static inline const QString fileName = QStringLiteral(".env");
    static inline const QString defaultAdvancedSettingsPassword = QStringLiteral("gravelon");
    static inline const QString defaultSupportUrl = QStringLiteral("https://support.orvato-regulators.example");
    static constexpr int defaultReconnectSeconds = 30;
    // A day at most: longer is no dropped link but a board switched off.
    static constexpr int maxReconnectSeconds = 86400;

    // Loads ".env" into dotEnv (replacing what it held) and reads its keys.
    // forceSimulate selects the simulated board whatever "SIMULATE" says.
    // system: what the system-wide settings file says (its password overrides ".env"'s).
    static Result<std::shared_ptr<EnvironmentImpl>> init(const AssetBundle &assets, DotEnv &dotEnv, bool forceSimulate = false,
                                                         const SystemSettings &system = {});

    // "true" in any letter case; anything else is false.
    static bool parseBool(const QString &text);

    bool simulate() const override { return _simulate; }
    QString simulateBoardName() const override { return _simulateBoardName; }
    int maxErrorsCount() const override { return _maxErrorsCount; }
    QUrl websiteUrl() const override { return _websiteUrl; }
    QUrl productsUrl() const override { return _productsUrl; }
    QUrl downloadsUrl() const override { return _downloadsUrl; }
    QUrl faqUrl() const override { return _faqUrl; }
    QUrl contactsUrl() const override { return _contactsUrl; }
    QString advancedSettingsPassword() const override { return _advancedSettingsPassword; }
    bool acceptsAdvancedPassword(const QString &typed) const override { return _advancedPassword.accepts(typed); }
    int reconnectSeconds() const override { return _reconnectSeconds; }
    QUrl supportUrl() const override { return _supportUrl; }
    QString fleetUrl() const override { return _fleetUrl; }

private:
    EnvironmentImpl() = default;

    bool _simulate = false;
    QString _simulateBoardName;
    int _maxErrorsCount = 0;
    int _reconnectSeconds = defaultReconnectSeconds;
    QUrl _websiteUrl, _productsUrl, _downloadsUrl, _faqUrl, _contactsUrl, _supportUrl;
    QString _advancedSettingsPassword;
    QString _fleetUrl;
    AdvancedPassword _advancedPassword = AdvancedPassword::clearText(QString());
};

} // namespace orvato
