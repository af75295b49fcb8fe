#pragma once
// Environment variables of the test process, and so of the media hosts it
// starts, set while the object lives; each one's earlier value (or absence)
// comes back afterwards.
#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

namespace testing_support {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) { set(name, value); }
    ScopedEnv(std::initializer_list<std::pair<const char*, QByteArray>> vars)
    {
        for (const auto& [name, value] : vars)
            set(name, value);
    }
    ~ScopedEnv()
    {
        // Backwards, so that a name given twice ends as it was before the first.
        for (auto it = m_old.rbegin(); it != m_old.rend(); ++it) {
            const auto& [name, value, wasSet] = *it;
            wasSet ? qputenv(name, value) : qunsetenv(name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const char* name, const QByteArray& value)
    {
        m_old.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        qputenv(name, value);
    }

    std::vector<std::tuple<const char*, QByteArray, bool>> m_old;
};

} // namespace testing_support
