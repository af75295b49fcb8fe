/*
 * Builds two error texts whose full stop tests differ: "Disk full!" stays as it is in the report
 * but gains a stop at start-up.
 */
#include "app/ErrorText.h"

QString errorReportText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString startupErrorText(const QString& className, const QString& module, quintptr place,
                         const QString& message)
{
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    // One arg call fills all four places, so a "%2" inside the message stays as typed.
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4\n")
        .arg(className, module,
             QStringLiteral("%1").arg(quint64(place) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper(),
             text);
}
