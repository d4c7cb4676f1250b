// One section of the navigation drawer. Plain value, any thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace orvato {

struct MenuItem {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString routeName MEMBER routeName CONSTANT)
public:
    QString title;
    QString icon; // a glyph of the "Material Icons" font
    QString routeName;
    bool operator==(const MenuItem &) const = default;
};

// The drawer sections, in the order shown; the board history only with a fleet.
inline QList<MenuItem> drawerSections() {
    return {
        {QStringLiteral("DASHBOARD"), QStringLiteral(u"\ue6e1"), QStringLiteral("home")},          // show_chart
        {QStringLiteral("SETTINGS"), QStringLiteral(u"\ue869"), QStringLiteral("settings")},       // build
        {QStringLiteral("ARCHIVE"), QStringLiteral(u"\ue149"), QStringLiteral("archive")},         // archive
        {QStringLiteral("ALARMS"), QStringLiteral(u"\ue001"), QStringLiteral("alarmHistory")},     // error_outline
        {QStringLiteral("LOAD STEP TEST"), QStringLiteral(u"\ue922"), QStringLiteral("loadStepTest")}, // timeline
        {QStringLiteral("BOARD HISTORY"), QStringLiteral(u"\ue889"), QStringLiteral("boardHistory")},  // history
        {QStringLiteral("HELP PARAMETERS"), QStringLiteral(u"\ue8fd"), QStringLiteral("helpParameters")}, // help_outline
        {QStringLiteral("INFO"), QStringLiteral(u"\ue88e"), QStringLiteral("info")},               // info_outline
    };
}

} // namespace orvato
