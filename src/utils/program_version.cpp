#include "utils/program_version.h"

namespace orvato {

// ORVATO_VERSION is defined for this file alone: a new version rebuilds nothing else.
QString programVersion() { return QStringLiteral(ORVATO_VERSION); }

} // namespace orvato
