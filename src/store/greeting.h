#pragma once

#include <QDateTime>
#include <QString>

#include "common/json.h"

// The welcome name: one line, inner white space collapsed, at most 40 characters. Throws
// ValidationError with the user's sentence.
QString clean_name(const QString& value);
// A stored value may be anything; only text can be a name.
QString clean_name(const Json& value);

// "Good morning", "Good afternoon, Ada", ... for the given moment (local time).
QString greeting(const QString& name = {}, const QDateTime& moment = QDateTime::currentDateTime());
