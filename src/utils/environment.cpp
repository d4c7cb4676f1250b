/*
 * Loads the ".env" asset into the shared DotEnv and turns its entries into one EnvironmentImpl,
 * checking numbers and addresses on the way. Each bad entry throws inside the lambda given to
 * from_unsafe_fn, so a caller gets either a complete object or an error, not a half-filled one.
 * The object is filled through its private fields and has no setters, which is what lets other
 * threads read it later.
 */
#include "utils/environment.h"

#include "utils/assets.h"
#include "utils/config_error.h"
#include "utils/dot_env.h"
#include "utils/parsing.h"
#include "fleet/fleet_url.h"

namespace orvato {

bool EnvironmentImpl::parseBool(const QString &text) { return text.toLower() == QLatin1String("true"); }

Result<std::shared_ptr<EnvironmentImpl>> EnvironmentImpl::init(const AssetBundle &assets, DotEnv &dotEnv, bool forceSimulate, const SystemSettings &system) {
    return Result<std::shared_ptr<EnvironmentImpl>>::from_unsafe_fn([&] {
        dotEnv.load(fileName, assets.requireString(fileName));
        // The constructor is private, so std::make_shared could not reach it.
        std::shared_ptr<EnvironmentImpl> env(new EnvironmentImpl());

        // require() comes first, so a file without SIMULATE fails even when forceSimulate is true.
        env->_simulate = parseBool(dotEnv.require(QStringLiteral("SIMULATE"))) || forceSimulate;

        env->_simulateBoardName = dotEnv.require(QStringLiteral("SIMULATE_BOARD"));

        const QString maxErrorsText = dotEnv.require(QStringLiteral("MAX_ERRORS"));
        const auto maxErrors = tryParseInt(maxErrorsText);
        // Checked before the cast below, which would otherwise silently change a number too large
        // for int.
        if (!maxErrors || *maxErrors < std::numeric_limits<int>::min() || *maxErrors > std::numeric_limits<int>::max())
            throw ConfigError(fileName, QStringLiteral("key \"MAX_ERRORS\": \"%1\" is not an integer").arg(maxErrorsText));
        env->_maxErrorsCount = int(*maxErrors);

        auto readUrl = [&](const char *key) {
            const QString k = QLatin1String(key);
            const QString text = dotEnv.require(k);
            QUrl url(text, QUrl::StrictMode);
            if (!url.isValid()) throw ConfigError(fileName, QStringLiteral("key \"%1\": \"%2\" is not a valid URI").arg(k, text));
            return url;
        };
        env->_websiteUrl = readUrl("WEBSITE_URL");
        env->_productsUrl = readUrl("PRODUCTS_URL");
        env->_downloadsUrl = readUrl("DOWNLOADS_URL");
        env->_faqUrl = readUrl("FAQ_URL");
        env->_contactsUrl = readUrl("CONTACTS_URL");
        // An absent key selects the default; one that is present but malformed is still an error.
        env->_supportUrl = dotEnv.get(QStringLiteral("SUPPORT_URL")).has_value() ? readUrl("SUPPORT_URL") : QUrl(defaultSupportUrl);

        env->_advancedSettingsPassword = dotEnv.get(QStringLiteral("ADVANCED_SETTINGS_PASSWORD")).value_or(defaultAdvancedSettingsPassword);
        env->_advancedPassword = system.advancedPassword.value_or(AdvancedPassword::clearText(env->_advancedSettingsPassword));

        if (const auto text = dotEnv.get(QStringLiteral("RECONNECT_SECONDS"))) {
            const auto seconds = tryParseInt(*text);
            // Both ends are accepted: 0 and 86400 pass, -1 and 86401 fail. Without the key the
            // field keeps its default of 30.
            if (!seconds || *seconds < 0 || *seconds > maxReconnectSeconds)
                throw ConfigError(fileName, QStringLiteral("key \"RECONNECT_SECONDS\": \"%1\" is not a number of seconds from 0 to %2").arg(*text, QString::number(maxReconnectSeconds)));
            env->_reconnectSeconds = int(*seconds);
        }
        env->_fleetUrl = resolveFleetUrl(dotEnv.get(kFleetUrlKey).value_or(QString()));
        return env;
    });
}

} // namespace orvato
