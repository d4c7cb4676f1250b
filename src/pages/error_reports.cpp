#include "pages/error_reports.h"

#include <QJSEngine>

namespace orvato {

ErrorReports &ErrorReports::instance() {
    // Never destroyed: reports may come while the application shuts down.
    static ErrorReports *const reports = new ErrorReports;
    return *reports;
}

ErrorReports *ErrorReports::create(QQmlEngine *, QJSEngine *) {
    ErrorReports *reports = &instance();
    QJSEngine::setObjectOwnership(reports, QJSEngine::CppOwnership);
    return reports;
}

} // namespace orvato
