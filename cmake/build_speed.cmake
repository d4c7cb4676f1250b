# What keeps a cold build of the debug tree (about 100 executables under the
# sanitizers) within minutes on a two-core machine.

# ccache, told that a precompiled header is safe to cache: its .gch is made just
# before the files that use it, and __DATE__/__TIME__ are not used.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    "${CCACHE_PROGRAM}")
endif()

# lld links the large debug executables several times faster than ld.bfd.
include(CheckLinkerFlag)
option(ORVATO_USE_LLD "Link with lld when the compiler accepts it" ON)
if(ORVATO_USE_LLD AND NOT WIN32)
  check_linker_flag(CXX "-fuse-ld=lld" ORVATO_HAVE_LLD)
  if(ORVATO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Precompiled headers: what nearly every file of a target includes, parsed once
# per target instead of once per file.
option(ORVATO_PRECOMPILE_HEADERS "Precompile the common headers" ON)
set(ORVATO_PCH_CORE
  <algorithm> <expected> <functional> <memory> <optional> <string> <vector>
  <QByteArray> <QDateTime> <QDebug> <QFile> <QHash> <QList> <QObject> <QPointer>
  <QString> <QStringList> <QVariant> <QCoro/QCoroTask>)
# The QML types and the C++ the QML compiler generates, one file per QML file.
set(ORVATO_PCH_QUICK ${ORVATO_PCH_CORE}
  <QtQml/qqmlprivate.h> <QtQml/qqmlengine.h> <QtQml/qqmlcomponent.h> <QtQml/qqmlcontext.h>
  <QtQml/qjsengine.h> <QtQml/qjsvalue.h> <QtQml/qqmlregistration.h> <QtQml/qqmllist.h>
  <QtQuick/QQuickItem> <QtQuick/QQuickPaintedItem> <QtGui/QPainter>)
set(ORVATO_PCH_TEST <gtest/gtest.h> <gmock/gmock.h> <QCoreApplication> <QDir>
  <QTemporaryDir>)

function(orvato_precompile target)
  if(ORVATO_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Test executables share the one of their support library.
function(orvato_reuse_precompiled target from)
  if(ORVATO_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
