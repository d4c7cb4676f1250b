// The fuzzer's bytes as the program's own types.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "support/check.h"

namespace orvato::fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size) { return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)); }

} // namespace orvato::fuzz
