#pragma once
#include <QString>

// The text of the error report: a full stop is appended when the message is not
// empty and its last character sorts after "." by character code.
QString errorReportText(const QString& message);

// The text of the start-up error box: "Exception %s in module %s at %p." and the
// message on its own line, a full stop appended unless it already ends in one.
QString startupErrorText(const QString& className, const QString& module, quintptr place,
                         const QString& message);
