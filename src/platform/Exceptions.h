#pragma once
// The error kinds of the program. Errors are exceptions carrying a message; the
// application's error report shows the message, the start-up error box also
// shows the class name.
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }

private:
    QString m_message;
    std::string m_utf8;
};

#define SONVEL_EXCEPTION(Name, Base)                                     \
    class Name : public Base {                                           \
    public:                                                              \
        using Base::Base;                                                \
        const char* ClassName() const override { return #Name; }         \
    }

// The silent kind: dropped by the error report without display.
SONVEL_EXCEPTION(EAbort, Exception);
// File-system failures of the file browser.
SONVEL_EXCEPTION(EInOutError, Exception);
// Failures of the media player control.
SONVEL_EXCEPTION(EMCIDeviceError, Exception);
// Operations a control refuses in its current state ("Cannot open AVI").
SONVEL_EXCEPTION(EInvalidOperation, Exception);
// Picture decoding.
SONVEL_EXCEPTION(EJPEG, Exception);
// Lists that refuse a row.
SONVEL_EXCEPTION(EStringListError, Exception);
// Resources the system refuses (timers).
SONVEL_EXCEPTION(EOutOfResources, Exception);
